// quorin table: listing sheets and printing rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commands.hpp"

namespace quorin::tools {
namespace {

using ::testing::HasSubstr;

struct Outcome {
  int code;
  std::string out, err;
};

Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = runTable(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(TableCommand, ListsSheetsWithCounts) {
  Outcome r = run({"auto", "dress"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "collection: 10 rows\nservantDress: 62 rows\nservantDress_index: 62 keys\n"
            "wifeDress: 50 rows\n");
}

TEST(TableCommand, PrintsRowByIdAndByPosition) {
  Outcome byId = run({"auto", "dress", "wifeDress", "612"});
  ASSERT_EQ(byId.code, 0) << byId.err;
  auto row = nlohmann::json::parse(byId.out);
  EXPECT_EQ(row["_id"], 49);
  EXPECT_EQ(row["hsid"], 612);
  EXPECT_EQ(row["skill"], nlohmann::json::parse(R"([{"id":1131,"lv":1}])"));
  EXPECT_EQ(row["consume"], nlohmann::json::object());

  Outcome big = run({"auto", "pve", "smallPve", "--at", "9999"});
  ASSERT_EQ(big.code, 0) << big.err;
  auto stage = nlohmann::json::parse(big.out);
  EXPECT_EQ(stage["army"], 180943752000);  // printed as a whole number
  EXPECT_THAT(big.out, HasSubstr("\"army\": 180943752000"));
  EXPECT_EQ(stage["rwd"][0]["type"], "$e2*0.12497+1000");
}

TEST(TableCommand, NothingFoundExitsWithOne) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"auto", "dress", "servantDress", "8"},
                                             {"auto", "dress", "servantDress", "1.5"},
                                             {"auto", "dress", "servantDress", "--at", "62"},
                                             {"auto", "dress", "nope", "1"},
                                             {"check/auto", "dress"},
                                             {"check/auto", "dress", "servantDress", "1"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.code, 1) << args[2];
    EXPECT_TRUE(r.out.empty());
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_THAT(run({"auto", "dress", "servantDress", "8"}).err, HasSubstr("no row with id 8"));
}

TEST(TableCommand, BadUsageExitsWithTwo) {
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"auto"},
                                                                {"auto", "dress", "servantDress"},
                                                                {"auto", "dress", "s", "x"},
                                                                {"auto", "dress", "s", "--at"},
                                                                {"auto", "dress", "s", "--at", "x"},
                                                                {"auto", "dress", "s", "1", "2"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.code, 2) << args.size();
    EXPECT_FALSE(r.err.empty());
  }
}

}  // namespace
}  // namespace quorin::tools
