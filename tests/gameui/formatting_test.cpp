/*
 * Checks how literals are read and how the helpers for formatting, random draws, layout, table
 * copies and time behave. Values are mostly compared through show, which turns nested tables into
 * one line of text. Many helper cases sit in a JSON lines file and go through the tool, with a
 * count that proves each listed helper has at least one. The random tests put a scripted source
 * into the environment, so both the results and the ranges asked for are exact. Helpers take no
 * environment argument, so tests that depend on a zone, a language pack or a random source create
 * an Environment before calling them.
 */
#include <quorin/gameui/formatting.hpp>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/literal.hpp>
#include <quorin/zero/runtime.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/tools/ui_calls.hpp>

namespace quorin::gameui {
namespace {

using zero::Value;

// A value written with texts quoted and tables' entries in iteration order.
std::string show(const Value& v) {
  // Texts get quotes, so the number 5 and the text '5' stay distinct in a comparison. Tables are
  // followed recursively, so a table must not contain itself.
  if (v.isNil()) return "nil";
  if (auto b = v.asBool()) return *b ? "true" : "false";
  if (auto t = v.asText()) return "'" + std::string(*t) + "'";
  if (const zero::Table* t = v.asTable()) {
    std::string s = "{";
    // The string starts as a single brace, so a size above 1 means that an entry has been written
    // and a comma is due.
    for (auto e : *t) s += (s.size() > 1 ? "," : "") + show(e.key) + "=" + show(e.value);
    return s + "}";
  }
  if (v.form() == zero::Form::Number) {
    char buf[64];
    // Integers are printed from their 64-bit value, because a double cannot hold all of them
    // exactly. Seventeen significant digits are enough to tell any two doubles apart, which is why
    // 0.8 shows as 0.80000000000000004.
    if (auto i = v.asInteger())
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*i));
    else
      std::snprintf(buf, sizeof buf, "%.17g", *v.asNumber());
    return buf;
  }
  return "?";
}

// The text is a C string and so ends at its first NUL byte; a literal with a NUL inside has its
// own test below.
struct LiteralCase {
  const char* text;
  const char* want;  // show() of the value, or nullptr for no literal
};

// Hexadecimal integers wrap at 64 bits, so sixteen f digits give -1, while a decimal past the
// integer range becomes a double. Numeric escapes in texts are decimal: \65 and \066 are A and B,
// and \x43 is C. An escape of \256 is refused because it does not fit a byte.
TEST(Literal, ReadsDataOnlyLiterals) {
  // In tables, entries without a key take the positions 1, 2, 3 and so on, and win over an
  // explicit key for the same position wherever it stands. A nil entry still uses up its position,
  // so the 4 after it lands at key 4. A later value for the same name replaces the earlier one,
  // and nil removes it. The key 2.0 is the same as 2.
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
      // The streamed message is evaluated only when the expectation fails, which is exactly when v
      // holds a value to dereference.
      EXPECT_FALSE(v.has_value()) << c.text << " gave " << show(*v);
    } else {
      // The test stops here on failure, because the next line dereferences v.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(show(*v), c.want) << c.text;
    }
  }
}

TEST(Literal, DecimalsOutOfRangeFollowTheValueTheyRoundTo) {
  // Four hundred zeros go past both ends of the range of a double, which runs from about 5e-324 to
  // 1.8e308.
  const std::string zeros(400, '0');
  // Digits and exponent count together: 1 with 400 zeros and e-5 is 10^395, still infinite. A 1
  // after 400 zeros behind the point is 10^-401, but with e800 it becomes 10^399 and is infinite
  // as well.
  const struct {
    std::string text;
    double want;
  } cases[] = {
      {"0." + zeros + "1", 0.0},
      {"-0." + zeros + "1", -0.0},
      {"." + zeros + "7", 0.0},
      {"{0." + zeros + "1}", 0.0},
      {"1" + zeros, HUGE_VAL},
      {"-1" + zeros + ".5", -HUGE_VAL},
      {"1" + zeros + "e-5", HUGE_VAL},
      {"0." + zeros + "1e800", HUGE_VAL},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + " bytes)");
    const std::optional<Value> v = readLiteral(c.text);
    ASSERT_TRUE(v.has_value());
    // One case wraps its number in a table, where it is the entry at position 1.
    const Value n = v->asTable() ? v->asTable()->get(Value(1)) : *v;
    ASSERT_TRUE(n.asNumber().has_value()) << show(n);
    EXPECT_EQ(*n.asNumber(), c.want);
    // Since -0.0 equals 0.0, the comparison above cannot see a lost minus sign; the sign bit can.
    EXPECT_EQ(std::signbit(*n.asNumber()), std::signbit(c.want));
  }
}

TEST(Literal, NestingAndLengthAreBounded) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '{') +
           std::string(static_cast<std::size_t>(depth), '}');
  };
  // The limit itself is accepted and one level more is refused, which pins the exact boundary.
  EXPECT_TRUE(readLiteral(nested(kLiteralMaxDepth)).has_value());
  EXPECT_FALSE(readLiteral(nested(kLiteralMaxDepth + 1)).has_value());
  // Far deeper than any stack could follow: refused, without a crash.
  EXPECT_FALSE(readLiteral(std::string(kLiteralMaxLength, '{')).has_value());

  // The two quotes take up the remaining bytes, so the whole literal is exactly kLiteralMaxLength
  // long.
  std::string longest = "'" + std::string(kLiteralMaxLength - 2, 'a') + "'";
  ASSERT_TRUE(readLiteral(longest).has_value());
  EXPECT_EQ(readLiteral(longest)->asText()->size(), kLiteralMaxLength - 2);
  // The trailing space would be allowed in a shorter text, so it is the length of the whole input
  // that is refused here, not its content.
  EXPECT_FALSE(readLiteral(longest + " ").has_value());
}

// Nil stands both for a valid literal that is not a table and for text that cannot be read, so
// callers cannot tell the two apart.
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

// ---- the helpers through the ui tool ---------------------------------------

using Json = nlohmann::ordered_json;

// cases/formatting.jsonl: one `quorin ui` call a line, with "want": the keys
// of the output object it must give, each with its exact value.
TEST(Formatting, CasesThroughTheUiTool) {
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/tests/gameui/cases/formatting.jsonl");
  ASSERT_TRUE(in) << "cases/formatting.jsonl";
  std::map<std::string, int> covered;
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) {
    // Blank lines are counted too, so the number in the trace matches the line in the file.
    ++n;
    if (l.empty()) continue;
    Json call = Json::parse(l);
    // The expectation is copied before it is erased, because the tool is given the call without
    // it.
    const Json want = call["want"];
    call.erase("want");
    SCOPED_TRACE("cases/formatting.jsonl:" + std::to_string(n) + " " + call.dump());
    const Json out = tools::runUiCall(call.dump());
    ASSERT_FALSE(out.contains("error")) << out["error"];
    // Just the keys listed under want are compared, so a case may leave out output it does not
    // care about.
    for (const auto& [key, value] : want.items()) EXPECT_EQ(out[key], value) << key;
    ++covered[call["fn"].get<std::string>()];
  }
  // Every helper of the group has cases here.
  const auto& table = HelperTable::get();
  for (const char* name :
       {"showTime", "getFormatValue", "layoutBox", "getChineseNum", "shallow_copy", "checkValid",
        "toNumber", "resetPosByText", "getCharNum", "shuffle", "randomx", "strlen", "reallyTime",
        "numberRound", "strToTable", "setTimeOffset", "getSit", "getTopParentSit",
        "servantExileSort"}) {
    // A name without a case is created here with a count of 0, so it fails the expectation instead
    // of being skipped.
    EXPECT_GE(covered[name], 1) << name;
    ASSERT_NE(table->find(name), nullptr) << name;
  }
  for (const char* name : {"showTime", "getCharNum", "servantExileSort"})
    EXPECT_TRUE(table->find(name)->method) << name;
  EXPECT_FALSE(table->find("strToTable")->method);
}

// ---- random draws -------------------------------------------------------------

// A random source that gives the draws it was told, and records each range.
class ScriptedRandom final : public engine::platform::RandomSource {
 public:
  explicit ScriptedRandom(std::deque<std::int64_t> draws) : draws_(std::move(draws)) {}
  // The range is recorded even for a draw the script does not cover. Running out of draws fails
  // the test but still returns the low bound, so the helper gets a value in range and can carry
  // on. ASSERT macros cannot be used here, since the function returns a value.
  std::int64_t next(std::int64_t a, std::int64_t b) override {
    ranges.emplace_back(a, b);
    EXPECT_FALSE(draws_.empty()) << "an unexpected draw";
    if (draws_.empty()) return a;
    const std::int64_t v = draws_.front();
    draws_.pop_front();
    EXPECT_TRUE(v >= a && v <= b) << v << " outside " << a << ".." << b;
    return v;
  }
  // Seeding is ignored so that the scripted order stays as given.
  void seed(std::uint64_t) override {}
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  // Tests ask this at the end to prove that the helper used up all the draws, not merely a prefix
  // of them.
  bool done() const { return draws_.empty(); }

 private:
  std::deque<std::int64_t> draws_;
};

// A test that never calls script works with the environment's own source, which it can seed.
struct Random : ::testing::Test {
  Environment env;
  ScriptedRandom* script(std::deque<std::int64_t> draws) {
    auto r = std::make_unique<ScriptedRandom>(std::move(draws));
    // The raw pointer is taken before ownership moves to the platform. It lets a test read the
    // recorded ranges, and must not be used once the source has been replaced.
    ScriptedRandom* raw = r.get();
    env.platform().setRandom(std::move(r));
    return raw;
  }
};

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST_F(Random, ShuffleDrawsAgainOnZeroAndMovesTheDrawnEntry) {
  // A draw of 0 is repeated over the same range. From a, b, c the 3 takes c, then 1 of the
  // remaining two takes a, and after two more zeros 1 takes b.
  ScriptedRandom* r = script({0, 3, 1, 0, 0, 1});
  const Value t(zero::Table::makeList({Value("a"), Value("b"), Value("c")}));
  const Value out = shuffle(t);
  EXPECT_EQ(show(out), "{1='c',2='a',3='b'}");
  // Entries are moved rather than copied, so the input list ends up empty.
  EXPECT_EQ(t.asTable()->length(), 0u);
  EXPECT_EQ(r->ranges, (Pairs{{0, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 1}, {0, 1}}));
  EXPECT_TRUE(r->done());
}

TEST_F(Random, CharNumDrawsDigitsThenLettersThenShuffles) {
  // Digits from 1..10 ("0".."9"), a letter from 1..26, then the shuffle.
  ScriptedRandom* r = script({1, 10, 26, 3, 1, 1});
  EXPECT_EQ(getCharNum(2, 3), "z09");
  EXPECT_EQ(r->ranges, (Pairs{{1, 10}, {1, 10}, {1, 26}, {0, 3}, {0, 2}, {0, 1}}));
}

TEST_F(Random, DrawsKeepTheirStatedShape) {
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    // Seeding per round makes a failure repeatable, while twenty seeds vary the draws.
    env.platform().random().seed(seed);
    const std::string text = getCharNum(3, 5);
    ASSERT_EQ(text.size(), 5u);
    int digits = 0;
    for (char c : text) {
      digits += c >= '0' && c <= '9';
      EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << text;
    }
    EXPECT_EQ(digits, 3) << text;
    // When more digits are asked for than characters, no letters are added.
    EXPECT_EQ(getCharNum(3, 2).find_first_not_of("0123456789"), std::string::npos);

    // Asking for as many numbers as the range holds leaves one possible set, so this also proves
    // that no number repeats.
    const Value drawn = randomx(1, 3, 3);
    std::set<std::int64_t> got;
    for (std::int64_t i = 1; i <= 3; ++i) got.insert(*drawn.asTable()->get(Value(i)).asInteger());
    EXPECT_EQ(got, (std::set<std::int64_t>{1, 2, 3}));
    const Value some = randomx(-5, 100, 10);
    std::set<std::int64_t> distinct;
    for (auto e : *some.asTable()) {
      const std::int64_t v = *e.value.asInteger();
      EXPECT_TRUE(v >= -5 && v <= 100);
      distinct.insert(v);
    }
    EXPECT_EQ(distinct.size(), 10u);
  }
}

TEST_F(Random, RandomxKeepsTheOrderFirstDrawnAndSkipsRepeats) {
  // The second 4 is dropped at once and the third after the 2, so five draws yield three numbers
  // in the order they first appeared.
  ScriptedRandom* r = script({4, 4, 2, 4, 5});
  EXPECT_EQ(show(randomx(2, 5, 3)), "{1=4,2=2,3=5}");
  EXPECT_TRUE(r->done());
}

// A count of 2^32 is 0 in its low 32 bits, and the range from -2147483649 to 2147483648 holds 2^32
// + 2 numbers, which is 2 in those bits. These cases therefore prove that the bound is checked on
// the full 64-bit values.
TEST_F(Random, CountsPastTheBoundAreWrongArguments) {
  const struct {
    const char* call;
    std::function<void()> run;
  } refused[] = {
      {"getCharNum(1, 2^32)", [] { getCharNum(1, 4294967296); }},
      {"getCharNum(0, bound + 1)", [] { getCharNum(0, kMaxDrawCount + 1); }},
      {"randomx over 2^32 + 2 numbers, 2^32 asked",
       [] { randomx(-2147483649, 2147483648, 4294967296); }},
      {"randomx(1, 1e15, 1e7)", [] { randomx(1, 1'000'000'000'000'000, 10'000'000); }},
      {"randomx(1, 3e6, 3e6)", [] { randomx(1, 3'000'000, 3'000'000); }},
  };
  for (const auto& c : refused) {
    try {
      c.run();
      // This failure does not end the test, so the remaining calls are tried as well.
      ADD_FAILURE() << c.call << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("at most 100000"), std::string::npos)
          << c.call << ": " << e.what();
    }
  }
  // Through the table the error names the helper and the argument.
  const Json out = tools::runUiCall(R"({"fn":"getCharNum","args":[1,4294967296],"method":true})");
  EXPECT_EQ(out.value("error", ""),
            "UICommon.getCharNum: argument 2 must be a character count of at most 100000, not "
            "4294967296");
  // More numbers than the range holds stays the empty list.
  EXPECT_EQ(show(randomx(1, 3, kMaxDrawCount + 1)), "{}");
}

TEST_F(Random, CountsAtTheBoundAreDrawnInFull) {
  // A fixed seed keeps this large run the same each time.
  env.platform().random().seed(3);
  const std::string text = getCharNum(10, kMaxDrawCount);
  EXPECT_EQ(text.size(), static_cast<std::size_t>(kMaxDrawCount));
  std::size_t digits = 0;
  for (char c : text) digits += c >= '0' && c <= '9';
  EXPECT_EQ(digits, 10u);

  // The whole range, and a bound's worth from a vast one: every number once.
  for (const auto& [m, n] :
       {std::pair<std::int64_t, std::int64_t>{-7, kMaxDrawCount - 8}, {INT64_MIN, INT64_MAX}}) {
    // The first range, -7 to 99992, holds exactly 100000 numbers, so all of them must be drawn.
    // The second spans every 64-bit integer, and its size does not fit a signed 64-bit count.
    const Value drawn = randomx(m, n, kMaxDrawCount);
    const zero::Table& t = *drawn.asTable();
    ASSERT_EQ(t.length(), static_cast<std::size_t>(kMaxDrawCount));
    std::unordered_set<std::int64_t> distinct;
    // List positions start at 1, so the loop runs up to and including the length.
    for (std::size_t i = 1; i <= t.length(); ++i) {
      const std::int64_t v = *t.get(Value(static_cast<std::int64_t>(i))).asInteger();
      ASSERT_TRUE(v >= m && v <= n) << v;
      distinct.insert(v);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kMaxDrawCount));
  }
}

// ---- helpers on nodes and tables ------------------------------------------

struct Placing : ::testing::Test {
  // Members are destroyed in reverse order, so the box and its children go before the environment.
  Environment env;
  engine::Node::Ptr box = engine::Node::create();
  void addChildren(int k) {
    for (int i = 0; i < k; ++i) box->addChild(engine::Node::create());
  }
  // Children are numbered from 1 here, to match the expected lists.
  engine::Vec2 at(int i) const {
    return box->children()[static_cast<std::size_t>(i - 1)]->position();
  }
};

TEST_F(Placing, LayoutBoxFillsCentredRows) {
  // Rows are centred in the height: two rows of 50 in 300 have their middles at 175 and 125. With
  // dirHor a row fills from the right, so child 1 is at 450 instead of 50. Width 150 fits a single
  // cell, centred at 75. Seven such rows are 350 high, more than the box, so their middles run
  // from 300 down to 0.
  struct Case {
    double width;
    bool dirHor;
    std::vector<engine::Vec2> want;  // children 1 to 7
  };
  // Cells 100 by 50 in a box 300 high: two rows of five; with a box 530
  // wide, a margin of 15 at the sides, above and below.
  const Case cases[] = {
      {500,
       false,
       {{50, 175}, {150, 175}, {250, 175}, {350, 175}, {450, 175}, {50, 125}, {150, 125}}},
      {500,
       true,
       {{450, 175}, {350, 175}, {250, 175}, {150, 175}, {50, 175}, {450, 125}, {350, 125}}},
      {530,
       false,
       {{65, 175}, {165, 175}, {265, 175}, {365, 175}, {465, 175}, {65, 125}, {165, 125}}},
      {100, false, {{50, 300}, {50, 250}, {50, 200}, {50, 150}, {50, 100}, {50, 50}, {50, 0}}},
      {150, true, {{75, 300}, {75, 250}, {75, 200}, {75, 150}, {75, 100}, {75, 50}, {75, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // New children start each case, so positions left by the previous layout cannot make it pass.
    box->removeAllChildren();
    addChildren(7);
    box->setContentSize({c.width, 300});
    layoutBox(box, 100, 50, c.dirHor);
    for (int i = 1; i <= 7; ++i) {
      EXPECT_DOUBLE_EQ(at(i).x, c.want[static_cast<std::size_t>(i - 1)].x) << i;
      EXPECT_DOUBLE_EQ(at(i).y, c.want[static_cast<std::size_t>(i - 1)].y) << i;
    }
  }
}

TEST_F(Placing, LayoutBoxLeavesABoxNarrowerThanACellAlone) {
  addChildren(2);
  box->children()[0]->setPosition({7, 8});
  // One unit less than the cell width means that not even one cell fits, and the children keep
  // their positions.
  box->setContentSize({99, 300});
  layoutBox(box, 100, 50, false);
  EXPECT_EQ(at(1), (engine::Vec2{7, 8}));
  layoutBox(nullptr, 100, 50, false);
  box->setContentSize({500, 300});
  // The same helper is reached by name here, with its arguments passed as values.
  HelperTable::get()->call("layoutBox", {Value(box), Value(100), Value(50), Value(true)});
  EXPECT_EQ(at(1), (engine::Vec2{450, 150}));  // one row, centred in the height
}

TEST_F(Placing, ResetPosByTextPutsTheValueRightOfTheLabel) {
  auto key = engine::Node::create();
  auto val = engine::Node::create();
  key->setPosition({100, 50});
  key->setContentSize({200, 30});
  key->setAnchorPoint({0.5, 0.5});
  key->setScale(2, 3);
  val->setAnchorPoint({1, 1});
  // The gap defaults to 20 and grows with the label's horizontal scale. The label is 400 wide when
  // scaled and anchored in its middle at 100, so its right edge is at 300 and the value goes to
  // 300 + 40 = 340.
  resetPosByText(key, val, std::nullopt);
  EXPECT_EQ(val->anchorPoint(), (engine::Vec2{0, 0.5}));
  EXPECT_EQ(val->position(), (engine::Vec2{100 + 200 + 40, 50}));  // gap 20, scaled by 2
  resetPosByText(key, val, 5);
  EXPECT_EQ(val->position(), (engine::Vec2{310, 50}));
  // With the anchor at the left the right edge is 100 + 200 = 300. The height follows the label's
  // position and not its middle, so y stays 50.
  key->setAnchorPoint({0, 0});
  key->setScale(1);
  HelperTable::get()->call("resetPosByText", {Value(key), Value(val), Value(0)});
  EXPECT_EQ(val->position(), (engine::Vec2{300, 50}));
  resetPosByText(key, nullptr, 5);  // nothing to place
}

// Scaling applies to everything below the scaled node. For c, x is 100 + 10 + 2 * (1 + 3) = 118
// and y is 100 + 10 + 2 * (1 + 4) = 120. The top ancestor is the highest one that still has a
// parent, which is a and not root; root, having no parent, answers for itself.
TEST_F(Placing, SitIsTheWorldPositionAndTopParentSitTheTopAncestors) {
  // root (no parent) <- a (scale 2) <- b <- c
  auto root = engine::Node::create(), a = engine::Node::create(), b = engine::Node::create(),
       c = engine::Node::create();
  root->setPosition({100, 100});
  a->setPosition({10, 10});
  a->setScale(2);
  b->setPosition({1, 1});
  c->setPosition({3, 4});
  root->addChild(a);
  a->addChild(b);
  b->addChild(c);
  auto xy = [](const Results& r) {
    EXPECT_EQ(r.size(), 2u);
    // The size is checked again because the expectation above does not stop the test, and indexing
    // a shorter result would be out of bounds.
    return r.size() == 2 ? engine::Vec2{*r[0].asNumber(), *r[1].asNumber()} : engine::Vec2{};
  };
  EXPECT_EQ(xy(getSit(c)), (engine::Vec2{118, 120}));
  EXPECT_EQ(xy(getSit(b)), (engine::Vec2{112, 112}));
  EXPECT_EQ(xy(getSit(a)), (engine::Vec2{110, 110}));
  EXPECT_EQ(xy(getSit(root)), (engine::Vec2{100, 100}));
  for (const auto& n : {c, b, a}) EXPECT_EQ(xy(getTopParentSit(n)), (engine::Vec2{110, 110}));
  EXPECT_EQ(xy(getTopParentSit(root)), (engine::Vec2{100, 100}));
  // A null node gives no results at all rather than a pair of zeros.
  EXPECT_TRUE(getSit(nullptr).empty());
  EXPECT_TRUE(getTopParentSit(nullptr).empty());
}

TEST(Tables, CopiesShareOnlyWhatIsNested) {
  zero::TableRef inner = zero::Table::make();
  zero::TableRef orig = zero::Table::make();
  orig->set(Value("a"), Value(1));
  orig->set(Value("t"), Value(inner));
  const Value copy = shallow_copy(Value(orig));
  ASSERT_NE(copy.asTable(), orig.get());
  // Writing to the copy must not show in the original, while the nested table below is still the
  // very same object in both.
  copy.asTable()->set(Value("a"), Value(2));
  EXPECT_EQ(orig->get(Value("a")), Value(1));
  EXPECT_EQ(copy.asTable()->get(Value("t")).asTable(), inner.get());

  const Value args(zero::Table::make());
  // The pointers are compared to show that the caller's own table is returned, now holding the
  // defaults.
  EXPECT_EQ(checkValid(args).asTable(), args.asTable());  // filled in place
  EXPECT_EQ(show(args), "{'time'=0.80000000000000004,'x'=1,'y'=1}");
}

TEST(Tables, ServantExileSortReturnsCopies) {
  Environment env;
  // A servant value object: a typed record with the flag as an extra field.
  const zero::RecordType servant("Servant", {"id"});
  zero::RecordRef rec = zero::Record::make(servant);
  zero::Runtime().makeDataTable(*rec);
  zero::Runtime().initSet(*rec, "id", Value(1));
  // The record type declares just id, so the flag has to be added as an extra field.
  rec->setExtra("isExiling", Value(true));
  zero::TableRef plain = zero::Table::make();
  plain->set(Value("id"), Value(2));
  const Value list(zero::Table::makeList({Value(rec), Value(plain)}));
  const Value sorted = servantExileSort(list);
  // The exiling servant is first in the input and must come out last, so the plain table is
  // expected at position 1.
  const Value first = sorted.asTable()->get(Value(1));
  const Value second = sorted.asTable()->get(Value(2));
  ASSERT_TRUE(first.asTable() && second.asRecord());
  EXPECT_NE(first.asTable(), plain.get());
  EXPECT_NE(second.asRecord(), rec.get());
  // Both copies are changed, and the originals are then read to prove that neither the table nor
  // the record is shared with the sorted list.
  first.asTable()->set(Value("id"), Value(20));
  second.asRecord()->set("id", Value(10));
  EXPECT_EQ(plain->get(Value("id")), Value(2));
  EXPECT_EQ(*rec->find("id"), Value(1));
}

TEST(Time, ShowTimeUsesThePacksUnits) {
  Environment env;
  // Short units replace the pack's texts so that the expected strings are easy to read.
  env.app().languagePack().set("time.tian", "d");
  env.app().languagePack().set("time.xiaoshi", "h");
  env.app().languagePack().set("time.fen", "m");
  env.app().languagePack().set("time.miao", "s");
  // A fraction of a second rounds up, so 59.2 becomes 60 seconds and shows as a minute. Two units
  // are shown, starting from the largest that applies: 90061 is a day, an hour and 61 seconds, and
  // the last part is dropped.
  EXPECT_EQ(showTime(59.2), "1m0s");
  EXPECT_EQ(showTime(90061), "1d1h");
  EXPECT_EQ(HelperTable::get()->callMethod("showTime", {Value(3600)}), Results{Value("1h0m")});
  // The bounds the header states: nothing below 0, a cap at 9e18 seconds.
  const double inf = std::numeric_limits<double>::infinity();
  for (const double below : {-5.0, -inf, std::nan("")}) EXPECT_EQ(showTime(below), "0s") << below;
  for (const double past : {9e18, 1e300, inf}) EXPECT_EQ(showTime(past), "104166666666666d16h");
  // This value is just under the cap, so it must still be computed: 8.9e18 seconds are
  // 103009259259259 whole days and a little over 6 hours.
  EXPECT_EQ(showTime(8.9e18), "103009259259259d6h");
}

TEST(Time, OffsetAndLocalTimestampFollowTheZone) {
  struct Case {
    const char* zone;
    double offset;
  };
  // The offset is how many hours the zone lies behind UTC+8: New York at UTC-5 gives 8 + 5 = 13,
  // and Kolkata at UTC+5:30 gives 2.5.
  for (const Case& c : {Case{"Asia/Shanghai", 0}, Case{"America/New_York", 13},
                        Case{"Asia/Kolkata", 2.5}, Case{"America/St_Johns", 11.5}}) {
    engine::platform::PlatformOptions o;
    o.zone = c.zone;
    Environment env(o);
    EXPECT_EQ(setTimeOffset(), c.offset) << c.zone;
    // The local noon of a day, read back through the zone.
    const std::int64_t t = *reallyTime("20240615", std::nullopt, std::nullopt, std::nullopt);
    const auto local = env.platform().time().toLocal(t);
    EXPECT_EQ(local, (engine::platform::LocalDateTime{2024, 6, 15, 12, 0, 0})) << c.zone;
  }
}

TEST(Numbers, FormatValueCutsWithoutTheFloatingPointSlip) {
  // floor(x * 100) / 100 would give 1.14, 4.34, 1.12 and 8.19 here.
  for (const double v : {1.15, 4.35, 1.13, 8.2}) EXPECT_EQ(getFormatValue(v), v);
  // Digits are cut toward zero, not rounded: 1.23456 becomes 1.234, and -1.99 becomes -1.9 where
  // rounding down would give -2. A missing or negative digit count means none, and 1.7 counts as
  // 1. A text is returned unchanged.
  EXPECT_EQ(GetPreciseDecimal(Value(1.23456), Value(3)), Value(1.234));
  EXPECT_EQ(GetPreciseDecimal(Value(1.9), Value()), Value(1));
  EXPECT_EQ(GetPreciseDecimal(Value(1.99), Value(-1)), Value(1));
  EXPECT_EQ(GetPreciseDecimal(Value(1.99), Value(1.7)), Value(1.9));
  EXPECT_EQ(GetPreciseDecimal(Value(-1.99), Value(1)), Value(-1.9));
  EXPECT_EQ(GetPreciseDecimal(Value("1.99"), Value(1)), Value("1.99"));
  // Ten to the power of 1000 is beyond a double, so this case shows that a huge digit count leaves
  // the number as it is.
  EXPECT_EQ(GetPreciseDecimal(Value(0.1), Value(1000)), Value(0.1));
}

}  // namespace
}  // namespace quorin::gameui
