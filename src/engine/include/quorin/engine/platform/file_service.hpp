#pragma once
// Files the app reads by relative asset path: search paths over roots that
// are folders on disk or files registered in memory.
//
// Every lookup is confined to the roots: an empty path, an absolute path, a
// path with a "." or ".." segment or a backslash does not exist and is never
// opened; on disk, a path that resolves (through symlinks) outside its folder
// does not exist either. A folder is opened once when added and each path is
// walked from it segment by segment, links read rather than followed, so a
// folder swapped for a link while a lookup runs leads nowhere outside.
//
//   quorin::engine::platform::DefaultFileService files;
//   files.addFile("assetsRes/res/a.png", {"", quorin::engine::Size{64, 32}});
//   files.addFolder("/opt/app/assets");  // searched after the files above
//   bool there = files.isFileExist("assetsRes/res/a.png");  // true

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/types.hpp>

namespace quorin::engine::platform {

/// The interface the helpers use; the host may supply its own.
class FileService {
 public:
  virtual ~FileService() = default;

  /// True when `path`, tried under each search path in order, names a file.
  virtual bool isFileExist(std::string_view path) const = 0;
  /// The full path of the first match (a disk path for a file on disk, the
  /// search-path-qualified relative path for a file in memory), or "" when
  /// there is none.
  virtual std::string fullPathForFilename(std::string_view path) const = 0;
  /// The pixel size of the image at `path`, or nullopt when the file does
  /// not exist or its size cannot be read.
  virtual std::optional<Size> imageSize(std::string_view path) const = 0;
  /// The bytes of the file at `path`, or nullopt when it does not exist.
  virtual std::optional<std::string> readFile(std::string_view path) const = 0;
};

/// True when `path` is a confined relative path: not empty, not absolute, no
/// backslash, no NUL, and no empty, "." or ".." segment.
bool isConfinedPath(std::string_view path);

/// The default file service.
class DefaultFileService final : public FileService {
 public:
  /// A file registered in memory: its bytes and, for an image, its pixel size.
  struct MemoryFile {
    std::string content;
    std::optional<Size> pixelSize;
  };

  /// Registers (or replaces) a file in memory at `path`. Throws quorin::Error
  /// when the path is not confined.
  void addFile(std::string path, MemoryFile file = {});
  /// Adds a folder on disk as a root, searched after the files in memory and
  /// the folders added before. Throws quorin::Error when it is not a folder.
  void addFolder(const std::filesystem::path& folder);
  /// Search paths are relative folder prefixes ("" is the root itself),
  /// tried in order; the default is {""}. Throws quorin::Error for a prefix
  /// that is not "" and not confined.
  void setSearchPaths(std::vector<std::string> paths);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  /// The most bytes readFile reads of a file on disk (1 GiB): of a larger
  /// one it throws quorin::Error naming the file, before reading any.
  static constexpr std::size_t kMaxReadBytes = std::size_t{1} << 30;

  bool isFileExist(std::string_view path) const override;
  std::string fullPathForFilename(std::string_view path) const override;
  std::optional<Size> imageSize(std::string_view path) const override;
  std::optional<std::string> readFile(std::string_view path) const override;

 private:
  struct Folder;  // a folder on disk, held open
  struct Match;   // a file in memory or one opened on disk
  // The first match of `path`; a file on disk is opened for reading when
  // `forReading`, else only located.
  std::optional<Match> find(std::string_view path, bool forReading) const;

  std::map<std::string, MemoryFile, std::less<>> memory_;
  std::vector<std::shared_ptr<const Folder>> folders_;
  std::vector<std::string> searchPaths_{""};
};

}  // namespace quorin::engine::platform
