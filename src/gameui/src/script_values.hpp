#pragma once
// Script-layer values the helper files share: the colour table, its reading, and the test
// an outside id must pass before it ends a file stem.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include <quorin/engine/types.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/markup.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

// colorValue (the colour as the table {r, g, b}) is declared in markup.hpp.

inline std::optional<std::uint8_t> colorChannel(const zero::Table& t, std::string_view key) {
  const std::optional<double> n = adapt_detail::numberOf(t.get(Value(key)));
  if (!n || std::isnan(*n)) return std::nullopt;
  return static_cast<std::uint8_t>(std::clamp(std::floor(*n), 0.0, 255.0));
}

/// The colour of a colour value {r, g, b} (each channel a number, floored
/// and clamped to 0..255), or nullopt.
inline std::optional<engine::Color3> color3Of(const Value& v) {
  const zero::Table* t = v.asTable();
  if (!t) return std::nullopt;
  const auto r = colorChannel(*t, "r"), g = colorChannel(*t, "g"), b = colorChannel(*t, "b");
  if (!r || !g || !b) return std::nullopt;
  return engine::Color3{*r, *g, *b};
}

/// Whether a text put at the end of a file stem could reach another folder
/// (or cut the name short): it holds "/", "\", NUL or "..".
inline bool reachesOtherFolder(std::string_view s) {
  return s.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
         s.find("..") != std::string_view::npos;
}

}  // namespace quorin::gameui
