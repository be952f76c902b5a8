/*
 * Creates arrays and enumerations and describes each operation, along with record marks and field
 * values, in a Call that it hands to notify. Arguments are checked first, so a refused one is not
 * reported, and an array's arguments are moved into it only after notify has run. A Call holds
 * addresses of its caller's variables, so it must not be used once notify has returned.
 */
#include <quorin/zero/runtime.hpp>

#include <quorin/error.hpp>

namespace quorin::zero {

const TypeTable Runtime::TYPE{};

std::string_view opName(Call::Op op) {
  switch (op) {
    case Call::Op::MakeDataTable:
      return "makeDataTable";
    case Call::Op::MakeLiteTable:
      return "makeLiteTable";
    case Call::Op::InitSet:
      return "initSet";
    case Call::Op::InitLiteSet:
      return "initLiteSet";
    case Call::Op::MakeDataArray:
      return "makeDataArray";
    case Call::Op::MakeLiteArray:
      return "makeLiteArray";
    case Call::Op::NewEnum:
      return "Enum.new";
  }
  return "?";
}

void Runtime::notifyMark(Call::Op op, const Record& r) const {
  Call c;
  c.op = op;
  c.record = &r;
  notify(c);
}

void Runtime::notifyInit(Call::Op op, const Record& r, std::string_view field,
                         const Value& v) const {
  Call c;
  c.op = op;
  c.record = &r;
  c.field = field;
  c.value = &v;
  notify(c);
}

namespace {
// Lets numbers, texts and data-build records through. A boolean, nil, array or table falls to the
// default and throws, as does a lite or unmarked record; `op` only names the caller in the
// message.
void checkTemplate(const Value& t, const char* op) {
  switch (t.form()) {
    case Form::Number:
    case Form::Text:
      return;
    case Form::Record:
      if (t.asRecord()->build() == Build::Data) return;
      throw Error(std::string(op) + ": the element template `" +
                  std::string(t.asRecord()->typeName()) + "` must be a data-build record, not " +
                  std::string(buildName(t.asRecord()->build())));
    default:
      throw Error(std::string(op) +
                  ": an element template is a data-build record or a scalar, not " +
                  std::string(formName(t.form())));
  }
}
}  // namespace

Value Runtime::makeDataArray(Value elementTemplate, std::optional<std::string> key) const {
  checkTemplate(elementTemplate, "makeDataArray");
  if (observed()) {
    Call c;
    c.op = Call::Op::MakeDataArray;
    c.value = &elementTemplate;
    c.key = &key;
    notify(c);
  }
  return Value(Array::make(std::move(elementTemplate), std::move(key)));
}

Value Runtime::makeLiteArray(Value elementTemplate) const {
  checkTemplate(elementTemplate, "makeLiteArray");
  // A Call for an array carries the address of a key; here it is an optional that is never set.
  static const std::optional<std::string> none;
  if (observed()) {
    Call c;
    c.op = Call::Op::MakeLiteArray;
    c.value = &elementTemplate;
    c.key = &none;
    notify(c);
  }
  return Value(Array::make(std::move(elementTemplate), std::nullopt));
}

std::unique_ptr<Enum> Runtime::newEnum(std::string name, std::vector<std::string> values) const {
  if (values.empty()) throw Error("enumeration \"" + name + "\" has no values");
  auto e = std::make_unique<Enum>(std::move(name), std::move(values));
  {
    Call c;
    c.op = Call::Op::NewEnum;
    // `name` was moved from above, so it is read back from the enumeration.
    c.enumName = e->name();
    notify(c);
  }
  return e;
}

}  // namespace quorin::zero
