// Tables whose ids and field names were chosen against the loader's hashes:
// they load, and no search of its hash tables grows with their number.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <quorin/error.hpp>
#include <quorin/tables/internal/probes.hpp>
#include <quorin/tables/table.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "hash_collisions.hpp"

namespace quorin::tables {
namespace {

using ::testing::HasSubstr;

// Ids whose products with 2^64 over the golden ratio are below 2^18: all in
// slot 0 of any multiply-shift table by that constant.
std::vector<std::int64_t> aimedIds(std::size_t count) {
  constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;
  std::uint64_t inverse = golden;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - golden * inverse;
  std::vector<std::int64_t> ids;
  for (std::uint64_t j = 1; j <= count; ++j) {
    EXPECT_LT(j * inverse * golden, std::uint64_t{1} << 18);
    ids.push_back(static_cast<std::int64_t>(j * inverse));
  }
  return ids;
}

TEST(ChosenKeys, AimedIdsLoadAndProbeShortRuns) {
  const std::vector<std::int64_t> ids = aimedIds(20000);
  // A row sheet mapped by its rows' ids; a row sheet of rows without ids
  // mapped by an index sheet whose ids are the same with the sign bit off
  // (so again of one slot: the products differ by 2^63).
  std::string rows = R"({"s":[)", bare = R"({"t":[)", index = R"("t_index":{)";
  for (std::size_t p = 0; p < ids.size(); ++p) {
    const std::string sep = p == 0 ? "" : ",";
    const std::string position = std::to_string(p);
    rows += sep + R"({"_id":)" + position + R"(,"id":)" + std::to_string(ids[p]) + "}";
    bare += sep + R"({"_id":)" + position + "}";
    index += sep + "\"id_" + std::to_string(ids[p] & INT64_MAX) + "\":" + position;
  }
  TableLoader loader;
  const auto plain = loader.parse(rows + "]}", "aimed.json");
  const auto indexed = loader.parse(bare + "]," + index + "}}", "aimed_index.json");
  const Sheet s = *plain->sheet("s"), t = *indexed->sheet("t");
  for (std::size_t p = 0; p < ids.size(); ++p) {
    ASSERT_EQ(s.rowById(ids[p])->position(), p) << ids[p];
    ASSERT_EQ(t.rowById(ids[p] & INT64_MAX)->position(), p) << ids[p];
  }
  for (const Sheet& sheet : {s, t, *indexed->sheet("t_index")}) {
    // Held in the hash table (not one entry per id), in short runs.
    EXPECT_GT(internal::longestIdProbe(sheet), 0u) << sheet.name();
    EXPECT_LT(internal::longestIdProbe(sheet), 64u) << sheet.name();
  }
}

// 10,000 names of 32 bytes that share their first and last eight bytes (all
// that the loader's first hash reads besides the length) and their std::hash.
std::vector<std::string> collidingNames() {
  return quorin::testing::collidingTexts(10000, "field_n_", "_of_row_");
}

TEST(ChosenKeys, CollidingFieldNamesLoadAndShareNoBucket) {
  const std::vector<std::string> names = collidingNames();
  // What makes them chosen: the same ends and the same unkeyed hash.
  for (const std::string& n : names) {
    ASSERT_EQ(n.size(), 32u);
    ASSERT_EQ(n.substr(0, 8), "field_n_");
    ASSERT_EQ(n.substr(24), "_of_row_");
    ASSERT_EQ(std::hash<std::string_view>{}(n), std::hash<std::string_view>{}(names[0]));
  }
  std::string json = R"({"s":[{"_id":0,"id":1)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    json += ",\"" + names[i] + "\":" + std::to_string(i);
  }
  TableLoader loader;
  const auto table = loader.parse(json + "}]}", "names.json");
  const Row row = *table->rowById("s", 1);
  for (std::size_t i = 0; i < names.size(); i += 331) EXPECT_EQ(row.whole(names[i]), i);

  const std::vector<std::string_view> views(names.begin(), names.end());
  EXPECT_LT(internal::longestNameBucket(views), 16u);

  // A name written twice among them is still found, and named.
  const std::string repeated = json + ",\"" + names[4321] + "\":0}]}";
  try {
    loader.parse(repeated, "names.json");
    ADD_FAILURE() << "a repeated name loaded";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("names.json: sheet 's': row 0: key '" + names[4321] +
                                    "' is given twice"));
  }
}

// Of several faulty keys of an index sheet, the first written is named,
// whatever the order of the id map's slots.
TEST(ChosenKeys, TheFirstFaultyIndexKeyIsNamed) {
  std::string json = R"({"s":[{"_id":0,"id":1}],"s_index":{)";
  for (int k = 500; k > 300; --k) json += "\"id_" + std::to_string(k) + "\":0,";
  json += R"("id_1":0}})";
  TableLoader loader;
  try {
    loader.parse(json, "index.json");
    ADD_FAILURE() << "a faulty index loaded";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "index.json: sheet 's_index': key 'id_500' gives row 0, whose id is 1");
  }
  // Two keys of one row: the later written is the one named.
  try {
    loader.parse(R"({"s":[{"_id":0},{"_id":1}],"s_index":{"id_9":1,"id_3":0,"id_7":1}})",
                 "index.json");
    ADD_FAILURE() << "a shared position loaded";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "index.json: sheet 's_index': key 'id_7' gives row 1, as another key does");
  }
}

}  // namespace
}  // namespace quorin::tables
