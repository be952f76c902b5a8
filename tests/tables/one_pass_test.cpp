// The one-pass tree writer against the document path: the same words and
// text bytes for every text both take, and the same texts taken.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <quorin/error.hpp>
#include <quorin/tables/table.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "one_pass.hpp"
#include "skin_dir.hpp"
#include "tape.hpp"

namespace quorin::tables::detail {
namespace {

using namespace std::string_view_literals;

// The words before the closing root word's successor, and the text bytes up
// to the end of the last text.
struct Tree {
  std::vector<std::uint64_t> words;
  std::vector<std::uint8_t> text;
};

Tree contents(const TableData& t) {
  Tree tree;
  const std::size_t n = static_cast<std::size_t>(t.words[0] & kPayloadMask);
  tree.words.assign(t.words.get(), t.words.get() + n);
  std::size_t end = 0;
  for (std::size_t i = 1; i + 1 < n;) {
    const char type = typeAt(t.tape, i);
    if (type == '"') {
      const std::string_view text = textAt(t.tape, i);
      end = std::max(end, static_cast<std::size_t>(
                              reinterpret_cast<const std::uint8_t*>(text.end()) - t.strings.get()) +
                              1);
    }
    i += type == 'l' || type == 'u' || type == 'd' ? 2 : 1;
  }
  tree.text.assign(t.strings.get(), t.strings.get() + end);
  return tree;
}

// Whether each path takes the text (the writer only a record of sheets, and
// without looking at the keys of index sheets), and the trees when both do.
void expectSameTree(std::string_view text, const std::string& what) {
  const simdjson::padded_string padded(text);
  TableData fast;
  const bool taken =
      writeTree(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, fast);
  std::unique_ptr<TableData> reference;
  try {
    reference = treeThroughDocument(text, false, what);
  } catch (const Error& e) {
    // The writer leaves the keys of an index sheet to the index build: what
    // it takes the loader still refuses.
    if (taken) {
      EXPECT_THROW(TableLoader().parse(text, what), Error) << what << ": " << e.what();
    }
    return;
  }
  if (typeAt(reference->tape, 1) != '{') {  // for the builder to name
    EXPECT_FALSE(taken) << what;
    return;
  }
  ASSERT_TRUE(taken) << what << " refused, though the document path takes it";
  const Tree a = contents(fast), b = contents(*reference);
  EXPECT_EQ(a.words, b.words) << what;
  EXPECT_EQ(a.text, b.text) << what;
  // The slack after the text bytes is there and zero.
  const std::size_t end = a.text.size();
  for (std::size_t i = 0; i < kTextSlack; ++i) EXPECT_EQ(fast.strings[end + i], 0) << what;
}

TEST(OnePass, WritesTheDocumentTreeOfEveryShippedTable) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::skinDir())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    expectSameTree(text.str(), entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 100u);
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string manyKeys(std::size_t n, bool twice) {
  std::string json = R"({"s":[{"_id":0,"r":{)";
  for (std::size_t k = 0; k < n; ++k)
    json += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
  json += twice ? R"("k7":1}}]})" : R"("last":{"k7":1,"in":[{"a":1,"b":2}]}}}]})";
  return json;
}

TEST(OnePass, TakesWhatTheDocumentPathTakes) {
  const std::string head = R"({"s":[{"_id":0},{"_id":1,"a":)";
  const std::vector<std::string> texts = {
      // Taken: numbers of every form, texts with escapes, empty containers.
      R"({"n":[0,-0,-0.0,1e2,1E-2,0.1,-12,1.80943752E11,9223372036854775807,-9223372036854775808,
              9223372036854775808,18446744073709551615,1.7976931348623157e308,5e-324]})",
      R"({"t":["","a\"b\\c\/d\b\f\n\r\t","\u00e9\u4e2d\ud83d\ude00","é中"],"e":{},"l":[],"x":[{}]})",
      R"({"s":[{"_id":0,"id":1,"v":{"a":[1,[2,[3,{"b":"c"}]]]}}],"s_index":{"id_1":0}})",
      R"(  {"s" : [ { "_id" : 0 } ] }  )",
      "{}",
      head + nested(1021) + "}]}",
      manyKeys(40, false),
      manyKeys(16, false),
      manyKeys(15, false),
      // Keys that agree in length and in their first and last eight bytes.
      R"({"s":[{"abcdefgh1ijklmnop":1,"abcdefgh2ijklmnop":2}]})",
      // A key twice at the top level is for the builder to name.
      R"({"s":[],"s":[]})",
      // Refused.
      "",
      "   ",
      R"({"s":[{"_id":0},)",
      R"({"s":[{"_id":0,"id":tru}]})",
      R"({"s":[{"_id":0},]})",
      "{\"s\":[{\"_id\":0,\"t\":\"\xC3\"}]}",
      "[1]",
      "12",
      R"("s")",
      R"({"s":[]} {})",
      R"({"s":[]}])",
      R"({"s":[]}})",
      R"({"s" [1]})",
      R"({"s":[1 2]})",
      R"({"s":01})",
      R"({"s":1.})",
      R"({"s":-})",
      R"({"s":1x})",
      R"({"s":"\x"})",
      R"({"s":"\ud800"})",
      R"({"a":[],"s":[{"_id":0},{"_id":1,"x":[null]}]})",
      R"({"s":true})",
      R"({"s":[false]})",
      R"({"s":[{"_id":0,"id":1,"id":2}]})",
      R"({"s":[{"_id":0},{"_id":1,"rwd":[{"a":1},{"b":2,"a":1,"b":3}]}]})",
      R"({"s":[],"t_index":{"id_1":{"x":0,"x":1}}})",
      R"({"s":[],"s_index":{"id_1":0,"id_1":0}})",
      R"({"s":[{"_id":0},{"_id":1,"a":[18446744073709551616]}]})",
      R"({"s":[{"_id":0,"a":-9223372036854775809}]})",
      "\xEF\xBB\xBF{\"s\":[]}",
      std::string("{\"s\":[]}\0"sv),
      std::string("{\"s\":[{\"_id\":0,\"t\":\"a\0\"}]}"sv),
      "{\"s\":[\"a\nb\"]}",
      head + nested(1022) + "}]}",
      head + nested(100000) + "}]}",
      manyKeys(40, true),
      manyKeys(16, true),
      manyKeys(15, true),
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    expectSameTree(texts[i], "text " + std::to_string(i) + ": " + texts[i].substr(0, 60));
  }
}

}  // namespace
}  // namespace quorin::tables::detail
