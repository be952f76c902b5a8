// The quorin command-line tool.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "commands.hpp"

int main(int argc, char** argv) {
  // Output into a closed pipe fails the write (and the tool says so, with
  // status 1) instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quorin::tools::runTool(args, std::cout, std::cerr);
}
