/*
 * Maps set and table names onto JSON files under one root folder and hands out parsed tables that
 * are cached and shared. Names are checked before they are joined to the root, so a lookup cannot
 * carry a dot or a backslash into the path. load answers for one set, resolve walks a fallback
 * chain through load, and the listing calls read the folders directly, past the cache. The cache
 * is filled from const calls, so load holds mutex_ around it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <quorin/error.hpp>
#include <quorin/tables/table_store.hpp>
#include <system_error>
#include "table_data.hpp"

namespace quorin::tables {

namespace {

bool plainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool setName(std::string_view set) {
  // Each pass checks the part before the next slash; without one, substr(0, npos) takes all that
  // is left. "check/auto" passes as "check" then "auto", while "/auto", "auto/" and "a//b" fail on
  // an empty part.
  while (true) {
    const std::size_t slash = set.find('/');
    if (!plainName(set.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    set.remove_prefix(slash + 1);
  }
}

// No such folder or file (nor one of so long a name): an absent set or table
// rather than one that cannot be read.
bool absent(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
         ec == std::errc::filename_too_long;
}

// Why a table file cannot be opened for reading, or nothing. Opened without
// blocking, and refused when what it holds now is not a regular file.
std::optional<std::string> openError(const std::filesystem::path& file) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, should one replace the
  // file after the caller looked at its status.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::error_code(errno, std::generic_category()).message();
  struct stat st;
  // errno is kept before close, which may overwrite it. fstat asks about the open descriptor, so
  // the answers below hold for the file opened, whatever the path names by now.
  const int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return std::error_code(error, std::generic_category()).message();
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (std::string why = detail::tooLarge(static_cast<std::uintmax_t>(st.st_size)); !why.empty())
    return why;
  return std::nullopt;
}

}  // namespace

TableStore::TableStore(std::filesystem::path root) : root_(std::move(root)) {
  std::error_code ec;
  // A status error also yields false, so a root that is missing and one that cannot be examined
  // end in the same Error.
  if (!std::filesystem::is_directory(root_, ec)) {
    throw Error("table root '" + root_.string() + "' is not a folder");
  }
}

std::shared_ptr<const Table> TableStore::load(std::string_view set, std::string_view table) const {
  if (!setName(set) || !plainName(table)) return nullptr;
  // Neither name can hold a colon, so two different pairs never share a key.
  std::string key(set);
  key += ':';
  key += table;
  // Held through the file read as well: two threads asking for the same table parse it once, and
  // loads of other tables wait meanwhile.
  std::lock_guard lock(mutex_);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  std::filesystem::path file = root_ / std::string(set) / (std::string(table) + ".json");
  std::error_code ec;
  std::shared_ptr<const Table> loaded;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  // Thrown before anything is cached, so the next call tries the file again.
  if (ec && !absent(ec)) throw Error(file.string() + ": cannot be read: " + ec.message());
  // Anything but a folder under a table's name is read as a table file, and
  // what is not a regular file is refused by the loader, named.
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
    loaded = TableLoader().loadFile(file);
  }
  // A null result is stored too: while the entry stands, load keeps answering null even if the
  // file appears later.
  cache_.emplace(std::move(key), loaded);
  return loaded;
}

std::shared_ptr<const Table> TableStore::resolve(std::string_view set,
                                                 std::string_view table) const {
  // The first set that has the table wins. An Error from load ends the walk, so a broken table is
  // not hidden by a fallback.
  for (std::string_view s : fallbackChain(set)) {
    if (auto t = load(s, table)) return t;
  }
  return nullptr;
}

std::vector<std::string> TableStore::tableNames(std::string_view set) const {
  std::vector<std::string> names;
  if (!setName(set)) return names;
  std::error_code ec;
  std::filesystem::directory_iterator it(root_ / std::string(set), ec);
  if (ec) return names;
  for (const auto& entry : it) {
    const std::filesystem::path& p = entry.path();
    if (p.extension() != ".json" || !entry.is_regular_file(ec)) continue;
    std::string stem = p.stem().string();
    if (plainName(stem)) names.push_back(std::move(stem));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TableStore::TableScan TableStore::scanTables(std::string_view set) const {
  TableScan scan;
  if (!setName(set)) return scan;
  const std::filesystem::path dir = root_ / std::string(set);
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  // The non-throwing increment reports a failure in ec, which ends the loop with the entries
  // gathered so far kept.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (p.extension() != ".json" || !plainName(p.stem().string())) continue;
    std::error_code fileEc;
    const std::filesystem::file_status status = it->status(fileEc);
    if (!fileEc && (!std::filesystem::exists(status) || std::filesystem::is_directory(status)))
      continue;
    // Only a regular file is opened: a FIFO or a device is named unopened.
    const std::optional<std::string> why = fileEc ? fileEc.message()
                                           : !std::filesystem::is_regular_file(status)
                                               ? std::string("not a regular file")
                                               : openError(p);
    if (why) {
      scan.skipped.push_back({p, *why});
    } else {
      scan.names.push_back(p.stem().string());
    }
  }
  // A set without a folder is just an empty scan. The same error after entries were gathered means
  // the folder failed midway, so it is reported.
  if (ec && !(absent(ec) && scan.names.empty() && scan.skipped.empty())) {
    scan.unreadableSet = SetScan::Skipped{dir, ec.message()};
  }
  std::sort(scan.names.begin(), scan.names.end());
  std::sort(scan.skipped.begin(), scan.skipped.end(),
            [](const SetScan::Skipped& a, const SetScan::Skipped& b) { return a.path < b.path; });
  return scan;
}

TableStore::SetScan TableStore::scanSets() const {
  SetScan scan;
  // Folders still to read, by their path under the root ("" is the root);
  // linked folders are read for their tables but not descended.
  struct Pending {
    std::string set;
    bool descend;
  };
  std::vector<Pending> pending{{"", true}};
  while (!pending.empty()) {
    // Moved out before the pop, since the push_back below may reallocate the vector and a
    // reference would dangle.
    const Pending folder = std::move(pending.back());
    pending.pop_back();
    const std::filesystem::path dir = folder.set.empty() ? root_ : root_ / folder.set;
    auto skip = [&](const std::filesystem::path& path, const std::error_code& ec) {
      scan.skipped.push_back({path, ec.message()});
    };
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) {
      skip(dir, ec);
      continue;
    }
    bool holdsTable = false;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
      // Only entries that may be a table or a set matter; only they are named
      // when they cannot be read.
      const std::filesystem::directory_entry& entry = *it;
      const std::filesystem::path& path = entry.path();
      const std::string name = path.filename().string();
      // A name ending in ".json" holds a dot, which plainName refuses, so no entry is both a
      // possible table and a possible set.
      const bool mayBeTable = path.extension() == ".json" && plainName(path.stem().string());
      const bool mayBeSet = folder.descend && plainName(name);
      if (!mayBeTable && !mayBeSet) continue;
      std::error_code statEc;
      const std::filesystem::file_status status = entry.status(statEc);
      if (statEc) {
        skip(path, statEc);
        continue;
      }
      if (mayBeTable && std::filesystem::is_regular_file(status)) {
        holdsTable = true;
      } else if (mayBeSet && std::filesystem::is_directory(status)) {
        // A link to a parent folder would otherwise be descended forever. An entry that cannot be
        // told from a link is treated as one.
        const bool linked = entry.is_symlink(statEc) || statEc;
        pending.push_back({folder.set.empty() ? name : folder.set + "/" + name, !linked});
      }
    }
    if (ec) skip(dir, ec);
    // Tables lying directly in the root belong to no set, as setName refuses an empty name. A
    // folder holding only subfolders is not named either: with tables in "check/auto" alone,
    // "check" is left out.
    if (holdsTable && !folder.set.empty()) scan.names.push_back(folder.set);
  }
  std::sort(scan.names.begin(), scan.names.end());
  std::sort(scan.skipped.begin(), scan.skipped.end(),
            [](const SetScan::Skipped& a, const SetScan::Skipped& b) { return a.path < b.path; });
  return scan;
}

std::vector<std::string> TableStore::setNames() const { return scanSets().names; }

std::vector<std::string_view> TableStore::fallbackChain(std::string_view set) {
  if (set == "check/auto") return {"check/auto", "auto"};
  if (set == "auto2") return {"auto2", "auto"};
  if (set == "check/auto2") return {"check/auto2", "check/auto", "auto"};
  // This view points at the caller's text, which must outlive the returned chain; the literals
  // above have no such limit.
  return {set};
}

}  // namespace quorin::tables
