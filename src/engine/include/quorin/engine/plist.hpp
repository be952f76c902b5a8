#pragma once
// Property lists: the XML dictionaries of atlases and particle files, read
// with pugixml into a small tree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorin::engine {

struct PlistValue;
/// A dictionary keeps its keys in file order.
using PlistDict = std::vector<std::pair<std::string, PlistValue>>;
using PlistArray = std::vector<PlistValue>;

/// One value: string (also date and base64 data, as written), integer, real,
/// boolean, array or dictionary.
struct PlistValue {
  std::variant<std::string, std::int64_t, double, bool, PlistArray, PlistDict> v;

  const std::string* string() const { return std::get_if<std::string>(&v); }
  const PlistDict* dict() const { return std::get_if<PlistDict>(&v); }
  const PlistArray* array() const { return std::get_if<PlistArray>(&v); }
  /// The value under `key` of a dictionary, or null (also for a non-dictionary).
  const PlistValue* find(std::string_view key) const;
};

/// Parses a property list's text; the top value must be a dictionary.
/// Throws quorin::Error naming `source`, the line and what was wrong (bad
/// XML, no <plist> or top <dict>, a key without a value, an unknown element,
/// a number that does not read).
PlistDict parsePlist(std::string_view text, const std::string& source);

}  // namespace quorin::engine
