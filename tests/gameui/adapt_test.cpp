/*
 * Checks how plain C++ functions become helpers that are called by name with Value arguments. The
 * small functions below cover the parameter types, kDefs wraps them, and the Adapters fixture
 * builds a table from them. A call finds the entry, converts each argument to the parameter's
 * type, runs the function and returns its answer as Results; an unknown name or an unfit argument
 * throws Error. The last two tests look at the shared table from HelperTable::get, one of them by
 * reading headers from the source tree, which must therefore be present at run time.
 */
#include <quorin/gameui/adapt.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/helper_table.hpp>

namespace quorin::gameui {
namespace {

// Returns the whole file as text. If it cannot be opened the result is empty, so a lookup in it
// finds nothing and the test that asked fails.
std::string readPathTable() {
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) +
                   "/src/gameui/include/quorin/gameui/path_table.def");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when `text` holds `word` right after one of the bytes of `before`.
// A plain search rather than std::regex: GCC 12 finds a maybe-uninitialized
// std::function inside <regex> under the sanitizers at -O2, an error here.
bool followsOneOf(std::string_view text, std::string_view before, std::string_view word) {
  // The search goes on one byte after each hit, as an early hit may be the tail of a longer name:
  // "bump(" inside "rebump(" does not count, but in "void bump(" it does. A hit at position 0 has
  // no byte before it and is passed over.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
    if (at > 0 && before.find(text[at - 1]) != std::string_view::npos) return true;
  return false;
}

std::string echoText(std::string_view s) { return "<" + std::string(s) + ">"; }
double twice(double d) { return 2 * d; }
std::int64_t plusOne(std::int64_t i) { return i + 1; }
bool truthy(bool b) { return b; }
Value identity(const Value& v) { return v; }
std::string optionalId(std::optional<std::int64_t> id) {
  return id ? std::to_string(*id) : std::string("none");
}
engine::Node::Ptr imageName(const engine::ImageView::Ptr& img) {
  if (img) img->setName("seen");
  return img;
}
// Swaps its arguments, so a test can tell the order of the results from that of the arguments.
Results pair(const Value& a, const Value& b) { return {b, a}; }
int calls = 0;
void bump() { ++calls; }
int callIt(zero::FunctionRef f) {
  if (f) (*f)({Value(1)});
  return f ? 1 : 0;
}
// Ignores its first argument, which lets a test see what a call puts in front of the caller's own.
std::string second(const Value&, std::string_view b) { return std::string(b); }

// The order matters: the fixture leaves out the last two entries, and other tests pick entries 0,
// 10 and 11 by index. New entries belong before the last two, with those indices adjusted.
const HelperDef kDefs[] = {
    QUORIN_HELPER(echoText),  QUORIN_HELPER(twice),    QUORIN_HELPER(plusOne),
    QUORIN_HELPER(truthy),    QUORIN_HELPER(identity), QUORIN_HELPER(optionalId),
    QUORIN_HELPER(imageName), QUORIN_HELPER(pair),     QUORIN_HELPER(bump),
    QUORIN_HELPER(callIt),    QUORIN_METHOD(echoText), QUORIN_HELPER(second),
};

struct Adapters : ::testing::Test {
  // The method form of echoText has the same name as entry 0, and a table refuses two entries of
  // one name, so the last two stay out.
  std::shared_ptr<HelperTable> table =
      std::make_shared<HelperTable>(std::vector<HelperDef>(std::begin(kDefs), std::end(kDefs) - 2));
  Results call(std::string_view name, std::initializer_list<Value> args) {
    return table->call(name, args);
  }
};

TEST_F(Adapters, ConvertArgumentsAndResults) {
  EXPECT_EQ(call("echoText", {"a"}), Results{Value("<a>")});
  EXPECT_EQ(call("echoText", {5}), Results{Value("<5>")});  // a number as text
  EXPECT_EQ(call("echoText", {2.5}), Results{Value("<2.5>")});
  EXPECT_EQ(call("twice", {"1.5"}), Results{Value(3.0)});  // a text that is a number
  // Spaces around the number are accepted.
  EXPECT_EQ(call("twice", {" 4 "}), Results{Value(8.0)});
  EXPECT_EQ(call("plusOne", {41}), Results{Value(42)});
  // A floating-point value passes for an integer when it is whole; 1.5 is refused in the
  // bad-argument cases below.
  EXPECT_EQ(call("plusOne", {41.0}), Results{Value(42)});
  EXPECT_EQ(call("optionalId", {}), Results{Value("none")});  // missing trailing = nil
  EXPECT_EQ(call("optionalId", {Value()}), Results{Value("none")});
  EXPECT_EQ(call("optionalId", {"7"}), Results{Value("7")});
  EXPECT_EQ(call("identity", {}), Results{Value()});
  EXPECT_EQ(call("pair", {1, "b"}), (Results{Value("b"), Value(1)}));
  EXPECT_EQ(call("pair", {1, 2, 3}), (Results{Value(2), Value(1)}));  // extra arguments ignored
  EXPECT_TRUE(call("bump", {}).empty());
  // Nothing resets this global counter, so the check relies on bump running just once in the
  // process.
  EXPECT_EQ(calls, 1);

  struct Case {
    Value in;
    bool out;
  } truth[] = {{Value(), false}, {false, false}, {true, true}, {0, true}, {"", true}};
  // Of these values nil and false alone are false; 0 and the empty text count as true.
  for (const auto& c : truth) EXPECT_EQ(call("truthy", {c.in}), Results{Value(c.out)});
}

TEST_F(Adapters, NodeArgumentsCheckTheirKindAndFunctionsAreCalled) {
  auto img = engine::ImageView::create();
  const Results r = call("imageName", {Value(img)});
  EXPECT_EQ(img->name(), "seen");
  ASSERT_EQ(r.size(), 1u);
  // The same object comes back, not a copy of the node.
  EXPECT_EQ(r[0].asObject(), img);
  EXPECT_EQ(call("imageName", {Value()}), Results{Value()});  // null node gives nil
  EXPECT_THROW(call("imageName", {Value(engine::Button::create())}), Error);

  int seen = 0;
  auto f = zero::Function::make([&](std::span<const Value> a) {
    seen += static_cast<int>(*a[0].asInteger());
    return std::vector<Value>{};
  });
  EXPECT_EQ(call("callIt", {Value(f)}), Results{Value(1)});
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(call("callIt", {}), Results{Value(0)});
}

TEST_F(Adapters, BadArgumentsNameTheHelperAndPosition) {
  struct Case {
    const char* fn;
    Value arg;
    const char* message;
  } cases[] = {
      {"echoText", Value(), "UICommon.echoText: argument 1 must be a text, not nil"},
      {"echoText", Value(true), "UICommon.echoText: argument 1 must be a text, not boolean"},
      {"twice", Value("x1"), "UICommon.twice: argument 1 must be a number, not text"},
      {"twice", Value("inf"), "UICommon.twice: argument 1 must be a number, not text"},
      {"plusOne", Value(1.5), "UICommon.plusOne: argument 1 must be a whole number, not number"},
      {"imageName", Value(engine::Button::create()),
       "UICommon.imageName: argument 1 must be a node of the right kind, not button"},
      {"callIt", Value(3), "UICommon.callIt: argument 1 must be a function, not number"},
  };
  // The message is compared in full, so the call is caught by hand; reaching ADD_FAILURE means the
  // argument was accepted.
  for (const auto& c : cases) {
    try {
      call(c.fn, {c.arg});
      ADD_FAILURE() << c.fn << " accepted its argument";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(call("nope", {}), Error);
}

TEST_F(Adapters, MethodFormSkipsTheTable) {
  // Entry 10 is echoText in method form and entry 11 the plain helper second. Without entry 0 the
  // name echoText is free for the method.
  std::vector<HelperDef> defs{kDefs[10], kDefs[11]};
  auto t = std::make_shared<HelperTable>(defs);
  EXPECT_TRUE(t->find("echoText")->method);
  EXPECT_EQ(t->callMethod("echoText", {"a"}), Results{Value("<a>")});
  // Called as a plain function, the first argument is taken for the table.
  EXPECT_EQ(t->call("echoText", {"a", "b"}), Results{Value("<b>")});
  // A plain helper called in method form sees the table first.
  EXPECT_EQ(t->callMethod("second", {"x"}), Results{Value("x")});
}

TEST(HelperDefs, EachEntryReportsItsOwnName) {
  // One function under two names: each entry's errors carry its own name.
  const HelperTable t({QUORIN_HELPER(echoText), QUORIN_HELPER_AS(echoText, shout)});
  for (const char* name : {"echoText", "shout"}) {
    try {
      t.call(name, {Value()});
      ADD_FAILURE() << name << " accepted nil";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "UICommon." + std::string(name) + ": argument 1 must be a text, not nil");
    }
  }
  EXPECT_EQ(t.call("shout", {"a"}), Results{Value("<a>")});
}

TEST(HelperDefs, DescribeParameterKindsAndHeader) {
  const HelperDef group[] = {QUORIN_HELPER(optionalId), QUORIN_HELPER(imageName),
                             QUORIN_HELPER(callIt),     QUORIN_HELPER(bump),
                             QUORIN_HELPER(truthy),     QUORIN_HELPER(pair)};
  // The group joins a single entry and a span into one list, keeps their order and gives every
  // entry the same header. A string_view is described as text, a Value as value and an optional
  // integer as an optional number.
  const std::vector<HelperDef> defs = helperGroup(
      "quorin/gameui/x.hpp", {QUORIN_METHOD(second), std::span<const HelperDef>(group)});
  std::vector<std::string> lines;
  for (const HelperDef& d : defs) lines.push_back(describe(d));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "second(value, text) method\t<quorin/gameui/x.hpp>",
                       "optionalId(optional number)\t<quorin/gameui/x.hpp>",
                       "imageName(node)\t<quorin/gameui/x.hpp>",
                       "callIt(callback)\t<quorin/gameui/x.hpp>",
                       "bump()\t<quorin/gameui/x.hpp>",
                       "truthy(boolean)\t<quorin/gameui/x.hpp>",
                       "pair(value, value)\t<quorin/gameui/x.hpp>",
                   }));
}

TEST(HelperTableOfUICommon, EveryEntryIsDeclaredInTheHeaderItLists) {
  // The header of each entry declares a function of the entry's name.
  std::map<std::string, std::string, std::less<>> headers;
  for (const HelperDef& d : HelperTable::get()->entries()) {
    SCOPED_TRACE(std::string(d.name));
    ASSERT_TRUE(d.header.starts_with("quorin/gameui/")) << d.header;
    auto [it, fresh] = headers.try_emplace(std::string(d.header));
    // Each header is read once, when its first entry comes up; later entries use the text kept in
    // the map.
    if (fresh) {
      std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/src/gameui/include/" + it->first);
      ASSERT_TRUE(in) << d.header;
      it->second.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string& text = it->second;
    // A declaration "name(", or a row "QUORIN_PATH(name," of the path table.
    const bool declared = followsOneOf(text, " *&", std::string(d.name) + "(");
    // The header test comes first, so the path table is read just for entries that list paths.hpp.
    const bool inTable =
        d.header == "quorin/gameui/paths.hpp" &&
        readPathTable().find("QUORIN_PATH(" + std::string(d.name) + ",") != std::string::npos;
    EXPECT_TRUE(declared || inTable) << d.header;
  }
}

TEST(HelperTableOfUICommon, HoldsTheLoadersFirstAndNamesAreUnique) {
  const auto& ui = HelperTable::get();
  EXPECT_EQ(ui, HelperTable::get());  // made once
  ASSERT_GE(ui->entries().size(), 3u);
  EXPECT_EQ(ui->entries()[0].name, "loadExternalTexture");
  EXPECT_EQ(ui->entries()[1].name, "loadExternalTextureNormal");
  EXPECT_EQ(ui->entries()[2].name, "loadExternalTexturePressed");
  // find must return the stored entry itself, so a name held twice would fail here for one of the
  // two.
  for (const auto& d : ui->entries()) EXPECT_EQ(ui->find(d.name), &d);
  EXPECT_EQ(ui->find("getNothing"), nullptr);
  // Entries 0 and 10 are both named echoText; one being a method does not make them distinct.
  EXPECT_THROW(HelperTable(std::vector<HelperDef>{kDefs[0], kDefs[10]}), Error);
}

}  // namespace
}  // namespace quorin::gameui
