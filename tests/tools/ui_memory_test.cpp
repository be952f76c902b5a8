// Lines of millions of small members run out of memory in a child under a
// cap on its address space: each is answered, with its answer or with the
// out-of-memory error, also the second time in a row, and the run goes on.
// What such a line made is let go of while memory is short, where nothing
// may throw.

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capped_run.hpp"

namespace quorin::tools {
namespace {

using namespace capped;

const Json kOutOfMemory = {{"error", "the call ran out of memory"}};
const std::string kIcon = "assetsRes/res/package/itemicon/";
const std::string kNotTable =
    "UICommon.getIconUrl: argument 1 must be a number or a text, not table";

// n copies of `item`, comma separated.
std::string repeated(const std::string& item, int n) {
  std::string s;
  s.reserve(n * (item.size() + 1));
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += item;
  }
  return s;
}

struct Shape {
  const char* name;
  std::function<std::string()> line;
  // Checks the line's answer when memory did not run out.
  std::function<void(const Json&)> check;
};

void refusedTable(const Json& o, std::size_t argument, std::size_t members) {
  EXPECT_EQ(o.value("error", ""), kNotTable);
  ASSERT_GT(o["args_after"].size(), argument);
  EXPECT_EQ(o["args_after"][argument].size(), members);
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"2000000 zeros as arguments",
       [] { return R"({"fn": "getIconUrl", "args": [)" + repeated("0", 2000000) + "]}"; },
       [](const Json& o) {
         EXPECT_FALSE(o.contains("error")) << dump(o["error"]);
         EXPECT_EQ(o["returns"], Json::array({kIcon + "0.png"}));
         EXPECT_EQ(o["args_after"].size(), 2000000u);
       }},
      {"an argument of 1300000 empty arrays",
       [] { return R"({"fn": "getIconUrl", "args": [[)" + repeated("[]", 1300000) + "]]}"; },
       [](const Json& o) { refusedTable(o, 0, 1300000); }},
      {"an argument of 1300000 empty objects",
       [] { return R"({"fn": "getIconUrl", "args": [[)" + repeated("{}", 1300000) + "]]}"; },
       [](const Json& o) { refusedTable(o, 0, 1300000); }},
      {"1300000 empty arrays as arguments",
       [] { return R"({"fn": "getIconUrl", "args": [)" + repeated("[]", 1300000) + "]}"; },
       [](const Json& o) {
         EXPECT_EQ(o.value("error", ""), kNotTable);
         EXPECT_EQ(o["args_after"].size(), 1300000u);
       }},
      {"1000000 empty awards",
       [] { return call(R"({"awards": [)" + repeated("{}", 1000000) + "]}"); },
       [](const Json& o) {
         EXPECT_FALSE(o.contains("error")) << dump(o["error"]);
         EXPECT_EQ(o["returns"], Json::array({kIcon + "1.png"}));
         EXPECT_EQ(o["env_after"]["awards"].size(), 1000000u);
       }},
      {"a rich text of 1300000 elements",
       [] {
         return R"({"fn": "createRichText", "args": ["$p", [)" + repeated("{}", 1300000) +
                R"(]], "env": {"nodes": {"p": {}}}})";
       },
       [](const Json& o) {
         EXPECT_FALSE(o.contains("error")) << dump(o["error"]);
         EXPECT_EQ(o["returns"][0]["$node"]["kind"], "richText");
         EXPECT_EQ(o["args_after"][1].size(), 1300000u);
       }},
  };
  return all;
}

// Caps on how far the child's address space may grow past the test's own.
// The child starts with the test's free heap, so it gets more under a cap
// than a fresh process would; the lowest cap is under 120 MiB for that.
constexpr long kCaps[] = {100 * kMiB, 150 * kMiB, 200 * kMiB, 240 * kMiB};

class UiMemoryShape : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UiMemoryShape, EachLineIsAnsweredTwiceInARowAndTheRunGoesOn) {
  if (!kCapped) GTEST_SKIP() << "the address sanitizer cannot run under a cap on the address space";
  const Shape& s = shapes()[GetParam()];
  SCOPED_TRACE(s.name);
  const std::string line = s.line();
  ASSERT_LE(line.size(), kMaxUiLineBytes);
  const std::string input =
      line + "\n" + line + "\n" + R"({"fn": "getIconUrl", "args": [1]})" + "\n";
  for (const long cap : kCaps) {
    SCOPED_TRACE("a cap of " + std::to_string(cap / kMiB) + " MiB");
    const ChildRun run = runCapped(input, cap);
    EXPECT_EQ(run.failure, "");
    ASSERT_EQ(run.lines.size(), 3u);
    for (std::size_t k = 0; k < 2; ++k)
      if (run.lines[k] != kOutOfMemory) s.check(run.lines[k]);
    const Json& plain = run.lines[2];
    EXPECT_FALSE(plain.contains("error")) << dump(plain);
    EXPECT_EQ(plain["returns"], Json::array({kIcon + "1.png"}));
  }
}

std::string shapeName(const ::testing::TestParamInfo<std::size_t>& info) {
  return testName(shapes()[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UiMemoryShape, ::testing::Range<std::size_t>(0, shapes().size()),
                         shapeName);

}  // namespace
}  // namespace quorin::tools
