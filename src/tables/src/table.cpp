/*
 * Answers lookups on a loaded table: a name leads to a sheet, and a position, an id or a field's
 * value leads to a row. Sheets and rows are small handles into the TableData that the Table owns,
 * so they must not outlive it. Lookups by id read the map that loading left in byId, whose entries
 * carry both the row's position and its opening word.
 */
#include <quorin/tables/internal/probes.hpp>
#include <quorin/tables/table.hpp>

#include <algorithm>
#include <cmath>

#include "table_data.hpp"
#include "tape.hpp"

namespace quorin::tables {

namespace detail {
// A binary search, so the sheets must stay sorted by name. A hit is remembered for find() to try
// first; a miss leaves the earlier one in place.
const SheetData* TableData::search(std::string_view name) const noexcept {
  auto it = std::lower_bound(sheets.begin(), sheets.end(), name,
                             [](const SheetData& s, std::string_view n) { return s.name < n; });
  if (it == sheets.end() || it->name != name) return nullptr;
  // This points into the vector, so the sheets must not move once a search has run.
  lastFound.store(&*it, std::memory_order_relaxed);
  return &*it;
}
}  // namespace detail

std::optional<std::int64_t> Row::whole(std::string_view name) const noexcept {
  auto v = field(name);
  return v ? v->whole() : std::nullopt;
}

std::optional<double> Row::real(std::string_view name) const noexcept {
  auto v = field(name);
  return v ? v->real() : std::nullopt;
}

std::optional<std::string_view> Row::text(std::string_view name) const noexcept {
  auto v = field(name);
  return v ? v->text() : std::nullopt;
}

std::string_view Sheet::name() const noexcept { return sheet_->name; }

bool Sheet::isIndex() const noexcept { return sheet_->index; }

std::size_t Sheet::size() const noexcept {
  // A row sheet's ids may hold fewer entries than it has rows: rows without a whole id are left
  // out and repeated ids share one entry.
  return sheet_->index ? sheet_->ids.size() : sheet_->rows.size();
}

std::optional<Row> Sheet::at(std::int64_t position) const noexcept {
  if (sheet_->index || position < 0 ||
      static_cast<std::uint64_t>(position) >= sheet_->rows.size()) {
    return std::nullopt;
  }
  const auto p = static_cast<std::size_t>(position);
  return Row(Value(&table_->tape, sheet_->rows[p]), p);
}

Value::Range<Sheet::RowIterator> Sheet::rows() const noexcept {
  return {RowIterator(table_, sheet_, 0), RowIterator(table_, sheet_, sheet_->rows.size())};
}

Row Sheet::RowIterator::operator*() const noexcept {
  return Row(Value(&table_->tape, sheet_->rows[position_]), position_);
}

std::optional<std::int64_t> Sheet::position(std::int64_t id) const noexcept {
  // A row sheet without an index fills ids too, but with its rows' own ids, which are not index
  // keys.
  if (!sheet_->index) return std::nullopt;
  const std::uint32_t p = sheet_->ids.find(id);
  if (p == detail::IdMap::kNone) return std::nullopt;
  return p;
}

std::vector<std::int64_t> Sheet::ids() const {
  std::vector<std::int64_t> out;
  if (!sheet_->index) return out;
  out.reserve(sheet_->ids.size());
  sheet_->ids.forEach([&](std::int64_t id, std::uint32_t) { out.push_back(id); });
  // forEach may follow the map's slots, whose order depends on a keyed hash.
  std::sort(out.begin(), out.end());
  return out;
}

Table::Table(std::unique_ptr<detail::TableData> data) noexcept : data_(std::move(data)) {}

Table::~Table() = default;

const std::string& Table::origin() const noexcept { return data_->origin; }

std::optional<Sheet> Table::sheet(std::string_view name) const noexcept {
  const detail::SheetData* s = data_->find(name);
  if (s == nullptr) return std::nullopt;
  return Sheet(data_.get(), s);
}

std::vector<Sheet> Table::sheets() const {
  std::vector<Sheet> out;
  out.reserve(data_->sheets.size());
  for (const detail::SheetData& s : data_->sheets) out.push_back(Sheet(data_.get(), &s));
  return out;
}

namespace {
/// The id's entry in a row sheet, or nullptr (also for an index sheet).
[[gnu::always_inline]] inline const detail::IdMap::Entry* entryOf(const detail::SheetData* sheet,
                                                                  std::int64_t id) noexcept {
  return sheet->byId == nullptr ? nullptr : sheet->byId->lookup(id);
}
}  // namespace

// When the sheet has an index, only the ids listed there are found, even if some other row carries
// the id.
std::optional<Row> Sheet::rowById(std::int64_t id) const noexcept {
  const detail::IdMap::Entry* e = entryOf(sheet_, id);
  if (e == nullptr) return std::nullopt;
  return Row(Value(&table_->tape, e->word), e->value);
}

std::optional<Row> Sheet::rowById(double id) const noexcept {
  std::int64_t whole;
  if (!detail::wholeDouble(id, whole)) return std::nullopt;
  return rowById(whole);
}

// Does the work of sheet() and Sheet::rowById() without the handle between them, so the two must
// stay in step.
std::optional<Row> Table::rowById(std::string_view sheet, std::int64_t id) const noexcept {
  const detail::SheetData* s = data_->find(sheet);
  if (s == nullptr) return std::nullopt;
  const detail::IdMap::Entry* e = entryOf(s, id);
  if (e == nullptr) return std::nullopt;
  return Row(Value(&data_->tape, e->word), e->value);
}

std::optional<Row> Table::rowById(std::string_view sheet, double id) const noexcept {
  std::int64_t whole;
  if (!detail::wholeDouble(id, whole)) return std::nullopt;
  return rowById(sheet, whole);
}

// Scans the rows in order and returns the first match, where rowById gives the last: in a sheet
// without an index whose rows 2 and 5 have id 7, findRow on "id" gives row 2 and rowById row 5.
std::optional<Row> Table::findRow(std::string_view sheet, std::string_view field,
                                  std::int64_t value) const noexcept {
  auto s = this->sheet(sheet);
  if (!s) return std::nullopt;
  for (Row row : s->rows()) {
    // A field that is missing or not whole gives nothing, which equals no value, so such rows are
    // passed over.
    if (row.whole(field) == value) return row;
  }
  return std::nullopt;
}

std::optional<Row> Table::findRow(std::string_view sheet, std::string_view field,
                                  std::string_view value) const noexcept {
  auto s = this->sheet(sheet);
  if (!s) return std::nullopt;
  for (Row row : s->rows()) {
    if (row.text(field) == value) return row;
  }
  return std::nullopt;
}

}  // namespace quorin::tables

namespace quorin::tables::internal {

std::size_t longestIdProbe(const Sheet& sheet) noexcept {
  const detail::SheetData* s = sheet.sheet_;
  return (s->byId != nullptr ? *s->byId : s->ids).longestProbe();
}

std::size_t longestNameBucket(std::span<const std::string_view> names) {
  detail::NameSet set;
  // Reserved for the full count, as checkUniqueKeys does for a large record, so that the buckets
  // measured match those of that check.
  set.reserve(names.size());
  set.insert(names.begin(), names.end());
  std::size_t longest = 0;
  for (std::size_t b = 0; b < set.bucket_count(); ++b)
    longest = std::max(longest, set.bucket_size(b));
  return longest;
}

}  // namespace quorin::tables::internal
