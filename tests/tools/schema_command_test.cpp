/*
 * Checks the `schema` and `dump` commands by running them in process and reading back what they
 * print. The helper calls a command function directly, so an exception reaches the test. The tests
 * on messages mostly go through runTool instead, which takes the command name as its first
 * argument and turns a failure into an exit code and text on the error stream. Printed JSON is
 * parsed before it is compared, so spacing and the order of keys do not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "commands.hpp"

namespace quorin::tools {
namespace {

struct Outcome {
  int code;
  std::string out, err;
};

// `args` is taken by value so that the strings whose address goes to Args live until the command
// has returned. Nothing is caught here, which the EXPECT_THROW below relies on.
Outcome run(int (*command)(Args, std::ostream&, std::ostream&), std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = command(Args(args.data(), args.size()), out, err);
  return {code, out.str(), err.str()};
}

TEST(SchemaCommand, PrintsThePoolInTheAgreedForm) {
  Outcome r = run(runSchema, {});
  // Stops the test on failure: parsing empty output would throw and hide the error text.
  ASSERT_EQ(r.code, 0) << r.err;
  auto doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["types"].size(), 1783u);
  EXPECT_EQ(doc["types"][0]["name"], "SC");
  EXPECT_EQ(doc["enums"].size(), 3u);
  // A type that is not found leaves its variable null, and indexing null gives null, so the checks
  // below fail instead of crashing.
  nlohmann::json mail, sonInfo, jingcheng;
  for (auto& t : doc["types"]) {
    if (t["name"] == "MailInfo") mail = t;
    if (t["name"] == "SonInfo") sonInfo = t;
    if (t["name"] == "SC_JingCheng") jingcheng = t;
  }
  EXPECT_EQ(mail["tree"], "state");
  // Whole objects are compared, so an added key fails as well as a changed one, and the field's
  // place in the list is fixed too.
  EXPECT_EQ(mail["fields"][0],
            nlohmann::json({{"name", "rts"}, {"form", "number"}, {"default", 0}}));
  EXPECT_EQ(mail["fields"][4],
            nlohmann::json({{"name", "mcontent"}, {"form", "text"}, {"default", ""}}));
  EXPECT_EQ(mail["fields"][5],
            nlohmann::json(
                {{"name", "items"}, {"form", "array"}, {"type", "ItemInfox"}, {"key", "idx"}}));
  // Without these flags the loops would pass when no field matches, as their checks would never
  // run.
  bool sawEnum = false, sawScalarArray = false;
  for (auto& f : sonInfo["fields"])
    if (f["form"] == "enum") {
      sawEnum = true;
      EXPECT_EQ(f["type"], "SomState");
      EXPECT_EQ(f["index"], 1);
    }
  for (auto& f : jingcheng["fields"])
    if (f["name"] == "win") {
      sawScalarArray = true;
      EXPECT_EQ(f["template"], "");
      EXPECT_TRUE(f["key"].is_null());
    }
  EXPECT_TRUE(sawEnum && sawScalarArray);
  // Arrays compare in order, so this fixes both the place of the enumeration and the order of its
  // values.
  EXPECT_EQ(doc["enums"][2],
            nlohmann::json({{"name", "SomState"},
                            {"full", "quorin.SomState"},
                            {"values",
                             {"tName", "baby", "Child", "Student", "loser", "request", "pass",
                              "timeout", "ok", "huen", "study"}}}));
}

TEST(DumpCommand, TreesRecordsAndErrors) {
  Outcome sc = run(runDump, {"sc"});
  ASSERT_EQ(sc.code, 0) << sc.err;
  auto tree = nlohmann::json::parse(sc.out);
  EXPECT_EQ(tree["$type"], "SC");
  EXPECT_EQ(tree["$build"], "data");
  EXPECT_EQ(tree["mail"]["mailList"]["$array"]["key"], "id");

  Outcome lite = run(runDump, {"CST_MailInfo"});
  ASSERT_EQ(lite.code, 0);
  auto mail = nlohmann::json::parse(lite.out);
  // The lite record's array has no key, though the schema above gives `items` the key `idx`; its
  // template is still of the data build.
  EXPECT_TRUE(mail["items"]["$array"]["key"].is_null());
  EXPECT_EQ(mail["items"]["$array"]["template"]["$build"], "data");

  // Called directly, the command throws for an unknown name; through runTool the same name ends in
  // code 1, as the next test shows. A wrong number of names is returned as code 2.
  EXPECT_THROW(run(runDump, {"SCT_NoSuchType"}), std::exception);
  EXPECT_EQ(run(runDump, {}).code, 2);
  EXPECT_EQ(run(runDump, {"sc", "cs"}).code, 2);
}

TEST(DumpCommand, AnUnknownNameSaysWhatItIs) {
  // The messages that end in a newline also prove that no hint follows the name. A 5000-byte name
  // is cut to its first 64 bytes with its full size added, and control bytes are written as
  // escapes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UserInfo",
       "no constructor `UserInfo`: the record type `UserInfo` is built by `SCT_UserInfo` (data "
       "build) or `CST_UserInfo` (lite build)"},
      {"SC", "the record type `SC` is built by `SCT_SC` (data build) or `CST_SC` (lite build)"},
      {"SomState", "no constructor `SomState`: `SomState` is an enumeration, not a record type"},
      {"SCT_SomState", "`SCT_SomState` is an enumeration, not a record constructor"},
      {"userinfo", "no constructor `userinfo`\n"},
      {"SCT_NoSuchType", "no constructor `SCT_NoSuchType`\n"},
      {"SCT_\x1b]0;x\x07", "no constructor `SCT_\\x1b]0;x\\x07`\n"},
      {std::string(5000, 'Q'), "no constructor `" + std::string(64, 'Q') + "...` (5000 bytes)\n"},
  };
  for (const auto& [name, message] : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runTool(std::vector<std::string>{"dump", name}, out, err), 1) << name;
    EXPECT_THAT(err.str(), ::testing::HasSubstr("quorin dump: ")) << name;
    EXPECT_THAT(err.str(), ::testing::HasSubstr(message)) << name;
  }
}

// An option the command does not know is a usage mistake, wherever it stands,
// and is never taken for a constructor name.
TEST(DumpCommand, AnUnknownOptionIsAUsageMistake) {
  const std::string usage =
      "usage: quorin dump sc | cs | SCT_<Type> | CST_<Type> [--show-secrets]\n";
  // Options must match in full: neither the shortened `--show` nor `--show-secrets=1` passes for
  // `--show-secrets`, and `--` is refused like any other unknown option.
  for (const auto& [args, option] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"dump", "--foo"}, "--foo"},
           {{"dump", "sc", "--foo"}, "--foo"},
           {{"dump", "--show-secrets", "--show"}, "--show"},
           {{"dump", "--show-secrets=1", "sc"}, "--show-secrets=1"},
           {{"dump", "--"}, "--"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(runTool(args, out, err), 2) << option;
    EXPECT_EQ(err.str(), "quorin dump: unknown option '" + option + "'\n" + usage);
    EXPECT_EQ(out.str(), "");
  }
  // Without a name the mistake is that no name is given.
  Outcome bare = run(runDump, {"--show-secrets"});
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.err, "quorin dump: no tree or record is named\n" + usage);
}

}  // namespace
}  // namespace quorin::tools
