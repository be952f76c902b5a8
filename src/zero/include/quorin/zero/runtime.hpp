#pragma once
// The record runtime: the operations that a schema constructor calls.
//
// A constructor makes a fresh record (Record::make), marks it once
// (makeDataTable / makeLiteTable), then declares each field once, in order,
// with a complete default (initSet / initLiteSet). Arrays are made by
// makeDataArray (template and optional key) and makeLiteArray (template only).
// Every call can be observed through a CallObserver, so that tests can check
// the exact sequence a constructor makes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/zero/value.hpp>

namespace quorin::zero {

/// One call on the runtime, as an observer sees it. Its pointers and views
/// point at the runtime's arguments: valid only during the observer's call.
struct Call {
  enum class Op {
    MakeDataTable,
    MakeLiteTable,
    InitSet,
    InitLiteSet,
    MakeDataArray,
    MakeLiteArray,
    NewEnum
  };
  Op op = Op::MakeDataTable;
  const Record* record = nullptr;  ///< the record marked or declared on
  std::string_view field;          ///< InitSet/InitLiteSet: the field name
  const Value* value = nullptr;    ///< InitSet/InitLiteSet: the default; arrays: the template
  const std::optional<std::string>* key = nullptr;  ///< MakeDataArray: the key
  std::string_view enumName;                        ///< NewEnum: the enumeration name
};
std::string_view opName(Call::Op op);

using CallObserver = std::function<void(const Call&)>;

/// The form names of values, the runtime's TYPE table.
struct TypeTable {
  std::string_view nil = "nil", boolean = "boolean", number = "number", text = "text",
                   record = "record", array = "array", enumeration = "enum", object = "object",
                   function = "function", table = "table";
};

class Runtime {
 public:
  Runtime() = default;
  explicit Runtime(CallObserver observer) : observer_(std::move(observer)) {}

  /// Marks a fresh record without fields as a data-build / lite-build record.
  /// Throws quorin::Error if it is already marked or has fields.
  void makeDataTable(Record& r) const {
    r.mark(Build::Data);
    if (observer_) notifyMark(Call::Op::MakeDataTable, r);
  }
  void makeLiteTable(Record& r) const {
    r.mark(Build::Lite);
    if (observer_) notifyMark(Call::Op::MakeLiteTable, r);
  }
  /// Declares the next field of a record of the matching build, in the
  /// type's declaration order, with its default. Throws quorin::Error naming
  /// the type and field when the name is not the next declared field, the
  /// record has the other build, or the default is nil.
  void initSet(Record& r, std::string_view field, Value v) const {
    if (observer_) notifyInit(Call::Op::InitSet, r, field, v);
    r.declare(field, std::move(v), false);
  }
  void initLiteSet(Record& r, std::string_view field, Value v) const {
    if (observer_) notifyInit(Call::Op::InitLiteSet, r, field, v);
    r.declare(field, std::move(v), true);
  }
  /// Makes an array value; the template is a data-build record or a scalar.
  Value makeDataArray(Value elementTemplate, std::optional<std::string> key = std::nullopt) const;
  Value makeLiteArray(Value elementTemplate) const;
  /// Makes an enumeration (the `new` of Enum).
  std::unique_ptr<Enum> newEnum(std::string name, std::vector<std::string> values) const;

  /// metaType: the form of a value. TYPE: the table of form names.
  static Form metaType(const Value& v) { return v.form(); }
  static const TypeTable TYPE;

  bool observed() const { return static_cast<bool>(observer_); }

 private:
  void notifyMark(Call::Op op, const Record& r) const;
  void notifyInit(Call::Op op, const Record& r, std::string_view field, const Value& v) const;
  void notify(const Call& c) const {
    if (observer_) observer_(c);
  }
  CallObserver observer_;
};

}  // namespace quorin::zero
