// The quorin command-line tool.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.hpp"

namespace {

constexpr const char* kUsage =
    "usage: quorin <command> [arguments]\n"
    "  schema                          print the schema's descriptor pool as JSON\n"
    "  dump sc | cs | SCT_<T> | CST_<T> [--show-secrets]\n"
    "                                  print a freshly built tree or record as JSON\n"
    "  table SET TABLE                 list a table's sheets\n"
    "  table SET TABLE SHEET ID        print the row with that id\n"
    "  table SET TABLE SHEET --at N    print the row at position N\n"
    "  layout PATH [--members]         print a freshly created layout\n"
    "  ui [--list]                     run helper calls, one JSON line each, from stdin\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "-h" || args[0] == "--help") {
    (args.empty() ? std::cerr : std::cout) << kUsage;
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  quorin::tools::Args rest(args.data() + 1, args.size() - 1);
  try {
    if (command == "schema") return quorin::tools::runSchema(rest, std::cout, std::cerr);
    if (command == "dump") return quorin::tools::runDump(rest, std::cout, std::cerr);
    if (command == "table") return quorin::tools::runTable(rest, std::cout, std::cerr);
    if (command == "layout") return quorin::tools::runLayout(rest, std::cout, std::cerr);
    if (command == "ui") return quorin::tools::runUi(rest, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "quorin " << command << ": " << e.what() << "\n";
    return 1;
  }
  std::cerr << "quorin: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
