// Lines of the biggest shapes the bounds let through, and the first past
// them, each run in a child process under a cap on its address space: a
// call whose cost grows faster than its line, or that holds what it writes
// too long, fails here instead of taking the machine.

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/hash_collisions.hpp"
#include "capped_run.hpp"

namespace quorin::tools {
namespace {

using namespace capped;

// Fills memory with documents until an allocation fails: what is held is
// let go of while the failure unwinds, and letting go of a document
// allocates. (Each step allocates outside the documents' own destructors,
// which may not throw.)
void exhaust() {
  std::vector<Json> held;
  for (;;) {
    held.push_back(Json::array());
    for (int i = 0; i < 4096; ++i) {
      held.back().push_back(Json::object());
      held.back().back()["k"] = std::string(64, 'x');
    }
  }
}

const gameui::HelperDef kHelpers[] = {QUORIN_HELPER(exhaust)};

// n nodes, each the parent of the next; the last holds `childrenAtEnd`
// plain nodes, and each is named with `nameBytes` bytes when that is not 0.
std::string chain(int n, int childrenAtEnd = 0, std::size_t nameBytes = 0) {
  return R"({"nodes": )" +
         many('{', n,
              [&](int i) {
                std::vector<std::string> members;
                if (nameBytes)
                  members.push_back(R"("name": )" + quoted(std::string(nameBytes, 'a')));
                if (i) members.push_back(R"("parent": "n)" + std::to_string(i - 1) + "\"");
                if (i == n - 1 && childrenAtEnd)
                  members.push_back(R"("children": )" + std::to_string(childrenAtEnd));
                return "\"n" + std::to_string(i) +
                       "\": " + many('{', static_cast<int>(members.size()), [&](int m) {
                         return members[m];
                       });
              }) +
         "}";
}

std::string numbered(const char* prefix, int i) { return quoted(prefix + std::to_string(i)); }

// One env node with n - 1 levels of nested children lists below it, the
// deepest node with a member of its own (its anchor, a list).
std::string nestedLists(int n) {
  std::string open, close;
  for (int i = 1; i < n; ++i) {
    open += R"({"children": [)";
    close += "]}";
  }
  return R"({"nodes": {"a": )" + open + R"({"anchor": [0, 0]})" + close + "}}";
}

std::string texts(int count, std::size_t length) {
  return many('{', count, [&](int i) {
    return numbered("t", i) + R"(: {"kind": "text", "text": )" + quoted(std::string(length, 'y')) +
           "}";
  });
}

std::string literal(int n) {
  std::string s = "{";
  for (int i = 0; i < n; ++i) s += "k" + std::to_string(i) + "=" + std::to_string(i) + ",";
  return s + "}";
}

// An object of n keys that share one std::hash value, each set to `value`.
std::string chosenKeys(int n, const std::string& value) {
  const auto keys = quorin::testing::collidingTexts(static_cast<std::size_t>(n));
  return many('{', n, [&](int i) { return quoted(keys[i]) + ":" + value; });
}

struct Shape {
  const char* name;
  std::function<std::string()> line;
  // Part of the error the line must get, or "" when it must be answered.
  std::string error;
  // What else an answered line must show.
  std::function<void(const Json&)> check = {};
};

std::string tooLong() {
  return "the output line is longer than " + std::to_string(kMaxUiOutputBytes) + " bytes";
}
const std::string kTooDeep = "nests nodes deeper than the 256 levels";

// The shapes, each a test of its own so that they run side by side.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"a 100 KB text over an hour of frames",
       [] {
         return call(R"({"nodes": )" + texts(1, 100 * 1024) + R"(, "advance_frames": 216000})");
       },
       tooLong()},
      {"a 100 KB callback name over an hour of frames",
       [] {
         return call(R"({"callbacks": [)" + quoted(std::string(100 * 1024, 'c')) +
                     R"(], "advance_frames": 216000})");
       },
       tooLong()},
      {"three short texts over an hour of frames",
       [] { return call(R"({"nodes": )" + texts(3, 8) + R"(, "advance_frames": 216000})"); }, "",
       [](const Json& o) { EXPECT_EQ(o["frames"].size(), 216000u); }},
      {"a chain of 256 nodes", [] { return call(chain(256)); }, "",
       [](const Json& o) { EXPECT_EQ(o["nodes"].size(), 256u); }},
      {"a chain of 257 nodes", [] { return call(chain(257)); }, kTooDeep},
      {"a chain of 10000 nodes", [] { return call(chain(10000)); }, kTooDeep},
      // Nested lists count two levels of the line a node, and reach the same bound.
      {"256 levels of nested children", [] { return call(nestedLists(256)); }, "",
       [](const Json& o) {
         const Json* at = &o["nodes"]["a"];
         int levels = 1;
         for (; at->contains("children"); ++levels) at = &(*at)["children"][0];
         EXPECT_EQ(levels, 256);
       }},
      {"257 levels of nested children", [] { return call(nestedLists(257)); }, kTooDeep},
      {"a chain of 255 named nodes over 9745 children",
       [] { return call(chain(255, 10000 - 255, 1024)); }, tooLong()},
      {"200000 keys in an argument",
       [] {
         return call("{}", "[" + many('{', 200000, [](int i) {
                             return numbered("k", i) + ":" + std::to_string(i);
                           }) + "]");
       },
       "argument 1 must be", [](const Json& o) { EXPECT_EQ(o["args_after"][0].size(), 200000u); }},
      {"200000 keys given twice in an argument",
       [] {
         return call("{}", "[" + many('{', 200000, [](int i) {
                             return numbered("k", i % 1000) + ":" + std::to_string(i);
                           }) + "]");
       },
       "argument 1 must be",
       [](const Json& o) {
         ASSERT_EQ(o["args_after"][0].size(), 1000u);
         EXPECT_EQ(o["args_after"][0]["k0"], 199000);  // the first place, the last value
       }},
      {"200000 language entries",
       [] {
         return call(R"({"lang": )" +
                     many('{', 200000, [](int i) { return numbered("key", i) + R"(:"v")"; }) + "}");
       },
       ""},
      {"a literal of 70000 entries, near the literal reader's 1 MiB",
       [] { return R"({"fn": "strToTable", "args": [)" + quoted(literal(70000)) + "]}"; }, "",
       [](const Json& o) { EXPECT_EQ(o["returns"][0].size(), 70000u); }},
      {"10000 callbacks over 99 frames",
       [] {
         return call(R"({"callbacks": )" +
                     many('[', 10000, [](int i) { return numbered("c", i); }) +
                     R"(, "advance_frames": 99})");
       },
       "", [](const Json& o) { EXPECT_EQ(o["frames"][98]["calls"].size(), 10000u); }},
      {"10001 callbacks",
       [] {
         return call(R"({"callbacks": )" +
                     many('[', 10001, [](int i) { return numbered("c", i); }) + "}");
       },
       "more than the 10000 a call may have"},
      {"200000 arguments naming env nodes",
       [] {
         return call(R"({"nodes": )" +
                         many('{', 10000, [](int i) { return numbered("n", i) + ": {}"; }) + "}",
                     many('[', 200000, [](int i) { return numbered("$n", i % 10000); }));
       },
       "argument 1 must be", [](const Json& o) { EXPECT_EQ(o["args_after"][199999], "$n9999"); }},
      // Keys chosen to share libstdc++'s string hash, or one bucket of its
      // containers, through each reader of keys.
      {"20000 keys that share a hash in an argument",
       [] { return call("{}", "[" + chosenKeys(20000, "1") + "]"); }, "argument 1 must be",
       [](const Json& o) { EXPECT_EQ(o["args_after"][0].size(), 20000u); }},
      {"20000 keys that share a hash at the top of a call",
       [] {
         std::string line = chosenKeys(20000, "1");
         return line.insert(1, R"("fn": "getIconUrl", )");
       },
       "is not a key of a call"},
      {"20000 language entries whose keys share a hash",
       [] { return call(R"({"lang": )" + chosenKeys(20000, R"("v")") + "}"); }, ""},
      {"20000 storage entries whose keys share a hash",
       [] { return call(R"({"storage": )" + chosenKeys(20000, "true") + "}"); }, "",
       [](const Json& o) { EXPECT_EQ(o["env_after"]["storage"].size(), 20000u); }},
      {"172933 whole-number keys on one bucket",
       [] {
         const auto wholes = quorin::testing::collidingWholes(172933);
         return call("{}", "[" + many('{', static_cast<int>(wholes.size()), [&](int i) {
                             return "\"" + std::to_string(wholes[i]) + "\":1";
                           }) + "]");
       },
       "argument 1 must be", [](const Json& o) { EXPECT_EQ(o["args_after"][0].size(), 172933u); }},
      {"a literal of 20000 keys that share a hash",
       [] {
         const auto keys = quorin::testing::collidingTexts(20000);
         return R"({"fn": "strToTable", "args": [)" +
                quoted(many('{', 20000, [&](int i) { return "[" + quoted(keys[i]) + "]=1"; })) +
                "]}";
       },
       "", [](const Json& o) { EXPECT_EQ(o["returns"][0].size(), 20000u); }},
  };
  return all;
}

class UiBigShape : public ::testing::TestWithParam<std::size_t> {};

TEST_P(UiBigShape, IsAnsweredOrRefusedWithinMemoryAndTheRunGoesOn) {
  const Shape& s = shapes()[GetParam()];
  SCOPED_TRACE(s.name);
  const std::string line = s.line();
  ASSERT_LE(line.size(), kMaxUiLineBytes);
  const std::string next = R"({"fn": "getIconUrl", "args": [1]})";
  const ChildRun run = runCapped(line + "\n" + next + "\n", 4096 * kMiB);
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.lines.size(), 2u);
  const Json& o = run.lines[0];
  if (s.error.empty()) {
    EXPECT_FALSE(o.contains("error")) << dump(o["error"]);
  } else {
    ASSERT_TRUE(o.contains("error"));
    EXPECT_NE(o["error"].get<std::string>().find(s.error), std::string::npos) << o["error"];
  }
  if (s.check) s.check(o);
  EXPECT_FALSE(run.lines[1].contains("error")) << dump(run.lines[1]);
  if (kCapped) {
    EXPECT_LT(run.maxRssMiB, 1024);
  }
}

std::string shapeName(const ::testing::TestParamInfo<std::size_t>& info) {
  return testName(shapes()[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UiBigShape, ::testing::Range<std::size_t>(0, shapes().size()),
                         shapeName);

// Memory that runs out during a call: the call answers with an error line,
// even where what it held allocates as it is let go of, and the next line
// is answered.
TEST(UiBounds, ACallThatRunsOutOfMemoryAnswersAndTheRunGoesOn) {
  if (!kCapped) GTEST_SKIP() << "the address sanitizer cannot run under a cap on the address space";
  const gameui::HelperTable table(
      std::vector<gameui::HelperDef>(std::begin(kHelpers), std::end(kHelpers)));
  const std::string exhausting = "{\"fn\": \"exhaust\"}\n";
  const ChildRun run = runCapped(exhausting + exhausting + exhausting, 256 * kMiB, table);
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.lines.size(), 3u);
  for (const Json& o : run.lines) EXPECT_EQ(o, Json({{"error", "the call ran out of memory"}}));
  // Three 2 KB texts over an hour of frames under a 400 MB cap: refused by
  // the output bound long before memory runs short.
  const std::string frames =
      call(R"({"nodes": )" + texts(3, 2048) + R"(, "advance_frames": 216000})");
  const ChildRun capped =
      runCapped(frames + "\n" + R"({"fn": "getIconUrl", "args": [1]})" + "\n", 400 * kMiB);
  ASSERT_EQ(capped.failure, "");
  ASSERT_EQ(capped.lines.size(), 2u);
  EXPECT_NE(dump(capped.lines[0]).find(tooLong()), std::string::npos) << dump(capped.lines[0]);
  EXPECT_FALSE(capped.lines[1].contains("error"));
}

}  // namespace
}  // namespace quorin::tools
