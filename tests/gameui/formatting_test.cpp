#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/gameui/literal.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {
namespace {

using zero::Value;

// A value written with texts quoted and tables' entries in iteration order.
std::string show(const Value& v) {
  if (v.isNil()) return "nil";
  if (auto b = v.asBool()) return *b ? "true" : "false";
  if (auto t = v.asText()) return "'" + std::string(*t) + "'";
  if (const zero::Table* t = v.asTable()) {
    std::string s = "{";
    for (auto e : *t) s += (s.size() > 1 ? "," : "") + show(e.key) + "=" + show(e.value);
    return s + "}";
  }
  if (v.form() == zero::Form::Number) {
    char buf[64];
    if (auto i = v.asInteger())
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*i));
    else
      std::snprintf(buf, sizeof buf, "%.17g", *v.asNumber());
    return buf;
  }
  return "?";
}

struct LiteralCase {
  const char* text;
  const char* want;  // show() of the value, or nullptr for no literal
};

TEST(Literal, ReadsDataOnlyLiterals) {
  const LiteralCase cases[] = {
      // scalars, with white space around
      {"nil", "nil"},
      {" true ", "true"},
      {"\tfalse\n", "false"},
      {"42", "42"},
      {"-7", "-7"},
      {"+7", "7"},
      {"1.5", "1.5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-2.5e3", "-2500"},
      {"1E-2", "0.01"},
      {"0x10", "16"},
      {"0XfF", "255"},
      {"-0x10", "-16"},
      {"0x7fffffffffffffff", "9223372036854775807"},
      {"0xffffffffffffffff", "-1"},
      {"0x00000000000000000001", "1"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9.2233720368547758e+18"},
      {"1e400", "inf"},
      {"1e-400", "0"},
      {"'it''s'", nullptr},
      {"'a\\'b'", "'a'b'"},
      {R"("a\"b")", "'a\"b'"},
      {R"('tab\there')", "'tab\there'"},
      {R"("\65\066\x43\\")", "'ABC\\'"},
      {"'two\\\nlines'", "'two\nlines'"},
      {R"("\256")", nullptr},
      {R"("\q")", nullptr},
      {R"("\x4")", nullptr},
      {"'open", nullptr},
      {"'line\nend'", nullptr},
      // tables
      {"{}", "{}"},
      {"{ r = 255, g = 0x80, b = 0 }", "{'r'=255,'g'=128,'b'=0}"},
      {"{1, 2; 3,}", "{1=1,2=2,3=3}"},
      {"{'a', {x = 1, {true}}, nil, 4}", "{1='a',2={'x'=1,1={1=true}},4=4}"},
      {"{[1] = 'k', 'p'}", "{1='p'}"},
      {"{'p', [1] = 'k', [2] = 'q'}", "{1='p',2='q'}"},
      {"{a = 1, a = 2}", "{'a'=2}"},
      {"{a = 1, a = nil}", "{}"},
      {"{['x y'] = 1, [2.0] = 'two', [-1] = 0}", "{'x y'=1,2='two',-1=0}"},
      {"{_a1 = true, end = 1}", "{'_a1'=true,'end'=1}"},
      {"{ [ 'k' ] = { } }", "{'k'={}}"},
      {"{,}", nullptr},
      {"{1,,2}", nullptr},
      {"{1 2}", nullptr},
      {"{", nullptr},
      {"}", nullptr},
      {"{} {}", nullptr},
      {"{[nil] = 1}", nullptr},
      {"{[true] = 1}", nullptr},
      {"{[{}] = 1}", nullptr},
      {"{true = 1}", nullptr},
      {"{[1] 2}", nullptr},
      // nothing is evaluated: names, operators, calls, comments
      {"", nullptr},
      {"   ", nullptr},
      {"x", nullptr},
      {"{r = red}", nullptr},
      {"{r = os.exit()}", nullptr},
      {"print('hi')", nullptr},
      {"{1 + 2}", nullptr},
      {"{-x}", nullptr},
      {"- 5", nullptr},
      {"--5", nullptr},
      {"{1} -- note", nullptr},
      {"{a.b = 1}", nullptr},
      {"{[[long]]}", nullptr},
      {"5a", nullptr},
      {"1.2.3", nullptr},
      {"0x", nullptr},
      {"0x1p4", nullptr},
      {"0x1.8", nullptr},
      {"1e", nullptr},
      {".", nullptr},
      {"{f = function() end}", nullptr},
      {"(1)", nullptr},
      {"#{}", nullptr},
  };
  for (const LiteralCase& c : cases) {
    const std::optional<Value> v = readLiteral(c.text);
    if (!c.want) {
      EXPECT_FALSE(v.has_value()) << c.text << " gave " << show(*v);
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(show(*v), c.want) << c.text;
    }
  }
}

TEST(Literal, NestingAndLengthAreBounded) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '{') +
           std::string(static_cast<std::size_t>(depth), '}');
  };
  EXPECT_TRUE(readLiteral(nested(kLiteralMaxDepth)).has_value());
  EXPECT_FALSE(readLiteral(nested(kLiteralMaxDepth + 1)).has_value());
  // Far deeper than any stack could follow: refused, without a crash.
  EXPECT_FALSE(readLiteral(std::string(kLiteralMaxLength, '{')).has_value());

  std::string longest = "'" + std::string(kLiteralMaxLength - 2, 'a') + "'";
  ASSERT_TRUE(readLiteral(longest).has_value());
  EXPECT_EQ(readLiteral(longest)->asText()->size(), kLiteralMaxLength - 2);
  EXPECT_FALSE(readLiteral(longest + " ").has_value());
}

TEST(Literal, TableReaderGivesOnlyTables) {
  EXPECT_TRUE(readLiteralTable("{r = 1}").asTable());
  EXPECT_TRUE(readLiteralTable("5").isNil());
  EXPECT_TRUE(readLiteralTable("'{}'").isNil());
  EXPECT_TRUE(readLiteralTable("{r = x}").isNil());
  // A text with a NUL byte inside reads as it stands.
  const std::string withNul("{'a\0b'}", 7);
  const Value t = readLiteralTable(withNul);
  ASSERT_TRUE(t.asTable());
  EXPECT_EQ(t.asTable()->get(Value(1)).asText()->size(), 3u);
}

}  // namespace
}  // namespace quorin::gameui
