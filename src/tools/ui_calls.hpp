#pragma once
// `quorin ui`: calls of the helper table from JSON lines, each in a fresh
// environment (the format is described in docs/ui-calls.md).

#include <iosfwd>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands.hpp"

namespace quorin::tools {

/// The output object of one input line (a JSON call object). A line that
/// cannot be read, names no helper or sets up a bad environment gives
/// {"error": ...} alone; a call that raised carries "error" beside the rest.
nlohmann::ordered_json runUiCall(std::string_view line);

/// Runs every line of `in`, writing one output line each to `out`; blank
/// lines are skipped. With "--list", prints the table's names instead.
/// Returns 0 unless `in` could not be read.
int runUiStream(Args args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quorin::tools
