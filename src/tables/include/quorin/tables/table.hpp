#pragma once
// A configuration table: a map from sheet name to sheet, loaded once from its
// JSON file and never changed afterwards.
//
// Sheets are of two kinds. A row sheet is a list of rows (records); every row
// carries `_id`, its position counting from 0, and most carry `id`. An index
// sheet, named after its row sheet with "_index" appended, maps the key "id_"
// plus an id to the position of the (last) row with that id.
//
// Lookups never fail: an absent sheet, key, position or field yields nothing.
// Errors are raised only while loading (see TableLoader).
//
// Performance model: Sheet::rowById is one open-addressing hash probe (each
// key stored beside its position) and one positional read; nothing is
// scanned and no text is formatted. Table::rowById first finds the sheet by
// name: a comparison with the sheet found last, else a binary search over
// the sheet names. Resolve a Sheet once where many rows of it are read. A row sheet without an
// index sheet is looked up through a map of its `id` fields built at load time (last row wins, as
// in an index). findRow is a scan of the sheet.
//
// Views (Sheet, Row, Value) point into the Table and stay valid while it lives.
//
// Example:
//   #include <quorin/error.hpp>
//   tables::TableLoader loader;
//   std::shared_ptr<const tables::Table> table = loader.parse(
//       R"({"hero":[{"_id":0,"id":7,"name":"Ana"},{"_id":1,"id":9,"name":"Bo"}]})", "heroes");
//   const std::optional<tables::Sheet> heroes = table->sheet("hero");  // resolve once
//   const std::optional<tables::Row> bo = heroes->rowById(9);
//   if (!bo || bo->text("name") != "Bo" || bo->position() != 1) throw Error("hero 9");
//   if (table->rowById("hero", 7)->whole("id") != 7) throw Error("hero 7");
//   if (heroes->rowById(8)) throw Error("hero 8");

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <quorin/tables/value.hpp>

namespace quorin::tables {

namespace detail {
struct SheetData;
struct TableData;
}  // namespace detail
class Sheet;
namespace internal {
std::size_t longestIdProbe(const Sheet& sheet) noexcept;
}  // namespace internal

/// A row of a row sheet: a record and its position.
class Row {
 public:
  /// The row's position in its sheet, counting from 0 (equal to its `_id`).
  std::size_t position() const noexcept { return position_; }
  /// The row as a record value.
  Value value() const noexcept { return value_; }
  /// Returns the field with that name, or nothing when the row lacks it.
  std::optional<Value> field(std::string_view name) const noexcept { return value_.field(name); }
  /// Shorthands: the field's number or text, or nothing when the row lacks
  /// the field or it has another form.
  std::optional<std::int64_t> whole(std::string_view name) const noexcept;
  std::optional<double> real(std::string_view name) const noexcept;
  std::optional<std::string_view> text(std::string_view name) const noexcept;
  /// The fields in written order.
  Value::Range<Value::MemberIterator> fields() const noexcept { return value_.members(); }

 private:
  friend class Sheet;
  friend class Table;
  Row(Value value, std::size_t position) noexcept : value_(value), position_(position) {}
  Value value_;
  std::size_t position_;
};

class Sheet {
 public:
  std::string_view name() const noexcept;
  /// True for an index sheet, false for a row sheet.
  bool isIndex() const noexcept;
  /// The number of rows of a row sheet, or of keys of an index sheet.
  std::size_t size() const noexcept;

  /// Row sheets: the row at a position, or nothing when the position is
  /// negative, not below size(), or the sheet is an index sheet.
  std::optional<Row> at(std::int64_t position) const noexcept;

  class RowIterator;
  /// Row sheets: every row by ascending position (none for an index sheet).
  Value::Range<RowIterator> rows() const noexcept;

  /// Row sheets: the row whose `id` is `id`, as Table::rowById gives it, with
  /// no search for the sheet. Nothing for an index sheet.
  std::optional<Row> rowById(std::int64_t id) const noexcept;
  /// The same for an id held as a real (1.0 is id 1; 1.5 finds nothing).
  std::optional<Row> rowById(double id) const noexcept;
  template <std::integral I>
  std::optional<Row> rowById(I id) const noexcept {
    if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
      if (id > static_cast<I>(INT64_MAX)) return std::nullopt;
    }
    return rowById(static_cast<std::int64_t>(id));
  }

  /// Index sheets: the position that the key "id_<id>" gives, or nothing.
  std::optional<std::int64_t> position(std::int64_t id) const noexcept;
  /// Index sheets: every id that has a key, ascending.
  std::vector<std::int64_t> ids() const;

 private:
  friend class Table;
  friend std::size_t internal::longestIdProbe(const Sheet& sheet) noexcept;
  Sheet(const detail::TableData* table, const detail::SheetData* sheet) noexcept
      : table_(table), sheet_(sheet) {}
  const detail::TableData* table_;
  const detail::SheetData* sheet_;
};

class Sheet::RowIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Row;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Row;
  RowIterator() = default;
  Row operator*() const noexcept;
  RowIterator& operator++() noexcept {
    ++position_;
    return *this;
  }
  RowIterator operator++(int) noexcept {
    RowIterator old = *this;
    ++position_;
    return old;
  }
  friend bool operator==(const RowIterator& a, const RowIterator& b) noexcept {
    return a.position_ == b.position_;
  }

 private:
  friend class Sheet;
  RowIterator(const detail::TableData* table, const detail::SheetData* sheet,
              std::size_t position) noexcept
      : table_(table), sheet_(sheet), position_(position) {}
  const detail::TableData* table_ = nullptr;
  const detail::SheetData* sheet_ = nullptr;
  std::size_t position_ = 0;
};

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  /// The file (or name) the table was loaded from, as given to the loader.
  const std::string& origin() const noexcept;

  /// Returns the sheet with that name, or nothing.
  std::optional<Sheet> sheet(std::string_view name) const noexcept;
  /// Every sheet, ordered by name.
  std::vector<Sheet> sheets() const;

  /// Returns the row of the row sheet `sheet` whose `id` is `id`: through the
  /// index sheet `sheet` + "_index" when the table has one, else through the
  /// ids of the row sheet itself. Where several rows share the id, the last.
  /// Nothing when the sheet, the key or the row is absent.
  std::optional<Row> rowById(std::string_view sheet, std::int64_t id) const noexcept;
  /// The same for an id held as a real: a real with no fraction is that whole
  /// id (1.0 is id 1); any other real finds nothing.
  std::optional<Row> rowById(std::string_view sheet, double id) const noexcept;
  template <std::integral I>
  std::optional<Row> rowById(std::string_view sheet, I id) const noexcept {
    if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
      if (id > static_cast<I>(INT64_MAX)) return std::nullopt;
    }
    return rowById(sheet, static_cast<std::int64_t>(id));
  }

  /// Returns the first row of the row sheet `sheet` whose field `field` is
  /// the whole number (or text) `value`, or nothing. A scan of the sheet.
  std::optional<Row> findRow(std::string_view sheet, std::string_view field,
                             std::int64_t value) const noexcept;
  std::optional<Row> findRow(std::string_view sheet, std::string_view field,
                             std::string_view value) const noexcept;
  template <std::integral I>
  std::optional<Row> findRow(std::string_view sheet, std::string_view field,
                             I value) const noexcept {
    if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
      if (value > static_cast<I>(INT64_MAX)) return std::nullopt;
    }
    return findRow(sheet, field, static_cast<std::int64_t>(value));
  }

 private:
  friend class TableLoader;
  explicit Table(std::unique_ptr<detail::TableData> data) noexcept;
  std::unique_ptr<detail::TableData> data_;
};

/// Loads tables. A load allocates the JSON parser's buffers and frees them
/// before it returns: a loaded table holds only its own data, and a loader
/// holds nothing between loads. Use one loader per thread.
///
/// A file is accepted only whole: it must be a JSON object of sheets, with no
/// key written twice in any object and at most 1024 levels of nesting; a sheet
/// named "..._index" an object whose keys are "id_" plus an id (decimal digits,
/// no sign, no leading zero) with whole positions that lie inside their row
/// sheet (when the table has it) and name a row of that id (when the row
/// carries `id`; the last row of that id), each position given once; every other sheet a list of
/// records whose `_id` is whole and equal to the position; values JSON
/// numbers, texts, arrays and objects only (no true, false or null).
/// Otherwise loading raises quorin::Error naming the origin, the sheet, the
/// row and the byte offset or key where known, and nothing is kept.
class TableLoader {
 public:
  TableLoader();
  ~TableLoader();
  TableLoader(const TableLoader&) = delete;
  TableLoader& operator=(const TableLoader&) = delete;

  /// Parses a table from JSON text; `origin` names it in error messages.
  std::shared_ptr<const Table> parse(std::string_view json, std::string origin);
  /// Reads and parses a table file. Raises quorin::Error naming it when it
  /// cannot be read, is not a regular file (it is opened without blocking, so
  /// a FIFO is refused rather than waited on), or holds more than 2^32-1
  /// bytes (what the parser takes), before its buffer is made.
  std::shared_ptr<const Table> loadFile(const std::filesystem::path& file);
};

}  // namespace quorin::tables
