// JSON text read in key order and written token by token.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/error.hpp>
#include <quorin/zero/json_parse.hpp>
#include <quorin/zero/json_writer.hpp>

namespace quorin::zero {
namespace {

using Json = nlohmann::ordered_json;

// Keys in their order, repeats at their first place with their last value,
// as nlohmann's own parse gives them, in objects of few keys and of many.
TEST(JsonParse, KeepsKeyOrderAndMergesRepeatsAsNlohmannDoes) {
  std::string many = R"({"z":0)";
  for (int i = 0; i < 40; ++i) many += ",\"k" + std::to_string(i % 20) + "\":" + std::to_string(i);
  many += R"(,"z":{"a":[1,{"b":2,"b":3}]}})";
  const char* texts[] = {
      R"({"b":1,"a":2,"c":3})",
      R"({"a":1,"b":2,"a":3})",
      R"([{"x":1},{"x":2,"y":[null,true,1.5,-2,18446744073709551615]}])",
      R"({"a":{"a":{"a":1,"a":2}},"a":{"b":1}})",
      R"("text")",
  };
  for (const char* t : texts) EXPECT_EQ(parseJson(t).dump(), Json::parse(t).dump()) << t;
  EXPECT_EQ(parseJson(many).dump(), Json::parse(many).dump());
  EXPECT_EQ(parseJson(many).size(), 21u);
}

TEST(JsonParse, ErrorsAreNlohmannsAndTheDepthIsBounded) {
  for (const char* bad : {"[1,2", "{\"a\" 1}", "nul", ""}) {
    std::string want;
    try {
      const Json parsed = Json::parse(bad);
      ADD_FAILURE() << bad << " parsed as " << parsed.dump();
    } catch (const Json::parse_error& e) {
      want = e.what();
    }
    try {
      const Json parsed = parseJson(bad);
      ADD_FAILURE() << bad << " parsed as " << parsed.dump();
    } catch (const Json::parse_error& e) {
      EXPECT_EQ(e.what(), want);
    }
  }
  EXPECT_NO_THROW(parseJson(std::string(3, '[') + std::string(3, ']'), 3));
  try {
    const Json parsed = parseJson("[[[[]]]]", 3);
    ADD_FAILURE() << parsed.dump();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "nests arrays and objects deeper than 3 levels");
  }
}

// The writer's text is nlohmann's compact dump of the same document.
TEST(JsonWriter, WritesAsNlohmannDumpsAndStopsAtItsBound) {
  const Json doc = Json::parse(
      R"({"a":[1,-2,0.1,1e300,true,false,null,"t\"\\\n\u0001é"],"b":{},"c":[],"d":{"e":[[]]}})");
  JsonWriter w;
  w.beginObject();
  w.key("a");
  w.beginArray();
  w.value(std::uint64_t{1});
  w.value(std::int64_t{-2});
  w.value(0.1);
  w.value(1e300);
  w.value(true);
  w.value(false);
  w.null();
  w.value("t\"\\\n\x01\xc3\xa9");
  w.endArray();
  w.key("b");
  w.beginObject();
  w.endObject();
  w.key("c");
  w.value(Json::array());
  w.key("d");
  w.raw(R"({"e":[[]]})");
  w.endObject();
  EXPECT_EQ(w.text(), doc.dump());
  // A text that is not UTF-8 is written as its bytes, a key as their text.
  JsonWriter bytes;
  bytes.beginObject();
  bytes.key("k\xff");
  bytes.value(
      "a\xff"
      "b");
  bytes.endObject();
  EXPECT_EQ(bytes.text(), R"({"$bytes:6bff":{"$bytes":"61ff62"}})");

  JsonWriter bounded(8);
  bounded.beginArray();
  bounded.value("1234");
  EXPECT_THROW(bounded.value("5"), JsonLimitError);
  EXPECT_EQ(bounded.text(), R"(["1234")");  // cut before the token that would pass
}

// Every kind of token is checked before it is written: one that fits the
// bound exactly is written, one a byte longer is refused, leaving the text
// as it was before that token, however long the token is.
TEST(JsonWriter, NoTokenTakesTheTextPastItsBound) {
  const std::string longText(1 << 20, 'x');
  struct Case {
    const char* what;
    std::function<void(JsonWriter&)> token;
    bool single;  // one token, so a refusal leaves nothing of it
  };
  const Case cases[] = {
      {"short text", [](JsonWriter& w) { w.value("ab"); }, true},
      {"escaped text", [](JsonWriter& w) { w.value("\x01\"\n\\"); }, true},
      {"long text", [&](JsonWriter& w) { w.value(longText); }, true},
      {"long escaped text", [&](JsonWriter& w) { w.value(std::string(1 << 16, '\x01')); }, true},
      {"key", [](JsonWriter& w) { w.key("k\n"); }, true},
      {"byte key", [](JsonWriter& w) { w.key("\xff"); }, true},
      {"real", [](JsonWriter& w) { w.value(0.25); }, true},
      {"whole", [](JsonWriter& w) { w.value(std::int64_t{-123}); }, true},
      {"null", [](JsonWriter& w) { w.null(); }, true},
      {"raw", [](JsonWriter& w) { w.raw("[1,2]"); }, true},
      {"open", [](JsonWriter& w) { w.beginObject(); }, true},
      {"bytes", [](JsonWriter& w) { w.value("\xff"); }, false},
      {"document", [](JsonWriter& w) { w.value(Json::parse(R"({"k":[1.5,"t"]})")); }, false},
  };
  for (const Case& c : cases) {
    // After a value, so that the token's separator counts too.
    auto start = [](JsonWriter& w) {
      w.beginArray();
      w.value(std::int64_t{0});
    };
    JsonWriter free;
    start(free);
    c.token(free);
    JsonWriter exact(free.size());
    start(exact);
    c.token(exact);
    EXPECT_EQ(exact.text(), free.text()) << c.what;
    JsonWriter tight(free.size() - 1);
    start(tight);
    EXPECT_THROW(c.token(tight), JsonLimitError) << c.what;
    EXPECT_LE(tight.size(), tight.limit()) << c.what;
    if (c.single) {
      EXPECT_EQ(tight.text(), "[0") << c.what;
    }
  }
  JsonWriter closing(2);
  closing.beginArray();
  closing.beginArray();
  EXPECT_THROW(closing.endArray(), JsonLimitError);
  EXPECT_EQ(closing.text(), "[[");
}

}  // namespace
}  // namespace quorin::zero
