#pragma once
// JSON form of records and trees.
//
// A record is an object in field order, with "$type" and "$build" ("data",
// "lite", or "unmarked") first; extra fields follow under "$extra". An array
// is {"$array": {"key": <text or null>, "template": ..., "elements": [...]}};
// an enumeration value is {"$enum": "<enumeration>", "index": <n>, "value":
// "<value name>"}. A text that is not valid UTF-8 is {"$bytes": "<hex>"}.
// An object is {"$object": "<type name>"}, a function
// {"$function": true}; a table is written on one line by the rules of
// value_json.hpp, as dump writes it (a key that is not valid UTF-8 as
// "$bytes:<hex>", two keys written alike in the {"$entries": ...} form).

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include <quorin/zero/value.hpp>

namespace quorin::zero {

struct JsonOptions {
  /// Indentation per level; 0 writes one line.
  int indent = 2;
  /// Answers whether a field of a record type carries a secret (a password,
  /// token or identity number). A secret field that is not empty ("" or 0)
  /// is written as "***" unless showSecrets is set.
  std::function<bool(std::string_view type, std::string_view field)> isSecret;
  bool showSecrets = false;
};

/// Records and arrays nested deeper than this are refused by writeJson and
/// toJson (quorin::Error): a record or array that holds itself, or a chain
/// of them built through the API past it. Schema trees nest a few levels.
/// The writers keep the records and arrays they are in on a list of their
/// own, so any depth within the bound is written on a small stack.
inline constexpr int kMaxNesting = 1000;

/// Writes `v` in the form above. Throws quorin::Error past kMaxNesting
/// levels; what was written before then stays in `out`. A field name that is
/// not valid UTF-8 is written "$bytes:<hex>". Each record and array is held
/// while it is written: isSecret and an object's typeName may change or let
/// go of anything.
void writeJson(std::ostream& out, const Value& v, const JsonOptions& options = {});
std::string toJson(const Value& v, const JsonOptions& options = {});
/// Writes a text as a JSON string literal, escaping quotes, backslashes and
/// control characters; other bytes are written as they are.
void writeJsonString(std::ostream& out, std::string_view s);

}  // namespace quorin::zero
