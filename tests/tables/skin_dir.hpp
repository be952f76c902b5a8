#pragma once
// The table root the tests read: QUORIN_SKIN_DIR when set, else the repository's skin/.

#include <cstdlib>
#include <filesystem>

namespace quorin::tables::testing {

inline std::filesystem::path skinDir() {
  const char* env = std::getenv("QUORIN_SKIN_DIR");
  return env != nullptr && *env != '\0' ? env : QUORIN_DEFAULT_SKIN_DIR;
}

}  // namespace quorin::tables::testing
