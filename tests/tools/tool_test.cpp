// The tool as a whole: dispatch, and output that cannot be written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "commands.hpp"

namespace quorin::tools {
namespace {

using ::testing::HasSubstr;

// A stream whose device is full: every write fails.
struct FullBuffer : std::streambuf {
  // No put area is set, so a single character always lands here, and the end-of-file result makes
  // the stream go bad.
  int overflow(int) override { return traits_type::eof(); }
  // Taking fewer characters than offered is how a block write reports failure.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A stream that takes the bytes but fails when flushed, as a buffered file
// whose descriptor is closed.
struct FailsOnFlush : std::stringbuf {
  // The stream stays good through every write and turns bad only at a flush, so a tool that checks
  // its stream without flushing first would miss this failure.
  int sync() override { return -1; }
};

// Shared by the next two tests. Each entry must succeed and print something on a working stream,
// or the second test could not put its exit code down to the failed write.
const std::vector<std::vector<std::string>> kCommands = {
    {"dump", "sc"},
    {"dump", "cs"},
    {"schema"},
    {"table", "auto", "dress"},
    {"table", "auto", "dress", "wifeDress", "612"},
    {"table"},
    {"table", "auto"},
    {"layout", "chat/library"},
    {"--help"}};

TEST(Tool, EveryCommandWritesItsOutput) {
  for (const auto& args : kCommands) {
    std::ostringstream out, err;
    EXPECT_EQ(runTool(args, out, err), 0) << args[0] << ": " << err.str();
    EXPECT_FALSE(out.str().empty()) << args[0];
  }
}

TEST(Tool, OutputThatCannotBeWrittenFails) {
  for (const auto& args : kCommands) {
    for (int kind = 0; kind < 2; ++kind) {
      // Buffers and stream are made anew for each run because a stream that has gone bad stays
      // bad. The buffers are declared first so that they outlive the stream using them.
      FullBuffer full;
      FailsOnFlush closed;
      // The cast gives both branches a common type; pointers to the two buffer classes do not
      // convert to each other.
      std::ostream out(kind == 0 ? static_cast<std::streambuf*>(&full) : &closed);
      std::ostringstream err;
      EXPECT_EQ(runTool(args, out, err), 1) << args[0] << " " << kind;
      // `--help` is not a command, so its message has the bare prefix: "quorin: cannot write the
      // output" against, say, "quorin schema: cannot write the output".
      const std::string name = args[0] == "--help" ? "quorin: " : "quorin " + args[0] + ": ";
      EXPECT_THAT(err.str(), HasSubstr(name + "cannot write the output")) << kind;
    }
  }
}

// An error of the command itself wins over the full stream: the code stays 2 and does not become
// the 1 of a failed write.
TEST(Tool, AFailedCommandKeepsItsCode) {
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(runTool(std::vector<std::string>{"table", "auto", "dress", "servantDress"}, out, err),
            2);
  EXPECT_EQ(runTool(std::vector<std::string>{}, out, err), 2);
  EXPECT_EQ(runTool(std::vector<std::string>{"nope"}, out, err), 2);
  // `err` gathers the messages of all three calls, hence the search for a part.
  EXPECT_THAT(err.str(), HasSubstr("unknown command 'nope'"));
}

// A mistake in the arguments exits 2, names the mistake on standard error in
// the tool's words, then prints the command's usage; nothing is looked up.
TEST(Tool, UsageMistakesAreNamed) {
  // Where a line holds two mistakes, the expected text fixes which is named: `dump "" sc` reports
  // the empty name, not the extra argument.
  const struct {
    std::vector<std::string> args;
    std::string mistake;  // the first line on standard error
  } cases[] = {
      {{}, "quorin: no command given"},
      {{"nope"}, "quorin: unknown command 'nope'"},
      {{"schema", "x"}, "quorin schema: unexpected argument 'x'"},
      {{"schema", "-x"}, "quorin schema: unknown option '-x'"},
      {{"dump", "-x"}, "quorin dump: unknown option '-x'"},
      {{"dump", "sc", "-"}, "quorin dump: unknown option '-'"},
      {{"dump", "--foo"}, "quorin dump: unknown option '--foo'"},
      {{"dump", ""}, "quorin dump: the name is empty"},
      {{"dump", "", "sc"}, "quorin dump: the name is empty"},
      {{"dump"}, "quorin dump: no tree or record is named"},
      {{"dump", "--show-secrets"}, "quorin dump: no tree or record is named"},
      {{"dump", "sc", "cs"}, "quorin dump: unexpected argument 'cs'"},
      {{"layout", "a", "b"}, "quorin layout: unexpected argument 'b'"},
      {{"layout", "-x"}, "quorin layout: unknown option '-x'"},
      {{"layout", "chat/library", "--bogus"}, "quorin layout: unknown option '--bogus'"},
      {{"layout", ""}, "quorin layout: the module path is empty"},
      {{"layout", "--list", "--members"},
       "quorin layout: --members goes with a module path, not with --list"},
      {{"layout", "--list", "chat/library"}, "quorin layout: --list takes no module path"},
      {{"layout", "--members"}, "quorin layout: --members needs a module path"},
      {{"ui", "-x"}, "quorin ui: unknown option '-x'"},
      {{"ui", "--list", "calls"}, "quorin ui: unexpected argument 'calls'"},
      {{"ui", "--names"}, "quorin ui: --names goes with --list"},
      {{"--help", "extra"}, "quorin: unexpected argument 'extra'"},
      {{"-h", "--list"}, "quorin: unknown option '--list'"},
      // Arguments are quoted cut and escaped, whatever bytes they hold.
      {{"no\x1b[2Jpe"}, "quorin: unknown command 'no\\x1b[2Jpe'"},
      {{"schema", "\xff\xfe\x07"}, "quorin schema: unexpected argument '\\xff\\xfe\\x07'"},
      {{"ui",
        "-\xc2\x9b"
        "2J"},
       "quorin ui: unknown option '-\\u009b2J'"},
      {{"layout", "a", std::string(131'000, 'b')},
       "quorin layout: unexpected argument '" + std::string(64, 'b') + "...' (131000 bytes)"},
      {{"dump", "-" + std::string(100, '\x1b')},
       "quorin dump: unknown option '-" +
           [] {
             std::string s;
             // The cut at 64 counts raw bytes, before escaping: the dash and 63 escape bytes are
             // kept, each of the latter printed as four characters. The size given is that of the
             // whole argument, 1 + 100 = 101.
             for (int i = 0; i < 63; ++i) s += "\\x1b";
             return s;
           }() +
           "...' (101 bytes)"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runTool(c.args, out, err), 2) << c.mistake;
    EXPECT_EQ(out.str(), "") << c.mistake;
    // Picks the usage to expect. With no command, an unknown one (here those starting with "no")
    // or an option in first place, it is the tool's own; otherwise the command's, so `dump -x`
    // expects "usage: quorin dump". A case with a different unknown name needs this condition
    // widened. The empty test comes first because the others read args[0].
    const bool tool = c.args.empty() || c.args[0].starts_with("no") || c.args[0].starts_with("-");
    const std::string usage = "usage: quorin " + (tool ? "<command>" : c.args[0]);
    // Matching from the start leaves no room for other text before the mistake or between it and
    // the usage; the rest of the usage is left open.
    EXPECT_TRUE(err.str().starts_with(c.mistake + "\n" + usage)) << err.str();
  }
}

}  // namespace
}  // namespace quorin::tools
