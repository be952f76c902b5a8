#include <quorin/engine/platform/file_service.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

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

// A descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The segments of a path or link target, empty ones and "." dropped.
void pushSegments(std::vector<std::string>& out, std::string_view s) {
  std::vector<std::string> segs;
  std::size_t start = 0;
  while (start <= s.size()) {
    const std::size_t end = std::min(s.find('/', start), s.size());
    const std::string_view seg = s.substr(start, end - start);
    if (!seg.empty() && seg != ".") segs.emplace_back(seg);
    start = end + 1;
  }
  // `out` is a stack: the next segment last.
  out.insert(out.end(), segs.rbegin(), segs.rend());
}

constexpr int kMaxLinks = 40;  // as the kernel's own walk allows

}  // namespace

struct DefaultFileService::Folder {
  fs::path path;                   // canonical
  std::vector<std::string> parts;  // its segments below "/"
  Fd dir;                          // opened once, as a directory
};

struct DefaultFileService::Match {
  const MemoryFile* memory = nullptr;  // a file in memory, or
  Fd disk;                             // a file on disk
  std::string fullPath;
};

namespace {

// Opens `rel` below `root` without ever opening anything outside it. Each
// segment is opened from the folder before it with O_NOFOLLOW; a link is read
// and its target walked the same way, absolute targets and ".." over the
// root's own path by name only, back into the root or nowhere. The file is a
// regular one, opened for reading or (O_PATH) only located; `real` gets the
// path it was found at.
Fd openBeneath(const fs::path& rootPath, const std::vector<std::string>& rootParts, int rootFd,
               std::string_view rel, bool forReading, std::string& real) {
  std::vector<Fd> dirs;  // the folders walked into below the root
  std::vector<std::string> names;
  // Above the root: the segments of the absolute path reached, always a
  // proper prefix of the root's own.
  bool above = false;
  std::size_t aboveDepth = 0;
  std::vector<std::string> todo;
  pushSegments(todo, rel);
  int links = 0;
  while (!todo.empty()) {
    const std::string seg = std::move(todo.back());
    todo.pop_back();
    if (above) {
      if (seg == "..") {
        if (aboveDepth > 0) --aboveDepth;
      } else if (seg == rootParts[aboveDepth]) {
        above = ++aboveDepth < rootParts.size();
      } else {
        return Fd();
      }
      continue;
    }
    if (seg == "..") {
      if (!dirs.empty()) {
        dirs.pop_back();
        names.pop_back();
      } else if (!rootParts.empty()) {
        above = true;
        aboveDepth = rootParts.size() - 1;
      }
      continue;
    }
    const int at = dirs.empty() ? rootFd : dirs.back().get();
    if (!todo.empty()) {  // most often a folder: one call then
      Fd d(::openat(at, seg.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
      if (d) {
        dirs.push_back(std::move(d));
        names.push_back(seg);
        continue;
      }
    }
    Fd f(::openat(at, seg.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!f || ::fstat(f.get(), &st) != 0) return Fd();
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = ::readlinkat(f.get(), "", target, sizeof target);
      if (++links > kMaxLinks || n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return Fd();
      if (target[0] == '/') {
        dirs.clear();
        names.clear();
        above = !rootParts.empty();
        aboveDepth = 0;
      }
      pushSegments(todo, std::string_view(target, static_cast<std::size_t>(n)));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      dirs.push_back(std::move(f));
      names.push_back(seg);
      continue;
    }
    if (!S_ISREG(st.st_mode) || !todo.empty()) return Fd();
    if (forReading) {
      // The same name again, for reading; whatever holds it now is below
      // this folder, and must still be a regular file.
      f = Fd(::openat(at, seg.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Fd();
    }
    fs::path p = rootPath;
    for (const auto& name : names) p /= name;
    real = (p / seg).string();
    return f;
  }
  return Fd();  // a folder, or the root itself
}

[[noreturn]] void tooLarge(const std::string& path) {
  throw Error("file service: \"" + path + "\" holds more than " +
              std::to_string(DefaultFileService::kMaxReadBytes) +
              " bytes, the most readFile reads");
}

// The rest of the file at `fd` (found at `path`), or nullopt on a read error.
std::optional<std::string> readAll(int fd, const std::string& path) {
  constexpr std::size_t most = DefaultFileService::kMaxReadBytes;
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<std::uintmax_t>(st.st_size) > most) tooLarge(path);
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) > most - out.size()) tooLarge(path);  // grown since
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// stb_image reading a file from its descriptor, as far as the header needs.
struct FdReader {
  int fd;
  bool eof = false;
};
int readSome(void* user, char* data, int size) {
  auto* r = static_cast<FdReader*>(user);
  ssize_t n;
  do n = ::read(r->fd, data, static_cast<std::size_t>(size));
  while (n < 0 && errno == EINTR);
  if (n <= 0) r->eof = true;
  return n < 0 ? 0 : static_cast<int>(n);
}
void skipSome(void* user, int n) {
  auto* r = static_cast<FdReader*>(user);
  if (::lseek(r->fd, n, SEEK_CUR) < 0) r->eof = true;
}
int atEnd(void* user) { return static_cast<FdReader*>(user)->eof ? 1 : 0; }

}  // namespace

void DefaultFileService::addFile(std::string path, MemoryFile file) {
  if (!isConfinedPath(path))
    throw Error("file service: cannot register \"" + path + "\": not a plain relative path");
  memory_[std::move(path)] = std::move(file);
}

void DefaultFileService::addFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path canon = fs::canonical(folder, ec);
  Fd dir(ec ? -1 : ::open(canon.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) throw Error("file service: \"" + folder.string() + "\" is not a folder");
  auto f = std::make_shared<Folder>();
  for (const auto& part : canon.relative_path()) f->parts.push_back(part.string());
  f->path = std::move(canon);
  f->dir = std::move(dir);
  folders_.push_back(std::move(f));
}

void DefaultFileService::setSearchPaths(std::vector<std::string> paths) {
  for (const auto& p : paths)
    if (!p.empty() && !isConfinedPath(p))
      throw Error("file service: search path \"" + p + "\" is not a plain relative path");
  searchPaths_ = std::move(paths);
}

std::optional<DefaultFileService::Match> DefaultFileService::find(std::string_view path,
                                                                  bool forReading) const {
  if (!isConfinedPath(path)) return std::nullopt;
  for (const auto& sp : searchPaths_) {
    const std::string rel = joined(sp, path);
    if (auto it = memory_.find(rel); it != memory_.end()) return Match{&it->second, Fd(), rel};
    for (const auto& root : folders_) {
      std::string real;
      Fd fd = openBeneath(root->path, root->parts, root->dir.get(), rel, forReading, real);
      if (fd) return Match{nullptr, std::move(fd), std::move(real)};
    }
  }
  return std::nullopt;
}

bool DefaultFileService::isFileExist(std::string_view path) const {
  return find(path, false).has_value();
}

std::string DefaultFileService::fullPathForFilename(std::string_view path) const {
  auto m = find(path, false);
  return m ? m->fullPath : std::string();
}

std::optional<std::string> DefaultFileService::readFile(std::string_view path) const {
  auto m = find(path, true);
  if (!m) return std::nullopt;
  if (m->memory) return m->memory->content;
  return readAll(m->disk.get(), m->fullPath);
}

std::optional<Size> DefaultFileService::imageSize(std::string_view path) const {
  auto m = find(path, true);
  if (!m) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  if (m->memory) {
    if (m->memory->pixelSize) return m->memory->pixelSize;
    const std::string& bytes = m->memory->content;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
        !stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &channels))
      return std::nullopt;
  } else {
    FdReader reader{m->disk.get()};
    const stbi_io_callbacks io{readSome, skipSome, atEnd};
    if (!stbi_info_from_callbacks(&io, &reader, &w, &h, &channels)) return std::nullopt;
  }
  return Size{static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace quorin::engine::platform
