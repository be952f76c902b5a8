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
/// check/auto2): share/quorin/skin of the installed package, or the source
/// tree's skin/ for a program built inside the tree. The path is fixed when
/// the calling program compiles (from where find_package found the package
/// then): after the package moves, a program built before finds nothing
/// there until it is rebuilt; one that must not depend on that passes its
/// own root to TableStore. Reads no environment (QUORIN_SKIN_DIR is the
/// tool's override and CMake's name for the same folder). Throws
/// quorin::Error for a program built without the quorin::tables target's
/// compile definitions.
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
