#pragma once
// Subcommands of the quorin tool. Each takes the arguments after its own name
// and returns the process exit code; results go to out, errors to err.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include <quorin/quote_text.hpp>

namespace quorin::tools {

using Args = std::span<const std::string>;

int runSchema(Args args, std::ostream& out, std::ostream& err);  // quorin schema
int runDump(Args args, std::ostream& out, std::ostream& err);    // quorin dump sc|cs|SCT_x|CST_x
int runTable(Args args, std::ostream& out, std::ostream& err);   // quorin table SET TABLE ...
int runLayout(Args args, std::ostream& out, std::ostream& err);  // quorin layout [PATH|--list]
int runUi(Args args, std::ostream& out, std::ostream& err);  // quorin ui [--list [--names]] < calls

/// A mistake in a command's arguments: names it on err ("quorin <command>:
/// <problem>"), then prints the command's usage; returns 2, the exit code of
/// such a mistake.
inline int usageMistake(std::ostream& err, std::string_view command, std::string_view problem,
                        std::string_view usage) {
  err << "quorin " << command << ": " << problem << "\n" << usage;
  return 2;
}

/// The mistake of an argument its command has no place for: "unknown option
/// '<arg>'" when it begins with '-', else "unexpected argument '<arg>'"; the
/// argument quoted as quoteText() quotes it (cut when long, escaped).
inline std::string strayArgument(std::string_view arg) {
  return (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + quoteText(arg);
}

/// The whole tool: args[0] names the command. When `out` could not take all
/// the output, says so on err and returns non-zero.
int runTool(Args args, std::ostream& out, std::ostream& err);

}  // namespace quorin::tools
