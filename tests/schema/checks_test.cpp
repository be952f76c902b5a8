// The checks readDescription makes on the whole description: record cycles,
// tree size and nesting, and the range of every number read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <quorin/error.hpp>
#include <quorin/schema/internal/schema.hpp>

namespace quorin::schema {
namespace {

using ::testing::HasSubstr;

const char kRoots[] = "type SC state 0\ntype CS request 0\n";

// Types L0 ... L<levels-1>; each holds `width` fields of the next (the last
// holds one number), written as `held` writes a type name.
std::string chain(int levels, int width, const std::string& open = "",
                  const std::string& close = "") {
  std::string s = kRoots;
  for (int i = 0; i < levels; ++i) {
    const bool last = i + 1 == levels;
    s += "type L" + std::to_string(i) + " - " + std::to_string(last ? 1 : width) + "\n";
    if (last) {
      s += "    n 0\n";
      continue;
    }
    for (int k = 0; k < width; ++k)
      s += "    f" + std::to_string(k) + " " + open + "L" + std::to_string(i + 1) + close + "\n";
  }
  return s;
}

std::string errorOf(const std::string& text) {
  try {
    readDescription(text, "t.schema");
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

TEST(Checks, RejectsRecordCycles) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"type SC state 1\n    me SC\ntype CS request 1\n    b 0\n",
       "t.schema:2: record cycle `SC` -> `SC` through `SC.me` (line 2)"},
      {std::string(kRoots) + "type A - 2\n  n 0\n  b B\ntype B - 1\n  a A\n",
       "t.schema:7: record cycle `A` -> `B` -> `A` through `A.b` (line 5), `B.a` (line 7)"},
      {std::string(kRoots) + "type A - 1\n  list [B] by \"id\"\ntype B - 1\n  a A\n",
       "t.schema:6: record cycle `A` -> `B` -> `A` through `A.list` (line 4), `B.a` (line 6)"},
      {std::string(kRoots) + "type A - 1\n  list [A]\n",
       "t.schema:4: record cycle `A` -> `A` through `A.list` (line 4)"},
      // Found from a type outside the cycle, which is not named.
      {std::string(kRoots) + "type R - 1\n  c C\ntype C - 1\n  d D\ntype D - 1\n  c C\n",
       "t.schema:8: record cycle `C` -> `D` -> `C`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT(errorOf(c.text), HasSubstr(c.message));
  }
}

TEST(Checks, LongCycleMessageIsShortened) {
  std::string text = chain(50, 1) + "type Z - 0\n";
  text.replace(text.find("    n 0\n"), 8, "    back L0\n");
  const std::string e = errorOf(text);
  EXPECT_THAT(e, HasSubstr("record cycle `L0` -> `L1`"));
  EXPECT_THAT(e, HasSubstr("-> ... (50 types in all) -> `L49` -> `L0` through"));
  EXPECT_LT(e.size(), 600u);
}

TEST(Checks, NestingIsBounded) {
  // At the bound: read, built in both builds, torn down.
  Schema s(readDescription(chain(kMaxNesting, 1), "t.schema"));
  const TypeDesc& top = *s.findType("L0");
  EXPECT_EQ(top.tree.depth, kMaxNesting);
  EXPECT_EQ(top.tree.records, kMaxNesting);
  for (zero::Build b : {zero::Build::Data, zero::Build::Lite}) {
    zero::RecordRef r = s.construct(top, b);
    std::uint32_t depth = 1;
    for (zero::Record* at = r.get(); at->valueAt(0).asRecord(); at = at->valueAt(0).asRecord())
      ++depth;
    EXPECT_EQ(depth, kMaxNesting);
  }
  // One deeper, through a record or an array template; and far deeper, which
  // must not exhaust the stack of the check.
  const std::string level = std::to_string(kMaxNesting + 1);
  EXPECT_THAT(errorOf(chain(kMaxNesting + 1, 1)),
              HasSubstr("type `L0` nests records " + level + " deep (at most 100)"));
  EXPECT_THAT(errorOf(chain(kMaxNesting + 1, 1, "[", "]")),
              HasSubstr("type `L0` nests records " + level + " deep"));
  EXPECT_THAT(errorOf(chain(30000, 1)), HasSubstr("nests records 101 deep (at most 100)"));
}

TEST(Checks, TreeSizeIsBounded) {
  // 22 levels of two fields of the next: 2^22 - 1 records.
  // The innermost type over the bound is named.
  EXPECT_THAT(errorOf(chain(22, 2)),
              HasSubstr("t.schema:12: a record of type `L3` builds 524287 records with 786430 "
                        "fields (at most 1000000 records and fields in all)"));

  // T holds K records of L (35 fields each) and one more field: one record
  // and field below, at and above the bound.
  auto sized = [](int extra) {
    std::string s = kRoots;
    const int k = 27027;  // 1 + k + k * (1 + 35) == kMaxTreeSize
    s += "type L - 35\n";
    for (int i = 0; i < 35; ++i) s += "  n" + std::to_string(i) + " 0\n";
    s += "type T - " + std::to_string(k + extra) + "\n";
    for (int i = 0; i < k; ++i) s += "  l" + std::to_string(i) + " L\n";
    for (int i = 0; i < extra; ++i) s += "  x" + std::to_string(i) + " 0\n";
    return s;
  };
  Description at = readDescription(sized(0), "t.schema");
  const TypeDesc& t = std::get<TypeDesc>(at.entries[3]);
  EXPECT_EQ(t.tree.records + t.tree.fields, kMaxTreeSize);
  EXPECT_THAT(errorOf(sized(1)), HasSubstr("t.schema:39: a record of type `T` builds 27028 records "
                                           "with 972973 fields"));
}

TEST(Checks, TextOfATreeIsBounded) {
  // A holds 1,000 records of B, each with its own copy of 16,000 bytes: a
  // text default, or the key of an array (each array copies its key).
  const std::string name(16000, 'x');
  struct Case {
    std::string types;  // B and what it holds
    int line;           // of A
  };
  const Case cases[] = {
      {"type B - 1\n  t \"" + name + "\"\n", 5},
      {"type E - 1\n  " + name + " 0\ntype B - 1\n  l [E] by \"" + name + "\"\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto text = [&](int extra) {
      std::string s = kRoots + c.types;
      s += "type A - 1001\n  u \"" + std::string(extra, 'y') + "\"\n";
      for (int i = 0; i < 1000; ++i) s += "  b" + std::to_string(i) + " B\n";
      return s;
    };
    Description at = readDescription(text(0), "t.schema");
    EXPECT_EQ(std::get<TypeDesc>(at.entries.back()).tree.text, kMaxTreeText);
    EXPECT_THAT(errorOf(text(1)),
                HasSubstr("t.schema:" + std::to_string(c.line) +
                          ": a record of type `A` builds 16000001 bytes of text defaults and array "
                          "keys (at most 16000000)"));
  }
}

TEST(Checks, CountsWhatARecordBuilds) {
  // A held record and an array's template count; a scalar array and an
  // undeclared type do not. Each array's key counts as text.
  Description d = readDescription(std::string(kRoots) +
                                      "type A - 5\n  b B\n  l [B] by \"x\"\n  s [0]\n  m Missing\n"
                                      "  n 0\ntype B - 2\n  x 0\n  y \"abc\"\n",
                                  "t.schema");
  const TypeDesc& a = std::get<TypeDesc>(d.entries[2]);
  EXPECT_EQ(a.tree.records, 3u);
  EXPECT_EQ(a.tree.fields, 9u);
  EXPECT_EQ(a.tree.text, 7u);
  EXPECT_EQ(a.tree.depth, 2u);
  // The shipped description's largest tree, far inside the bounds.
  Description shipped = readDescription(embeddedDescription(), kDescriptionFile);
  const TypeDesc& sc = std::get<TypeDesc>(shipped.entries[0]);
  EXPECT_EQ(sc.tree.records, 4278u);
  EXPECT_EQ(sc.tree.fields, 22149u);
  EXPECT_EQ(sc.tree.depth, 7u);
  EXPECT_EQ(sc.tree.text, 2333u);
}

TEST(Checks, NumbersAreInRange) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"type A - 99999999999999999999\n",
       "t.schema:1: field count `99999999999999999999` is out of range (0 to "
       "9223372036854775807)"},
      {"type A - -1\n", "t.schema:1: field count `-1` is out of range (0 to"},
      {"type A - 1\n  n 99999999999999999999\n",
       "t.schema:2: number `99999999999999999999` is out of range"},
      {"type A - 1\n  n -9223372036854775809\n",
       "t.schema:2: number `-9223372036854775809` is out of range"},
      {"type A - 1\n  e enum E 4294967297\n",
       "t.schema:2: enumeration position `4294967297` is out of range (1 to 2147483647)"},
      {"type A - 1\n  e enum E -1\n", "t.schema:2: enumeration positions count from 1"},
      {"type A - 1\n  e enum E 00\n", "t.schema:2: enumeration positions count from 1"},
      {"enum E \"q.E\" \"x\" \"y\"\ntype A - 1\n  e enum E 3\n",
       "t.schema:3: enumeration `E` has 2 values, no position 3"},
      {"type A - 1\n  t \"\\ud800\"\n", "t.schema:2: \\u escape of a lone high surrogate"},
      {"type A - 1\n  t \"\\ud800\\u0041\"\n", "t.schema:2: \\u escape of a lone high surrogate"},
      {"type A - 1\n  t \"\\udc00\"\n", "t.schema:2: \\u escape of a lone low surrogate"},
      {"type A - 1\n  t \"\\u+041\"\n", "t.schema:2: bad \\u escape"},
      {"type A - 3\n  a 0\n  b 0\n  a 1\n",
       "t.schema:4: type `A` declares field `a` twice (first on line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT(errorOf(c.text), HasSubstr(c.message));
  }
}

TEST(Checks, NumbersAtTheirLimitsAreRead) {
  Description d = readDescription(
      "enum E \"q.E\" \"x\" \"y\"\ntype A - 4\n  lo -9223372036854775808\n"
      "  hi 9223372036854775807\n  e enum E 2\n  t \"\\ud83d\\ude00\\u00e9\"\n",
      "t.schema");
  const auto& a = std::get<TypeDesc>(d.entries[1]);
  EXPECT_EQ(a.fields[0].value.number, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(a.fields[1].value.number, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(a.fields[2].value.enumIndex, 2);
  EXPECT_EQ(a.fields[3].value.text, "\xF0\x9F\x98\x80\xC3\xA9");
}

}  // namespace
}  // namespace quorin::schema
