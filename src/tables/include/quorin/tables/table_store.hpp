#pragma once
// The table sets under one root folder and the tables loaded from them.
//
// A table set is a folder under the root ("auto", "check/auto", "auto2",
// "check/auto2"); table T of set S is the file <root>/S/T.json. load() never
// takes a table from another set; resolve() walks the fallback chain that a
// game uses when its set lacks a table.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/tables/table.hpp>

namespace quorin::tables {

class TableStore {
 public:
  /// Raises quorin::Error naming the root when it is not a folder.
  explicit TableStore(std::filesystem::path root);

  const std::filesystem::path& root() const noexcept { return root_; }

  /// Returns table `table` of set `set`, loading it on first use; every later
  /// call (from any reader) gets the same Table. Nothing when the set holds
  /// no such table, or a name is not a plain name (letters, digits, '_';
  /// sets may have '/'-separated parts). Raises quorin::Error when the file
  /// exists but does not load (TableLoader::loadFile: it is not a regular
  /// file, a FIFO or a device, or is too large), or cannot be looked for
  /// (a folder on its way cannot be read), with the system's reason. The
  /// store keeps the loaded tables and nothing of their parsing.
  std::shared_ptr<const Table> load(std::string_view set, std::string_view table) const;

  /// Returns the table from the first set of fallbackChain(set) that holds it.
  std::shared_ptr<const Table> resolve(std::string_view set, std::string_view table) const;

  /// The names of the tables of a set (its *.json files), sorted; none for
  /// a set that cannot be read (scanTables says why).
  std::vector<std::string> tableNames(std::string_view set) const;

  /// A walk of the root for its sets.
  struct SetScan {
    /// A folder or entry the walk could not read, and why.
    struct Skipped {
      std::filesystem::path path;  // under the root, or the root itself
      std::string reason;          // the system's message ("Permission denied")
    };
    std::vector<std::string> names;  // sorted
    std::vector<Skipped> skipped;    // sorted by path
  };

  /// The sets under the root that hold at least one table ("auto",
  /// "check/auto", ...), each by its own path under the root (a linked
  /// folder is a set by the link's name and is not descended), and every
  /// folder or entry that could not be read, whose sets are then missing.
  SetScan scanSets() const;

  /// A set's tables, each opened (without blocking) to see that it can be
  /// read: it must be a regular file that loadFile takes. A table file that
  /// is not a regular file (a FIFO, a device) is named, unopened; a folder
  /// is no table file.
  struct TableScan {
    std::vector<std::string> names;                 // the tables that can be read, sorted
    std::vector<SetScan::Skipped> skipped;          // table files that cannot, sorted by path
    std::optional<SetScan::Skipped> unreadableSet;  // the set's folder, when it cannot be read
  };

  /// The tables of a set that can be read, every table file that cannot, and
  /// the set's folder when that cannot be read. A set that does not exist
  /// (or is not a plain name) has none of them.
  TableScan scanTables(std::string_view set) const;

  /// scanSets().names: the sets that could be read, with no word of the rest.
  std::vector<std::string> setNames() const;

  /// The sets that resolve() tries, in order: check/auto, auto; auto2, auto;
  /// check/auto2, check/auto, auto; any other set alone.
  static std::vector<std::string_view> fallbackChain(std::string_view set);

 private:
  std::filesystem::path root_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const Table>, std::less<>> cache_;
};

}  // namespace quorin::tables
