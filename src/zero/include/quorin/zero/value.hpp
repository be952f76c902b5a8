#pragma once
// The one value model: values, records, arrays, enumerations, objects,
// functions; tables are in table.hpp.
//
// A Value is nil, a boolean, a number (whole or real), a text, a record, an
// array, an enumeration value, a shared object (strong or weak), a function or
// a table. Records, arrays, objects, functions and tables are shared by
// reference when a Value is copied; clone() makes a deep copy of records,
// arrays and tables (objects and functions stay shared).
//
// Nesting has no bound but memory. A deep copy (clone) walks with a list of
// its own past a few dozen levels, as the JSON writer does (value_json.hpp,
// dump); freeing a structure nests at most a few dozen frees, whatever its
// depth, through the functions and objects it holds as well.
//
// A record is always typed: its type (a RecordType, owned by the schema
// module) fixes the names and order of its declared fields, and a write keeps
// each field's form. Value objects carry extra fields beside them, set and
// read through their own calls. Reading and writing a field of a table,
// record or array by one rule is zero::fieldOf / zero::setField (table.hpp).
//
// Example:
//   #include <quorin/error.hpp>
//   #include <quorin/zero/runtime.hpp>
//   zero::RecordType hero("Hero", {"id", "name"});
//   zero::RecordRef r = zero::Record::make(hero);
//   zero::Runtime rt;
//   rt.makeDataTable(*r);
//   rt.initSet(*r, "id", zero::Value(0));
//   rt.initSet(*r, "name", zero::Value(""));
//   r->set("id", zero::Value(7));
//   r->setExtra("skinVO", zero::Value("s1"));
//   if (r->get("id") != zero::Value(7)) throw Error("id");
//   if (*r->extra("skinVO") != zero::Value("s1")) throw Error("skinVO");
//   zero::Value copy(r->shallowCopy());
//   copy.asRecord()->set("name", zero::Value("Li"));
//   if (r->get("name") != zero::Value("")) throw Error("name");

#include <cassert>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <quorin/zero/ref.hpp>

namespace quorin::zero {

class Record;
class Array;
class Enum;
class Function;
class Table;
class Value;
using RecordRef = Ref<Record>;
using ArrayRef = Ref<Array>;
using FunctionRef = Ref<Function>;
using TableRef = Ref<Table>;

namespace detail {
class ObjectHandle;
class WeakHandle;
class Cloner;
class ExtraFields;
}  // namespace detail

/// The form of a value. Whole and real numbers share the form Number; a weak
/// object reads as Object while its object lives and as Nil once it is gone.
enum class Form : std::uint8_t {
  Nil,
  Bool,
  Number,
  Text,
  Record,
  Array,
  Enum,
  Object,
  Function,
  Table
};

/// Name of a form as the JSON dumps write it ("nil", "number", "record", ...).
std::string_view formName(Form f);

/// Base of the objects a value can hold by shared ownership (engine nodes).
class Object {
 public:
  virtual ~Object() = default;
  /// A short name of the object's kind, for dumps and messages.
  virtual std::string_view typeName() const { return "object"; }
};

/// One value of an enumeration: the enumeration and a position counting from 1.
struct EnumValue {
  const Enum* enumeration = nullptr;
  int index = 0;
  std::string_view name() const;  ///< the value name at this position
  friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

class Value {
 public:
  Value() noexcept {}
  Value(std::nullptr_t) noexcept {}
  Value(bool b) noexcept : tag_(Tag::Bool) { u_.b = b; }
  Value(int i) noexcept : tag_(Tag::Int) { u_.i = i; }
  Value(std::int64_t i) noexcept : tag_(Tag::Int) { u_.i = i; }
  Value(double d) noexcept : tag_(Tag::Real) { u_.d = d; }
  Value(std::string_view s) { setText(s); }
  Value(const std::string& s) { setText(s); }
  Value(const char* s) { setText(s); }
  Value(RecordRef r) noexcept;
  Value(ArrayRef a) noexcept;
  Value(EnumValue e) noexcept : tag_(Tag::Enum) { u_.e = e; }
  /// A shared object (nil for a null pointer); copies share ownership.
  Value(std::shared_ptr<Object> o);
  template <std::derived_from<Object> T>
  Value(std::shared_ptr<T> o) : Value(std::shared_ptr<Object>(std::move(o))) {}
  /// A weak reference: it keeps the object from nothing and reads as nil once
  /// the object is gone (for values a node keeps about other nodes).
  static Value weak(const std::weak_ptr<Object>& o);
  Value(FunctionRef f) noexcept;
  Value(TableRef t) noexcept;

  Value(const Value& o) {
    if (o.tag_ < Tag::LongText) {
      tag_ = o.tag_;
      u_ = o.u_;
    } else {
      copyFrom(o);
    }
  }
  Value(Value&& o) noexcept : tag_(o.tag_), u_(o.u_) { o.tag_ = Tag::Nil; }
  Value& operator=(const Value& o) {
    if (this != &o) {
      Value copy(o);
      *this = std::move(copy);
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      reset();
      tag_ = o.tag_;
      u_ = o.u_;
      o.tag_ = Tag::Nil;
    }
    return *this;
  }
  ~Value() { reset(); }

  Form form() const;
  bool isNil() const { return tag_ == Tag::Nil || (tag_ == Tag::WeakObject && weakGone()); }

  /// Accessors; each returns nullopt / nullptr when the value has another form.
  std::optional<bool> asBool() const;
  std::optional<double> asNumber() const;         ///< whole or real
  std::optional<std::int64_t> asInteger() const;  ///< whole numbers, and reals without fraction
  std::optional<std::string_view> asText() const;
  Record* asRecord() const { return tag_ == Tag::Record ? u_.r : nullptr; }
  Array* asArray() const { return tag_ == Tag::Array ? u_.a : nullptr; }
  std::optional<EnumValue> asEnum() const;
  /// The object held, strongly or through a live weak reference; else null.
  std::shared_ptr<Object> asObject() const;
  template <std::derived_from<Object> T>
  std::shared_ptr<T> asObjectOf() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }
  /// Whether the value is a weak reference (alive or not).
  bool isWeak() const { return tag_ == Tag::WeakObject; }
  Function* asFunction() const { return tag_ == Tag::Function ? u_.f : nullptr; }
  Table* asTable() const { return tag_ == Tag::Table ? u_.t : nullptr; }

  /// Deep copy: records, arrays and tables are copied, all the way down,
  /// each once: one met twice, or inside itself (directly or through other
  /// tables, records and arrays), keeps that shape in the copy.
  Value clone() const;

  /// Equality of scalars by value; of records, arrays, objects, functions and
  /// tables by identity (a weak reference equals a strong one to its object).
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Table;
  friend class detail::Cloner;
  // Texts of up to kInline bytes live inside the value; longer ones on the heap.
  static constexpr std::size_t kInline = 14;
  // Tags below LongText are plain data, copied bit for bit.
  enum class Tag : std::uint8_t {
    Nil,
    Bool,
    Int,
    Real,
    ShortText,
    Enum,
    LongText,
    Record,
    Array,
    Object,
    WeakObject,
    Function,
    Table
  };
  struct LongText {
    char* data;
    std::size_t size;
  };
  struct ShortText {
    char data[kInline];
    std::uint8_t size;
  };
  union Payload {
    bool b;
    std::int64_t i;
    double d;
    ShortText st;
    LongText lt;
    Record* r;
    Array* a;
    EnumValue e;
    detail::ObjectHandle* o;
    detail::WeakHandle* w;
    Function* f;
    Table* t;
    Payload() noexcept : i(0) {}
  };

  void setText(std::string_view s);
  void copyFrom(const Value& o);
  void reset() noexcept {
    if (tag_ >= Tag::LongText) release();
  }
  void release() noexcept;
  bool weakGone() const noexcept;

  Tag tag_ = Tag::Nil;
  Payload u_;
};

/// A function value: a shared callable taking the call's arguments and
/// returning its results (none, one or several).
class Function final : public RefCounted {
 public:
  using Body = std::function<std::vector<Value>(std::span<const Value>)>;
  static FunctionRef make(Body body);

  std::vector<Value> call(std::span<const Value> args) const { return body_(args); }
  std::vector<Value> operator()(std::span<const Value> args) const { return body_(args); }
  std::vector<Value> operator()(std::initializer_list<Value> args) const {
    return body_(std::span<const Value>(args.begin(), args.size()));
  }

  static void destroy(Function* f);

 private:
  explicit Function(Body b) : body_(std::move(b)) {}
  ~Function() = default;
  Body body_;
};

namespace detail {
// A record's extra fields in the order first set, found by name through an
// index once there are more than a few, so that n names cost O(n) in all.
class ExtraFields {
 public:
  ExtraFields();
  // A copy of the fields; the index is made again when needed.
  ExtraFields(const ExtraFields& o);
  ExtraFields& operator=(const ExtraFields&) = delete;
  ~ExtraFields();

  const Value* find(std::string_view name) const;
  Value* find(std::string_view name) {
    return const_cast<Value*>(static_cast<const ExtraFields&>(*this).find(name));
  }

  // In the order first set; a name appears once.
  std::vector<std::pair<std::string, Value>> list;

 private:
  struct Index;
  mutable std::unique_ptr<Index> index_;  // of list's first entries, made on a lookup
};
}  // namespace detail

/// The shape of a record type as the runtime sees it: a name and its fields'
/// names in declaration order. Owned by whoever declares the type (the schema
/// module); records point at it.
class RecordType {
 public:
  RecordType(std::string name, std::vector<std::string> fieldNames);

  const std::string& name() const { return name_; }
  std::size_t fieldCount() const { return spans_.size(); }
  std::string_view fieldName(std::size_t i) const {
    return std::string_view(names_.data() + spans_[i].first, spans_[i].second);
  }
  /// Position of a declared field, or nullopt.
  std::optional<std::size_t> indexOf(std::string_view field) const;

 private:
  std::string name_;
  std::string names_;                                           // all field names, back to back
  std::vector<std::pair<std::uint32_t, std::uint32_t>> spans_;  // offset and size in names_
  std::unordered_map<std::string_view, std::size_t> index_;
};

/// How a record was built: not yet marked, data build or lite build.
enum class Build : std::uint8_t { Unmarked, Data, Lite };
std::string_view buildName(Build b);

/// A typed record: its declared fields in declaration order, found by name
/// through its type, and, as a side area, extra fields that the app's value
/// objects carry beside the declared ones (set and read only through the
/// *Extra calls, in the order first set). The script layer's untyped
/// container is zero::Table.
class Record final : public RefCounted {
 public:
  /// A fresh record of `type` without fields, not yet marked. The type must
  /// outlive the record.
  static RecordRef make(const RecordType& type);

  /// The record's type; never null.
  const RecordType* type() const { return type_; }
  std::string_view typeName() const { return type_->name(); }
  Build build() const { return build_; }

  /// Declared fields set so far, in declaration order.
  std::size_t size() const { return count_; }
  std::string_view nameAt(std::size_t i) const { return type_->fieldName(i); }
  const Value& valueAt(std::size_t i) const { return values()[i]; }
  Value& valueAt(std::size_t i) { return values()[i]; }

  /// The value of a declared field, or nullptr; it lives as long as the
  /// record.
  const Value* find(std::string_view field) const;
  /// The value of a declared field; throws quorin::Error naming type and field.
  const Value& get(std::string_view field) const;
  /// Whether set(field, v) succeeds: `field` is declared and `v` has its form
  /// (a record of its type, a value of its enumeration). A field's form is
  /// the one it was declared with: a field declared with an object, strong
  /// or weak, takes any object, strong or weak, also once a weak one it holds
  /// or is given reads as nil.
  bool takes(std::string_view field, const Value& v) const;
  /// Writes a declared field, keeping its form. Throws quorin::Error, naming
  /// type and field, for an undeclared field or a value of another form (or
  /// record of another type, or value of another enumeration).
  void set(std::string_view field, Value v);

  /// Extra fields, beside the declared ones (value objects of the app). The
  /// pointer of extra(), as extraAt's reference, lives until the record next
  /// gains an extra field (which may move every one) or is freed.
  const Value* extra(std::string_view name) const;
  void setExtra(std::string_view name, Value v);
  std::size_t extraCount() const { return extras_ ? extras_->list.size() : 0; }
  const std::pair<std::string, Value>& extraAt(std::size_t i) const { return extras_->list[i]; }

  /// Calls f(name, value, isExtra) for each declared field in order, then
  /// for each extra field in the order first set.
  template <class F>
  void forEachField(F&& f) const {
    for (std::size_t i = 0; i < count_; ++i) f(nameAt(i), values()[i], false);
    for (std::size_t i = 0; i < extraCount(); ++i)
      f(std::string_view(extras_->list[i].first), extras_->list[i].second, true);
  }

  /// Deep copy with the same type, build, fields and extras (see
  /// Value::clone).
  RecordRef clone() const;
  /// Copy with the same type, build, fields and extras, whose values are
  /// shared with this record: its fields can be set without changing this one.
  RecordRef shallowCopy() const;

  static void destroy(Record* r);

 private:
  Record(const RecordType* type, std::size_t capacity);

 public:
  /// Runtime use: marks a fresh typed record as a data or lite record.
  void mark(Build b) {
    if (build_ == Build::Unmarked && count_ == 0) {
      build_ = b;
      return;
    }
    markFailed();
  }
  /// Runtime use: the field-declaring step behind initSet / initLiteSet.
  void declare(std::string_view field, Value&& v, bool lite) {
    if (type_ && build_ == (lite ? Build::Lite : Build::Data) && count_ < capacity_ && !v.isNil()) {
      const std::string_view want = type_->fieldName(count_);
      if ((want.data() == field.data() && want.size() == field.size()) || want == field) {
        new (&values()[count_]) Value(std::move(v));
        ++count_;
        return;
      }
    }
    declareFailed(field, lite);
  }
  /// Runtime use: a fresh record already marked as a data or lite record, for
  /// a builder whose own steps guarantee what declare checks (each declared
  /// field once, in order, with a value that is not nil).
  static RecordRef makeMarked(const RecordType& type, Build b);
  /// Runtime use: makeMarked for a builder that has the type's field count
  /// at hand. REQUIRES: `fields` is type.fieldCount().
  static RecordRef makeMarked(const RecordType& type, Build b, std::size_t fields);
  /// Runtime use: appends the next declared field of a record from makeMarked
  /// without the checks of declare. REQUIRES: fewer values than the type
  /// declares fields; a value that is not nil.
  void appendUnchecked(const Value& v) {
    assert(count_ < capacity_ && !v.isNil());
    new (&values()[count_]) Value(v);
    ++count_;
  }
  void appendUnchecked(Value&& v) noexcept {
    assert(count_ < capacity_ && !v.isNil());
    new (&values()[count_]) Value(std::move(v));
    ++count_;
  }
  /// Runtime use: appendUnchecked of the value made in place from `what` (a
  /// record, an array, an enumeration value), with the same requirements.
  template <class T>
  void emplaceUnchecked(T&& what) noexcept {
    assert(count_ < capacity_);
    Value* slot = new (&values()[count_]) Value(std::forward<T>(what));
    assert(!slot->isNil());
    (void)slot;
    ++count_;
  }

 private:
  friend class detail::Cloner;
  ~Record();

  [[noreturn]] void markFailed() const;
  [[noreturn]] void declareFailed(std::string_view field, bool lite) const;

  const RecordType* type_;
  Build build_ = Build::Unmarked;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_;
  std::unique_ptr<detail::ExtraFields> extras_;  // made on first use
  // A typed record's values live right after the object, in the same block.
  Value* values() const { return reinterpret_cast<Value*>(const_cast<Record*>(this) + 1); }
};

/// An array: an element template (a data-build record or a scalar), an
/// optional key naming the field by which elements are found, and elements.
class Array final : public RefCounted {
 public:
  static ArrayRef make(Value elementTemplate, std::optional<std::string> key);

  const Value& elementTemplate() const { return template_; }
  const std::optional<std::string>& key() const { return key_; }
  std::size_t size() const { return elements_.size(); }
  /// The element at index i (from 0); throws quorin::Error past the end.
  const Value& at(std::size_t i) const {
    if (i >= elements_.size()) noElement(i);
    return elements_[i];
  }
  std::span<const Value> elements() const { return elements_; }

  /// Appends a fresh deep copy of the template and returns it (the reference
  /// holds until the array next grows; the record itself lives on).
  Value& append();
  /// Appends a value of the template's form (a record of the template's type).
  void push(Value v);
  /// The element whose key field equals key, or nullptr; throws for an array
  /// without a key. The key field is a declared field or else an extra one;
  /// a number or text element never matches.
  const Value* findByKey(const Value& key) const;

  /// Deep copy (see Value::clone).
  ArrayRef clone() const;
  /// Copy sharing the template and the elements with this array.
  ArrayRef shallowCopy() const;
  static void destroy(Array* a);

 private:
  friend class detail::Cloner;
  Array(Value t, std::optional<std::string> k) : template_(std::move(t)), key_(std::move(k)) {}
  [[noreturn]] void noElement(std::size_t i) const;
  Value template_;
  std::optional<std::string> key_;
  std::vector<Value> elements_;
};

inline Value::Value(RecordRef r) noexcept {
  if (Record* p = r.detach()) {
    tag_ = Tag::Record;
    u_.r = p;
  }
}
inline Value::Value(ArrayRef a) noexcept {
  if (Array* p = a.detach()) {
    tag_ = Tag::Array;
    u_.a = p;
  }
}

/// The copies that deep copies have made, by original: a table, record or
/// array met again is not copied twice, its copy is reused. The map holds
/// each original and each copy it names until it is cleared or destroyed:
/// while it lives neither is freed, so an entry never names a container that
/// is gone (nor one made since at a freed one's address). Let go of the map
/// to let go of what it holds.
class Copies {
 public:
  Copies() = default;
  Copies(const Copies&) = default;
  Copies(Copies&&) noexcept = default;
  Copies& operator=(const Copies&) = default;
  Copies& operator=(Copies&&) noexcept = default;
  /// As clear(): what freeing runs finds the map empty.
  ~Copies() { clear(); }

  /// Number of originals noted.
  std::size_t size() const { return held_.size(); }
  /// Forgets every entry, letting go of the originals and copies held.
  void clear() noexcept;

 private:
  friend class detail::Cloner;
  struct Held {
    const RefCounted* key;
    Value original;
    Value copy;
  };
  const Held* find(const RefCounted* original) const;
  // Throws before any change when it cannot add.
  void add(const RefCounted* key, Value original, Value copy);
  // Back to the first `n` entries.
  void truncate(std::size_t n) noexcept;
  void place(std::uint32_t entry) noexcept;

  std::vector<Held> held_;            // in the order noted
  std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 when free
};

/// An enumeration: a full name ("quorin.SomState") and value names. Values
/// are indexed by position counting from 1: position 1 is the first value.
class Enum {
 public:
  Enum(std::string name, std::vector<std::string> values);
  const std::string& name() const { return name_; }
  std::size_t size() const { return values_.size(); }
  /// The value at a position from 1 to size(); throws quorin::Error otherwise.
  EnumValue at(int position) const;
  /// The name of the value at a position; throws quorin::Error as at() does.
  const std::string& valueName(int position) const {
    if (position < 1 || static_cast<std::size_t>(position) > values_.size()) noPosition(position);
    return values_[static_cast<std::size_t>(position - 1)];
  }

 private:
  [[noreturn]] void noPosition(int position) const;

  std::string name_;
  std::vector<std::string> values_;
};

}  // namespace quorin::zero
