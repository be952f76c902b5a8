// libFuzzer target: the input as a program of value operations on a few
// slots: scalars, tables (set, append, insert, remove, pop), records of two
// types (fields of their form, fields of another form, extras), arrays of
// records and of numbers, enumeration values, shared and weak objects (let
// go of at any time), functions, clones, deep copies through one copy map
// kept across the program, and the JSON writer with object and function
// hooks that run operations of their own. After each operation one slot is
// checked: a clone has its source's shape and sharing, the JSON written reads
// back to a value written alike, and the sizes agree with what iteration
// sees. A quorin::Error is a refused operation; a failed check traps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <quorin/error.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>
#include <quorin/zero/value_json.hpp>

#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define QUORIN_LSAN 1
#endif

namespace {

using namespace quorin::zero;

constexpr std::size_t kSlots = 8;
constexpr std::size_t kObjects = 4;
constexpr std::size_t kMaxOps = 600;       // operations of one input, nested ones included
constexpr std::size_t kMaxText = 1 << 16;  // bytes of a text the checks write
constexpr int kMaxDepth = 3;               // hooks run inside hooks this deep

struct Thing : Object {
  Value kept;  // a value the object keeps, as engine nodes do
};

// Names that read back as text keys, one of them not UTF-8.
const char* const kNames[] = {"id", "name", "a", "b", "child", "items", "\xff\xfe"};
const char* const kTexts[] = {"", "x", "a longer text than fits inline", "\xc3\x28", "7"};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  /// The next bytes, as many as the next byte says (up to 15), as a reader.
  Reader fragment() {
    const std::size_t n = std::min<std::size_t>(byte() % 16, size_ - std::min(at_, size_));
    Reader r(data_ + at_, n);
    at_ += n;
    return r;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

const void* containerOf(const Value& v) {
  if (const Table* t = v.asTable()) return t;
  if (const Record* r = v.asRecord()) return r;
  if (const Array* a = v.asArray()) return a;
  return nullptr;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The same value, a weak one as weak.
bool sameEntry(const Value& a, const Value& b) { return a.isWeak() == b.isWeak() && a == b; }

// The original and its copy side by side: equal scalars, the same objects
// and functions, containers matched one to one and none shared, equal sizes.
void checkCopy(const Value& original, const Value& copy) {
  std::unordered_map<const void*, const void*> to, from;
  std::vector<std::pair<Value, Value>> todo{{original, copy}};
  while (!todo.empty()) {
    auto [a, b] = std::move(todo.back());
    todo.pop_back();
    const void* pa = containerOf(a);
    if (!pa) {
      check(sameEntry(a, b));
      continue;
    }
    const void* pb = containerOf(b);
    check(pb && pa != pb && a.form() == b.form());
    const auto [it, fresh] = to.emplace(pa, pb);
    check(it->second == pb);                          // one container copied as two
    check(from.emplace(pb, pa).first->second == pa);  // two containers copied as one
    if (!fresh) continue;
    if (const Table* ta = a.asTable()) {
      const Table* tb = b.asTable();
      check(ta->size() == tb->size() && ta->length() == tb->length());
      auto j = tb->begin();
      for (auto i = ta->begin(); i != ta->end(); ++i, ++j) {
        check(j != tb->end() && Table::sameKey((*i).key, (*j).key));
        todo.emplace_back((*i).value, (*j).value);
      }
      check(j == tb->end());
    } else if (const Record* ra = a.asRecord()) {
      const Record* rb = b.asRecord();
      check(ra->type() == rb->type() && ra->build() == rb->build());
      check(ra->size() == rb->size() && ra->extraCount() == rb->extraCount());
      for (std::size_t i = 0; i < ra->size(); ++i)
        todo.emplace_back(ra->valueAt(i), rb->valueAt(i));
      for (std::size_t i = 0; i < ra->extraCount(); ++i) {
        check(ra->extraAt(i).first == rb->extraAt(i).first);
        todo.emplace_back(ra->extraAt(i).second, rb->extraAt(i).second);
      }
    } else {
      const Array* aa = a.asArray();
      const Array* ab = b.asArray();
      check(aa->size() == ab->size() && aa->key() == ab->key());
      todo.emplace_back(aa->elementTemplate(), ab->elementTemplate());
      for (std::size_t i = 0; i < aa->size(); ++i) todo.emplace_back(aa->at(i), ab->at(i));
    }
  }
}

// What iteration sees agrees with size() and length(); whether every field
// reads back as written (a field or extra that reads as nil is written as
// null and read back as no key at all).
bool checkSizes(const Value& root) {
  bool readsBack = true;
  std::unordered_set<const void*> seen;
  std::vector<Value> todo{root};
  while (!todo.empty()) {
    const Value v = std::move(todo.back());
    todo.pop_back();
    if (!containerOf(v) || !seen.insert(containerOf(v)).second) continue;
    if (const Table* t = v.asTable()) {
      std::size_t n = 0;
      for (auto [k, value] : *t) {
        ++n;
        todo.push_back(value);
      }
      check(n <= t->size());
      readsBack = readsBack && n == t->size();  // a weak entry gone is written as null
      for (std::size_t i = 1; i <= t->length(); ++i)
        check(const_cast<Table*>(t)->find(Value(static_cast<std::int64_t>(i))) != nullptr);
      check(const_cast<Table*>(t)->find(Value(static_cast<std::int64_t>(t->length() + 1))) ==
            nullptr);
    } else if (const Record* r = v.asRecord()) {
      check(r->size() == r->type()->fieldCount());
      r->forEachField([&](std::string_view, const Value& f, bool) {
        readsBack = readsBack && !f.isNil();
        todo.push_back(f);
      });
    } else {
      const Array* a = v.asArray();
      todo.push_back(a->elementTemplate());
      for (const Value& e : a->elements()) todo.push_back(e);
    }
  }
  return readsBack;
}

class Machine {
 public:
  Machine()
      : item_("Item", {"id", "name", "node", "state"}),
        bag_("Bag", {"id", "items", "child", "counts"}),
        states_("quorin.State", {"one", "two", "three"}) {
    for (auto& o : objects_) o = std::make_shared<Thing>();
  }
  ~Machine() { breakCycles(); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void run(Reader r) {
    if (depth_ >= kMaxDepth) return;
    ++depth_;
    while (!r.done() && ops_ < kMaxOps) {
      ++ops_;
      try {
        step(r);
        if (depth_ == 1) checkSlot(slots_[r.byte() % kSlots]);
      } catch (const quorin::Error&) {
        // refused: the next operation goes on
      }
    }
    --depth_;
  }

 private:
  Value& slot(Reader& r) { return slots_[r.byte() % kSlots]; }
  std::int64_t small(Reader& r) { return static_cast<std::int64_t>(r.byte() % 12) - 1; }

  Value scalar(Reader& r) {
    switch (r.byte() % 9) {
      case 0:
        return Value();
      case 1:
        return Value(r.byte() % 2 == 0);
      case 2:
        return Value(small(r));
      case 3:
        return Value(static_cast<double>(small(r)) / 4);
      case 4:
        return Value(kTexts[r.byte() % std::size(kTexts)]);
      case 5:
        return Value(states_.at(1 + r.byte() % 3));
      case 6:
        return Value(r.byte() % 2 ? 1e300 : -std::numeric_limits<double>::infinity());
      case 7:
        return Value(std::numeric_limits<std::int64_t>::min() + r.byte());
      default:
        return Value(Function::make(
            [](std::span<const Value> a) { return std::vector<Value>(a.begin(), a.end()); }));
    }
  }
  Value key(Reader& r) {
    switch (r.byte() % 4) {
      case 0:
        return Value(kNames[r.byte() % std::size(kNames)]);
      case 1:
        return Value(static_cast<double>(small(r)) + 0.5);
      default:
        return Value(small(r));
    }
  }
  // A value from a slot, a fresh scalar, or an object strong or weak.
  Value value(Reader& r) {
    switch (r.byte() % 4) {
      case 0:
        return scalar(r);
      case 1: {
        const auto& o = objects_[r.byte() % kObjects];
        return r.byte() % 2 ? Value(o) : Value::weak(o);
      }
      default:
        return slot(r);
    }
  }

  RecordRef makeItem() {
    RecordRef i = Record::make(item_);
    rt_.makeDataTable(*i);
    rt_.initSet(*i, "id", 0);
    rt_.initSet(*i, "name", "");
    rt_.initSet(*i, "node", Value::weak(objects_[0]));
    rt_.initSet(*i, "state", states_.at(1));
    return i;
  }
  RecordRef makeBag() {
    RecordRef b = Record::make(bag_);
    rt_.makeDataTable(*b);
    rt_.initSet(*b, "id", 0);
    rt_.initSet(*b, "items", rt_.makeDataArray(Value(makeItem()), "id"));
    rt_.initSet(*b, "child", Value(makeItem()));
    rt_.initSet(*b, "counts", rt_.makeDataArray(Value(0)));
    return b;
  }

  void step(Reader& r) {
    switch (r.byte() % 20) {
      case 0:
        slot(r) = scalar(r);
        break;
      case 1:
        slot(r) = Value(Table::make());
        break;
      case 2:
        slot(r) = Value(makeBag());
        break;
      case 3:
        slot(r) = Value(makeItem());
        break;
      case 4: {
        Value& s = slot(r);
        if (Table* t = s.asTable()) {
          Value k = key(r);
          t->set(k, value(r));
        }
        break;
      }
      case 5: {
        // Each entry of the list part moves as it is, a weak one gone too.
        const Value s = slot(r);
        Table* t = s.asTable();
        if (!t) break;
        std::vector<Value> list;
        for (std::size_t i = 1; i <= t->length(); ++i)
          list.push_back(t->get(Value(static_cast<std::int64_t>(i))));
        const std::int64_t at = small(r);
        const std::uint8_t op = r.byte() % 4;
        Value v = value(r);
        if (op == 0) {
          t->append(v);
          if (!v.isNil()) list.push_back(v);
        } else if (op == 1) {
          t->insert(at, v);
          list.insert(list.begin() + (at - 1), v);
        } else {
          const std::size_t n = list.size();
          const Value got = op == 2 ? t->remove(at) : t->pop();
          const std::size_t p = op == 2 ? static_cast<std::size_t>(at) : n;
          if (n == 0) {
            check(got.isNil());
            break;
          }
          check(sameEntry(got, list[p - 1]));
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(p - 1));
          check(t->length() == list.size());
        }
        check(t->length() >= list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
          check(sameEntry(t->get(Value(static_cast<std::int64_t>(i + 1))), list[i]));
        break;
      }
      case 6: {
        const Value s = slot(r);
        const Value k(kNames[r.byte() % std::size(kNames)]);
        Value v = value(r);
        if (Record* rec = s.asRecord()) {
          switch (r.byte() % 3) {
            case 0:
              rec->set(*k.asText(), std::move(v));
              break;
            case 1:
              rec->setExtra(*k.asText(), std::move(v));
              break;
            default:
              setField(s, k, std::move(v));
          }
        } else {
          setField(s, k, std::move(v));
        }
        break;
      }
      case 7: {
        const Value s = slot(r);
        const Record* rec = s.asRecord();
        if (!rec || rec->type() != &bag_) break;
        const Value items = rec->get("items");
        if (r.byte() % 2) {
          // The field may hold an array of numbers by now.
          if (Record* e = items.asArray()->append().asRecord()) e->set("id", small(r));
        } else {
          items.asArray()->push(value(r));
        }
        break;
      }
      case 8: {
        // A shared object let go of (its weak values now read as nil), or
        // made to keep a value.
        auto& o = objects_[r.byte() % kObjects];
        if (r.byte() % 2) {
          o->kept = Value();
          o = std::make_shared<Thing>();
        } else {
          o->kept = value(r);
        }
        break;
      }
      case 9:
        slot(r) = slot(r).clone();
        break;
      case 10: {
        const Value s = slot(r);
        if (const Table* t = s.asTable()) {
          const Value first(t->deepCopy(copies_));
          check(Value(t->deepCopy(copies_)) == first);  // reused
          slot(r) = first;
        }
        break;
      }
      case 11:
        if (r.byte() % 4 == 0) copies_.clear();
        break;
      case 12:
        slot(r) = shallowCopy(slot(r));
        break;
      case 13:
        slot(r) = withField(slot(r), key(r), value(r));
        break;
      case 14: {
        // The writer with hooks that run operations of their own.
        const Value s = slot(r);
        Reader inner = r.fragment();
        JsonValueOptions o = options();
        o.object = [this, inner](JsonWriter& w, const std::shared_ptr<Object>&) {
          hook(inner);
          w.value("hooked");
        };
        o.function = [this, inner](JsonWriter& w, const Function&) {
          hook(inner);
          w.null();
        };
        JsonWriter w(kMaxText);  // past it, a JsonLimitError ends the operation
        writeJsonValue(w, s, o);
        break;
      }
      case 15:
        slot(r) = slot(r);
        break;
      case 16: {
        const Value s = slot(r);
        const Value inner = fieldOf(s, key(r));
        slot(r) = inner;
        break;
      }
      case 17: {
        const Value s = slot(r);
        if (Table* t = s.asTable()) t->set(key(r), Value());
        break;
      }
      case 18:
        slot(r) = Value(Table::makeList({value(r), value(r), value(r)}));
        break;
      default: {
        const Value s = slot(r);
        if (Record* rec = s.asRecord(); rec && rec->type() == &bag_)
          rec->set("child", Value(makeItem()));
      }
    }
  }

  // What a hook may do while the writer walks: copies into slots of its own,
  // dumps and further writes, and changes or lets go of what the slots hold,
  // the containers being written among them.
  void hook(Reader r) {
    if (depth_ >= kMaxDepth) return;
    ++depth_;
    while (!r.done() && ops_ < kMaxOps) {
      ++ops_;
      try {
        Value& scratch = scratch_[r.byte() % scratch_.size()];
        const Value& s = slots_[r.byte() % kSlots];
        switch (r.byte() % 6) {
          case 0:
            scratch = s.clone();
            break;
          case 1:
            if (const Table* t = s.asTable()) scratch = Value(t->deepCopy(copies_));
            break;
          case 2:
            slot(r) = Value();
            break;
          case 3:
            if (Table* t = slot(r).asTable()) t->set(key(r), value(r));
            break;
          case 4:
            if (Table* t = slot(r).asTable(); t && t->length() > 0) t->pop();
            break;
          default:
            if (written(s, options())) dump(s);  // a text of about that size
        }
      } catch (const quorin::Error&) {
      }
    }
    --depth_;
  }

  static JsonValueOptions options() {
    JsonValueOptions o;
    o.markCycles = true;
    o.markNonFinite = true;
    o.bytesKeys = true;
    o.entriesOnClash = true;
    return o;
  }

  void checkSlot(const Value& v) {
    const bool readsBack = checkSizes(v);
    checkCopy(v, v.clone());
    if (const Table* t = v.asTable()) {
      Copies fresh;
      checkCopy(v, Value(t->deepCopy(fresh)));
    }
    const JsonValueOptions o = options();
    const std::optional<std::string> text = written(v, o);
    if (!readsBack || !text) return;
    Value back;
    try {
      back = readJsonValue(*text);
    } catch (const quorin::Error&) {
      return;  // deeper than the reader's bound
    }
    check(written(back, o) == text);
  }

  // The value's text, or nothing past kMaxText bytes: a container held in
  // several places is written in each, so the text can grow exponentially
  // in the operations that made it.
  static std::optional<std::string> written(const Value& v, const JsonValueOptions& o) {
    JsonWriter w(kMaxText);
    try {
      writeJsonValue(w, v, o);
    } catch (const JsonLimitError&) {
      return std::nullopt;
    }
    return w.take();
  }

  // Reference counting does not free cycles: empties every container
  // reachable from the slots, the objects and the copy map.
  void breakCycles() {
    std::vector<Value> todo(slots_.begin(), slots_.end());
    todo.insert(todo.end(), scratch_.begin(), scratch_.end());
    for (auto& o : objects_) todo.push_back(std::exchange(o->kept, Value()));
    std::unordered_set<const void*> seen;
    while (!todo.empty()) {
      const Value v = std::move(todo.back());
      todo.pop_back();
      if (auto o = v.asObjectOf<Thing>()) todo.push_back(std::exchange(o->kept, Value()));
      if (!containerOf(v) || !seen.insert(containerOf(v)).second) continue;
      if (Table* t = v.asTable()) {
        std::vector<Value> keys;
        for (auto [k, value] : *t) {
          keys.push_back(k);
          todo.push_back(value);
        }
        for (const Value& k : keys) t->set(k, Value());
        while (t->length() > 0) t->pop();  // weak entries whose objects are gone
      } else if (Record* r = v.asRecord()) {
        for (std::size_t i = 0; i < r->size(); ++i) {
          todo.push_back(r->valueAt(i));
          if (r->valueAt(i).asRecord() || r->valueAt(i).asArray())
            r->valueAt(i) = Value(std::int64_t{0});  // a field no one reads again
        }
        for (std::size_t i = 0; i < r->extraCount(); ++i) {
          todo.push_back(r->extraAt(i).second);
          r->setExtra(std::string(r->extraAt(i).first), Value());
        }
      } else {
        const Array* a = v.asArray();
        todo.push_back(a->elementTemplate());
        for (const Value& e : a->elements()) todo.push_back(e);
      }
    }
    copies_.clear();
  }

  RecordType item_, bag_;
  Enum states_;
  Runtime rt_;
  std::array<std::shared_ptr<Thing>, kObjects> objects_;
  std::array<Value, kSlots> slots_;
  std::array<Value, 2> scratch_;
  Copies copies_;
  std::size_t ops_ = 0;
  int depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef QUORIN_LSAN
  // A cycle the program let go of before the end is never freed (sharing
  // is counted): not a finding here.
  __lsan_disable();
#endif
  {
    Machine m;
    m.run(Reader(data, size));
  }
#ifdef QUORIN_LSAN
  __lsan_enable();
#endif
  return 0;
}
