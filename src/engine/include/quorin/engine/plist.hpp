#pragma once
// Property lists: the XML dictionaries of atlases and particle files, read
// with pugixml into a small tree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorin::engine {

/// One value: a string (also a date or base64 data, as written), an
/// integer, a real, a boolean, an array or a dictionary.
struct PlistValue {
  enum class Kind : std::uint8_t { String, Integer, Real, Bool, Array, Dict };
  Kind kind = Kind::String;
  std::string string;
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  /// The elements of an array, or the values of a dictionary in file order.
  std::vector<PlistValue> items;
  /// The keys of a dictionary, one per item.
  std::vector<std::string> keys;

  bool isDict() const { return kind == Kind::Dict; }
  /// The value under `key` of a dictionary, or null (also for a non-dictionary).
  const PlistValue* find(std::string_view key) const;
};

/// Parses a property list's text; the top value must be a dictionary, which
/// is returned. Throws quorin::Error naming `source`, the line and what was
/// wrong (bad XML, no <plist> or top <dict>, a key without a value or given
/// twice in one dictionary, an unknown element, a number that does not
/// read, arrays and dictionaries nested more than 256 levels deep).
PlistValue parsePlist(std::string_view text, const std::string& source);

}  // namespace quorin::engine
