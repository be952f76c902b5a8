// Keys chosen to share libstdc++'s hash, or one bucket of its containers,
// fill a table's index no deeper than ordinary keys do.

#include <string>

#include <gtest/gtest.h>

#include <quorin/zero/internal/table_index.hpp>
#include <quorin/zero/json_parse.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

#include "../support/hash_collisions.hpp"

namespace quorin::zero {
namespace {

// An ordinary table of 4,000 keys has buckets of at most about 7; an unkeyed
// hash puts every chosen key in one.
constexpr std::size_t kShallow = 24;

TEST(ChosenKeys, TextsThatShareAHashSpreadOverTheIndex) {
  const auto texts = quorin::testing::collidingTexts(4000);
  ASSERT_EQ(std::hash<std::string_view>{}(texts[0]), std::hash<std::string_view>{}(texts[1]));
  TableRef t = Table::make();
  for (std::size_t i = 0; i < texts.size(); ++i) t->set(texts[i], static_cast<std::int64_t>(i));
  EXPECT_EQ(t->size(), texts.size());
  EXPECT_LE(detail::longestIndexBucket(*t), kShallow);
  EXPECT_EQ(t->get(texts[1234]), Value(1234));
}

TEST(ChosenKeys, WholeNumbersOnOneBucketSpreadOverTheIndex) {
  TableRef t = Table::make();
  for (const std::int64_t k : quorin::testing::collidingWholes(4000)) t->set(k, true);
  EXPECT_EQ(t->size(), 4000u);
  EXPECT_LE(detail::longestIndexBucket(*t), kShallow);
}

// The JSON readers: the chosen keys once each, and a key given twice
// keeping its first place and last value.
TEST(ChosenKeys, JsonObjectsOfThemAreReadWholeAndMerged) {
  const auto texts = quorin::testing::collidingTexts(4000);
  std::string text = "{";
  for (std::size_t i = 0; i < texts.size(); ++i)
    text += "\"" + texts[i] + "\":" + std::to_string(i) + ",";
  text += "\"" + texts[5] + "\":-1}";

  const Json doc = parseJson(text);
  ASSERT_EQ(doc.size(), texts.size());
  const auto& members = doc.get_ref<const Json::object_t&>();
  EXPECT_EQ(members.begin()[0].first, texts[0]);
  EXPECT_EQ(members.begin()[5].first, texts[5]);
  EXPECT_EQ(doc[texts[5]], -1);
  EXPECT_EQ(doc[texts[3999]], 3999);

  const Value v = readJsonValue(text);
  const Table& t = *v.asTable();
  ASSERT_EQ(t.size(), texts.size());
  EXPECT_EQ(t.get(texts[5]), Value(-1));
  EXPECT_LE(detail::longestIndexBucket(t), kShallow);
}

}  // namespace
}  // namespace quorin::zero
