/*
 * Implements the tagged value that the other types here are built on, and the records, arrays and
 * enumerations it can hold. Small data sits in the value itself, long text is copied with it, and
 * containers, objects and functions are shared by reference count. The last release of a
 * container, object or function goes through a per-thread dispose, and deep copies go through
 * Cloner; both put off work past a fixed nesting depth rather than recurse further. Cloner notes a
 * copy before filling it, so that cycles and shared parts come out as such in the copy.
 */
#include <quorin/zero/value.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/zero/table.hpp>

#include "block_pool.hpp"

namespace quorin::zero {

std::string_view formName(Form f) {
  switch (f) {
    case Form::Nil:
      return "nil";
    case Form::Bool:
      return "boolean";
    case Form::Number:
      return "number";
    case Form::Text:
      return "text";
    case Form::Record:
      return "record";
    case Form::Array:
      return "array";
    case Form::Enum:
      return "enum";
    case Form::Object:
      return "object";
    case Form::Function:
      return "function";
    case Form::Table:
      return "table";
  }
  return "?";
}

std::string_view buildName(Build b) {
  switch (b) {
    case Build::Unmarked:
      return "unmarked";
    case Build::Data:
      return "data";
    case Build::Lite:
      return "lite";
  }
  return "?";
}

std::string_view EnumValue::name() const {
  // A value without an enumeration has an empty name rather than failing.
  return enumeration ? std::string_view(enumeration->valueName(index)) : std::string_view();
}

// A value is a tag and a 16-byte payload; the forms added over time must not
// make it grow.
static_assert(sizeof(Value) <= 24);

// ---- Freeing ---------------------------------------------------------------
//
// Freeing a record, array, table, function or object releases the values it
// holds, which may free more: past kNestedFrees nested frees, the rest waits
// on a per-thread list that the outermost free works off, so that no
// structure nests destructors as deep as it is. All is freed before the
// outermost free returns.

namespace detail {
namespace {
constexpr unsigned kNestedFrees = 32;
struct Waiting {
  void* object;
  void (*free)(void*) noexcept;
};
// Plain data, so that frees during the thread's end find it valid.
struct Frees {
  unsigned depth = 0;
  std::vector<Waiting>* waiting = nullptr;
};
thread_local Frees tFrees;

// Puts one free off until the outermost one is done. It must not throw, as it runs inside
// destructors. If the list is made but cannot grow, it stays behind empty and freeWaiting still
// deletes it.
[[gnu::noinline]] void wait(void* object, void (*free)(void*) noexcept) noexcept {
  Frees& f = tFrees;
  try {
    if (!f.waiting) f.waiting = new std::vector<Waiting>();
    f.waiting->push_back({object, free});
    return;
  } catch (const std::bad_alloc&) {
    // No room to wait: freed in place, one level deeper.
  }
  // Counted like any other level, so that what this object holds also finds the limit reached and
  // tries to wait first.
  ++f.depth;
  free(object);
  --tFrees.depth;
}

[[gnu::noinline]] void freeWaiting() noexcept {
  // Staying at 1 while the list is worked off keeps the nested disposes from dropping the depth to
  // 0, which would start this loop again inside itself.
  tFrees.depth = 1;
  while (!tFrees.waiting->empty()) {
    // Taken off the list before it is freed: the free may add to the list, which can move its
    // entries.
    const Waiting next = tFrees.waiting->back();
    tFrees.waiting->pop_back();
    next.free(next.object);
  }
  delete tFrees.waiting;
  tFrees.waiting = nullptr;
  tFrees.depth = 0;
}

// Frees `object` through `free` (a lambda without captures), now or once the
// outer frees are done.
template <class T, class Free>
void dispose(T* object, Free free) noexcept {
  // In a chain of 100 records each holding the next, the first 32 are freed nested and the 33rd
  // finds the depth at 32 and waits. freeWaiting then frees it at depth 1, which carries on to the
  // 64th before the 65th waits in turn.
  if (tFrees.depth >= kNestedFrees)
    return wait(object, [](void* p) noexcept { Free{}(static_cast<T*>(p)); });
  ++tFrees.depth;
  free(object);
  Frees& f = tFrees;
  // Only the outermost free brings the depth back to 0, so only it works off the list.
  if (--f.depth == 0 && f.waiting) freeWaiting();
}
}  // namespace
}  // namespace detail

void Table::destroy(Table* t) {
  detail::dispose(t, [](Table* t) noexcept {
    t->~Table();
    // The size must be the one the block was allocated with in Table::make.
    detail::freeBlock(t, sizeof(Table));
  });
}

// ---- Objects and functions -----------------------------------------------

namespace detail {
// Shared and weak owners of an object, boxed so that a Value stays one tag
// and one pointer-sized payload that moves bit for bit.
class ObjectHandle final : public RefCounted {
 public:
  explicit ObjectHandle(std::shared_ptr<Object> o) : object(std::move(o)) {}
  // The object may hold values in turn.
  static void destroy(ObjectHandle* h) {
    dispose(h, [](ObjectHandle* p) noexcept { delete p; });
  }
  std::shared_ptr<Object> object;
};
class WeakHandle final : public RefCounted {
 public:
  explicit WeakHandle(std::weak_ptr<Object> o) : object(std::move(o)) {}
  // Freed at once, without dispose: letting go of a weak owner never destroys the object, so
  // nothing can nest from here.
  static void destroy(WeakHandle* h) { delete h; }
  std::weak_ptr<Object> object;
};
}  // namespace detail

FunctionRef Function::make(Body body) {
  if (!body) throw Error("a function value needs a body");
  return FunctionRef(new Function(std::move(body)));
}

// A function's captures may hold values in turn.
void Function::destroy(Function* f) {
  detail::dispose(f, [](Function* p) noexcept { delete p; });
}

// ---- Value ---------------------------------------------------------------

Value::Value(std::shared_ptr<Object> o) {
  // A null pointer makes a nil value, so an Object tag always comes with an object.
  if (!o) return;
  u_.o = Ref<detail::ObjectHandle>(new detail::ObjectHandle(std::move(o))).detach();
  tag_ = Tag::Object;
}

// Makes a value that does not keep the object alive. An object already gone gives a plain nil; one
// that goes later leaves a weak value that reads as nil from then on.
Value Value::weak(const std::weak_ptr<Object>& o) {
  Value v;
  if (o.expired()) return v;
  // The allocation comes before the tag: if it throws, `v` is still nil and its destructor has
  // nothing to release. detach passes the handle's reference on to the value.
  v.u_.w = Ref<detail::WeakHandle>(new detail::WeakHandle(o)).detach();
  v.tag_ = Tag::WeakObject;
  return v;
}

Value::Value(FunctionRef f) noexcept {
  if (Function* p = f.detach()) {
    tag_ = Tag::Function;
    u_.f = p;
  }
}

Value::Value(TableRef t) noexcept {
  if (Table* p = t.detach()) {
    tag_ = Tag::Table;
    u_.t = p;
  }
}

// Reads the weak payload without looking at the tag, so it may be called only on a weak value.
bool Value::weakGone() const noexcept { return u_.w->object.expired(); }

// The returned pointer is an owner in its own right, so an object reached through a weak value
// stays alive as long as the caller keeps it. It is null when the object is gone or the value is
// of another form.
std::shared_ptr<Object> Value::asObject() const {
  if (tag_ == Tag::Object) return u_.o->object;
  if (tag_ == Tag::WeakObject) return u_.w->object.lock();
  return nullptr;
}

// Writes over the payload without releasing what was there, so the value must hold nothing that
// needs releasing. Texts of up to kInline bytes are kept in the payload, longer ones in a block of
// exactly their size with no terminating zero.
void Value::setText(std::string_view s) {
  if (s.size() <= kInline) {
    tag_ = Tag::ShortText;
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!s.empty()) std::memcpy(u_.st.data, s.data(), s.size());
    u_.st.size = static_cast<std::uint8_t>(s.size());
  } else {
    // Allocated before the tag changes, so a failure leaves the value as it was.
    char* p = static_cast<char*>(::operator new(s.size()));
    std::memcpy(p, s.data(), s.size());
    tag_ = Tag::LongText;
    u_.lt = {p, s.size()};
  }
}

// Takes on the content of `o` without releasing its own, like setText. Long text gets its own
// block, counted payloads get one more reference, and everything else is copied as bits.
void Value::copyFrom(const Value& o) {
  switch (o.tag_) {
    case Tag::LongText:
      setText(std::string_view(o.u_.lt.data, o.u_.lt.size));
      return;
    case Tag::Record:
      Ref<Record>::retain(o.u_.r);
      break;
    case Tag::Array:
      Ref<Array>::retain(o.u_.a);
      break;
    case Tag::Object:
      Ref<detail::ObjectHandle>::retain(o.u_.o);
      break;
    case Tag::WeakObject:
      Ref<detail::WeakHandle>::retain(o.u_.w);
      break;
    case Tag::Function:
      Ref<Function>::retain(o.u_.f);
      break;
    case Tag::Table:
      Ref<Table>::retain(o.u_.t);
      break;
    default:
      break;
  }
  tag_ = o.tag_;
  u_ = o.u_;
}

void Value::release() noexcept {
  switch (tag_) {
    case Tag::LongText:
      ::operator delete(u_.lt.data);
      break;
    case Tag::Record:
      Ref<Record>::releaseRaw(u_.r);
      break;
    case Tag::Array:
      Ref<Array>::releaseRaw(u_.a);
      break;
    case Tag::Object:
      Ref<detail::ObjectHandle>::releaseRaw(u_.o);
      break;
    case Tag::WeakObject:
      Ref<detail::WeakHandle>::releaseRaw(u_.w);
      break;
    case Tag::Function:
      Ref<Function>::releaseRaw(u_.f);
      break;
    case Tag::Table:
      Ref<Table>::releaseRaw(u_.t);
      break;
    default:
      break;
  }
  // The payload stays as it is, but with the tag at nil it is not read again and a second release
  // does nothing.
  tag_ = Tag::Nil;
}

Form Value::form() const {
  switch (tag_) {
    case Tag::Nil:
      return Form::Nil;
    case Tag::Bool:
      return Form::Bool;
    case Tag::Int:
    case Tag::Real:
      return Form::Number;
    case Tag::ShortText:
    case Tag::LongText:
      return Form::Text;
    case Tag::Record:
      return Form::Record;
    case Tag::Array:
      return Form::Array;
    case Tag::Enum:
      return Form::Enum;
    case Tag::Object:
      return Form::Object;
    case Tag::WeakObject:
      // The form of a weak value can change between two calls without the value being touched,
      // once the last owner lets go of the object.
      return weakGone() ? Form::Nil : Form::Object;
    case Tag::Function:
      return Form::Function;
    case Tag::Table:
      return Form::Table;
  }
  return Form::Nil;
}

std::optional<bool> Value::asBool() const {
  if (tag_ == Tag::Bool) return u_.b;
  return std::nullopt;
}
std::optional<double> Value::asNumber() const {
  // Whole numbers past 2^53 may be rounded here: 2^53 + 1 becomes 2^53. Comparisons that must be
  // exact use sameNumber.
  if (tag_ == Tag::Int) return static_cast<double>(u_.i);
  if (tag_ == Tag::Real) return u_.d;
  return std::nullopt;
}
std::optional<std::int64_t> Value::asInteger() const {
  if (tag_ == Tag::Int) return u_.i;
  if (tag_ == Tag::Real) {
    double d = u_.d;
    // The bound lies a little under 2^63 (about 9.223e18), so the cast cannot overflow. 3.0 gives
    // 3, while 3.5, an infinity or 9.21e18 gives no integer.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
      return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}
std::optional<std::string_view> Value::asText() const {
  // This view points into the value itself, so it ends with the value and is not good after a move
  // or an assignment. For long text it points into the value's block.
  if (tag_ == Tag::ShortText) return std::string_view(u_.st.data, u_.st.size);
  if (tag_ == Tag::LongText) return std::string_view(u_.lt.data, u_.lt.size);
  return std::nullopt;
}
std::optional<EnumValue> Value::asEnum() const {
  if (tag_ == Tag::Enum) return u_.e;
  return std::nullopt;
}

// ---- Deep copies -----------------------------------------------------------

namespace detail {

// A deep copy: each container met is made empty, noted where it can be met
// again, put in its place and filled, at once while fewer than kNestedFills
// are being filled, else from a list of copies still to fill.
class Cloner {
 public:
  // Copies noted only where they can be met again.
  Cloner() = default;
  // Every copy noted in `copies`, kept past this copy.
  explicit Cloner(Copies& copies) : copies_(&copies), every_(true) {}

  // Copies `original` and all the containers reached from it. With a caller's map, a failure takes
  // out the notes this copy added, so that the map never keeps a half-filled copy.
  template <class T>
  Ref<T> copy(const T& original) {
    if (!every_) return drain(shell(original));
    const std::size_t before = copies_->size();
    try {
      return drain(shell(original));
    } catch (...) {
      // The copies let go of hold only copies and values shared with the
      // originals, so freeing them runs no code of the caller's.
      copies_->truncate(before);
      throw;
    }
  }

 private:
  enum class Kind : std::uint8_t { Record, Array, Table };
  // A copy already made and put in its place but still empty. The pointers own nothing: the copy
  // is held by the container it was placed in, and `kind` says which type both pointers have.
  struct Step {
    const void* original;
    void* copy;
    Kind kind;
  };

  template <class T>
  Ref<T> drain(Ref<T> root) {
    while (!todo_.empty()) {
      // Copied and popped before filling, because fill may push further steps.
      const Step s = todo_.back();
      todo_.pop_back();
      fill(s);
    }
    return root;
  }

  void fill(const Step& s) {
    switch (s.kind) {
      case Kind::Record:
        fill(*static_cast<const Record*>(s.original), *static_cast<Record*>(s.copy));
        break;
      case Kind::Array:
        fill(*static_cast<const Array*>(s.original), *static_cast<Array*>(s.copy));
        break;
      case Kind::Table:
        fill(*static_cast<const Table*>(s.original), *static_cast<Table*>(s.copy));
        break;
    }
  }

  Value copyOf(const Value& v) {
    // Depends on the order of the tags: those before Record are taken to hold no container. A
    // container tag placed ahead of Record would be shared instead of copied.
    if (v.tag_ < Value::Tag::Record) return v;
    return copyHeld(v);
  }
  [[gnu::noinline]] Value copyHeld(const Value& v) {
    switch (v.tag_) {
      case Value::Tag::Record:
        return Value(shell(*v.u_.r));
      case Value::Tag::Array:
        return Value(shell(*v.u_.a));
      case Value::Tag::Table:
        return Value(shell(*v.u_.t));
      default:
        // Objects, weak or not, and functions are shared with the original; a deep copy goes only
        // into records, arrays and tables.
        return v;
    }
  }

  // A held value of a container, sharing it.
  template <class T>
  static Value held(const T& o) {
    return Value(Ref<T>(const_cast<T*>(&o)));
  }
  // Given only the copy noted for a container, so what is neither a record nor an array is taken
  // to be a table.
  static RefCounted* container(const Value& v) {
    switch (v.tag_) {
      case Value::Tag::Record:
        return v.u_.r;
      case Value::Tag::Array:
        return v.u_.a;
      default:
        return v.u_.t;
    }
  }

  // A container held once is reached only through its one holder: unless it
  // is the first one copied, it is met only here and needs no note.
  bool once(const RefCounted& o) const {
    // The first container is the exception because its one holder may lie inside what is being
    // copied, as when a table's only reference is its own entry.
    return !every_ && o.refCount() < 2 && first_ && &o != first_;
  }
  RefCounted* known(const RefCounted& o) const {
    // The first container is not put in `seen_`, so it has to be looked for here.
    if (&o == first_) return firstCopy_;
    if (every_) {
      // The map may hold copies from earlier calls; a container met then gives that same copy now.
      const Copies::Held* h = copies_->find(&o);
      return h ? container(h->copy) : nullptr;
    }
    if (seen_.empty()) return nullptr;
    auto it = seen_.find(&o);
    return it == seen_.end() ? nullptr : it->second;
  }
  template <class T>
  void note(const T& o, T& copy) {
    if (!first_) {
      first_ = &o;
      firstCopy_ = &copy;
    }
    // The map finds originals by address, so it holds a reference to each: were one freed, another
    // container could take its address and be given the wrong copy.
    if (every_) {
      copies_->add(&o, held(o), held(copy));
    } else if (o.refCount() > 1 && &o != first_) {
      seen_.emplace(&o, &copy);
    }
  }
  // Fills a copy made empty: at once while few are being filled, else once
  // those are done.
  template <class T>
  [[gnu::always_inline]] Ref<T> filled(const T& o, Ref<T> c, Kind kind) {
    if (filling_ >= kNestedFills) {
      todo_.push_back({&o, c.get(), kind});
      return c;
    }
    ++filling_;
    fill(o, *c);
    --filling_;
    return c;
  }

  // Gives the copy already made of `o`, or makes an empty one, notes it and has it filled. The
  // three overloads follow the same order.
  [[gnu::always_inline]] RecordRef shell(const Record& o) {
    const bool seenOnce = once(o);
    if (!seenOnce)
      if (RefCounted* c = known(o)) return RecordRef(static_cast<Record*>(c));
    // Allocated for `capacity_` values, the number Record::destroy computes the block's size from.
    RecordRef c(new (allocateBlock(sizeof(Record) + o.capacity_ * sizeof(Value)))
                    Record(o.type_, o.capacity_));
    c->build_ = o.build_;
    // Noted before it is filled: with a record whose field holds a table that holds the record
    // again, the second meeting finds this copy and the cycle closes on it instead of being copied
    // without end.
    if (!seenOnce) note(o, *c);
    return filled(o, std::move(c), Kind::Record);
  }
  [[gnu::always_inline]] ArrayRef shell(const Array& o) {
    const bool seenOnce = once(o);
    if (!seenOnce)
      if (RefCounted* c = known(o)) return ArrayRef(static_cast<Array*>(c));
    // The template starts as nil and is copied in fill, after the note, so that one leading back
    // to this array finds the copy.
    ArrayRef c(new (allocateBlock(sizeof(Array))) Array(Value(), o.key_));
    if (!seenOnce) note(o, *c);
    return filled(o, std::move(c), Kind::Array);
  }
  [[gnu::always_inline]] TableRef shell(const Table& o) {
    const bool seenOnce = once(o);
    if (!seenOnce)
      if (RefCounted* c = known(o)) return TableRef(static_cast<Table*>(c));
    TableRef c = Table::make();
    if (!seenOnce) note(o, *c);
    return filled(o, std::move(c), Kind::Table);
  }

  void fill(const Record& o, Record& c) {
    for (std::uint32_t i = 0; i < o.count_; ++i) {
      // The count goes up only after a value is built, so if a later copy throws, the destructor
      // ends exactly those that exist.
      new (&c.values()[i]) Value(copyOf(o.values()[i]));
      ++c.count_;
    }
    if (o.extras_) {
      // Only the list is copied; the index of names is built again when a lookup in the copy needs
      // it.
      c.extras_ = std::make_unique<ExtraFields>();
      c.extras_->list.reserve(o.extras_->list.size());
      for (auto& [k, v] : o.extras_->list) c.extras_->list.emplace_back(k, copyOf(v));
    }
  }
  void fill(const Array& o, Array& c) {
    c.template_ = copyOf(o.template_);
    c.elements_.reserve(o.elements_.size());
    for (const Value& e : o.elements_) c.elements_.push_back(copyOf(e));
  }
  // Entries go in by insertNew in slot order, so the copy keeps that order and builds its own
  // index and list part. Slots with a nil key are removed entries and are left out. Keys are texts
  // or numbers, so copying the value is enough.
  void fill(const Table& o, Table& c) {
    c.slots_.reserve(o.size());
    c.index_.reserve(o.size());
    for (const Table::Slot& s : o.slots_)
      if (!s.key.isNil()) c.insertNew(s.key, copyOf(s.value));
  }

  // In a chain of 40 nested arrays the first 32 are filled inside one another and the 33rd goes on
  // the list. drain fills it once the others have returned and the count is 0 again, so the rest
  // nest afresh.
  static constexpr unsigned kNestedFills = 32;

  // Owned by the caller; null when the copy keeps no map.
  Copies* copies_ = nullptr;
  std::unordered_map<const RefCounted*, RefCounted*> seen_;  // without a map: copies met again
  unsigned filling_ = 0;
  bool every_ = false;
  const RefCounted* first_ = nullptr;
  RefCounted* firstCopy_ = nullptr;
  std::vector<Step> todo_;
};

}  // namespace detail

// Only containers are cloned. Any other value is copied plainly, so an object or function stays
// shared.
Value Value::clone() const {
  if (tag_ == Tag::Record) return Value(detail::Cloner().copy(*u_.r));
  if (tag_ == Tag::Array) return Value(detail::Cloner().copy(*u_.a));
  if (tag_ == Tag::Table) return Value(detail::Cloner().copy(*u_.t));
  return *this;
}

RecordRef Record::clone() const { return detail::Cloner().copy(*this); }

ArrayRef Array::clone() const { return detail::Cloner().copy(*this); }

// Copies made through the same map share their parts: a container reached from two tables copied
// this way has one copy, held by both.
TableRef Table::deepCopy(Copies& copies) const { return detail::Cloner(copies).copy(*this); }

namespace {
// A whole number and a real compare exactly: the real is integral, within the
// 64-bit range and that very number (2^53 + 1 is not the real 2^53).
bool sameNumber(std::int64_t i, double d) {
  // The range is tested before the cast, which is undefined for a real that does not fit. 2^63
  // itself is left out, being one past the largest whole number, and NaN already fails the first
  // test.
  return std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
         static_cast<std::int64_t>(d) == i;
}
}  // namespace

// ---- Copy maps ---------------------------------------------------------------

namespace {
// Slots are chosen by the low bits, which differ little between addresses of aligned blocks; the
// shifts and the multiplication bring the other bits into them.
std::size_t pointerHash(const RefCounted* p) {
  auto x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}
}  // namespace

// Probes from the hashed slot onwards, wrapping at the end: with 16 slots, 15 is followed by 0. A
// slot holds an entry's position plus one, so that 0 can mean free. The search ends because add
// leaves at least half the slots free.
const Copies::Held* Copies::find(const RefCounted* original) const {
  // Also covers a map without slots, for which the mask would be meaningless.
  if (held_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = pointerHash(original) & mask;; i = (i + 1) & mask) {
    const std::uint32_t e = slots_[i];
    if (e == 0) return nullptr;
    if (held_[e - 1].key == original) return &held_[e - 1];
  }
}

// Does not look for the key, so an entry must be placed once only and its key must not be there
// already. It needs a free slot to end.
void Copies::place(std::uint32_t entry) noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = pointerHash(held_[entry].key) & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = entry + 1;
}

void Copies::add(const RefCounted* key, Value original, Value copy) {
  // Keeps the slots at most half full and their number a power of two, as the mask needs. The
  // first entry makes 16 slots; the ninth, as 9 * 2 is over 16, makes 32.
  if ((held_.size() + 1) * 2 > slots_.size()) {
    std::vector<std::uint32_t> bigger(std::max<std::size_t>(16, slots_.size() * 2), 0);
    // Both allocations come before the swap, so a failure leaves the map unchanged. With room for
    // half the slots' number, push_back below does not have to allocate until the next growth.
    held_.reserve(bigger.size() / 2);
    slots_.swap(bigger);
    for (std::uint32_t e = 0; e < held_.size(); ++e) place(e);
  }
  held_.push_back({key, std::move(original), std::move(copy)});
  place(static_cast<std::uint32_t>(held_.size() - 1));
}

void Copies::truncate(std::size_t n) noexcept {
  if (n >= held_.size()) return;
  // Freeing single slots would cut the probe runs that pass through them and hide later entries,
  // so all are cleared and the entries kept are placed again.
  std::fill(slots_.begin(), slots_.end(), 0);
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(n), held_.end());
  for (std::uint32_t e = 0; e < held_.size(); ++e) place(e);
}

void Copies::clear() noexcept {
  // Let go once the map is empty: freeing may run code that uses it.
  const std::vector<Held> gone = std::move(held_);
  held_.clear();
  slots_.clear();
}

// Texts compare by content, numbers by exact value whether whole or real, and containers and
// functions by identity: two tables with the same entries are not equal. A weak value equals a
// strong one of the same object, and nil once its object is gone.
bool operator==(const Value& a, const Value& b) {
  using Tag = Value::Tag;
  if (a.tag_ == Tag::Int && b.tag_ == Tag::Int) return a.u_.i == b.u_.i;
  if (a.form() != b.form()) return false;
  switch (a.form()) {
    case Form::Nil:
      return true;
    case Form::Bool:
      return a.u_.b == b.u_.b;
    case Form::Number:
      if (a.tag_ == Tag::Real && b.tag_ == Tag::Real) return a.u_.d == b.u_.d;
      // The forms match and the two whole and two real cases are done, so exactly one side is
      // whole here.
      return a.tag_ == Tag::Int ? sameNumber(a.u_.i, b.u_.d) : sameNumber(b.u_.i, a.u_.d);
    case Form::Text:
      return *a.asText() == *b.asText();
    case Form::Record:
      return a.u_.r == b.u_.r;
    case Form::Array:
      return a.u_.a == b.u_.a;
    case Form::Enum:
      return a.u_.e == b.u_.e;
    case Form::Object:
      return a.asObject() == b.asObject();
    case Form::Function:
      return a.u_.f == b.u_.f;
    case Form::Table:
      return a.u_.t == b.u_.t;
  }
  return false;
}

// ---- RecordType ------------------------------------------------------------

RecordType::RecordType(std::string name, std::vector<std::string> fieldNames)
    : name_(std::move(name)) {
  // All names are kept in one string and found by offset and length: `id` and `name` give `idname`
  // with the spans (0, 2) and (2, 4). Adding up the lengths first lets the string be allocated
  // once.
  std::size_t total = 0;
  for (auto& f : fieldNames) total += f.size();
  names_.reserve(total);
  spans_.reserve(fieldNames.size());
  for (auto& f : fieldNames) {
    spans_.emplace_back(static_cast<std::uint32_t>(names_.size()),
                        static_cast<std::uint32_t>(f.size()));
    names_ += f;
  }
  index_.reserve(spans_.size());
  for (std::size_t i = 0; i < spans_.size(); ++i) {
    // A repeated name would leave one field out of reach by name, so it is refused.
    if (!index_.emplace(fieldName(i), i).second)
      throw Error("record type `" + name_ + "` declares field `" + std::string(fieldName(i)) +
                  "` twice");
  }
}

std::optional<std::size_t> RecordType::indexOf(std::string_view field) const {
  auto it = index_.find(field);
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

// ---- Record ----------------------------------------------------------------

static_assert(sizeof(Record) % alignof(Value) == 0);

// The block has room for `capacity` values after the record, but none is built yet; `count_` tells
// how many are, from the front.
Record::Record(const RecordType* type, std::size_t capacity)
    : type_(type), capacity_(static_cast<std::uint32_t>(capacity)) {}

Record::~Record() {
  for (std::uint32_t i = 0; i < count_; ++i) values()[i].~Value();
}

RecordRef Record::makeMarked(const RecordType& type, Build b) {
  if (b != Build::Data && b != Build::Lite)
    throw Error("record `" + type.name() + "` can be marked only as a data or lite record");
  RecordRef r = make(type);
  r->build_ = b;
  return r;
}

// `fields` sizes the block and the capacity, so it must be the type's own count; the assert that
// checks this is gone when NDEBUG is defined.
RecordRef Record::makeMarked(const RecordType& type, Build b, std::size_t fields) {
  assert(fields == type.fieldCount());
  if (b != Build::Data && b != Build::Lite) return makeMarked(type, b);  // throws
  RecordRef r(new (detail::allocateBlock(sizeof(Record) + fields * sizeof(Value)))
                  Record(&type, fields));
  r->build_ = b;
  return r;
}

RecordRef Record::make(const RecordType& type) {
  void* mem = detail::allocateBlock(sizeof(Record) + type.fieldCount() * sizeof(Value));
  return RecordRef(new (mem) Record(&type, type.fieldCount()));
}

void Record::destroy(Record* r) {
  detail::dispose(r, [](Record* r) noexcept {
    // Worked out before the destructor runs, since the record's members may not be read after it.
    const std::size_t bytes = sizeof(Record) + r->capacity_ * sizeof(Value);
    r->~Record();
    detail::freeBlock(r, bytes);
  });
}

namespace {
// The form a field keeps: a weak object is an object, gone or not.
Form fieldForm(const Value& v) { return v.isWeak() ? Form::Object : v.form(); }

// Why `v` cannot stand where `cur` is, looking at the two alone, or nullptr.
const char* mismatchOne(const Value& cur, const Value& v) {
  // Once the forms agree, `v` holds the same kind of thing as `cur`, which is what lets the lines
  // below use its record or enumeration unchecked. Whole and real numbers are one form.
  if (fieldForm(cur) != fieldForm(v)) return "form";
  if (auto* r = cur.asRecord(); r && v.asRecord()->type() != r->type()) return "type";
  if (auto e = cur.asEnum(); e && v.asEnum()->enumeration != e->enumeration) return "enumeration";
  return nullptr;
}

// The first arrays, down a chain of arrays of arrays from `cur` and `v`,
// whose element templates differ; {nullptr, nullptr} when none do.
std::pair<const Array*, const Array*> otherElements(const Value& cur, const Value& v) {
  // Stops at a shared array, whose templates cannot differ. For arrays of arrays of numbers
  // against texts, the outer templates are both arrays and pass; the next step finds number
  // against text and returns the inner pair.
  for (const Array *a = cur.asArray(), *b = v.asArray(); a && b && a != b;
       a = a->elementTemplate().asArray(), b = b->elementTemplate().asArray())
    if (mismatchOne(a->elementTemplate(), b->elementTemplate())) return {a, b};
  return {nullptr, nullptr};
}

// Why `v` cannot be written over `cur`, or nullptr when it can. An array's
// elements have its template's form, so an array field takes an array only
// when their templates match.
const char* mismatch(const Value& cur, const Value& v) {
  if (const char* why = mismatchOne(cur, v)) return why;
  if (otherElements(cur, v).first) return "elements";
  return nullptr;
}

// A record that is not of the type `expected` names, as a message names it.
std::string otherRecord(const Record& r, std::string_view expected) {
  std::string s = "`" + std::string(r.typeName()) + "` record";
  // Types are told apart by address, so two may share a name; the message then has to say more
  // than the name.
  if (r.typeName() == expected) s += " of another schema (another type of that name)";
  return s;
}

// What an array's elements are, as a message names them.
std::string elementsOf(const Array& a, std::string_view expected = {}) {
  const Value& t = a.elementTemplate();
  if (const Record* r = t.asRecord())
    return "`" + std::string(r->typeName()) + "` records" +
           (r->typeName() == expected ? " of another schema (another type of that name)" : "");
  return std::string(formName(t.form())) + " elements";
}
}  // namespace

const Value* Record::find(std::string_view field) const {
  auto i = type_->indexOf(field);
  // A field that is declared but not yet initialized has no value built, so it counts as not
  // found.
  if (!i || *i >= count_) return nullptr;
  return &values()[*i];
}

const Value& Record::get(std::string_view field) const {
  if (auto* v = find(field)) return *v;
  throw Error("record `" + type_->name() + "` has no field `" + std::string(field) + "`");
}

// False for an undeclared name as well as a value that does not fit; setField then stores the
// value among the extras instead of calling set, which would throw.
bool Record::takes(std::string_view field, const Value& v) const {
  const Value* cur = find(field);
  return cur && !mismatch(*cur, v);
}

void Record::set(std::string_view field, Value v) {
  auto i = type_->indexOf(field);
  if (!i || *i >= count_)
    throw Error("record `" + type_->name() + "` declares no field `" + std::string(field) + "`");
  Value& cur = values()[*i];
  if (const char* why = mismatch(cur, v)) {
    const std::string where = "record `" + type_->name() + "`, field `" + std::string(field) + "`";
    // The reason is told by its first letter, except that `elements` and `enumeration` share
    // theirs: the first is compared whole and the second is what remains.
    if (why[0] == 'f')
      throw Error(where + ": cannot write a " + std::string(formName(fieldForm(v))) + " to a " +
                  std::string(formName(fieldForm(cur))) + " field");
    if (why[0] == 't')
      throw Error(where + ": cannot write a " +
                  otherRecord(*v.asRecord(), cur.asRecord()->typeName()) + " to a field of type `" +
                  std::string(cur.asRecord()->typeName()) + "`");
    if (std::string_view(why) == "elements") {
      // Searched again only to name the pair that differs, which may lie deeper than the two
      // arrays themselves; mismatch has already found that there is one.
      const auto [want, got] = otherElements(cur, v);
      const Record* t = want->elementTemplate().asRecord();
      throw Error(where + ": cannot write an array of " +
                  elementsOf(*got, t ? t->typeName() : std::string_view()) +
                  " to an array field of " + elementsOf(*want));
    }
    throw Error(where + ": value of another enumeration");
  }
  const Value old = std::exchange(cur, std::move(v));  // let go once the field is written
}

// ---- Extra fields ------------------------------------------------------------

namespace detail {
// Positions in the list, hashed and compared through their names; names
// come from outside, so they are hashed with the process's secret key.
struct ExtraFields::Index {
  struct Hash {
    using is_transparent = void;
    const ExtraFields* fields;
    // Reads the name through the list, so the name at an indexed position must not change or move
    // to another position.
    std::size_t operator()(std::uint32_t at) const { return (*this)(fields->list[at].first); }
    std::size_t operator()(std::string_view name) const {
      return static_cast<std::size_t>(keyedHash(name));
    }
  };
  struct Eq {
    using is_transparent = void;
    const ExtraFields* fields;
    // Comparing positions is enough, because setExtra adds a name only when it is not in the list
    // yet.
    bool operator()(std::uint32_t a, std::uint32_t b) const { return a == b; }
    bool operator()(std::string_view name, std::uint32_t at) const {
      return fields->list[at].first == name;
    }
    bool operator()(std::uint32_t at, std::string_view name) const { return (*this)(name, at); }
  };
  explicit Index(const ExtraFields* f) : positions(0, Hash{f}, Eq{f}) {}
  std::unordered_set<std::uint32_t, Hash, Eq> positions;
  std::size_t indexed = 0;  // the list's first entries, those in positions
};

ExtraFields::ExtraFields() = default;
// The index points at the fields it was made for, so a copy starts without one and builds its own.
ExtraFields::ExtraFields(const ExtraFields& o) : list(o.list) {}
ExtraFields::~ExtraFields() = default;

const Value* ExtraFields::find(std::string_view name) const {
  // A few names are scanned; past them, the index takes in the names added
  // since the last lookup (names are only ever added).
  constexpr std::size_t kScanned = 8;
  if (list.size() <= kScanned) {
    for (auto& [k, v] : list)
      if (k == name) return &v;
    return nullptr;
  }
  if (!index_) index_ = std::make_unique<Index>(this);
  // With nine names, the first lookup indexes positions 0 to 8; a tenth costs the next lookup a
  // single insertion. The count moves on only after an insertion succeeds, so a failed one is
  // tried again.
  for (; index_->indexed < list.size(); ++index_->indexed)
    index_->positions.insert(static_cast<std::uint32_t>(index_->indexed));
  const auto it = index_->positions.find(name);
  return it == index_->positions.end() ? nullptr : &list[*it].second;
}
}  // namespace detail

const Value* Record::extra(std::string_view name) const {
  return extras_ ? extras_->find(name) : nullptr;
}

// A nil value is stored like any other and its name stays, which keeps the index valid. Adding a
// name can move the list's entries, so a pointer from extra() should not be kept across this call.
void Record::setExtra(std::string_view name, Value v) {
  if (!extras_) extras_ = std::make_unique<detail::ExtraFields>();
  if (Value* cur = extras_->find(name)) {
    // Let go once the field is written: freeing it may set extras here.
    const Value old = std::exchange(*cur, std::move(v));
    return;
  }
  extras_->list.emplace_back(std::string(name), std::move(v));
}

// Always throws; it only picks the message for a record that cannot be marked.
void Record::markFailed() const {
  if (build_ != Build::Unmarked)
    throw Error("record `" + type_->name() + "` is already marked as a " +
                std::string(buildName(build_)) + "-build record");
  throw Error("record `" + type_->name() + "` already has fields");
}

// Always throws, naming the first rule broken: the build must match the operation, fields come in
// the type's order, and what is left is a nil default. With `id` set and `name` declared next, any
// other field is answered with the expected `name`.
void Record::declareFailed(std::string_view field, bool lite) const {
  const Build want = lite ? Build::Lite : Build::Data;
  if (build_ != want)
    throw Error(std::string(lite ? "initLiteSet" : "initSet") + " on " +
                std::string(buildName(build_)) + "-build record `" + type_->name() + "`, field `" +
                std::string(field) + "`");
  if (count_ >= capacity_ || type_->fieldName(count_) != field)
    throw Error(
        "record `" + type_->name() + "`: field `" + std::string(field) +
        "` is not the next declared field" +
        (count_ < capacity_ ? " (expected `" + std::string(type_->fieldName(count_)) + "`)" : ""));
  throw Error("record `" + type_->name() + "`, field `" + std::string(field) +
              "`: a default must not be nil");
}

// Values are copied one level deep, so containers in fields are shared with the original. The
// count follows each value built, as in Cloner's fill.
RecordRef Record::shallowCopy() const {
  RecordRef copy = make(*type_);
  copy->build_ = build_;
  for (std::uint32_t i = 0; i < count_; ++i) {
    new (&copy->values()[i]) Value(values()[i]);
    ++copy->count_;
  }
  if (extras_) copy->extras_ = std::make_unique<detail::ExtraFields>(*extras_);
  return copy;
}

// ---- Array -----------------------------------------------------------------

ArrayRef Array::make(Value elementTemplate, std::optional<std::string> key) {
  return ArrayRef(new (detail::allocateBlock(sizeof(Array)))
                      Array(std::move(elementTemplate), std::move(key)));
}

// Each element is a deep copy of the template, so that writing to one element's nested containers
// changes neither the template nor its siblings. The reference returned lasts only until the array
// grows.
Value& Array::append() {
  elements_.push_back(template_.clone());
  return elements_.back();
}

void Array::push(Value v) {
  if (v.form() != template_.form())
    throw Error("array of " + std::string(formName(template_.form())) + ": cannot add a " +
                std::string(formName(v.form())));
  if (auto* t = template_.asRecord(); t && v.asRecord()->type() != t->type())
    throw Error("array of `" + std::string(t->typeName()) + "`: cannot add a " +
                otherRecord(*v.asRecord(), t->typeName()));
  elements_.push_back(std::move(v));
}

// Searches from the front and returns the first match. A declared field comes before an extra of
// the same name, and elements that are not records or lack the key are passed over. Values are
// compared with ==, so the number 1 finds 1.0 but not the text `1`.
const Value* Array::findByKey(const Value& key) const {
  if (!key_) throw Error("findByKey on an array without a key");
  for (const Value& e : elements_) {
    if (auto* r = e.asRecord()) {
      const Value* f = r->find(*key_);
      if (!f) f = r->extra(*key_);
      if (f && *f == key) return &e;
    }
  }
  return nullptr;
}

// The template is shared too, and not cloned.
ArrayRef Array::shallowCopy() const {
  ArrayRef copy(new (detail::allocateBlock(sizeof(Array))) Array(template_, key_));
  copy->elements_ = elements_;
  return copy;
}

void Array::noElement(std::size_t i) const {
  const Record* t = template_.asRecord();
  throw Error(
      "array of " +
      (t ? "`" + std::string(t->typeName()) + "`" : std::string(formName(template_.form()))) +
      (key_ ? " keyed by `" + *key_ + "`" : std::string()) + ": no element at index " +
      std::to_string(i) + " (it holds " + std::to_string(elements_.size()) + ", indexed from 0)");
}

void Array::destroy(Array* a) {
  detail::dispose(a, [](Array* a) noexcept {
    a->~Array();
    detail::freeBlock(a, sizeof(Array));
  });
}

// ---- Enum ------------------------------------------------------------------

Enum::Enum(std::string name, std::vector<std::string> values)
    : name_(std::move(name)), values_(std::move(values)) {}

// Positions count from 1: with three values, 1 to 3 are taken and 0 or 4 throws. The result points
// at this enumeration without owning it, so the enumeration must outlive it.
EnumValue Enum::at(int position) const {
  if (position < 1 || static_cast<std::size_t>(position) > values_.size()) noPosition(position);
  return EnumValue{this, position};
}

void Enum::noPosition(int position) const {
  throw Error("enumeration \"" + name_ + "\" has no position " + std::to_string(position) +
              " (positions count from 1 to " + std::to_string(values_.size()) + ")");
}

}  // namespace quorin::zero
