#pragma once
// The value model of the record runtime: values, records, arrays and
// enumerations.
//
// A Value is nil, a boolean, a number (whole or real), a text, a record, an
// array or an enumeration value. Records and arrays are reference-counted and
// shared by reference when a Value is copied; clone() makes a deep copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "quorin/zero/ref.hpp"

namespace quorin::zero {

class Record;
class Array;
class Enum;
using RecordRef = Ref<Record>;
using ArrayRef = Ref<Array>;

/// The form of a value. Whole and real numbers share the form Number.
enum class Form : std::uint8_t { Nil, Bool, Number, Text, Record, Array, Enum };

/// Name of a form as the JSON dumps write it ("nil", "number", "record", ...).
std::string_view formName(Form f);

/// One value of an enumeration: the enumeration and a position counting from 1.
struct EnumValue {
  const Enum* enumeration = nullptr;
  int index = 0;
  std::string_view name() const;  ///< the value name at this position
  friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(std::int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(RecordRef r);
  Value(ArrayRef a);
  Value(EnumValue e) : v_(e) {}

  Form form() const;
  bool isNil() const { return v_.index() == 0; }

  /// Accessors; each returns nullopt / nullptr when the value has another form.
  std::optional<bool> asBool() const;
  std::optional<double> asNumber() const;         ///< whole or real
  std::optional<std::int64_t> asInteger() const;  ///< whole numbers, and reals without fraction
  const std::string* asText() const;
  Record* asRecord() const;
  Array* asArray() const;
  std::optional<EnumValue> asEnum() const;

  /// Deep copy: records and arrays are copied, all the way down.
  Value clone() const;

  /// Equality of scalars by value, of records and arrays by identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, RecordRef, ArrayRef,
               EnumValue>
      v_;
};

/// The shape of a record type as the runtime sees it: a name and its fields'
/// names in declaration order. Owned by whoever declares the type (the schema
/// module); records point at it.
class RecordType {
 public:
  RecordType(std::string name, std::vector<std::string> fieldNames);

  const std::string& name() const { return name_; }
  std::size_t fieldCount() const { return fields_.size(); }
  const std::string& fieldName(std::size_t i) const { return fields_[i]; }
  /// Position of a declared field, or nullopt.
  std::optional<std::size_t> indexOf(std::string_view field) const;

 private:
  std::string name_;
  std::vector<std::string> fields_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

/// How a record was built: not yet marked, data build, lite build, or an
/// untyped table of named values.
enum class Build : std::uint8_t { Unmarked, Data, Lite, Untyped };
std::string_view buildName(Build b);

/// A record: a typed record holds its declared fields in declaration order,
/// found by name through its type; any record may also carry extra fields,
/// set and read only through the *Extra calls. An untyped record is a plain
/// table of named values in insertion order.
class Record final : public RefCounted {
 public:
  /// A fresh typed record without fields, not yet marked.
  static RecordRef make(const RecordType& type);
  /// A fresh untyped record (a plain table of named values).
  static RecordRef makeUntyped();

  const RecordType* type() const { return type_; }
  /// The type's name, or "" for an untyped record.
  std::string_view typeName() const;
  Build build() const { return build_; }

  /// Declared fields (typed) or entries (untyped), in order.
  std::size_t size() const { return type_ ? count_ : extraCount(); }
  std::string_view nameAt(std::size_t i) const;
  const Value& valueAt(std::size_t i) const;
  Value& valueAt(std::size_t i);

  /// The value of a declared field (or entry of an untyped record), or nullptr.
  const Value* find(std::string_view field) const;
  /// The value of a declared field; throws quorin::Error naming type and field.
  const Value& get(std::string_view field) const;
  /// Writes a declared field, keeping its form; on an untyped record adds or
  /// replaces the entry. Throws quorin::Error, naming type and field, for an
  /// undeclared field or a value of another form (or record of another type).
  void set(std::string_view field, Value v);

  /// Extra fields, beside the declared ones (value objects of the app).
  const Value* extra(std::string_view name) const;
  void setExtra(std::string_view name, Value v);
  std::size_t extraCount() const { return extras_ ? extras_->size() : 0; }
  const std::pair<std::string, Value>& extraAt(std::size_t i) const { return (*extras_)[i]; }

  /// Deep copy with the same type, build, fields and extras.
  RecordRef clone() const;

  static void destroy(Record* r);

 private:
  friend class Runtime;
  Record(const RecordType* type, std::size_t capacity);
  ~Record();

  void mark(Build b);
  void declare(std::string_view field, Value v, bool lite);

  const RecordType* type_;
  Build build_ = Build::Unmarked;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_;
  std::unique_ptr<std::vector<std::pair<std::string, Value>>> extras_;  // also untyped entries
  Value* values_;  // inline storage of a typed record, after the object
};

/// An array: an element template (a data-build record or a scalar), an
/// optional key naming the field by which elements are found, and elements.
class Array final : public RefCounted {
 public:
  static ArrayRef make(Value elementTemplate, std::optional<std::string> key);

  const Value& elementTemplate() const { return template_; }
  const std::optional<std::string>& key() const { return key_; }
  std::size_t size() const { return elements_.size(); }
  const Value& at(std::size_t i) const { return elements_.at(i); }
  std::span<const Value> elements() const { return elements_; }

  /// Appends a fresh deep copy of the template and returns it.
  Value& append();
  /// Appends a value of the template's form (a record of the template's type).
  void push(Value v);
  /// The element whose key field equals key, or nullptr; throws for an array
  /// without a key.
  const Value* findByKey(const Value& key) const;

  ArrayRef clone() const;
  static void destroy(Array* a) { delete a; }

 private:
  Array(Value t, std::optional<std::string> k) : template_(std::move(t)), key_(std::move(k)) {}
  Value template_;
  std::optional<std::string> key_;
  std::vector<Value> elements_;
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
  const std::string& valueName(int position) const { return values_.at(position - 1); }

 private:
  std::string name_;
  std::vector<std::string> values_;
};

}  // namespace quorin::zero
