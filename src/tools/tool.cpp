// The quorin tool's dispatch: runs a command, then makes sure its output was
// written.

#include <exception>
#include <ostream>
#include <string>

#include "commands.hpp"

namespace quorin::tools {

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
    "  layout [--list]                 list the layout modules it can create\n"
    "  ui [--list [--names]]           run helper calls, one JSON line each, from stdin\n";

// Runs one command with its name removed from the arguments. An exception derived from
// std::exception becomes a message under the command's name and status 1; status 2 here means that
// no command has that name.
int dispatch(const std::string& command, Args rest, std::ostream& out, std::ostream& err) {
  try {
    if (command == "schema") return runSchema(rest, out, err);
    if (command == "dump") return runDump(rest, out, err);
    if (command == "table") return runTable(rest, out, err);
    if (command == "layout") return runLayout(rest, out, err);
    if (command == "ui") return runUi(rest, out, err);
  } catch (const std::exception& e) {
    err << "quorin " << command << ": " << e.what() << "\n";
    return 1;
  }
  err << "quorin: unknown command " << quoteText(command) << "\n" << kUsage;
  return 2;
}

}  // namespace

int runTool(Args args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "quorin: no command given\n" << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  int code = 0;
  if (command == "-h" || command == "--help") {
    if (args.size() > 1) {
      err << "quorin: " << strayArgument(args[1]) << "\n" << kUsage;
      return 2;
    }
    // Help falls through to the flush below, so that failing to write it is reported as for a
    // command.
    out << kUsage;
  } else {
    code = dispatch(command, args.subspan(1), out, err);
  }
  // Output may sit in a buffer until here: a failed write shows only now.
  out.flush();
  // The stream keeps its failed state, so this also catches a write that failed earlier, while the
  // command was still running.
  if (!out) {
    // An option such as --help is left out of the prefix, which then reads "quorin:" alone.
    err << "quorin" << (command.starts_with("-") ? "" : " " + command)
        << ": cannot write the output\n";
    // A command's own failure status is kept: 2 stays 2, and only a 0 becomes 1.
    return code == 0 ? 1 : code;
  }
  return code;
}

}  // namespace quorin::tools
