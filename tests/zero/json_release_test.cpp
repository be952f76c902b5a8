// Documents let go of without allocating, and read without copying what an
// object already holds as it grows. Allocations are counted by replacing the
// global operator new of this test program.

#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/zero/json_parse.hpp>

namespace {

std::size_t allocations = 0, frees = 0;

void* allocate(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void release(void* p) noexcept {
  if (!p) return;
  ++frees;
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace quorin::zero {
namespace {

using Json = nlohmann::ordered_json;

// Allocations and frees made by `f`.
template <class F>
std::pair<std::size_t, std::size_t> counted(F&& f) {
  const std::size_t a = allocations, d = frees;
  f();
  return {allocations - a, frees - d};
}

// `depth` levels, alternately objects and arrays, each holding the next
// level and `wide` siblings of every kind (texts too long to be kept inline
// among them).
std::string nested(int depth, int wide) {
  std::string siblings;
  for (int i = 0; i < wide; ++i)
    siblings += R"(,"a text too long to fit inline",[],{},[1,{"k":null}],2.5,true)";
  std::string s;
  for (int d = 0; d < depth; ++d) s += d % 2 ? "[" : R"({"k":)";
  s += "0";
  for (int d = depth - 1; d >= 0; --d) {
    if (d % 2)
      s += siblings + "]";
    else
      s += "}";
  }
  return s;
}

// The document's memory is all given back and none is taken, also for
// documents deeper than the depth released in linear time.
TEST(JsonRelease, LetsGoOfEveryMemberWithoutAllocatingAndLeavesNull) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a leaf", R"("a text too long to fit inline")"},
      {"empty", "{}"},
      {"wide", nested(2, 20000)},
      {"deep", nested(600, 1)},
      {"deeper than the depth kept", nested(kReleaseJsonDepth + 300, 2)},
      {"wide at every level", nested(100, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json doc;
    const auto [made, unmade] = counted([&] { doc = parseJson(c.text); });
    ASSERT_GT(made, 0u);
    const auto [taken, given] = counted([&] { releaseJson(doc); });
    EXPECT_EQ(taken, 0u);
    EXPECT_TRUE(doc.is_null());
    // What the parse still held is exactly what the release gave back.
    EXPECT_EQ(given, made - unmade);
  }
}

// What releaseJson spares: the document's own destructor allocates to take
// it apart.
TEST(JsonRelease, ADocumentsOwnDestructorAllocates) {
  auto* doc = new Json(parseJson(nested(10, 100)));
  const auto [taken, given] = counted([&] { delete doc; });
  EXPECT_GT(taken, 0u);
  EXPECT_GT(given, taken);
}

// An object that grows past its members' room moves their values into the
// new room: a big value first costs no more than the same value last.
TEST(JsonParse, ObjectsGrowWithoutCopyingTheirValues) {
  std::string big = "[";
  for (int i = 0; i < 1000; ++i) big += std::string(i ? "," : "") + R"(["a text too long to fit"])";
  big += "]";
  std::string rest;
  for (int i = 0; i < 20; ++i) rest += ",\"key" + std::to_string(i) + "\":" + std::to_string(i);
  const std::string first = R"({"big":)" + big + rest + "}";
  const std::string last = "{" + rest.substr(1) + R"(,"big":)" + big + "}";
  std::size_t firstCost = 0, lastCost = 0;
  Json a, b;
  firstCost = counted([&] { a = parseJson(first); }).first;
  lastCost = counted([&] { b = parseJson(last); }).first;
  EXPECT_EQ(a["big"], b["big"]);
  EXPECT_EQ(a.size(), b.size());
  // The same allocations, give or take the room of the members' lists.
  EXPECT_LE(firstCost, lastCost + 8);
}

}  // namespace
}  // namespace quorin::zero
