/*
 * Exercises the platform services through their public interfaces: confined file lookup,
 * SQLite-backed key storage, ICU time conversion, seeded random numbers, and the objects that
 * bundle them. File and storage tests work on real folders, links and databases made by TempDir,
 * and pngHeader supplies images whose size tells which file was read. Many failures are checked
 * twice: that Error is thrown, and that its message names the offending input. After a refusal,
 * several tests read the service again to show that its earlier state survived. The last part
 * reaches the same services through a Context and checks that the scene follows the screen.
 */
#include <quorin/engine/platform/platform.hpp>

#include <quorin/engine/context.hpp>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <quorin/error.hpp>

namespace quorin::engine::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test temp folder, removed at the end.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    // Clearing the path first drops what an earlier process with the same id may have left behind.
    path = fs::temp_directory_path() / ("quorin_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const fs::path& rel, std::string_view bytes) const {
    // Parent folders are made on demand, so "assets/sub/b.png" needs no setup. The stream is a
    // temporary that closes at the end of its statement, so the bytes can be read as soon as write
    // returns.
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << bytes;
  }
};

// The smallest PNG header stbi_info reads: signature and IHDR of w x h.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  // The length is given because the literal holds NUL bytes, at which a plain C string would end.
  // The 16 bytes are 8 of signature, 4 of chunk length (13) and 4 of chunk type.
  std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG integers are big-endian, so the highest byte goes first: a width of 7 is appended as 0, 0,
  // 0, 7.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  s += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  s += std::string(4, '\0');              // CRC, not checked by the size probe
  return s;
}

// Confinement is judged on the text alone, segment by segment. A segment that is empty, "." or
// ".." refuses the whole path, even where "a/../b.png" would end up inside. Dots within a longer
// name are ordinary characters, hence "..a/b.." passes.
TEST(ConfinedPath, OnlyRelativePathsOfPlainSegmentsAreConfined) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"a.png", true},     {"assetsRes/res/a.png", true},
      {"", false},         {"/etc/passwd", false},
      {"../a.png", false}, {"a/../b.png", false},
      {"a/..", false},     {"./a.png", false},
      {"a//b.png", false}, {"a/", false},
      {"a\\b.png", false}, {"..a/b..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isConfinedPath(c.path), c.ok) << c.path;
  // The view carries its length, so the NUL and the "b" after it are part of the path. Passed as a
  // C string it would be just "a", which is a valid path.
  EXPECT_FALSE(isConfinedPath(std::string_view("a\0b", 3)));
}

TEST(FileService, MemoryFilesSearchPathsAndSizes) {
  DefaultFileService files;
  // This entry has no bytes but a declared size, so 64 x 32 can only come from the declaration.
  // The next entry declares none, and its 7 x 9 has to be read from the header.
  files.addFile("assetsRes/res/a.png", {"", Size{64, 32}});
  files.addFile("res/b.png", {pngHeader(7, 9), std::nullopt});
  files.addFile("res/c.txt", {"plain", std::nullopt});
  EXPECT_TRUE(files.isFileExist("assetsRes/res/a.png"));
  EXPECT_FALSE(files.isFileExist("assetsRes/res/A.png"));
  EXPECT_FALSE(files.isFileExist("b.png"));  // only the root until search paths are set
  EXPECT_EQ(files.imageSize("assetsRes/res/a.png"), (Size{64, 32}));

  // The empty search path stands for the root itself. "b.png" is not found there and resolves
  // through "res"; the full path returned is the name the file was added under.
  files.setSearchPaths({"", "res"});
  EXPECT_TRUE(files.isFileExist("b.png"));
  EXPECT_EQ(files.fullPathForFilename("b.png"), "res/b.png");
  EXPECT_EQ(files.fullPathForFilename("nope.png"), "");
  EXPECT_EQ(files.imageSize("b.png"), (Size{7, 9}));
  EXPECT_EQ(files.imageSize("c.txt"), std::nullopt);  // not an image
  EXPECT_EQ(files.readFile("c.txt"), "plain");
  EXPECT_EQ(files.readFile("nope.txt"), std::nullopt);

  EXPECT_THROW(files.addFile("../x.png"), Error);
  EXPECT_THROW(files.setSearchPaths({"/abs"}), Error);
  EXPECT_THROW(files.addFolder("/no/such/folder/anywhere"), Error);
}

TEST(FileService, ConfinedToItsFolders) {
  TempDir outside("outside");
  outside.write("secret.png", pngHeader(3, 4));
  TempDir root("root");
  root.write("assets/a.png", pngHeader(10, 20));
  root.write("assets/sub/b.png", "x");
  // Three links with different fates: a folder link and a file link that lead out of the served
  // folder, and a file link whose target lies inside it. Only the last may be followed.
  fs::create_directory_symlink(outside.path, root.path / "assets" / "escape");
  fs::create_symlink(outside.path / "secret.png", root.path / "assets" / "link.png");
  fs::create_symlink(root.path / "assets" / "a.png", root.path / "assets" / "inner.png");

  DefaultFileService files;
  files.addFolder(root.path / "assets");
  EXPECT_TRUE(files.isFileExist("a.png"));
  EXPECT_TRUE(files.isFileExist("sub/b.png"));
  EXPECT_EQ(files.imageSize("a.png"), (Size{10, 20}));
  // The expected path is canonical because the temp folder may itself be reached through a link.
  EXPECT_EQ(files.fullPathForFilename("a.png"), fs::canonical(root.path / "assets/a.png").string());
  EXPECT_TRUE(files.isFileExist("inner.png"));  // a link that stays inside
  EXPECT_FALSE(files.isFileExist("sub"));       // a folder is not a file

  const std::string abs = (outside.path / "secret.png").string();
  // Every lookup method must refuse each path, since any one of them could give away that an
  // outside file exists or what it holds. "sub/../a.png" is refused although it names a file
  // inside.
  for (const std::string& p :
       {abs, std::string("../../outside/secret.png"), std::string("sub/../a.png"),
        std::string("escape/secret.png"), std::string("link.png")}) {
    EXPECT_FALSE(files.isFileExist(p)) << p;
    EXPECT_EQ(files.fullPathForFilename(p), "") << p;
    EXPECT_EQ(files.readFile(p), std::nullopt) << p;
    EXPECT_EQ(files.imageSize(p), std::nullopt) << p;
  }
  // A search path that leads out through a link is no way out either.
  files.setSearchPaths({"escape", ""});
  EXPECT_FALSE(files.isFileExist("secret.png"));
  EXPECT_TRUE(files.isFileExist("a.png"));
}

TEST(FileService, AFilePastTheReadBoundIsRefusedByName) {
  TempDir root("huge");
  root.write("small.bin", "abc");
  root.write("huge.bin", "");
  // Sparse: past the bound without taking the space.
  fs::resize_file(root.path / "huge.bin", DefaultFileService::kMaxReadBytes + 1);
  DefaultFileService files;
  files.addFolder(root.path);
  EXPECT_EQ(files.readFile("small.bin"), "abc");
  EXPECT_TRUE(files.isFileExist("huge.bin"));
  // An oversized file still exists, so reading it throws instead of returning nullopt, which is
  // the answer for a file that is not found. The message must carry the full path.
  try {
    files.readFile("huge.bin");
    ADD_FAILURE() << "read";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(files.fullPathForFilename("huge.bin")), std::string::npos)
        << e.what();
  }
}

// Another thread swaps a folder of the path for a link to an outside folder
// and back while lookups run: none may reach the outside files.
TEST(FileService, AFolderSwappedForALinkLeadsNowhereOutside) {
  TempDir base("swap");
  base.write("outside/f.png", pngHeader(5, 5));
  base.write("outside/only.png", pngHeader(5, 5));
  base.write("root/real/f.png", pngHeader(1, 1));
  // The link starts outside the served root and enters it only when the swapper renames it over to
  // "root/real".
  fs::create_directory_symlink(base.path / "outside", base.path / "link");
  DefaultFileService files;
  files.addFolder(base.path / "root");
  const std::string real = (base.path / "root/real").string();
  const std::string spare = (base.path / "spare").string();
  const std::string link = (base.path / "link").string();

  std::atomic<bool> stop{false};
  std::atomic<int> cycles{0};
  std::thread swapper([&] {
    // One cycle moves the folder away, puts the link in its place, takes the link out and brings
    // the folder back. The stop flag is read only between cycles, so a normal stop leaves the real
    // folder in place. A failed rename ends the loop mid-way, which the last check of the test
    // detects.
    while (!stop) {
      if (std::rename(real.c_str(), spare.c_str()) != 0 ||
          std::rename(link.c_str(), real.c_str()) != 0 ||
          std::rename(real.c_str(), link.c_str()) != 0 ||
          std::rename(spare.c_str(), real.c_str()) != 0)
        break;
      ++cycles;
    }
  });
  while (cycles == 0) std::this_thread::yield();
  int outside = 0, inside = 0;
  // The two versions of f.png differ in size, so the bytes tell which one was read. A lookup may
  // also find nothing while neither folder nor link is in place; that counts for neither side.
  // only.png exists just in the outside folder, so finding it at all is an escape.
  for (int i = 0; i < 20000; ++i) {
    const auto bytes = files.readFile("real/f.png");
    outside += bytes == pngHeader(5, 5);
    inside += bytes == pngHeader(1, 1);
    outside += files.imageSize("real/f.png") == Size{5, 5};
    outside += files.isFileExist("real/only.png");
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(outside, 0);
  // Without this the test would also pass if every lookup had failed.
  EXPECT_GT(inside, 0);
  // symlink_status does not follow links, so a link left in the folder's place is not taken for a
  // folder.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(real))) << "the swapper stopped mid-way";
}

TEST(LocalStorage, InMemoryReadsFalseUntilWritten) {
  SqliteLocalStorage s;
  EXPECT_EQ(s.path(), "");
  EXPECT_FALSE(s.getBool("dressOff1"));
  s.setBool("dressOff1", true);
  s.setBool("", true);  // the empty key is a key
  s.setBool("b", false);
  EXPECT_TRUE(s.getBool("dressOff1"));
  EXPECT_TRUE(s.getBool(""));
  EXPECT_FALSE(s.getBool("b"));
  EXPECT_FALSE(s.getBool("dressOff"));  // no prefix match
  s.setBool("dressOff1", false);
  EXPECT_FALSE(s.getBool("dressOff1"));
  using E = std::vector<std::pair<std::string, bool>>;
  // Entries come sorted by key, not in the order they were written. Writing "dressOff1" twice
  // leaves one entry, and a key set to false stays listed although getBool gives the same answer
  // for a missing key.
  EXPECT_EQ(s.entries(), (E{{"", true}, {"b", false}, {"dressOff1", false}}));
}

TEST(LocalStorage, EachInMemoryStoreStartsEmpty) {
  SqliteLocalStorage first;
  EXPECT_TRUE(first.entries().empty());
  first.setBool("k", true);
  SqliteLocalStorage second;  // made while the first holds a key
  EXPECT_FALSE(second.getBool("k"));
  EXPECT_TRUE(second.entries().empty());
  second.setBool("other", true);
  using E = std::vector<std::pair<std::string, bool>>;
  // Checked after both stores were written to, so a key leaking in either direction would show.
  EXPECT_EQ(first.entries(), (E{{"k", true}}));
  EXPECT_EQ(second.entries(), (E{{"other", true}}));
}

TEST(LocalStorage, FileKeepsValuesAcrossOpensAndRejectsNonDatabases) {
  TempDir dir("storage");
  const std::string file = (dir.path / "local.db").string();
  {
    // The inner scope closes the first store before the file is opened again. The key holds a lone
    // byte 0xE4, which is not valid UTF-8, and must still be found unchanged.
    SqliteLocalStorage s(file);
    s.setBool("k\xe4y", true);
  }
  SqliteLocalStorage again(file);
  EXPECT_TRUE(again.getBool("k\xe4y"));
  EXPECT_FALSE(again.getBool("other"));

  dir.write("junk.db", std::string(4096, 'j'));
  try {
    SqliteLocalStorage bad((dir.path / "junk.db").string());
    FAIL() << "a file that is not a database opened";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("junk.db"), std::string::npos) << e.what();
  }
  // The missing parent folders are not created; opening fails instead.
  EXPECT_THROW(SqliteLocalStorage((dir.path / "no/such/dir/x.db").string()), Error);
}

// A key of `size` bytes over reserved address space: its first page holds
// `head` and the rest cannot be read, so no gigabytes are spent and a read
// past the bytes a message quotes faults.
struct ReservedKey {
  void* base = MAP_FAILED;
  std::size_t size;
  ReservedKey(std::size_t n, std::string_view head) : size(n) {
    // PROT_NONE makes the whole range unreadable at first, and MAP_NORESERVE asks for no swap
    // space to back it. If the mapping fails, base stays MAP_FAILED, which the test checks and the
    // destructor skips.
    base = ::mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (::mprotect(base, page, PROT_READ | PROT_WRITE) != 0) return;
    // Only the first page was opened for writing, so head must fit in one page.
    std::memcpy(base, head.data(), head.size());
  }
  ~ReservedKey() {
    if (base != MAP_FAILED) ::munmap(base, size);
  }
  std::string_view view() const { return {static_cast<const char*>(base), size}; }
};

TEST(LocalStorage, KeysLongerThanSqliteTakesAreRefusedWhole) {
  using E = std::vector<std::pair<std::string, bool>>;
  SqliteLocalStorage s;
  // The bait for a length cut to 32 bits: (4 GiB + 5) would become 5, and the key would turn into
  // "aaaaa". A write cut that way would flip this entry to true, and a read would return false
  // instead of throwing.
  s.setBool("aaaaa", false);
  // 4 GiB + 5 once bound as its first 5 bytes; 2 GiB + 16 as a negative
  // length, read up to the first NUL.
  for (const std::size_t size : {(std::size_t{1} << 32) + 5, (std::size_t{1} << 31) + 16}) {
    // The 40 letters are more than the 32 the message quotes, so the quote stays within the
    // readable page.
    const ReservedKey key(size, std::string(40, 'a'));
    ASSERT_NE(key.base, MAP_FAILED);
    for (const bool write : {true, false}) {
      try {
        if (write)
          s.setBool(key.view(), true);
        else
          (void)s.getBool(key.view());
        ADD_FAILURE() << "a key of " << size << " bytes was taken";
      } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_LT(what.size(), 200u) << what;
        // For the first size the message has to contain the 32 letters, "..." and "(4294967301
        // bytes)": the full length, not a shortened one.
        EXPECT_NE(
            what.find("\"" + std::string(32, 'a') + "...\" (" + std::to_string(size) + " bytes)"),
            std::string::npos)
            << what;
      }
    }
    EXPECT_EQ(s.entries(), (E{{"aaaaa", false}}));
  }
  s.setBool(std::string_view(), true);  // an empty view with no data is the empty key
  EXPECT_TRUE(s.getBool(""));
}

// A child writes keys in a loop and reports each committed one through a pipe;
// it is killed mid-way. Every reported key must read true on reopening.
TEST(LocalStorage, KilledWriterLosesNoCommittedKey) {
  TempDir dir("durable");
  const std::string file = (dir.path / "local.db").string();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves only through _exit or the kill, so it never returns into the test framework
  // and never runs the TempDir destructor, which would delete the database under the parent.
  if (pid == 0) {
    ::close(fds[0]);
    try {
      SqliteLocalStorage s(file);
      for (int i = 0;; ++i) {
        // The index is sent only after setBool has returned, so a reported key is one the store
        // has accepted for good. The exit codes 3 and 2 tell a failed pipe write from an
        // exception.
        s.setBool("key" + std::to_string(i), true);
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(fds[1]);
  // With the parent's own write end closed, a read returns 0 once the child is dead and the pipe
  // is drained. That ends both read loops.
  int last = -1, i = 0;
  while (last < 300 && ::read(fds[0], &i, sizeof i) == sizeof i) last = i;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Keys the child committed before the kill but had not yet reported.
  while (::read(fds[0], &i, sizeof i) == sizeof i) last = i;
  ::close(fds[0]);
  // A child that ended by itself was not interrupted while writing, so the run would prove nothing
  // about a kill.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;
  ASSERT_GE(last, 300);

  SqliteLocalStorage reopened(file);
  // Indexes are reported in order from 0, so the last one received stands for all keys before it.
  for (int k = 0; k <= last; ++k) ASSERT_TRUE(reopened.getBool("key" + std::to_string(k))) << k;
  reopened.setBool("after", true);  // the file is writable again
  EXPECT_TRUE(reopened.getBool("after"));
}

TEST(LocalTime, OffsetsAtEpochZeroAndToday) {
  // Offsets east of UTC in seconds: at instant 0, and on 2026-01-15 and
  // 2026-07-15 at 12:00 UTC (winter and summer in the north).
  struct Case {
    // Offsets are positive to the east: Kolkata's 19800 is five and a half hours, New York's
    // winter value is -18000. Sydney has its larger offset in January, its summer.
    const char* zone;
    int atZero, january, july;
  } cases[] = {
      {"UTC", 0, 0, 0},
      {"Asia/Shanghai", 8 * 3600, 8 * 3600, 8 * 3600},
      {"Asia/Tokyo", 9 * 3600, 9 * 3600, 9 * 3600},
      {"Asia/Kolkata", 19800, 19800, 19800},
      {"Europe/London", 3600, 0, 3600},  // British Standard Time in 1970
      {"America/New_York", -5 * 3600, -5 * 3600, -4 * 3600},
      {"America/Los_Angeles", -8 * 3600, -8 * 3600, -7 * 3600},
      {"Australia/Sydney", 10 * 3600, 11 * 3600, 10 * 3600},
  };
  const std::int64_t jan = 1768478400, jul = 1784116800;
  for (const auto& c : cases) {
    IcuLocalTime t(c.zone);
    EXPECT_EQ(t.zone(), c.zone);
    EXPECT_EQ(t.offsetAt(0), c.atZero) << c.zone;
    EXPECT_EQ(t.offsetAt(jan), c.january) << c.zone;
    EXPECT_EQ(t.offsetAt(jul), c.july) << c.zone;
  }
  EXPECT_THROW(IcuLocalTime("Mars/Olympus_Mons"), Error);
  IcuLocalTime t("Asia/Tokyo");
  // A refused zone must leave the object on the one it had, not on a half-made replacement.
  EXPECT_THROW(t.setZone("Nowhere"), Error);
  EXPECT_EQ(t.zone(), "Asia/Tokyo");  // unchanged
}

TEST(LocalTime, UnknownZoneNamesAreRejected) {
  // ICU's own name for "no zone" is as unknown as a made-up one.
  for (const char* name : {"Etc/Unknown", "Mars/Olympus_Mons", "Nowhere", ""}) {
    try {
      IcuLocalTime bad(name);
      ADD_FAILURE() << "accepted \"" << name << "\"";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("unknown time zone \"" + std::string(name) + "\""),
                std::string::npos)
          << e.what();
    }
    IcuLocalTime t("Asia/Tokyo");
    EXPECT_THROW(t.setZone(name), Error) << name;
    EXPECT_EQ(t.zone(), "Asia/Tokyo");
    EXPECT_EQ(t.offsetAt(0), 9 * 3600) << "the zone it had is kept after " << name;
  }
}

TEST(LocalTime, LocalToEpochWithCarryAndDaylightRule) {
  // Fields outside their usual range carry into the next larger one. Hour 25 and minute 61 on 1
  // January 2024 make 02:01 on 2 January in Shanghai, which is 18:01 UTC on the 1st, or
  // 1704132060.
  struct Case {
    const char* zone;
    LocalDateTime local;
    std::int64_t epoch;
  } cases[] = {
      {"UTC", {1970, 1, 1, 0, 0, 0}, 0},
      {"UTC", {1969, 12, 31, 23, 59, 59}, -1},
      {"Asia/Shanghai", {1970, 1, 1, 8, 0, 0}, 0},
      {"Asia/Shanghai", {2024, 1, 31, 12, 0, 90}, 1706673690},    // second 90
      {"Asia/Shanghai", {2023, 13, 1, 0, 0, 0}, 1704038400},      // month 13 = next January
      {"Asia/Shanghai", {2024, 2, 30, 0, 0, 0}, 1709222400},      // 30 February = 1 March (leap)
      {"Asia/Shanghai", {2024, 1, 1, 25, 61, 0}, 1704132060},     // hour 25, minute 61
      {"Asia/Shanghai", {2024, 1, 0, 0, 0, 0}, 1703952000},       // day 0 = last of December
      {"America/New_York", {2026, 1, 15, 7, 0, 0}, 1768478400},   // EST
      {"America/New_York", {2026, 7, 15, 8, 0, 0}, 1784116800},   // EDT
      {"America/New_York", {2026, 3, 8, 2, 30, 0}, 1772955000},   // skipped: read as EST
      {"America/New_York", {2026, 11, 1, 1, 30, 0}, 1793511000},  // repeated: first (EDT)
  };
  for (const auto& c : cases) {
    IcuLocalTime t(c.zone);
    EXPECT_EQ(t.toEpoch(c.local), c.epoch)
        << c.zone << " " << c.local.year << "-" << c.local.month << "-" << c.local.day;
  }
  IcuLocalTime ny("America/New_York");
  // The skipped 02:30 does not come back as written: read as EST it is 07:30 UTC, and by then the
  // clocks show 03:30 EDT.
  EXPECT_EQ(ny.toLocal(1772955000), (LocalDateTime{2026, 3, 8, 3, 30, 0}));
  EXPECT_EQ(ny.toLocal(-1), (LocalDateTime{1969, 12, 31, 18, 59, 59}));
  IcuLocalTime west("America/Los_Angeles");
  EXPECT_EQ(west.toLocal(0), (LocalDateTime{1969, 12, 31, 16, 0, 0}));
  EXPECT_THROW(ny.toEpoch({1LL << 40, 1, 1, 0, 0, 0}), Error);
  // One zone's calendar serves every conversion: no field lingers.
  EXPECT_EQ(ny.toEpoch({2026, 1, 15, 7, 0, 0}), 1768478400);
  // The calls go from a failed conversion to a winter one, back to local and on to a summer one,
  // so leftover fields or a leftover daylight offset would change a result.
  EXPECT_EQ(ny.toLocal(1768478400), (LocalDateTime{2026, 1, 15, 7, 0, 0}));
  EXPECT_EQ(ny.toEpoch({2026, 7, 15, 8, 0, 0}), 1784116800);
}

TEST(LocalTime, TimesOutsideTheCalendarsYearsAreRefusedByName) {
  IcuLocalTime utc;
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t small = std::numeric_limits<std::int64_t>::min();
  // The two ends of the accepted range, used below to probe one second beyond each.
  const std::int64_t first = utc.toEpoch({LocalTime::kMinYear, 1, 1, 0, 0, 0});
  const std::int64_t last = utc.toEpoch({LocalTime::kMaxYear, 12, 31, 23, 59, 59});
  EXPECT_EQ(utc.toLocal(first), (LocalDateTime{LocalTime::kMinYear, 1, 1, 0, 0, 0}));
  EXPECT_EQ(utc.toLocal(last), (LocalDateTime{LocalTime::kMaxYear, 12, 31, 23, 59, 59}));
  // Fields far out of range that carry back into it are read.
  EXPECT_EQ(utc.toEpoch({LocalTime::kMaxYear + 1, 1, 1, 0, 0, -1}), last);
  // Day 1,000,001 of January 1970 is 1,000,000 days after the epoch, times 86,400 seconds. In the
  // next line the month carries back 2,000,000,000 - 1970 years and lands on January 1970.
  EXPECT_EQ(utc.toEpoch({1970, 1, 1'000'001, 0, 0, 0}), 86'400'000'000);
  EXPECT_EQ(utc.toEpoch({2'000'000'000, 1 - 12 * (2'000'000'000 - 1970LL), 1, 0, 0, 0}), 0);

  // The message must name a field that is to blame. Where the year itself is in range, that is the
  // field whose carry leaves it, such as second -1 at the very start of the range. The rows of
  // 64-bit extremes cannot be added up in 64 bits, so they must be refused without overflowing.
  const struct {
    LocalDateTime local;
    const char* named;
  } locals[] = {
      {{2147483647, 1, 1, 0, 0, 0}, "year 2147483647"},
      {{2024, 1, 2147483647, 0, 0, 0}, "day 2147483647"},
      {{LocalTime::kMaxYear + 1, 1, 1, 0, 0, 0}, "year 5000001"},
      {{LocalTime::kMinYear, 1, 1, 0, 0, -1}, "second -1"},
      {{big, big, big, big, big, big}, "year 9223372036854775807"},
      {{small, small, small, small, small, small}, "second -9223372036854775808"},
      {{1970, 1, 1, 0, 0, big}, "second 9223372036854775807"},
  };
  for (const auto& c : locals) {
    try {
      utc.toEpoch(c.local);
      ADD_FAILURE() << c.named << ": read";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  for (const std::int64_t at :
       {first - 1, last + 1, std::int64_t{1'000'000'000'000'000}, big, small}) {
    try {
      utc.toLocal(at);
      ADD_FAILURE() << at << ": read";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(at)), std::string::npos) << e.what();
    }
  }
  // A zone east of UTC: the first local hours of the range fall before it.
  IcuLocalTime tokyo("Asia/Tokyo");
  // Midnight in Tokyo is 15:00 UTC of the day before, nine hours ahead of the first accepted
  // instant. A day later the same local time falls on 15:00 UTC of the first day and converts both
  // ways.
  EXPECT_THROW(tokyo.toEpoch({LocalTime::kMinYear, 1, 1, 0, 0, 0}), Error);
  EXPECT_EQ(tokyo.toLocal(tokyo.toEpoch({LocalTime::kMinYear, 1, 2, 0, 0, 0})),
            (LocalDateTime{LocalTime::kMinYear, 1, 2, 0, 0, 0}));
}

TEST(LocalTime, SettableClock) {
  IcuLocalTime t;
  const std::int64_t before = t.now();
  EXPECT_GT(before, 1700000000);  // the system clock
  t.setNow(42);
  EXPECT_EQ(t.now(), 42);
  // An empty value hands the clock back to the system. The comparison allows equality because both
  // readings can fall in the same second.
  t.setNow(std::nullopt);
  EXPECT_GE(t.now(), before);
}

TEST(Random, EveryValueReachableAndSeedRepeats) {
  DefaultRandom r(5);
  std::set<std::int64_t> seen;
  // Both bounds are inclusive, so -3 to 4 gives 8 values. The fixed seed makes the 2000 draws the
  // same on each run.
  for (int i = 0; i < 2000; ++i) {
    const auto v = r.next(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(r.next(7, 7), 7);
  // This range holds 2^64 values, a count that does not fit in 64 bits, so a generator that
  // computes high - low + 1 would get 0.
  const std::int64_t lo = INT64_MIN, hi = INT64_MAX;
  (void)r.next(lo, hi);  // the whole range is allowed
  EXPECT_THROW(r.next(2, 1), Error);

  DefaultRandom a(99), b(99), c(100);
  std::vector<std::int64_t> sa, sb, sc;
  for (int i = 0; i < 20; ++i) {
    sa.push_back(a.next(0, 1000000));
    sb.push_back(b.next(0, 1000000));
    sc.push_back(c.next(0, 1000000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  // Seeding again restarts the sequence from its first value, whatever was drawn before.
  a.seed(99);
  EXPECT_EQ(a.next(0, 1000000), sa[0]);
}

TEST(Platform, DefaultsAndReplacements) {
  std::ostringstream echo;
  PlatformOptions o;
  o.zone = "Asia/Tokyo";
  o.echo = &echo;
  Platform p(o);
  EXPECT_EQ(p.screen().visibleSize(), (Size{750, 1334}));
  EXPECT_EQ(p.screen().centre(), (Vec2{375, 667}));
  p.defaultScreen()->setVisibleSize({1000, 500});
  p.defaultScreen()->setVisibleOrigin({10, 20});
  // The centre includes the origin: 10 + 1000 / 2 = 510 and 20 + 500 / 2 = 270.
  EXPECT_EQ(p.screen().centre(), (Vec2{510, 270}));
  EXPECT_EQ(p.time().zone(), "Asia/Tokyo");
  EXPECT_FALSE(p.storage().getBool("x"));

  p.trace().write("one");
  p.console().write("two");
  p.trace().write("three");
  // Each log keeps only its own lines, while the shared echo stream receives both in the order of
  // the calls.
  EXPECT_EQ(p.traceLog()->lines(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(p.consoleLog()->lines(), (std::vector<std::string>{"two"}));
  EXPECT_EQ(echo.str(), "one\ntwo\nthree\n");

  // Returning the lower bound makes it plain that the replacement answers: next(3, 9) has to be 3.
  struct Fixed : RandomSource {
    std::int64_t next(std::int64_t a, std::int64_t) override { return a; }
    void seed(std::uint64_t) override {}
  };
  p.setRandom(std::make_unique<Fixed>());
  EXPECT_EQ(p.random().next(3, 9), 3);
  p.setStorage(std::make_unique<SqliteLocalStorage>());
  // A null service is refused, and the default one stays in place.
  EXPECT_THROW(p.setFiles(nullptr), Error);
  EXPECT_NE(p.defaultFiles(), nullptr);
  o.zone = "No/Zone";
  EXPECT_THROW(Platform{o}, Error);
}

}  // namespace
}  // namespace quorin::engine::platform

namespace quorin::engine {
namespace {

TEST(ContextPlatform, TheContextOwnsReplaceableServices) {
  platform::PlatformOptions o;
  o.zone = "Asia/Shanghai";
  o.seed = 4;
  Context ctx(o);
  EXPECT_EQ(ctx.platform().time().zone(), "Asia/Shanghai");
  EXPECT_EQ(ctx.visibleSize(), (Size{750, 1334}));  // the design canvas
  EXPECT_EQ(ctx.scene()->contentSize(), (Size{750, 1334}));
  EXPECT_EQ(ctx.visibleCentre(), (Vec2{375, 667}));
  ctx.setVisibleSize({1000, 600});
  EXPECT_EQ(ctx.platform().screen().visibleSize(), (Size{1000, 600}));
  EXPECT_EQ(ctx.visibleCentre(), (Vec2{500, 300}));
  EXPECT_EQ(ctx.scene()->contentSize(), (Size{1000, 600}));  // the scene fills the screen
  // NAN needs its own case, because a test for a size below zero is false for it. Both refusals
  // leave the size at 1000 x 600.
  EXPECT_THROW(ctx.setVisibleSize({-1, 600}), Error);
  EXPECT_THROW(ctx.setVisibleSize({NAN, 600}), Error);
  EXPECT_EQ(ctx.visibleSize(), (Size{1000, 600}));

  // Only size and origin are supplied. Once this screen is installed the context reads its size
  // from it, but can no longer set one.
  struct Wide final : platform::Screen {
    Size visibleSize() const override { return {2000, 100}; }
    Vec2 visibleOrigin() const override { return {}; }
  };
  ctx.platform().setScreen(std::make_unique<Wide>());
  EXPECT_EQ(ctx.visibleSize(), (Size{2000, 100}));
  EXPECT_THROW(ctx.setVisibleSize({1, 1}), Error);

  // A generator with the same seed gives the same first value, which also shows that building the
  // context and using it above drew no numbers.
  platform::DefaultRandom same(4);
  EXPECT_EQ(ctx.platform().random().next(0, 1 << 30), same.next(0, 1 << 30));
  o.zone = "Atlantis/Capital";
  EXPECT_THROW(Context{o}, Error);
}

}  // namespace
}  // namespace quorin::engine
