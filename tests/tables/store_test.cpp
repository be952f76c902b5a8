// Table sets on disk: finding, sharing and falling back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <quorin/error.hpp>
#include <quorin/tables/table_store.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "skin_dir.hpp"
#include "unreadable.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator replaces malloc's bookkeeping.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorin::tables {
namespace {

namespace fs = std::filesystem;
using testing::Unreadable;

// Bytes of heap in use now.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  // uordblks counts the bytes in use inside malloc's arenas and hblkhd the bytes in blocks mapped
  // on their own. glibc maps large requests separately, so without the second term a buffer of a
  // megabyte could go uncounted.
  return m.uordblks + m.hblkhd;
#endif
}

// A table of about a megabyte.
std::string largeTable() {
  // Row 0 reads {"_id":0,"id":1,"name":"row 0","rwd":[{"id":7,"n":1.5}]}, 56 bytes. The last rows
  // have five-digit numbers and a leading comma and take 69, so 20000 of them come to a little
  // over a megabyte.
  std::string json = R"({"s":[)";
  for (int i = 0; i < 20000; ++i) {
    json += (i == 0 ? "{" : ",{") + std::string(R"("_id":)") + std::to_string(i) + R"(,"id":)" +
            std::to_string(i + 1) + R"(,"name":"row )" + std::to_string(i) +
            R"(","rwd":[{"id":7,"n":1.5}]})";
  }
  return json + "]}";
}

// Gives each test a table root of its own under the system's temporary folder. The test's name is
// part of the path, so two tests of this fixture that run side by side do not share files. SetUp
// does not create the root: it comes into being with the first write(), which therefore has to
// come before a TableStore is made on it.
class TempSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("quorin_tables_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown. Its files would otherwise add sets and tables
    // to the lists the tests compare exactly.
    fs::remove_all(root_);
  }
  // remove_all deletes a symbolic link itself and not what it points to, so links made inside the
  // root cost nothing outside it.
  void TearDown() override { fs::remove_all(root_); }
  // Creates the folders on the way and replaces a file that is already there. The stream is a
  // temporary, closed at the end of its statement, so the text is on disk before the caller goes
  // on to load it.
  void write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  fs::path root_;
};

TEST_F(TempSkin, LoadsOnceAndShares) {
  write("auto/t.json", R"({"s":[{"_id":0,"id":1}]})");
  TableStore store(root_);
  auto first = store.load("auto", "t");
  ASSERT_TRUE(first);
  // Comparing shared pointers compares addresses: the second load has to hand out the very same
  // Table, not an equal one parsed again.
  EXPECT_EQ(store.load("auto", "t"), first);
  EXPECT_EQ(first->origin(), (root_ / "auto" / "t.json").string());
}

TEST_F(TempSkin, AbsentOrOddNamesYieldNothing) {
  write("auto/t.json", "{}");
  write("secret.json", "{}");
  write("auto/sub/u.json", "{}");
  TableStore store(root_);
  // Several pairs would reach a real file if set and name were simply joined to the root:
  // "../secret" from auto, or "auto/.." with "secret", lead to secret.json, and "sub/u" leads to
  // auto/sub/u.json. They still have to yield null, without an exception. "t.json" fails because
  // the name is given without its extension, and "sub" because it is a folder.
  for (auto [set, name] :
       std::initializer_list<std::pair<std::string_view, std::string_view>>{{"auto", "missing"},
                                                                            {"nowhere", "t"},
                                                                            {"auto", "../secret"},
                                                                            {"..", "secret"},
                                                                            {"auto/..", "secret"},
                                                                            {"", "t"},
                                                                            {"auto", ""},
                                                                            {"auto", "sub/u"},
                                                                            {"/auto", "t"},
                                                                            {"auto", "t.json"},
                                                                            {"auto", "sub"}}) {
    EXPECT_EQ(store.load(set, name), nullptr) << set << " " << name;
  }
  // The file refused above as table "sub/u" of auto is reachable when the folder part stands in
  // the set's name. It does not show up among auto's own tables, since the listing stays in one
  // folder.
  EXPECT_TRUE(store.load("auto/sub", "u"));
  EXPECT_THAT(store.tableNames("auto"), ::testing::ElementsAre("t"));
  EXPECT_TRUE(store.tableNames("nowhere").empty());
  EXPECT_TRUE(store.tableNames("../auto").empty());
}

TEST_F(TempSkin, BadFileFailsEveryTimeAndNamesIt) {
  // The only row sits at position 0 but carries _id 1, which the load refuses with the row's
  // position in the message.
  write("auto/bad.json", R"({"s":[{"_id":1}]})");
  TableStore store(root_);
  // The second round shows that the store does not remember a failed load as an absent table: it
  // throws again with the same message instead of returning null.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      store.load("auto", "bad");
      FAIL() << "loaded";
    } catch (const Error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("bad.json: sheet 's': row 0"));
    }
  }
}

// The parser's buffers (several times the input) are freed by the load.
TEST_F(TempSkin, KeepsTheTablesAndNothingOfTheirParsing) {
  const std::string json = largeTable();
  write("auto/t.json", json);
  // One parse before the baseline lets allocations that happen only once in the process take place
  // now, so they are not charged to the table measured below.
  TableLoader().parse("{}", "warm-up");
  std::shared_ptr<const Table> table;
  std::size_t withStore = 0;
  // The JSON string exists already and is part of the baseline, so the later differences do not
  // include the input.
  const std::size_t before = heapInUse();
  {
    // The store ends with this block while table keeps the loaded Table alive. What the heap loses
    // between the two measurements is thus what the store held besides the table.
    TableStore store(root_);
    table = store.load("auto", "t");
    withStore = heapInUse() - before;
  }
  const std::size_t tableAlone = heapInUse() - before;
  ASSERT_EQ(table->sheet("s")->size(), 20000u);
  // Guards the measurement itself: had the heap count missed the table's large blocks, the upper
  // limits here would pass without proving anything.
  EXPECT_GT(tableAlone, json.size());
  // Both values are unsigned. If the heap had grown when the store went away, the difference would
  // wrap to a huge number and fail here rather than pass.
  EXPECT_LT(withStore - tableAlone, 4096u);

  TableLoader loader;
  const std::size_t loaderBefore = heapInUse();
  // The parsed table is a temporary that dies at the end of this statement. What remains on the
  // next line is only what the loader keeps between two parses, and it has to stay under 4096
  // bytes for an input of more than a megabyte.
  EXPECT_EQ(loader.parse(json, "again")->sheet("s")->size(), 20000u);
  EXPECT_LT(heapInUse() - loaderBefore, 4096u);
}

TEST_F(TempSkin, ARootThatIsNotAFolderIsNamed) {
  write("file.json", "{}");
  // The constructor itself has to throw, before any set is asked for, and it quotes the root as it
  // was passed in.
  for (const fs::path& root : {root_ / "missing", root_ / "file.json", fs::path()}) {
    try {
      TableStore store(root);
      ADD_FAILURE() << "made a store on " << root;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "table root '" + root.string() + "' is not a folder");
    }
  }
}

TEST_F(TempSkin, SetsAreTheFoldersThatHoldTables) {
  write("auto/a.json", "{}");
  write("check/auto/b.json", "{}");
  write("check/notes.txt", "");
  write("auto2/deep/er/c.json", "{}");
  write("odd name/d.json", "{}");
  write("odd name/inner/e.json", "{}");
  fs::create_directories(root_ / "empty");
  TableStore store(root_);
  // Only folders that hold a table directly are sets: check, auto2 and auto2/deep lead to sets but
  // are none themselves. A space in a folder's name keeps it out together with what lies below it,
  // so "odd name/inner" is missing too.
  EXPECT_THAT(store.setNames(), ::testing::ElementsAre("auto", "auto2/deep/er", "check/auto"));
  for (const std::string& set : store.setNames()) EXPECT_FALSE(store.tableNames(set).empty());
}

// A linked folder is a set by the link's own name, wherever it points, and is
// not descended (a link to the root would loop); a link to nothing is named.
TEST_F(TempSkin, LinkedSetsGoByTheirOwnNames) {
  write("auto/a.json", "{}");
  write("check/auto/b.json", "{}");
  write("auto2/c.json", "{}");
  // This folder lies beside the root, where TearDown does not look. The test has to remove it
  // itself, both before use and afterwards.
  const fs::path outside = root_.string() + "_outside";
  fs::remove_all(outside);
  fs::rename(root_ / "auto2", outside);
  fs::create_directory_symlink(root_ / "auto", root_ / "linked");
  fs::create_directory_symlink(outside, root_ / "outer");
  // check holds no table directly, so a link to it is no set. Since links are not descended,
  // "check2/auto" must not appear either.
  fs::create_directory_symlink(root_ / "check", root_ / "check2");
  fs::create_directory_symlink(root_, root_ / "loop");
  fs::create_directory_symlink(root_ / "nowhere", root_ / "gone");
  TableStore store(root_);
  const TableStore::SetScan scan = store.scanSets();
  // Taken while the outside folder still exists: once it is removed, "outer" is a link to nothing
  // and would drop out of the names. The removal in turn comes before the checks, because the
  // ASSERT below may leave the test early.
  const std::vector<std::string> names = store.setNames();
  fs::remove_all(outside);
  EXPECT_THAT(scan.names, ::testing::ElementsAre("auto", "check/auto", "linked", "outer"));
  ASSERT_EQ(scan.skipped.size(), 1u);
  EXPECT_EQ(scan.skipped[0].path, root_ / "gone");
  EXPECT_EQ(scan.skipped[0].reason,
            std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_EQ(names, scan.names);
}

TEST_F(TempSkin, AnUnreadableFolderIsSkippedAndNamed) {
  write("auto/a.json", "{}");
  write("b/b.json", "{}");
  write("c/c.json", "{}");
  write("d/d.json", "{}");
  write("locked/e.json", "{}");
  write("locked/inner/f.json", "{}");
  write("check/auto/g.json", "{}");
  write("check/shut/h.json", "{}");
  Unreadable locked(root_ / "locked");
  Unreadable shut(root_ / "check/shut");
  // A process with root's rights reads files whatever their mode, and then nothing would be
  // skipped. The test is passed over in that case instead of failing.
  if (!locked.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  const TableStore::SetScan scan = TableStore(root_).scanSets();
  // The readable sibling check/auto is still found although check/shut cannot be opened. A locked
  // folder gives one skipped entry, and its inner folder is not reported separately.
  EXPECT_THAT(scan.names, ::testing::ElementsAre("auto", "b", "c", "check/auto", "d"));
  const std::string denied = std::make_error_code(std::errc::permission_denied).message();
  ASSERT_EQ(scan.skipped.size(), 2u);
  EXPECT_EQ(scan.skipped[0].path, root_ / "check/shut");
  EXPECT_EQ(scan.skipped[1].path, root_ / "locked");
  for (const auto& s : scan.skipped) EXPECT_EQ(s.reason, denied) << s.path;
}

TEST_F(TempSkin, AnUnreadableRootIsNamed) {
  write("auto/a.json", "{}");
  Unreadable locked(root_);
  if (!locked.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  // Unlike a root that is missing or a plain file, an unreadable one does not make the constructor
  // throw. The scan reports the root itself as the one folder it skipped.
  const TableStore::SetScan scan = TableStore(root_).scanSets();
  EXPECT_TRUE(scan.names.empty());
  ASSERT_EQ(scan.skipped.size(), 1u);
  EXPECT_EQ(scan.skipped[0].path, root_);
  EXPECT_EQ(scan.skipped[0].reason, std::make_error_code(std::errc::permission_denied).message());
}

// A set's tables, each opened: what cannot be read is named with the
// system's reason, by the scan and by a load.
TEST_F(TempSkin, TablesThatCannotBeReadAreNamed) {
  write("auto/a.json", "{}");
  write("auto/b.json", "{}");
  write("auto/c.txt", "{}");
  write("auto/folder.json/d.json", "{}");
  write("locked/e.json", "{}");
  TableStore store(root_);
  // Returns the names after checking that the scan had nothing to complain of, so an empty list
  // from here means "no tables" and not "could not look".
  auto scanned = [&](std::string_view set) {
    const TableStore::TableScan scan = store.scanTables(set);
    EXPECT_TRUE(scan.skipped.empty()) << set;
    EXPECT_FALSE(scan.unreadableSet) << set;
    return scan.names;
  };
  // Neither c.txt nor the folder named folder.json is a table, and neither is reported as skipped:
  // skipped is kept for files that ought to be tables but cannot be read.
  EXPECT_THAT(scanned("auto"), ::testing::ElementsAre("a", "b"));
  EXPECT_EQ(scanned("auto"), store.tableNames("auto"));
  for (const std::string_view set : {"nowhere", "auto/a.json", "../auto", ""}) {
    EXPECT_TRUE(scanned(set).empty()) << set;
  }
  // Files that are no table file, each with its reason.
  for (const auto& [file, reason] : std::vector<std::pair<std::string, std::errc>>{
           {"auto/missing.json", std::errc::no_such_file_or_directory},
           {"auto/folder.json", std::errc::is_a_directory}}) {
    try {
      TableLoader().loadFile(root_ / file);
      ADD_FAILURE() << file << " loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), (root_ / file).string() + ": cannot be read: " +
                                           std::make_error_code(reason).message());
    }
  }

  Unreadable shut(root_ / "auto/b.json");
  Unreadable locked(root_ / "locked");
  if (!shut.holds()) GTEST_SKIP() << "permissions do not bind this reader (running as root?)";
  const std::string denied = std::make_error_code(std::errc::permission_denied).message();
  const TableStore::TableScan scan = store.scanTables("auto");
  EXPECT_THAT(scan.names, ::testing::ElementsAre("a"));
  ASSERT_EQ(scan.skipped.size(), 1u);
  EXPECT_EQ(scan.skipped[0].path, root_ / "auto/b.json");
  EXPECT_EQ(scan.skipped[0].reason, denied);
  EXPECT_FALSE(scan.unreadableSet);

  // When the folder itself cannot be listed there are no file names to report. The failure goes
  // into unreadableSet and skipped stays empty, which sets this case apart from a set with one bad
  // file.
  const TableStore::TableScan shutSet = store.scanTables("locked");
  EXPECT_TRUE(shutSet.names.empty());
  EXPECT_TRUE(shutSet.skipped.empty());
  // An ASSERT, because the lines after it dereference the value.
  ASSERT_TRUE(shutSet.unreadableSet);
  EXPECT_EQ(shutSet.unreadableSet->path, root_ / "locked");
  EXPECT_EQ(shutSet.unreadableSet->reason, denied);

  // Loads name the file and the reason, from the store and from the loader.
  for (const auto& [set, table] :
       std::vector<std::pair<std::string, std::string>>{{"auto", "b"}, {"locked", "e"}}) {
    // For locked/e it is the folder that bars the way, yet the message names the table's file, as
    // that is what the caller asked for.
    const std::string file = (root_ / set / (table + ".json")).string();
    try {
      store.load(set, table);
      ADD_FAILURE() << file << " loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), file + ": cannot be read: " + denied);
    }
  }
  EXPECT_THROW(TableLoader().loadFile(root_ / "auto/b.json"), Error);
  // The failed loads before this leave the store usable for the set's other tables.
  EXPECT_NE(store.load("auto", "a"), nullptr);
}

TEST_F(TempSkin, NoRegularFileOrOneTooLargeIsRefusedWithoutWaiting) {
  write("auto/a.json", "{}");
  write("auto/huge.json", "");
  // 1 << 32 is 4294967296, one byte more than the limit the message states. The shift is done in
  // uintmax_t because an int is too narrow for it. Extending the file leaves a hole, so the disk
  // does not have to hold four gigabytes.
  fs::resize_file(root_ / "auto/huge.json", std::uintmax_t{1} << 32);  // sparse
  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait for ever. A
  // regression shows as a test that hangs.
  ASSERT_EQ(::mkfifo((root_ / "auto/pipe.json").c_str(), 0600), 0);
  const std::string huge = (root_ / "auto/huge.json").string(),
                    tooLarge =
                        ": cannot be read: it holds 4294967296 bytes, more than the "
                        "4294967295 a table may";
  for (const auto& [file, message] : std::vector<std::pair<std::string, std::string>>{
           {"auto/pipe.json", ": cannot be read: not a regular file"},
           {"auto/huge.json", tooLarge}}) {
    try {
      TableLoader().loadFile(root_ / file);
      ADD_FAILURE() << file << " loaded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), (root_ / file).string() + message);
    }
  }
  TableStore store(root_);
  try {
    store.load("auto", "huge");
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), huge + tooLarge);
  }
  try {
    store.load("auto", "pipe");
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              (root_ / "auto/pipe.json").string() + ": cannot be read: not a regular file");
  }
  const TableStore::TableScan scan = store.scanTables("auto");
  EXPECT_THAT(scan.names, ::testing::ElementsAre("a"));
  ASSERT_EQ(scan.skipped.size(), 2u);
  EXPECT_EQ(scan.skipped[0].path, root_ / "auto/huge.json");
  // The scan gives the bare reason while a load puts the file and ": cannot be read: " in front,
  // so the prefix is added here to compare both with one text.
  EXPECT_EQ(": cannot be read: " + scan.skipped[0].reason, tooLarge);
  EXPECT_EQ(scan.skipped[1].path, root_ / "auto/pipe.json");
  EXPECT_EQ(scan.skipped[1].reason, "not a regular file");
}

// Another thread swaps a table file with a FIFO while stores load and scan
// it: each sees the table or a file that is not regular, and
// never waits on the FIFO. Once the swaps end the swapper opens the FIFO for
// writing, which only succeeds for a reader that waits on it (and lets it go).
TEST_F(TempSkin, ATableSwappedWithAFifoIsNeverWaitedOn) {
  write("auto/t.json", R"({"s":[{"_id":0,"id":1}]})");
  write("spare-folder/placeholder", "");
  const fs::path table = root_ / "auto/t.json", pipe = root_ / "spare-folder/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  int waited = 0;
  std::thread swapper([&] {
    int swaps = 0;
    // The count is bounded so that the thread gets past this loop even when the main thread is
    // stuck on the FIFO and never sets done. The loop below then frees that reader and counts it.
    for (; swaps < 20000 && !done; ++swaps) {
      // RENAME_EXCHANGE swaps both names in one atomic step. auto/t.json exists at every moment,
      // as the table or as the FIFO, so a reader cannot find it missing between two renames.
      ASSERT_EQ(::renameat2(AT_FDCWD, table.c_str(), AT_FDCWD, pipe.c_str(), RENAME_EXCHANGE), 0);
    }
    // A reader that opened the FIFO without blocking has let go of it by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (!done) {
      // An even number of swaps puts both files back where they began, with the FIFO at pipe;
      // after 3 swaps it lies at auto/t.json. With O_NONBLOCK, opening a FIFO for writing fails at
      // once when no reader has it open.
      const int fd = ::open((swaps % 2 == 0 ? pipe : table).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        ++waited;
        ::close(fd);
      }
    }
  });
  const std::string notRegular = table.string() + ": cannot be read: not a regular file";
  for (int i = 0; i < 300; ++i) {
    // A new store each round, since one that had loaded the table would share it and not open the
    // file again.
    TableStore store(root_);
    try {
      if (auto t = store.load("auto", "t")) {
        EXPECT_TRUE(t->rowById("s", 1));
      }
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), notRegular);
    }
    const TableStore::TableScan scan = store.scanTables("auto");
    // The file is either listed or skipped, never both and never lost, whichever way the swap
    // fell.
    EXPECT_EQ(scan.names.size() + scan.skipped.size(), 1u);
    for (const auto& s : scan.skipped) EXPECT_EQ(s.reason, "not a regular file");
  }
  done = true;
  // waited is a plain int written by the other thread. Joining first is what makes reading it
  // below well defined.
  swapper.join();
  EXPECT_EQ(waited, 0);
}

TEST_F(TempSkin, ResolveFollowsTheFallbackChain) {
  // Each file's row carries the name of the set it lies in, so the text read back tells which
  // folder answered.
  write("auto/a.json", R"({"from":[{"_id":0,"id":1,"set":"auto"}]})");
  write("auto/b.json", R"({"from":[{"_id":0,"id":1,"set":"auto"}]})");
  write("check/auto/b.json", R"({"from":[{"_id":0,"id":1,"set":"check/auto"}]})");
  write("auto2/c.json", R"({"from":[{"_id":0,"id":1,"set":"auto2"}]})");
  TableStore store(root_);
  auto from = [&](std::string_view set, std::string_view table) -> std::string {
    auto t = store.resolve(set, table);
    return t ? std::string(*t->rowById("from", 1)->text("set")) : "none";
  };
  // check/auto2 has no folder here at all, and the search still goes on from it to check/auto. For
  // table a it goes one step further, to auto.
  EXPECT_EQ(from("check/auto2", "b"), "check/auto");
  EXPECT_EQ(from("check/auto2", "a"), "auto");
  EXPECT_EQ(from("check/auto", "a"), "auto");
  EXPECT_EQ(from("auto2", "b"), "auto");
  EXPECT_EQ(from("auto2", "c"), "auto2");
  EXPECT_EQ(from("auto", "c"), "none");
  // Table c lies only in auto2, which is not on the way from check/auto. The chain leads from the
  // special sets towards auto and not back.
  EXPECT_EQ(from("check/auto", "c"), "none");
  // load() itself never falls back.
  EXPECT_EQ(store.load("check/auto2", "a"), nullptr);
  EXPECT_THAT(TableStore::fallbackChain("check/auto2"),
              ::testing::ElementsAre("check/auto2", "check/auto", "auto"));
  // A name without known fallbacks gives a chain of just itself, so resolving in it looks in one
  // place.
  EXPECT_THAT(TableStore::fallbackChain("other"), ::testing::ElementsAre("other"));
}

}  // namespace
}  // namespace quorin::tables
