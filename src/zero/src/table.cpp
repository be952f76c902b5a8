#include <quorin/zero/table.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/zero/internal/table_index.hpp>
#include <quorin/zero/value_json.hpp>

#include "block_pool.hpp"

namespace quorin::zero {

namespace {
const Value kNil;

// An integral real within the whole-number range, as that whole number.
bool wholeReal(double d, std::int64_t& out) {
  if (!(std::trunc(d) == d) || !(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
    return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

std::string positionError(std::string_view op, std::int64_t position, std::size_t last) {
  return "table " + std::string(op) + ": position " + std::to_string(position) + " is outside 1.." +
         std::to_string(last);
}
}  // namespace

Table::Table() : index_(0, KeyHash{this}, KeyEq{this}) {}

TableRef Table::make() { return TableRef(new (detail::allocateBlock(sizeof(Table))) Table()); }

TableRef Table::makeList(std::vector<Value> items) {
  TableRef t = make();
  t->slots_.reserve(items.size());
  t->index_.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].isNil())
      t->insertNew(Value(static_cast<std::int64_t>(i + 1)), std::move(items[i]));
  return t;
}

// ---- Keys --------------------------------------------------------------------

Value Table::normalKey(const Value& key) {
  switch (key.tag_) {
    case Value::Tag::Int:
    case Value::Tag::ShortText:
    case Value::Tag::LongText:
      return key;
    case Value::Tag::Real: {
      if (std::isnan(key.u_.d)) throw Error("table key is NaN");
      std::int64_t i;
      return wholeReal(key.u_.d, i) ? Value(i) : key;
    }
    default:
      break;
  }
  if (key.isNil()) throw Error("table key is nil");
  throw Error("table key must be a text or a number, not a " + std::string(formName(key.form())));
}

bool Table::isKey(const Value& v) {
  if (v.tag_ == Value::Tag::Real) return !std::isnan(v.u_.d);
  return v.tag_ == Value::Tag::Int || v.asText();
}

bool Table::sameKey(const Value& a, const Value& b) {
  if (!isKey(a) || !isKey(b)) return false;
  return sameNormalKey(normalKey(a), normalKey(b));
}

bool Table::sameNormalKey(const Value& a, const Value& b) {
  using Tag = Value::Tag;
  switch (a.tag_) {
    case Tag::Int:
      return b.tag_ == Tag::Int && a.u_.i == b.u_.i;
    case Tag::Real:
      return b.tag_ == Tag::Real && a.u_.d == b.u_.d;
    default: {
      auto ta = a.asText(), tb = b.asText();
      return ta && tb && *ta == *tb;
    }
  }
}

// Keys come from outside (JSON objects, texts read as tables), so they are
// hashed with the process's secret key: no one can choose keys that share a
// bucket.
std::size_t Table::hashKey(const Value& key) {
  using Tag = Value::Tag;
  switch (key.tag_) {
    case Tag::Int:
      return static_cast<std::size_t>(keyedHash(static_cast<std::uint64_t>(key.u_.i)));
    case Tag::Real: {
      // Never 0.0 or -0.0 (those are whole numbers) nor NaN: the bits are the key.
      std::uint64_t bits;
      std::memcpy(&bits, &key.u_.d, sizeof bits);
      return static_cast<std::size_t>(keyedHash(bits));
    }
    default:
      return static_cast<std::size_t>(keyedHash(*key.asText()));
  }
}

std::size_t Table::longestIndexBucket() const {
  std::size_t longest = 0;
  for (std::size_t b = 0; b < index_.bucket_count(); ++b)
    longest = std::max(longest, index_.bucket_size(b));
  return longest;
}

namespace detail {
std::size_t longestIndexBucket(const Table& t) { return t.longestIndexBucket(); }
}  // namespace detail

std::size_t Table::KeyHash::operator()(std::uint32_t slot) const {
  return hashKey(table->slots_[slot].key);
}
std::size_t Table::KeyHash::operator()(const Value& key) const { return hashKey(key); }
bool Table::KeyEq::operator()(const Value& key, std::uint32_t slot) const {
  return sameNormalKey(key, table->slots_[slot].key);
}

// ---- Reading and writing -----------------------------------------------------

const Value* Table::lookup(const Value& normal) const {
  if (normal.tag_ == Value::Tag::Int) {
    // A list set in order keeps key k in slot k - 1.
    const std::int64_t k = normal.u_.i;
    if (k >= 1 && static_cast<std::uint64_t>(k) <= slots_.size()) {
      const Slot& s = slots_[static_cast<std::size_t>(k - 1)];
      if (s.key.tag_ == Value::Tag::Int && s.key.u_.i == k) return &s.value;
    }
  }
  auto it = index_.find(normal);
  return it == index_.end() ? nullptr : &slots_[*it].value;
}

const Value& Table::get(const Value& key) const {
  const Value* found = nullptr;
  switch (key.tag_) {
    case Value::Tag::Int:
    case Value::Tag::ShortText:
    case Value::Tag::LongText:
      found = lookup(key);
      break;
    case Value::Tag::Real: {
      std::int64_t i;
      if (wholeReal(key.u_.d, i))
        found = lookup(Value(i));
      else if (!std::isnan(key.u_.d))
        found = lookup(key);
      break;
    }
    default:
      break;
  }
  return found ? *found : kNil;
}

Value* Table::find(const Value& key) {
  const Value& v = get(key);
  return &v == &kNil ? nullptr : const_cast<Value*>(&v);
}

void Table::set(const Value& key, Value v) {
  Value k = normalKey(key);
  auto it = index_.find(k);
  if (it == index_.end()) {
    if (!v.isNil()) insertNew(std::move(k), std::move(v));
    return;
  }
  // The old value is let go last, with the table whole: freeing it may run
  // code (an object's destructor, a function's captures) that sets keys here.
  Slot& slot = slots_[*it];
  if (!v.isNil()) {
    const Value old = std::exchange(slot.value, std::move(v));
    return;
  }
  // The list's note first: it alone may fail, and then nothing changed.
  if (k.tag_ == Value::Tag::Int && k.u_.i >= 1 && static_cast<std::uint64_t>(k.u_.i) <= end_)
    listLost(static_cast<std::size_t>(k.u_.i));
  index_.erase(it);
  const Value oldKey = std::move(slot.key), old = std::move(slot.value);
  ++dead_;
}

void Table::insertNew(Value key, Value v) {
  if (dead_ >= 16 && dead_ * 2 >= slots_.size()) compact();
  const bool listKey = key.tag_ == Value::Tag::Int && key.u_.i >= 1 &&
                       static_cast<std::uint64_t>(key.u_.i) <= end_ + 1;
  const auto k = static_cast<std::size_t>(key.u_.i);
  slots_.push_back({std::move(key), std::move(v)});
  index_.insert(static_cast<std::uint32_t>(slots_.size() - 1));
  if (listKey) listGained(k);
}

// Key k (at most end_ + 1) was not set and now is.
void Table::listGained(std::size_t k) {
  if (k == end_ + 1) {
    // Each key walked over joins 1..end_, which gives it up only when emptied
    // from its end or when most of it is holes (see listLost).
    ++end_;
    while (lookup(Value(static_cast<std::int64_t>(end_ + 1)))) ++end_;
  } else {
    holes_->erase(k);  // a key not set within 1..end_ is a hole
  }
  border_ = holes_ && !holes_->empty() ? *holes_->begin() - 1 : end_;
}

// Key k (from 1 to end_) is about to be removed. Throws only before any change.
void Table::listLost(std::size_t k) {
  if (k == end_) {
    --end_;
    while (holes_ && !holes_->empty() && *holes_->rbegin() == end_) {
      holes_->erase(std::prev(holes_->end()));
      --end_;
    }
  } else {
    if (!holes_) holes_ = std::make_unique<std::set<std::size_t>>();
    holes_->insert(k);
    // Mostly holes: forget what lies past the first one. Walking it again
    // later costs at most one step per hole forgotten now.
    if (holes_->size() > 32 && holes_->size() * 2 > end_) {
      end_ = *holes_->begin() - 1;
      holes_.reset();
    }
  }
  border_ = holes_ && !holes_->empty() ? *holes_->begin() - 1 : end_;
}

void Table::compact() {
  index_.clear();
  std::size_t out = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].key.isNil()) continue;
    if (out != i) slots_[out] = std::move(slots_[i]);
    ++out;
  }
  slots_.resize(out);
  dead_ = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) index_.insert(static_cast<std::uint32_t>(i));
}

// Entries move as they are: one that reads as nil (a weak object gone) stays
// a counted entry, so the list part stays whole. The only step that may fail
// comes first, and no value is let go of until every entry is in place.
void Table::insert(std::int64_t position, Value v) {
  const auto n = static_cast<std::int64_t>(border_);
  if (position < 1 || position > n + 1) throw Error(positionError("insert", position, border_ + 1));
  if (v.isNil()) throw Error("table insert: the value is nil");
  if (position == n + 1) return insertNew(Value(position), std::move(v));
  insertNew(Value(n + 1), Value(at(n)));
  for (std::int64_t i = n; i > position; --i) at(i) = std::move(at(i - 1));
  at(position) = std::move(v);
}

Value Table::remove(std::int64_t position) {
  const auto n = static_cast<std::int64_t>(border_);
  if (n == 0 && (position == 0 || position == 1)) return Value();
  if (position < 1 || position > n) throw Error(positionError("remove", position, border_));
  Value last = at(n);
  set(Value(n), Value());  // its value lives on in `last`
  if (position == n) return last;
  Value out = std::move(at(position));
  for (std::int64_t i = position; i < n - 1; ++i) at(i) = std::move(at(i + 1));
  at(n - 1) = std::move(last);
  return out;
}

// ---- Copies ------------------------------------------------------------------

TableRef Table::shallowCopy() const {
  TableRef t = make();
  t->slots_.reserve(size());
  t->index_.reserve(size());
  for (const Slot& s : slots_)
    if (!s.key.isNil()) t->insertNew(s.key, s.value);
  return t;
}

// ---- Utilities ---------------------------------------------------------------

Value shallowCopy(const Value& v) {
  if (const Table* t = v.asTable()) return Value(t->shallowCopy());
  if (const Record* r = v.asRecord()) return Value(r->shallowCopy());
  if (const Array* a = v.asArray()) return Value(a->shallowCopy());
  return v;
}

const Value& fieldOf(const Value& holder, const Value& key) {
  if (const Table* t = holder.asTable()) return t->get(key);
  if (const Record* r = holder.asRecord()) {
    if (const auto name = key.asText()) {
      if (const Value* v = r->find(*name)) return *v;
      if (const Value* v = r->extra(*name)) return *v;
    }
    return kNil;
  }
  if (const Array* a = holder.asArray()) {
    const auto i = key.asInteger();
    if (i && *i >= 1 && static_cast<std::uint64_t>(*i) <= a->size())
      return a->at(static_cast<std::size_t>(*i - 1));
  }
  return kNil;
}

bool setField(const Value& holder, const Value& key, Value v) {
  if (Table* t = holder.asTable()) {
    if (Value* slot = t->find(key); slot && !v.isNil()) {
      const Value old = std::exchange(*slot, std::move(v));  // let go once the slot is written
      return true;
    }
    if (!Table::isKey(key)) return false;
    t->set(key, std::move(v));
    return true;
  }
  Record* r = holder.asRecord();
  const auto name = key.asText();
  if (!r || !name) return false;
  if (r->takes(*name, v))
    r->set(*name, std::move(v));
  else
    r->setExtra(*name, std::move(v));
  return true;
}

Value withField(const Value& holder, const Value& key, Value v) {
  if (!holder.asTable() && !holder.asRecord()) return holder;
  Value copy = shallowCopy(holder);
  setField(copy, key, std::move(v));
  return copy;
}

std::string_view numberText(std::int64_t i, NumberBuffer& buf) noexcept {
  return {buf.data(), static_cast<std::size_t>(
                          std::to_chars(buf.data(), buf.data() + buf.size(), i).ptr - buf.data())};
}

std::string_view numberText(double d, NumberBuffer& buf) noexcept {
  std::int64_t whole;
  if (wholeReal(d, whole)) return numberText(whole, buf);
  if (std::isnan(d)) d = std::fabs(d);  // "nan", whatever its sign bit
  const int n = std::snprintf(buf.data(), buf.size(), "%.14g", d);
  return {buf.data(), n < 0 ? 0 : static_cast<std::size_t>(n)};
}

std::string numberText(double d) {
  NumberBuffer buf;
  return std::string(numberText(d, buf));
}

std::optional<std::string> textOf(const Value& v) {
  if (auto t = v.asText()) return std::string(*t);
  NumberBuffer buf;
  if (auto i = v.asInteger()) return std::string(numberText(*i, buf));
  if (auto d = v.asNumber()) return std::string(numberText(*d, buf));
  return std::nullopt;
}

TableRef split(std::string_view text, std::string_view separator) {
  if (separator.empty()) throw Error("split: the separator is empty");
  TableRef t = Table::make();
  std::int64_t key = 1;
  for (;;) {
    const std::size_t at = text.find(separator);
    t->set(Value(key++), Value(text.substr(0, at)));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + separator.size());
  }
  return t;
}

std::string dump(const Value& v) {
  if (auto text = v.asText()) return std::string(*text);
  JsonValueOptions options;
  options.markCycles = true;
  options.bytesKeys = true;
  options.entriesOnClash = true;
  return writeJsonValue(v, options);
}

}  // namespace quorin::zero
