#include <quorin/engine/platform/file_service.hpp>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include <stb_image.h>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

namespace fs = std::filesystem;

bool isConfinedPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    const std::string_view seg =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

namespace {

std::string joined(const std::string& prefix, std::string_view path) {
  if (prefix.empty()) return std::string(path);
  std::string s = prefix;
  s += '/';
  s += path;
  return s;
}

// True when `p` (canonical) is `root` (canonical) or lies below it.
bool within(const fs::path& root, const fs::path& p) {
  auto r = root.begin();
  auto q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  return true;
}

}  // namespace

void DefaultFileService::addFile(std::string path, MemoryFile file) {
  if (!isConfinedPath(path))
    throw Error("file service: cannot register \"" + path + "\": not a plain relative path");
  memory_[std::move(path)] = std::move(file);
}

void DefaultFileService::addFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path canon = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(canon, ec))
    throw Error("file service: \"" + folder.string() + "\" is not a folder");
  folders_.push_back(std::move(canon));
}

void DefaultFileService::setSearchPaths(std::vector<std::string> paths) {
  for (const auto& p : paths)
    if (!p.empty() && !isConfinedPath(p))
      throw Error("file service: search path \"" + p + "\" is not a plain relative path");
  searchPaths_ = std::move(paths);
}

std::optional<DefaultFileService::Match> DefaultFileService::find(std::string_view path) const {
  if (!isConfinedPath(path)) return std::nullopt;
  for (const auto& sp : searchPaths_) {
    const std::string rel = joined(sp, path);
    if (auto it = memory_.find(rel); it != memory_.end()) return Match{&it->second, {}, rel};
    for (const auto& root : folders_) {
      std::error_code ec;
      const fs::path real = fs::weakly_canonical(root / rel, ec);
      if (ec || !within(root, real)) continue;
      if (fs::is_regular_file(real, ec)) return Match{nullptr, real, real.string()};
    }
  }
  return std::nullopt;
}

bool DefaultFileService::isFileExist(std::string_view path) const { return find(path).has_value(); }

std::string DefaultFileService::fullPathForFilename(std::string_view path) const {
  auto m = find(path);
  return m ? m->fullPath : std::string();
}

std::optional<std::string> DefaultFileService::readFile(std::string_view path) const {
  auto m = find(path);
  if (!m) return std::nullopt;
  if (m->memory) return m->memory->content;
  std::ifstream in(m->disk, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Size> DefaultFileService::imageSize(std::string_view path) const {
  auto m = find(path);
  if (!m) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  if (m->memory) {
    if (m->memory->pixelSize) return m->memory->pixelSize;
    const std::string& bytes = m->memory->content;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &channels))
      return std::nullopt;
  } else if (!stbi_info(m->disk.c_str(), &w, &h, &channels)) {
    return std::nullopt;
  }
  return Size{static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace quorin::engine::platform
