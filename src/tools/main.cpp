// The quorin command-line tool.

#include <iostream>
#include <string>
#include <vector>

#include "commands.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quorin::tools::runTool(args, std::cout, std::cerr);
}
