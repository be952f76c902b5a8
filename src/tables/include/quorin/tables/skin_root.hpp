#pragma once
// Where the table sets shipped with the library live.
//
// Example:
//   #include <quorin/tables/table_store.hpp>
//   tables::TableStore store(tables::installedSkinRoot());
//   auto hero = store.load("auto", "hero");
//   auto name = hero->rowById("nobility", 1)->text("name");

#include <filesystem>

#include <quorin/error.hpp>

namespace quorin::tables {

/// The root folder of the shipped table sets (auto, auto2, check/auto,
/// check/auto2): share/quorin/skin of the installed package, found from where
/// the package lies (so it may move), or the source tree's skin/ for a
/// program built inside the tree. CMake users also get it as QUORIN_SKIN_DIR.
/// Throws quorin::Error for a program built without the quorin::tables
/// target's compile definitions.
inline std::filesystem::path installedSkinRoot() {
#ifdef QUORIN_SKIN_ROOT
  return std::filesystem::path(QUORIN_SKIN_ROOT);
#else
  throw Error(
      "tables: the installed skin root is unknown: link the CMake target quorin::tables, "
      "or pass the root (QUORIN_SKIN_DIR of the package) to TableStore");
#endif
}

}  // namespace quorin::tables
