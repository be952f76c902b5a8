#pragma once
// Files embedded into the library at build time (see quorin_embed in CMake).

#include <span>
#include <string_view>

namespace quorin::embedded {

struct EmbeddedFile {
  std::string_view path;     ///< relative to the embedding component's base folder
  std::string_view content;  ///< the file's bytes; not NUL-terminated by contract
};

}  // namespace quorin::embedded
