#pragma once
// Script-layer values the helper files share: the colour table and the test
// an outside id must pass before it ends a file stem.

#include <string_view>

#include <quorin/engine/types.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The colour as the script layer holds one: the table {r, g, b}.
inline zero::Value colorValue(engine::Color3 c) {
  zero::TableRef t = zero::Table::make();
  t->set(zero::Value("r"), zero::Value(static_cast<int>(c.r)));
  t->set(zero::Value("g"), zero::Value(static_cast<int>(c.g)));
  t->set(zero::Value("b"), zero::Value(static_cast<int>(c.b)));
  return zero::Value(std::move(t));
}

/// Whether a text put at the end of a file stem could reach another folder
/// (or cut the name short): it holds "/", "\", NUL or "..".
inline bool reachesOtherFolder(std::string_view s) {
  return s.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
         s.find("..") != std::string_view::npos;
}

}  // namespace quorin::gameui
