// Writers and the reader of values: what they answer for every shape the
// calls make, what hooks may do while they write, and how deep they go on a
// small stack.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <quorin/error.hpp>
#include <quorin/zero/json.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>
#include <quorin/zero/value_json.hpp>

#include "../support/small_stack.hpp"

namespace quorin::zero {
namespace {

using quorin::testing::onSmallStack;
using ::testing::HasSubstr;

constexpr double kInf = std::numeric_limits<double>::infinity();

Value table(std::vector<std::pair<Value, Value>> entries) {
  TableRef t = Table::make();
  for (auto& [k, v] : entries) t->set(k, v);
  return Value(t);
}

// dump writes every value the calls make, by the rules quorin ui writes by,
// as one line of JSON.
TEST(Dump, AnswersForEveryKeyShape) {
  static const RecordType type("Hero", {"id"});
  struct Case {
    const char* what;
    std::function<Value()> make;
    const char* line;
  };
  const Case cases[] = {
      {"a field beside an extra of its name",
       [] {
         RecordRef r = Record::make(type);
         Runtime rt;
         rt.makeDataTable(*r);
         rt.initSet(*r, "id", 1);
         setField(Value(r), "id", "x");  // another form: kept as an extra
         return Value(r);
       },
       R"({"$entries":[["id",1],["id","x"]]})"},
      {"a key that is not UTF-8",
       [] {
         return table({{std::string("\xff"), 1}});
       },
       R"({"$bytes:ff":1})"},
      {"a byte key beside its written form",
       [] {
         return table({{std::string("\xff"), 1}, {"$bytes:ff", 2}});
       },
       R"({"$entries":[[{"$bytes":"ff"},1],["$bytes:ff",2]]})"},
      {"a number key beside its text",
       [] {
         return table({{2, "a"}, {"2", "b"}});
       },
       R"({"$entries":[[2,"a"],["2","b"]]})"},
      {"an infinite key beside its text",
       [] {
         return table({{kInf, 1}, {-kInf, 2}, {"$number:inf", 3}});
       },
       R"({"$entries":[[{"$number":"inf"},1],[{"$number":"-inf"},2],["$number:inf",3]]})"},
      {"a table whose one key is $bytes",
       [] {
         return table({{"$bytes", "zz"}});
       },
       R"({"$entries":[["$bytes","zz"]]})"},
      {"$bytes with a key beside it",
       [] {
         return table({{"$bytes", "zz"}, {"a", 1}});
       },
       R"({"$bytes":"zz","a":1})"},
  };
  for (const Case& c : cases) {
    const Value v = c.make();
    const std::string line = dump(v);
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_TRUE(nlohmann::json::accept(line)) << c.what;
    const Value back = readJsonValue(line);
    EXPECT_NE(back.asTable(), nullptr) << c.what << ": reads back as a table";
  }
}

// Without the options that allow them, clashes stay refused; a table whose
// one key is $bytes never needs them.
TEST(ValueJson, ALoneBytesKeyIsWrittenAsEntriesWhateverTheOptions) {
  const Value t = table({{"$bytes", "ab"}});
  EXPECT_EQ(writeJsonValue(t), R"({"$entries":[["$bytes","ab"]]})");
  EXPECT_EQ(readJsonValue(writeJsonValue(t)).asTable()->size(), 1u);
  // One of a text that is not UTF-8, or of another form, reads back as a table.
  EXPECT_EQ(writeJsonValue(table({{"$bytes", std::string("\xff")}})),
            R"({"$bytes":{"$bytes":"ff"}})");
  EXPECT_EQ(writeJsonValue(table({{"$bytes", 1}})), R"({"$bytes":1})");
  JsonValueOptions entries;
  entries.entriesOnClash = true;
  EXPECT_EQ(writeJsonValue(table({{kInf, 1}, {"$number:inf", 2}}), entries),
            R"({"$entries":[[{"$number":"inf"},1],["$number:inf",2]]})");
}

struct Probe : Object {};

RecordType plain("Plain", {});

// Hooks that let go of what is being written, or change it: the writer holds
// each container it walks, so what it writes stays sound (the sanitizer build
// sees any read of freed memory).
TEST(ValueJson, HooksMayLetGoOfWhatIsBeingWritten) {
  const auto object = std::make_shared<Probe>();
  auto list = [&](std::vector<Value> items) { return Value(Table::makeList(std::move(items))); };
  struct Case {
    const char* what;
    std::function<Value()> make;  // a holder table; its "x" is written
    std::function<void(const Value& holder)> act;
    const char* json;
  };
  const Case cases[] = {
      {"the value written let go of",
       [&] {
         return table({{"x", list({Value(object), "b"})}});
       },
       [](const Value& h) { h.asTable()->set("x", Value()); }, R"(["$hooked","b"])"},
      {"a list let go of",
       [&] {
         return table({{"x", table({{"list", list({Value(object), "after"})}})}});
       },
       [](const Value& h) { fieldOf(h, "x").asTable()->set("list", Value()); },
       R"({"list":["$hooked","after"]})"},
      {"a list that grows and changes",
       [&] {
         return table({{"x", list({Value(object), "b"})}});
       },
       [](const Value& h) {
         Table& t = *fieldOf(h, "x").asTable();
         for (int i = 3; i < 200; ++i) t.set(i, i);
         t.set(2, "changed");
       },
       R"(["$hooked","changed"])"},
      {"a shrunk list",
       [&] {
         return table({{"x", list({Value(object), "b", "c"})}});
       },
       [](const Value& h) { fieldOf(h, "x").asTable()->set(2, Value()); },
       R"(["$hooked",null,"c"])"},
      {"an array let go of",
       [&] {
         ArrayRef a = Array::make(Value(object), std::nullopt);
         a->push(Value(object));
         a->push(Value(object));
         return table({{"x", Value(a)}});
       },
       [](const Value& h) { h.asTable()->set("x", Value()); }, R"(["$hooked","$hooked"])"},
      {"a record let go of",
       [&] {
         RecordRef r = Record::make(plain);
         r->setExtra("o", Value(object));
         r->setExtra("n", 1);
         return table({{"x", table({{"r", Value(r)}})}});
       },
       [](const Value& h) { fieldOf(h, "x").asTable()->set("r", Value()); },
       R"({"r":{"o":"$hooked","n":1}})"},
      {"a function let go of while its hook runs",
       [&] {
         auto fn = Function::make([](std::span<const Value>) { return std::vector<Value>{"$cb"}; });
         return table({{"x", table({{"f", Value(fn)}})}});
       },
       [](const Value& h) { fieldOf(h, "x").asTable()->set("f", Value()); }, R"({"f":"$cb"})"},
  };
  for (const Case& c : cases) {
    const Value holder = c.make();
    bool acted = false;
    auto act = [&] {
      if (!std::exchange(acted, true)) c.act(holder);
    };
    JsonValueOptions o;
    o.object = [&](JsonWriter& w, const std::shared_ptr<Object>&) {
      act();
      w.value("$hooked");
    };
    o.function = [&](JsonWriter& w, const Function& f) {
      act();
      w.value(*f({}).at(0).asText());  // the function is still there to call
    };
    JsonWriter w;
    writeJsonValue(w, fieldOf(holder, "x"), o);
    EXPECT_EQ(w.text(), c.json) << c.what;
    EXPECT_TRUE(acted) << c.what;
  }
}

// A secret check that lets go of the record being written, or moves its
// extras, leaves the writer sound.
TEST(Json, SecretChecksMayLetGoOfTheRecordBeingWritten) {
  RecordType secretive("Login", {"user", "token"});
  Runtime rt;
  RecordRef holder = Record::make(plain);
  {
    RecordRef login = Record::make(secretive);
    rt.makeDataTable(*login);
    rt.initSet(*login, "user", "li");
    rt.initSet(*login, "token", "t0k");
    login->setExtra("after", 5);
    holder->setExtra("login", Value(login));
  }
  JsonOptions o;
  o.indent = 0;
  o.isSecret = [&](std::string_view, std::string_view field) {
    if (field == "user") {
      Record& login = *holder->extra("login")->asRecord();
      for (int i = 0; i < 64; ++i) login.setExtra("grown" + std::to_string(i), i);
      login.set("token", "new");
      holder->setExtra("login", Value());  // the last hold but the writer's
    }
    return field == "token";
  };
  std::string expected = R"({"$type": "Plain","$build": "unmarked","$extra": {"login": )"
                         R"({"$type": "Login","$build": "data","user": "li","token": "***",)"
                         R"("$extra": {"after": 5)";
  for (int i = 0; i < 64; ++i)
    expected += ",\"grown" + std::to_string(i) + "\": " + std::to_string(i);
  expected += "}}}}";
  EXPECT_EQ(toJson(Value(holder), o), expected);
}

// Chains as deep as the bounds allow are written and read on a 256 KiB stack.
TEST(DeepChain, IsWrittenAndReadOnASmallStack) {
  constexpr std::size_t kStack = 256 << 10;
  onSmallStack(
      [] {
        // Records through extras and arrays through templates, alternating,
        // kMaxNesting of them.
        Value v;
        for (int i = 0; i < kMaxNesting; ++i) {
          if (i % 2) {
            v = Value(Array::make(std::move(v), std::nullopt));
          } else {
            RecordRef r = Record::make(plain);
            if (!v.isNil()) r->setExtra("next", std::move(v));
            v = Value(r);
          }
        }
        JsonOptions one;
        one.indent = 0;
        std::string open;
        std::vector<const char*> closes;  // innermost first once reversed
        for (int i = kMaxNesting - 1; i > 0; --i) {
          open += i % 2 ? R"({"$array": {"key": null,"template": )"
                        : R"({"$type": "Plain","$build": "unmarked","$extra": {"next": )";
          closes.push_back(i % 2 ? R"(,"elements": []}})" : "}}");
        }
        std::string close;
        for (auto it = closes.rbegin(); it != closes.rend(); ++it) close += *it;
        const std::string text = toJson(v, one);
        EXPECT_EQ(text, open + R"({"$type": "Plain","$build": "unmarked"})" + close);
        RecordRef over = Record::make(plain);
        over->setExtra("next", v);
        EXPECT_THROW(toJson(Value(over), one), Error);

        // The reader's bound.
        const int depth = kMaxJsonDepth;
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        Value read = readJsonValue(deep);
        int levels = 0;
        for (const Value* at = &read; at->asTable(); at = &at->asTable()->get(1)) ++levels;
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(writeJsonValue(read), deep);
        try {
          readJsonValue("[" + deep + "]");
          ADD_FAILURE() << "read past the bound";
        } catch (const Error& e) {
          EXPECT_THAT(e.what(), HasSubstr("nested deeper than 256 levels"));
        }
      },
      kStack);
}

}  // namespace
}  // namespace quorin::zero
