#pragma once
// The output line of a `quorin ui` call, written as it is walked into a
// bounded writer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/json_writer.hpp>
#include <quorin/zero/value.hpp>

#include "call_env.hpp"

namespace quorin::tools::ui {

/// Writes a text by the value rules ({"$bytes": ...} unless valid UTF-8).
void writeText(zero::JsonWriter& w, std::string_view text);

/// Writes the members of the output object from "returns" to "calls" into
/// the open object; `at` names each member as it is begun.
void writeOutput(zero::JsonWriter& w, CallEnv& env, const gameui::Results& returns,
                 const std::vector<zero::Value>& args, std::string& at);

/// Writes the entry of frame `k`: its texts and calls, and with `motion`
/// each env node's motion.
void writeFrame(zero::JsonWriter& w, const CallEnv& env, std::int64_t k, bool motion);

/// A message as valid UTF-8: unchanged when it is, else each byte outside a
/// valid sequence written as \xHH (two lowercase hex digits).
std::string readableText(std::string_view text);

/// The error line of a message, without its newline; the message is written
/// as a text by readableText, never as {"$bytes": ...}.
std::string errorLine(const std::string& message);

}  // namespace quorin::tools::ui
