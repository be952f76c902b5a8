#pragma once
// Values of the script layer as JSON, both ways.
//
// Reading: null is nil; numbers are numbers (1 and 1.0 are both the whole
// number 1); an array is a list from key 1 (a null element leaves a hole); an
// object is a table in key order, where a key that is a number in canonical
// decimal form ("7", "-1", "0.5"; not "07", "+1", "1.0", "1e3") and that is
// written back as the same text is that number key ("0.10000000000000000001",
// written "0.1", is not), "$number:inf" and "$number:-inf" are the infinite
// number keys, and any other key is a text key. {"$bytes": "<hex>"} alone in
// an object is the text of those bytes. A key "$bytes:<hex>" stays that text:
// a byte key written so reads back as a text key, not as its bytes. The
// reader keeps the arrays and objects it is in on a list of its own, so any
// depth within kMaxJsonDepth is read on a small stack.
//
// Writing: a table whose keys are exactly 1..n is an array, an empty table
// [], any other table an object in iteration order with number keys in
// decimal text (the fewest digits that read back as the key, all the digits
// of a whole one; an infinity as "$number:inf" or "$number:-inf"), so that
// every number key reads back as itself; a record is an object of its
// fields then its extras ([] when it has none), an array of a record tree the
// array of its elements. A table or record whose one key is "$bytes", with a
// text, is written {"$entries": [["$bytes", <text>]]}, which reads back as a
// table, not as bytes. A whole number is written
// without fraction or exponent; NaN and infinities as null unless the options
// mark them.
// A text that is not valid UTF-8 is {"$bytes": "<hex>"}. An enumeration value
// is {"$enum": "<enumeration>", "index": <n>, "value": "<value name>"}.
// Objects and functions are written by the options' hooks, by default as
// {"$object": "<type name>"} and {"$function": true}. Writing streams into a
// JsonWriter, whose bound stops a value that would be written too long. The
// writer keeps the containers it is in on a list of its own, so a value of
// any depth is written (within the options' maxDepth), and finds a container
// inside itself at a cost that does not grow with the depth.
//
// The writer holds each table, record and array it walks until it has
// written it, so a hook may do anything the documented calls do: change or
// let go of any value, the one being written too, and write another value.
// A table's list part or an array is read by position as it is written (a
// change is seen where it has not been written yet, as nil past the end of a
// shrunk list); a table's other entries, and a record's fields, are read
// when it opens. A hook writes one JSON value into the writer it is given.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <quorin/zero/json_writer.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::zero {

/// JSON that keeps the order of object keys.
using Json = nlohmann::ordered_json;

struct JsonValueOptions {
  /// Each writes one JSON value for an object or a function.
  std::function<void(JsonWriter&, const std::shared_ptr<Object>&)> object;
  std::function<void(JsonWriter&, const Function&)> function;
  /// Writes a table, record or array met again inside itself as
  /// {"$cycle": true}; unset, that throws quorin::Error.
  bool markCycles = false;
  /// Writes NaN and the infinities as {"$number": "nan" | "inf" | "-inf"};
  /// unset, as null.
  bool markNonFinite = false;
  /// Writes a key that is not valid UTF-8 as the text "$bytes:<hex>"; unset,
  /// such a key throws quorin::Error.
  bool bytesKeys = false;
  /// Writes a table or record two of whose keys would be written as the
  /// same text as {"$entries": [[key, value], ...]}, each key as a value (a
  /// text, {"$bytes": "<hex>"}, a number, an infinite one as {"$number":
  /// "inf" | "-inf"} whatever markNonFinite says); unset, that throws
  /// quorin::Error.
  bool entriesOnClash = false;
  /// The deepest nesting of tables, records and arrays written (0: no
  /// bound); a deeper one throws quorin::Error.
  std::size_t maxDepth = 0;
};

/// Writes the JSON form of a value to `w`. Throws quorin::Error for a
/// container inside itself (unless marked), a table key that is not valid
/// UTF-8 (unless written as bytes), nesting past the options' bound, or a
/// table with two keys written alike, such as a number key and a text key
/// of the same decimal text (unless written as entries); JsonLimitError past
/// the writer's bound.
void writeJsonValue(JsonWriter& w, const Value& v, const JsonValueOptions& options = {});
/// The JSON form on one line.
std::string writeJsonValue(const Value& v, const JsonValueOptions& options = {});
/// Writes named values as one object in the order given ({} when there are
/// none), names and values by the rules of a record's fields.
void writeJsonObject(JsonWriter& w, std::span<const std::pair<std::string_view, Value>> members,
                     const JsonValueOptions& options = {});

/// The value of parsed JSON. Throws quorin::Error naming `where` and the
/// JSON pointer of the fault (a bad $bytes text, nesting deeper than
/// kMaxJsonDepth).
Value fromJsonValue(const Json& json, std::string_view where = "JSON");
/// Parses a JSON text and reads its value; a syntax error is a quorin::Error
/// naming `where` and the byte position.
Value readJsonValue(std::string_view text, std::string_view where = "JSON");

/// The deepest nesting of arrays and objects fromJsonValue reads.
inline constexpr int kMaxJsonDepth = 256;

}  // namespace quorin::zero
