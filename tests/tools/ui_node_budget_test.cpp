// The nodes one call makes, whoever makes them, count against one bound: a
// helper that makes nodes for each item of a list within the line's bound
// is stopped at it, within memory, and the next line is answered.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capped_run.hpp"

namespace quorin::tools {
namespace {

using namespace capped;

const std::string kBound = "the call made more than " + std::to_string(kMaxUiCallNodes) +
                           " nodes, the most a call may make";

// A call of addJCDisItems that makes `levels` divider images beside its
// env node.
std::string dividers(int levels) {
  const auto each = [](int i) { return quoted(std::to_string(i)) + ":1"; };
  return R"({"fn": "addJCDisItems", "args": [{"disPy": )" + many('{', levels, each) +
         R"(, "buildLvDis": )" + many('{', levels, each) +
         R"(}, "$s", "$cb"], "env": {"nodes": {"s": {}}, "callbacks": ["cb"]}})";
}

struct Shape {
  const char* name;
  std::string line;
};

// Each makes a node or two for each item of its list, far past the bound.
std::vector<Shape> shapes() {
  return {
      // An icon and its glowing frame for each item.
      {"reward items", R"({"fn": "showRewardItems", "args": ["$b", )" +
                           many('[', 1'300'000, [](int) { return "{}"; }) +
                           R"(, true, true], "env": {"nodes": {"b": {}}}})"},
      // A row number for each data row.
      {"row numbers", R"({"fn": "addLines", "args": [{"datas": )" +
                          many('[', 350'000, [](int) { return R"({"line":1})"; }) +
                          R"(, "linesPy": {"1": 5}}, null, "$l"], "env": {"nodes": {"l": {}}}})"},
      // A divider image for each level.
      {"level dividers", dividers(160'000)},
  };
}

TEST(UiNodeBudget, HelpersMakingNodesPerItemStopAtTheBound) {
  const std::string next = R"({"fn": "getIconUrl", "args": [1]})";
  for (const Shape& s : shapes()) {
    SCOPED_TRACE(s.name);
    ASSERT_LE(s.line.size(), kMaxUiLineBytes);
    const ChildRun run = runCapped(s.line + "\n" + next + "\n", 1024 * kMiB);
    ASSERT_EQ(run.failure, "");
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], Json({{"error", kBound}})) << dump(run.lines[0]).substr(0, 300);
    EXPECT_EQ(run.lines[1]["returns"], Json::parse(R"(["assetsRes/res/package/itemicon/1.png"])"))
        << dump(run.lines[1]);
    if (kCapped) {
      EXPECT_LT(run.maxRssMiB, 1024);
    }
  }
}

TEST(UiNodeBudget, ACallMayMakeTheBoundAndNoMore) {
  // The set-up's own nodes (the scene, the env node) count too: a few.
  const int within = static_cast<int>(kMaxUiCallNodes) - 10;
  const Json out = runUiCall(dividers(within));
  ASSERT_FALSE(out.contains("error")) << dump(out["error"]);
  EXPECT_EQ(out["nodes"]["s"]["children"].size(), static_cast<std::size_t>(within));
  EXPECT_EQ(out["calls"]["cb"], within);
  EXPECT_EQ(runUiCall(dividers(static_cast<int>(kMaxUiCallNodes))), Json({{"error", kBound}}));
}

TEST(UiNodeBudget, EnvNodesKeepTheirOwnBound) {
  // env.nodes is refused at its own, lower bound, with its own message.
  const Json out =
      runUiCall(call(R"({"nodes": {"a": {"children": )" + std::to_string(kMaxUiNodes) + "}}}"));
  ASSERT_TRUE(out.contains("error"));
  const std::string error = out["error"].get<std::string>();
  EXPECT_NE(error.find("nodes env.nodes may make in one call"), std::string::npos) << error;
  EXPECT_EQ(error.find(kBound), std::string::npos) << error;
}

}  // namespace
}  // namespace quorin::tools
