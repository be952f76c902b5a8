#pragma once
// Subcommands of the quorin tool. Each takes the arguments after its own name
// and returns the process exit code; results go to out, errors to err.

#include <iosfwd>
#include <span>
#include <string>

namespace quorin::tools {

using Args = std::span<const std::string>;

int runSchema(Args args, std::ostream& out, std::ostream& err);  // quorin schema
int runDump(Args args, std::ostream& out, std::ostream& err);    // quorin dump sc|cs|SCT_x|CST_x
int runTable(Args args, std::ostream& out, std::ostream& err);   // quorin table SET TABLE ...
int runLayout(Args args, std::ostream& out, std::ostream& err);  // quorin layout [PATH|--list]
int runUi(Args args, std::ostream& out, std::ostream& err);  // quorin ui [--list [--names]] < calls

/// The whole tool: args[0] names the command. When `out` could not take all
/// the output, says so on err and returns non-zero.
int runTool(Args args, std::ostream& out, std::ostream& err);

}  // namespace quorin::tools
