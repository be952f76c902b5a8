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
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A stream that takes the bytes but fails when flushed, as a buffered file
// whose descriptor is closed.
struct FailsOnFlush : std::stringbuf {
  int sync() override { return -1; }
};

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
      FullBuffer full;
      FailsOnFlush closed;
      std::ostream out(kind == 0 ? static_cast<std::streambuf*>(&full) : &closed);
      std::ostringstream err;
      EXPECT_EQ(runTool(args, out, err), 1) << args[0] << " " << kind;
      const std::string name = args[0] == "--help" ? "quorin: " : "quorin " + args[0] + ": ";
      EXPECT_THAT(err.str(), HasSubstr(name + "cannot write the output")) << kind;
    }
  }
}

TEST(Tool, AFailedCommandKeepsItsCode) {
  FullBuffer full;
  std::ostream out(&full);
  std::ostringstream err;
  EXPECT_EQ(runTool(std::vector<std::string>{"table", "auto", "dress", "servantDress"}, out, err),
            2);
  EXPECT_EQ(runTool(std::vector<std::string>{}, out, err), 2);
  EXPECT_EQ(runTool(std::vector<std::string>{"nope"}, out, err), 2);
  EXPECT_THAT(err.str(), HasSubstr("unknown command 'nope'"));
}

}  // namespace
}  // namespace quorin::tools
