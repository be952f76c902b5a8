// quorin table: listing sheets and printing rows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "commands.hpp"
#include "unreadable.hpp"

namespace quorin::tools {
namespace {

using tables::testing::Unreadable;
using ::testing::HasSubstr;

// What one command call left behind: its exit code and the full text of both output streams, kept
// apart so that tests can check that errors do not land in the normal output.
struct Outcome {
  int code;
  std::string out, err;
};

// Calls the command inside the test process. The arguments are those after the word "table", which
// runTable does not expect; runTool, used further down, does.
Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = runTable(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(TableCommand, ListsSheetsWithCounts) {
  Outcome r = run({"auto", "dress"});
  EXPECT_EQ(r.code, 0) << r.err;
  // An index sheet is counted in keys and the others in rows. The numbers are those of the real
  // dress table, so a change to that data changes this text.
  EXPECT_EQ(r.out,
            "collection: 10 rows\nservantDress: 62 rows\nservantDress_index: 62 keys\n"
            "wifeDress: 50 rows\n");
}

TEST(TableCommand, PrintsRowByIdAndByPosition) {
  // 612 is the row's hsid, not its _id, which is 49: the ID argument is matched against the id the
  // row carries and not against its position.
  Outcome byId = run({"auto", "dress", "wifeDress", "612"});
  ASSERT_EQ(byId.code, 0) << byId.err;
  auto row = nlohmann::json::parse(byId.out);
  EXPECT_EQ(row["_id"], 49);
  EXPECT_EQ(row["hsid"], 612);
  EXPECT_EQ(row["skill"], nlohmann::json::parse(R"([{"id":1131,"lv":1}])"));
  EXPECT_EQ(row["consume"], nlohmann::json::object());

  // Positions count from 0, so this is the ten-thousandth row of the sheet.
  Outcome big = run({"auto", "pve", "smallPve", "--at", "9999"});
  ASSERT_EQ(big.code, 0) << big.err;
  auto stage = nlohmann::json::parse(big.out);
  EXPECT_EQ(stage["army"], 180943752000);  // printed as a whole number
  // The comparison above works on parsed numbers and would accept 1.80943752E11 too. Only the raw
  // text shows that the digits were written out.
  EXPECT_THAT(big.out, HasSubstr("\"army\": 180943752000"));
  EXPECT_EQ(stage["rwd"][0]["type"], "$e2*0.12497+1000");
}

TEST(TableCommand, NothingFoundExitsWithOne) {
  // servantDress has 62 rows, so the last position is 61 and --at 62 is one past the end. The
  // check/auto cases show that the command does not fall back to auto, where dress does exist.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"auto", "dress", "servantDress", "8"},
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
  // dress has no sheet "s", but the exit code is 2 and not the 1 of a missing sheet: the arguments
  // are judged before anything is looked up.
  for (const auto& args : std::vector<std::vector<std::string>>{{"auto", "dress", "servantDress"},
                                                                {"auto", "dress", "s", "x"},
                                                                {"auto", "dress", "s", "--at"},
                                                                {"auto", "dress", "s", "--at", "x"},
                                                                {"auto", "dress", "s", "1", "2"}}) {
    Outcome r = run(args);
    EXPECT_EQ(r.code, 2) << args.size();
    EXPECT_FALSE(r.err.empty());
  }
}

// The sets as skin/README.md lists them, and a set's tables as its files.
TEST(TableCommand, ListsTheSetsAndASetsTables) {
  Outcome sets = run({});
  EXPECT_EQ(sets.code, 0) << sets.err;
  // Counts of the table files as they stand in the repository, to be updated when a table is added
  // or removed.
  EXPECT_EQ(sets.out,
            "auto: 67 tables\nauto2: 3 tables\ncheck/auto: 30 tables\ncheck/auto2: 3 tables\n");

  std::vector<std::string> files;
  // The expected list is read from the source tree, so it follows the folder by itself. It only
  // matches if the command reads that same skin folder.
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(QUORIN_SOURCE_DIR) / "skin/auto")) {
    if (entry.path().extension() == ".json") files.push_back(entry.path().stem().string());
  }
  // A directory iterator gives no particular order, whereas the command's list is sorted.
  std::sort(files.begin(), files.end());
  Outcome tables = run({"auto"});
  EXPECT_EQ(tables.code, 0) << tables.err;
  std::string expected;
  for (const std::string& f : files) expected += f + "\n";
  EXPECT_EQ(tables.out, expected);
  // Makes sure that the comparison above was not between two empty texts. The newlines on both
  // sides demand a whole line and not a part of a longer name.
  EXPECT_THAT(tables.out, HasSubstr("\nhero\n"));

  // check only contains other sets, and "../skin/auto" would lead back to a real folder if it were
  // joined to the root. Both get the same answer as a name that does not exist.
  for (const std::string set : {"nowhere", "check", "../skin/auto"}) {
    Outcome r = run({set});
    EXPECT_EQ(r.code, 1) << set;
    EXPECT_TRUE(r.out.empty()) << set;
    EXPECT_THAT(r.err, HasSubstr("no set '" + set + "' in ")) << set;
  }
}

// A sheet whose rows carry no id is named as such, with the fields they carry.
TEST(TableCommand, RowsWithoutIdPointToPositions) {
  // The rows have a field sid, but it does not count as an id, whereas hsid does in wifeDress. The
  // message therefore lists the fields and offers the position instead, 0 to 288 for 289 rows.
  Outcome r = run({"auto", "hero", "epSkill", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err,
            "quorin table: the rows of sheet 'epSkill' of auto/hero carry no id; their fields: "
            "_id, sid, name, star, ep, source; pick a row by its position with --at N (0 to "
            "288)\n");
  // The position it points to works.
  Outcome at = run({"auto", "hero", "epSkill", "--at", "0"});
  ASSERT_EQ(at.code, 0) << at.err;
  EXPECT_EQ(nlohmann::json::parse(at.out)["sid"], 1);
  // Rows that carry ids, none of them this one, keep the plain answer.
  EXPECT_THAT(run({"auto", "dress", "servantDress", "8"}).err, HasSubstr("no row with id 8 in"));
}

// One wrong call with its expected exit code. message is a part of the error text and not the
// whole of it, so the cases need not repeat paths.
struct Mistake {
  std::vector<std::string> args;
  int code;
  const char* message;
};

TEST(TableCommand, MistakesAreNamedForWhatTheyAre) {
  // Code 2 is for arguments that make no sense, code 1 for sound ones that find nothing. 6.1300e2
  // shows the border: it is the whole number 613 and so a valid id, but no row has it.
  // 1.00000000000000001 would become 1 as a double, so it has to be refused from its digits. A
  // leading minus is read as a number where an ID is expected, as in -5, and as an option
  // elsewhere.
  for (const Mistake& m : std::vector<Mistake>{
           {{"auto", "dress", "nope", "1"},
            1,
            "auto/dress has no sheet 'nope'; its sheets: collection"},
           {{"auto", "dress", "nope", "--at", "0"}, 1, "has no sheet 'nope'"},
           {{"auto", "dress", "servantDress_index", "1"},
            1,
            "'servantDress_index' of auto/dress is an index sheet"},
           {{"auto", "dress", "--at", "1"}, 2, "--at N follows SET TABLE SHEET"},
           {{"auto", "--at", "1"}, 2, "--at N follows SET TABLE SHEET"},
           {{"auto", "dress", "wifeDress", "--at"}, 2, "--at needs a position"},
           {{"auto", "dress", "wifeDress", "--id", "1"}, 2, "unknown option '--id'"},
           {{"auto", "dress", "wifeDress", "NaN"}, 2, "'NaN' is not an id"},
           {{"auto", "dress", "wifeDress", "nan"}, 2, "'nan' is not an id"},
           {{"auto", "dress", "wifeDress", "inf"}, 2, "'inf' is not an id"},
           {{"auto", "dress", "wifeDress", "-inf"}, 2, "'-inf' is not an id"},
           {{"auto", "dress", "wifeDress", "1e400"}, 2, "'1e400' is not an id"},
           {{"auto", "dress", "wifeDress", "99999999999999999999"},
            2,
            "is not an id: ids are whole numbers of 64 bits"},
           {{"auto", "dress", "wifeDress", "9.3e18"}, 2, "'9.3e18' is not an id"},
           // Read exactly: no rounding to a neighbouring whole number.
           {{"auto", "dress", "wifeDress", "-9223372036854775809"},
            2,
            "'-9223372036854775809' is not an id"},
           {{"auto", "dress", "wifeDress", "9223372036854775808"},
            2,
            "'9223372036854775808' is not an id"},
           {{"auto", "dress", "wifeDress", "-9223372036854775808.5"}, 2, "is not an id"},
           {{"auto", "dress", "wifeDress", "9223372036854775807.5"}, 2, "is not an id"},
           {{"auto", "dress", "wifeDress", "-9223372036854775807.5"}, 2, "is not an id"},
           {{"auto", "dress", "wifeDress", "1e"}, 2, "'1e' is not an id"},
           {{"auto", "dress", "wifeDress", "+612"}, 2, "'+612' is not an id"},
           // A fraction is no id, however close to a whole number.
           {{"auto", "dress", "wifeDress", "1.5"}, 2, "'1.5' is not an id"},
           {{"auto", "dress", "wifeDress", "1.00000000000000001"},
            2,
            "'1.00000000000000001' is not an id"},
           {{"auto", "dress", "wifeDress", "612.0000000000000000001"}, 2, "is not an id"},
           {{"auto", "dress", "wifeDress", "6.1300e2"}, 1, "no row with id 6.1300e2"},
           {{"auto", "dress", "wifeDress", "-9223372036854775808"},
            1,
            "no row with id -9223372036854775808 in"},
           {{"auto", "dress", "wifeDress", "--at", "99999999999999999999"}, 2, "is not a position"},
           {{"auto", "dress", "wifeDress", "--at", "-1"}, 2, "a position is 0 or more, not -1"},
           {{"auto", "dress", "wifeDress", "--at", "50"},
            1,
            "no row at position 50 in sheet 'wifeDress' of auto/dress (50 rows)"},
           {{"nowhere", "dress"}, 1, "no set 'nowhere' in "},
           {{"auto", "dress", "wifeDress", "-5"}, 1, "no row with id -5 in"},
           {{"-s1"}, 2, "unknown option '-s1'"},
           {{"auto", "-x"}, 2, "unknown option '-x'"},
           {{"auto", "dress", "-"}, 2, "unknown option '-'"},
           {{"auto", "dress", "wifeDress", "-5", "-1"}, 2, "unknown option '-1'"},
           {{"auto", "dress", "servantDress"}, 2, "SHEET needs an ID or --at N"},
           {{"a", "b", "c", "d", "e"}, 2, "too many arguments"},
           {{"auto", "dress", "wifeDress", "--at", "1", "2"}, 2, "too many arguments"},
           {{"auto", "nope"}, 1, "the set 'auto' has no table 'nope'"}}) {
    Outcome r = run(m.args);
    EXPECT_EQ(r.code, m.code) << m.message;
    EXPECT_THAT(r.err, HasSubstr(m.message));
    // The usage text is demanded only for code 2, where the caller has to change the form of the
    // call.
    if (m.code == 2) {
      EXPECT_THAT(r.err, HasSubstr("usage: quorin table")) << m.message;
    }
    EXPECT_TRUE(r.out.empty());
  }
  // An id written as a whole real still finds its row.
  const std::string row612 = run({"auto", "dress", "wifeDress", "612"}).out;
  // Without this, an empty result on both sides would let the comparisons below pass.
  EXPECT_THAT(row612, HasSubstr("612"));
  // Spellings of exactly 612: 6.12 times 100, 61200 divided by 100, leading and trailing zeros,
  // and a point with nothing after it. The whole output has to match that of the plain form.
  for (const char* id : {"612.0", "6.12e2", "61200e-2", "0612.000", "612."}) {
    EXPECT_EQ(run({"auto", "dress", "wifeDress", id}).out, row612) << id;
  }
}

TEST(TableCommand, AMissingSkinDirIsNamed) {
  const char* old = std::getenv("QUORIN_SKIN_DIR");
  // Copied into a string, because the pointer getenv returns may no longer be valid after setenv
  // changes the variable.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("QUORIN_SKIN_DIR", "/nonexistent/quorin-skin", 1);
  Outcome r = run({"auto", "dress"});
  // The variable is put back before the results are checked, so later tests in this process read
  // the usual folder again. A variable that was not set is removed and not left empty.
  if (saved) {
    setenv("QUORIN_SKIN_DIR", saved->c_str(), 1);
  } else {
    unsetenv("QUORIN_SKIN_DIR");
  }
  EXPECT_EQ(r.code, 1);
  EXPECT_THAT(r.err,
              HasSubstr("QUORIN_SKIN_DIR names '/nonexistent/quorin-skin', which is not a folder"));
}

// QUORIN_SKIN_DIR set to a folder for the test's span, then restored.
class SkinDir {
 public:
  // The old value is copied before setenv overwrites it. The environment belongs to the whole
  // process, so the new folder applies to every command run while this object lives.
  explicit SkinDir(const std::string& dir) {
    if (const char* old = std::getenv("QUORIN_SKIN_DIR")) saved_ = old;
    setenv("QUORIN_SKIN_DIR", dir.c_str(), 1);
  }
  // Being a destructor, this also runs when an ASSERT or GTEST_SKIP leaves the test early.
  ~SkinDir() {
    if (saved_) {
      setenv("QUORIN_SKIN_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("QUORIN_SKIN_DIR");
    }
  }

 private:
  // Holds nothing when the variable was not set at all, which tells the destructor to remove it
  // instead of restoring a value.
  std::optional<std::string> saved_;
};

// Builds a small root of five empty tables in the sets auto, check/auto, locked and zeta, plus a
// link to auto that counts as a set of its own. The tests expect exactly these counts, so a file
// added here changes the listings they compare. The command only sees this root while a SkinDir
// points to it.
class TableListing : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("quorin_table_command_" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    for (const char* file :
         {"auto/a.json", "auto/b.json", "check/auto/c.json", "locked/d.json", "zeta/e.json"}) {
      std::filesystem::create_directories((root_ / file).parent_path());
      // An empty object is a valid table without sheets, which is enough for listing and for a
      // load that succeeds.
      std::ofstream(root_ / file) << "{}";
    }
    std::filesystem::create_directory_symlink(root_ / "auto", root_ / "linked");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(TableListing, ListsEveryReadableSetAndNamesWhatItSkipped) {
  const SkinDir skin(root_.string());
  // The linked set by its own name, beside the set it points to.
  Outcome all = run({});
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out,
            "auto: 2 tables\ncheck/auto: 1 tables\nlinked: 2 tables\nlocked: 1 tables\n"
            "zeta: 1 tables\n");
  EXPECT_EQ(all.err, "");

  // Locked only after the full listing, so that the two runs differ in nothing but this folder.
  const Unreadable locked(root_ / "locked");
  if (!locked.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  Outcome partial = run({});
  // A partial listing still prints the sets it could read, including zeta, which comes after the
  // locked one. The exit code 1 tells a script that something is missing.
  EXPECT_EQ(partial.code, 1);
  EXPECT_EQ(partial.out,
            "auto: 2 tables\ncheck/auto: 1 tables\nlinked: 2 tables\nzeta: 1 tables\n");
  EXPECT_EQ(partial.err, "quorin table: skipped '" + (root_ / "locked").string() +
                             "', which cannot be read: " +
                             std::make_error_code(std::errc::permission_denied).message() + "\n");
}

// A table file that cannot be read (here one too large and a FIFO, which
// bind every reader) is not counted, and is named.
TEST_F(TableListing, ListingSetsNamesTheTableFilesItCannotRead) {
  const SkinDir skin(root_.string());
  // resize_file needs a file that exists, so an empty one is made first and then extended to one
  // byte over the limit.
  std::ofstream(root_ / "zeta/huge.json") << "";
  std::filesystem::resize_file(root_ / "zeta/huge.json", std::uintmax_t{1} << 32);  // sparse
  ASSERT_EQ(::mkfifo((root_ / "zeta/pipe.json").c_str(), 0600), 0);
  Outcome all = run({});
  EXPECT_EQ(all.code, 1);
  // zeta still counts 1 table, e.json: the two unreadable files are left out of the number and
  // named in the error text instead.
  EXPECT_EQ(all.out,
            "auto: 2 tables\ncheck/auto: 1 tables\nlinked: 2 tables\nlocked: 1 tables\n"
            "zeta: 1 tables\n");
  EXPECT_EQ(all.err, "quorin table: skipped '" + (root_ / "zeta/huge.json").string() +
                         "', which cannot be read: it holds 4294967296 bytes, more than the "
                         "4294967295 a table may\n"
                         "quorin table: skipped '" +
                         (root_ / "zeta/pipe.json").string() +
                         "', which cannot be read: not a regular file\n");
  // Loading the FIFO goes through runTool, with the command word in front, and the message comes
  // back as text behind "quorin table: " with exit code 1.
  const std::vector<std::string> args{"table", "zeta", "pipe"};
  std::ostringstream out, err;
  const int code = runTool(args, out, err);
  const Outcome pipe{code, out.str(), err.str()};
  EXPECT_EQ(pipe.code, 1);
  EXPECT_EQ(pipe.out, "");
  EXPECT_EQ(pipe.err, "quorin table: " + (root_ / "zeta/pipe.json").string() +
                          ": cannot be read: not a regular file\n");
}

// A set's tables that cannot be read are named, as is a set's folder that
// cannot be read; loading one gives the system's reason.
TEST_F(TableListing, UnreadableTablesAndSetsAreNamed) {
  const SkinDir skin(root_.string());
  // Runs the whole tool instead of the table command alone, and adds the command word that runTool
  // expects first. The failed loads below are checked through it.
  auto tool = [](std::vector<std::string> args) {
    args.insert(args.begin(), "table");
    std::ostringstream out, err;
    const int code = runTool(args, out, err);
    return Outcome{code, out.str(), err.str()};
  };
  // Checked before any permission changes, so that the missing b further down can only come from
  // the lock.
  Outcome readable = run({"auto"});
  EXPECT_EQ(readable.code, 0) << readable.err;
  EXPECT_EQ(readable.out, "a\nb\n");
  EXPECT_EQ(readable.err, "");

  const Unreadable shut(root_ / "auto/b.json");
  const Unreadable locked(root_ / "locked");
  if (!shut.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  const std::string denied = std::make_error_code(std::errc::permission_denied).message();
  Outcome tables = run({"auto"});
  EXPECT_EQ(tables.code, 1);
  EXPECT_EQ(tables.out, "a\n");
  EXPECT_EQ(tables.err, "quorin table: skipped '" + (root_ / "auto/b.json").string() +
                            "', which cannot be read: " + denied + "\n");
  // A set whose folder cannot be opened is reported as unreadable, with the system's reason, and
  // not as "no set", which would send the user looking for a typing error.
  Outcome set = run({"locked"});
  EXPECT_EQ(set.code, 1);
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(set.err, "quorin table: the set 'locked' in " + root_.string() +
                         " cannot be read: " + denied + "\n");
  // In the first case the file itself is locked, in the second the folder around it. Both messages
  // name the table's file and give the same reason.
  for (const auto& [args, file] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"auto", "b"}, "auto/b.json"}, {{"locked", "d"}, "locked/d.json"}}) {
    Outcome r = tool(args);
    EXPECT_EQ(r.code, 1) << file;
    EXPECT_EQ(r.out, "") << file;
    EXPECT_EQ(r.err,
              "quorin table: " + (root_ / file).string() + ": cannot be read: " + denied + "\n");
  }
  // b being locked does not affect its neighbour in the same set.
  EXPECT_EQ(run({"auto", "a"}).code, 0);
}

TEST_F(TableListing, AnUnreadableRootIsNamed) {
  const SkinDir skin(root_.string());
  const Unreadable locked(root_);
  if (!locked.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  // The folder exists, so the text says that it cannot be read and not that it is no folder, as it
  // does for a missing one. The variable is named because that is where the path came from.
  Outcome r = run({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quorin table: QUORIN_SKIN_DIR names '" + root_.string() +
                       "', which cannot be read: " +
                       std::make_error_code(std::errc::permission_denied).message() + "\n");
}

}  // namespace
}  // namespace quorin::tools
