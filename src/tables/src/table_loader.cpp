#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <quorin/error.hpp>
#include <system_error>

#include <quorin/tables/table.hpp>
#include "table_data.hpp"
#include "tape.hpp"
#include "text_scan.hpp"

namespace quorin::tables {

namespace {

using detail::after;
using detail::SheetData;
using detail::Tape;
using detail::textAt;
using detail::typeAt;

constexpr std::string_view kIndexSuffix = "_index";

// Runs a second, slower parser over rejected text only to find where it breaks.
struct SyntaxErrorFinder final : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    found = true;
    byte = position == 0 ? 0 : position - 1;
    return false;
  }
  bool found = false;
  std::size_t byte = 0;
};

[[noreturn]] void throwSyntaxError(std::string_view text, const std::string& origin,
                                   simdjson::error_code code) {
  SyntaxErrorFinder finder;
  nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
  // The scan finds what the second parser lets through (a byte-order mark,
  // deep nesting, huge integers, NUL bytes); the earlier fault is reported.
  std::optional<detail::TextFault> fault = detail::findTextFault(text);
  if (finder.found && (!fault || finder.byte < fault->byte)) {
    fault = detail::TextFault{finder.byte, simdjson::error_message(code)};
  }
  std::string message = origin + ": malformed JSON";
  if (!fault) throw Error(message + ": " + simdjson::error_message(code));
  message += " at byte " + std::to_string(fault->byte);
  if (const std::string place = detail::placeOfByte(text, fault->byte); !place.empty()) {
    message += " (" + place + ")";
  }
  throw Error(message + ": " + fault->what);
}

/// Parses "id_<digits>" (no sign, no leading zero, within 64 bits).
bool parseIdKey(std::string_view key, std::int64_t& id) {
  if (key.size() < 4 || key.substr(0, 3) != "id_") return false;
  const std::string_view digits = key.substr(3);
  if (digits.size() > 1 && digits[0] == '0') return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  return ec == std::errc() && end == digits.data() + digits.size();
}

std::string inQuotes(std::string_view s) { return detail::quoteKey(s); }

class Builder {
 public:
  explicit Builder(detail::TableData& table) : t_(table), tape_(table.tape) {}

  void build() {
    if (typeAt(tape_, 1) != '{') fail("a table is a JSON object of sheets");
    const std::size_t end = after(tape_, 1) - 1;
    for (std::size_t k = 2; k < end; k = after(tape_, k + 1)) {
      SheetData sheet;
      sheet.name = textAt(tape_, k);
      sheet.word = k + 1;
      sheet.index = sheet.name.size() >= kIndexSuffix.size() &&
                    sheet.name.substr(sheet.name.size() - kIndexSuffix.size()) == kIndexSuffix;
      t_.sheets.push_back(std::move(sheet));
    }
    std::sort(t_.sheets.begin(), t_.sheets.end(),
              [](const SheetData& a, const SheetData& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < t_.sheets.size(); ++i) {
      if (t_.sheets[i].name == t_.sheets[i - 1].name) {
        fail("sheet " + inQuotes(t_.sheets[i].name) + " is given twice");
      }
    }
    rowIds_.resize(t_.sheets.size());
    for (std::size_t i = 0; i < t_.sheets.size(); ++i) {
      SheetData& s = t_.sheets[i];
      if (s.index) {
        readIndex(s);
      } else {
        readRows(s, rowIds_[i]);
      }
    }
    for (std::size_t i = 0; i < t_.sheets.size(); ++i) {
      SheetData& s = t_.sheets[i];
      if (!s.index) link(s, rowIds_[i]);
    }
  }

 private:
  static constexpr std::uint8_t kNoId = 0, kWholeId = 1, kOtherId = 2;
  struct RowIds {
    std::vector<std::int64_t> id;
    std::vector<std::uint8_t> has;
  };

  [[noreturn]] void fail(const std::string& what) const { throw Error(t_.origin + ": " + what); }

  void readIndex(SheetData& s) {
    const std::string where = "sheet " + inQuotes(s.name);  // once per sheet
    if (typeAt(tape_, s.word) == '[' && after(tape_, s.word) == s.word + 2) return;  // []: no keys
    if (typeAt(tape_, s.word) != '{') {
      fail(where + ": an index sheet is an object from \"id_<n>\" keys to positions");
    }
    const std::size_t end = after(tape_, s.word) - 1;
    std::size_t n = 0;
    for (std::size_t k = s.word + 1; k < end; k = after(tape_, k + 1)) ++n;
    s.ids.reserve(n);
    for (std::size_t k = s.word + 1; k < end; k = after(tape_, k + 1)) {
      const std::string_view key = textAt(tape_, k);
      std::int64_t id;
      if (!parseIdKey(key, id)) {
        fail(where + ": key " + inQuotes(key) + " is not \"id_\" followed by an id");
      }
      std::int64_t position;
      const bool whole = detail::wholeAt(tape_, k + 1, position);
      if (!whole || position < 0 || position >= static_cast<std::int64_t>(detail::IdMap::kNone)) {
        const std::string past = pastEveryRow(k + 1);
        if (past.empty()) {
          fail(where + ": key " + inQuotes(key) +
               ": the position is not a whole number of 0 or more");
        }
        fail(where + ": key " + inQuotes(key) + " gives position " + past + ", " +
             pastWhat(s.name));
      }
      if (!s.ids.insert(id, static_cast<std::uint32_t>(position))) {
        fail(where + ": key " + inQuotes(key) + " is given twice");
      }
    }
  }

  // The digits of the whole number at word w when it is a position past
  // every row a sheet can hold, else "".
  std::string pastEveryRow(std::size_t w) const {
    constexpr std::uint64_t kMostRows = detail::IdMap::kNone;
    switch (typeAt(tape_, w)) {
      case 'l':
      case 'u': {
        const std::uint64_t bits = tape_.words[w + 1];
        if (typeAt(tape_, w) == 'l' && static_cast<std::int64_t>(bits) < 0) return {};
        return bits >= kMostRows ? std::to_string(bits) : std::string();
      }
      case 'd': {
        const double d = detail::doubleAt(tape_, w);
        if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(kMostRows))
          return {};
        char digits[400];
        const auto end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed);
        return std::string(digits, end.ptr);
      }
      default:
        return {};
    }
  }

  // What a position past every row is past: the index sheet's row sheet,
  // read already (it sorts before its index), or the most rows a sheet holds.
  std::string pastWhat(std::string_view indexName) const {
    const std::string_view name = indexName.substr(0, indexName.size() - kIndexSuffix.size());
    if (const SheetData* rows = t_.find(name); rows != nullptr && !rows->index) {
      return "outside sheet " + inQuotes(name) + " of " + std::to_string(rows->rows.size()) +
             " rows";
    }
    return "past the " + std::to_string(detail::IdMap::kNone) + " rows a sheet holds at most";
  }

  void readRows(SheetData& s, RowIds& ids) {
    auto where = [&] { return "sheet " + inQuotes(s.name); };
    const char type = typeAt(tape_, s.word);
    if (type == '{' && after(tape_, s.word) == s.word + 2) return;  // {}: no rows
    if (type != '[') fail(where() + ": a row sheet is a list of rows");
    const std::size_t end = after(tape_, s.word) - 1;
    const std::uint32_t count = detail::scopeCount(tape_, s.word);
    if (count < detail::kCountSaturated) {
      s.rows.reserve(count);
      ids.id.reserve(count);
      ids.has.reserve(count);
    }
    for (std::size_t r = s.word + 1; r < end; r = after(tape_, r)) {
      const std::size_t position = s.rows.size();
      auto row = [&] { return where() + ": row " + std::to_string(position); };
      if (typeAt(tape_, r) != '{') fail(row() + " is not a record");
      bool hasPosition = false;
      std::int64_t id = 0;
      std::uint8_t idForm = kNoId;
      const std::size_t rowEnd = after(tape_, r) - 1;
      for (std::size_t k = r + 1; k < rowEnd; k = after(tape_, k + 1)) {
        const std::string_view name = textAt(tape_, k);
        if (name.size() > 3 || name.empty()) continue;
        if (name == "_id" && !hasPosition) {
          std::int64_t value;
          if (!detail::wholeAt(tape_, k + 1, value)) fail(row() + ": _id is not a whole number");
          if (value < 0 || static_cast<std::uint64_t>(value) != position) {
            fail(row() + ": _id is " + std::to_string(value) + ", not the row's position");
          }
          hasPosition = true;
        } else if (name == "id" && idForm == kNoId) {
          idForm = detail::wholeAt(tape_, k + 1, id) ? kWholeId : kOtherId;
        }
        if (hasPosition && idForm != kNoId) break;
      }
      if (!hasPosition) fail(row() + " has no _id");
      if (position >= detail::IdMap::kNone) fail(where() + ": too many rows");
      s.rows.push_back(static_cast<std::uint32_t>(r));
      ids.id.push_back(id);
      ids.has.push_back(idForm);
    }
  }

  void link(SheetData& s, const RowIds& ids) {
    std::string indexName(s.name);
    indexName += kIndexSuffix;
    const SheetData* index = t_.find(indexName);
    if (index == nullptr) {
      s.byId = &s.ids;
      s.ids.reserve(s.rows.size());
      for (std::size_t p = 0; p < s.rows.size(); ++p) {
        if (ids.has[p] == kWholeId) s.ids.insert(ids.id[p], static_cast<std::uint32_t>(p));
      }
      s.ids.link(s.rows);
      return;
    }
    s.indexSheet = index;
    s.byId = &index->ids;
    std::vector<std::uint8_t> taken(s.rows.size());
    // The keys in the order written (readIndex checked them), so that the
    // key named is the same whatever the map's slots.
    const std::size_t end = typeAt(tape_, index->word) == '{' ? after(tape_, index->word) - 1 : 0;
    for (std::size_t k = index->word + 1; k < end; k = after(tape_, k + 1)) {
      std::int64_t id = 0, position = 0;
      parseIdKey(textAt(tape_, k), id);
      detail::wholeAt(tape_, k + 1, position);
      const auto p = static_cast<std::uint32_t>(position);
      auto key = [&] {
        return "sheet " + inQuotes(indexName) + ": key 'id_" + std::to_string(id) + "'";
      };
      if (p >= s.rows.size()) {
        fail(key() + " gives position " + std::to_string(p) + ", outside sheet " +
             inQuotes(s.name) + " of " + std::to_string(s.rows.size()) + " rows");
      } else if (ids.has[p] == kOtherId) {
        fail(key() + " gives row " + std::to_string(p) + ", whose id is not a whole number");
      } else if (ids.has[p] == kWholeId && ids.id[p] != id) {
        fail(key() + " gives row " + std::to_string(p) + ", whose id is " +
             std::to_string(ids.id[p]));
      } else if (taken[p]) {
        fail(key() + " gives row " + std::to_string(p) + ", as another key does");
      }
      taken[p] = true;
    }
    // An id that several rows carry names the last of them: an index that
    // points it at an earlier one is broken. Only rows no key gives can be a
    // later one.
    for (std::size_t q = 0; q < s.rows.size(); ++q) {
      if (taken[q] || ids.has[q] != kWholeId) continue;
      const std::uint32_t p = index->ids.find(ids.id[q]);
      if (p != detail::IdMap::kNone && p < q) {
        fail("sheet " + inQuotes(indexName) + ": key 'id_" + std::to_string(ids.id[q]) +
             "' gives row " + std::to_string(p) + ", but row " + std::to_string(q) +
             " has that id too, and an id names the last row that has it");
      }
    }
    const_cast<SheetData*>(index)->ids.link(s.rows);  // a sheet of t_, found through find()
  }

  detail::TableData& t_;
  const Tape& tape_;
  std::vector<RowIds> rowIds_;
};

/// Names the sheet and row that hold tape word w; with path, also the way
/// from the row (or sheet) down to w, as in "rwd[2].kind".
std::string locate(const Tape& tape, std::size_t w, std::string* path = nullptr) {
  if (typeAt(tape, 1) != '{') return "the top level";
  const std::size_t end = after(tape, 1) - 1;
  for (std::size_t k = 2; k < end; k = after(tape, k + 1)) {
    if (w < k + 1 || w >= after(tape, k + 1)) continue;
    std::string where = "sheet " + inQuotes(textAt(tape, k));
    std::size_t c = k + 1;  // the container that holds w, deepest found so far
    if (typeAt(tape, c) == '[') {
      std::size_t position = 0;
      for (std::size_t r = c + 1; r < after(tape, c) - 1; r = after(tape, r), ++position) {
        if (w >= r && w < after(tape, r)) {
          where += ": row " + std::to_string(position);
          c = r;
          break;
        }
      }
      if (c == k + 1) return where;
    }
    while (path != nullptr && c != w) {
      if (typeAt(tape, c) == '{') {
        std::size_t m = c + 1;
        while (after(tape, m + 1) <= w) m = after(tape, m + 1);
        if (!path->empty()) *path += '.';
        *path += textAt(tape, m);
        if (m == w) break;
        c = m + 1;
      } else if (typeAt(tape, c) == '[') {
        std::size_t e = c + 1, i = 0;
        for (; after(tape, e) <= w; ++i) e = after(tape, e);
        *path += "[" + std::to_string(i) + "]";
        c = e;
      } else {
        break;
      }
    }
    return where;
  }
  return "the top level";
}

/// Rejects a key written twice in any record below the top level (whose
/// sheets the builder checks), naming the first such key. One walk over the
/// words: in a small record each key's hash marks a bit of a filter, and
/// names are compared only where a bit is already set; a large record's
/// hashes are sorted afterwards, and where two agree its names go through a
/// set keyed by a secret hash (the cheap hash is easily made to agree).
void checkUniqueKeys(const Tape& tape, std::size_t words, const std::string& origin) {
  // The length and the first and last eight bytes (all of a key of up to 16
  // bytes). Eight bytes are read at once: the text bytes end with kTextSlack
  // spare.
  auto hash = [](std::string_view name) {
    std::uint64_t h;
    std::memcpy(&h, name.data(), 8);
    if (name.size() < 8) {
      h &= (std::uint64_t{1} << (8 * name.size())) - 1;
    } else if (name.size() > 8) {
      std::uint64_t last;
      std::memcpy(&last, name.data() + name.size() - 8, 8);
      h ^= last << 1 | last >> 63;
    }
    return (h ^ name.size()) * 0x9E3779B97F4A7C15ull;
  };
  auto fail = [&](std::size_t key) {
    std::string path;
    const std::string where = locate(tape, key, &path);
    throw Error(origin + ": " + where + ": key " + inQuotes(path) + " is given twice");
  };
  constexpr std::uint32_t kSmall = 16;
  struct Open {
    std::uint64_t filter[4];
    std::size_t start;
    bool filtered;  // a record of up to kSmall keys below the top level
    bool object;
    bool keyNext;
  };
  // The containers around the current word: open[1] to open[depth].
  std::vector<Open> open(16);
  std::size_t depth = 0;
  std::vector<std::size_t> large;  // records of more than kSmall keys
  for (std::size_t i = 1; i + 1 < words;) {
    const char type = typeAt(tape, i);
    if (type == '}' || type == ']') {
      --depth;
      ++i;
      continue;
    }
    Open& o = open[depth];
    if (o.keyNext) {
      o.keyNext = false;
      if (o.filtered) {
        const std::string_view name = textAt(tape, i);
        const std::size_t bit = hash(name) >> 56;  // the best-mixed bits
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        if ((o.filter[bit >> 6] & mask) != 0) {
          for (std::size_t k = o.start + 1; k < i; k = after(tape, k + 1)) {
            if (textAt(tape, k) == name) fail(i);
          }
        }
        o.filter[bit >> 6] |= mask;
      }
      ++i;
      continue;
    }
    o.keyNext = o.object;  // after this value
    if (type == '{' || type == '[') {
      const bool object = type == '{';
      const bool small = detail::scopeCount(tape, i) <= kSmall;
      if (object && !small && i != 1) large.push_back(i);
      if (++depth == open.size()) open.resize(2 * depth);
      open[depth] = Open{{}, i, object && small && i != 1, object, object};
      ++i;
      continue;
    }
    i += type == 'l' || type == 'u' || type == 'd' ? 2 : 1;
  }
  std::vector<std::uint64_t> hashes;
  for (const std::size_t o : large) {
    const std::size_t end = after(tape, o) - 1;
    hashes.clear();
    for (std::size_t k = o + 1; k < end; k = after(tape, k + 1)) {
      hashes.push_back(hash(textAt(tape, k)));
    }
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end()) continue;
    detail::NameSet seen;
    seen.reserve(hashes.size());
    for (std::size_t k = o + 1; k < end; k = after(tape, k + 1)) {
      if (!seen.insert(textAt(tape, k)).second) fail(k);
    }
  }
}

/// The bytes of a file, padded for the parser; raises quorin::Error with the
/// system's reason when it cannot be read, and when it is not a regular file
/// or larger than the parser takes.
simdjson::padded_string readFile(const std::filesystem::path& file) {
  auto refuse = [&](const std::string& reason) -> simdjson::padded_string {
    throw Error(file.string() + ": cannot be read: " + reason);
  };
  auto fail = [&](int error) {
    return refuse(std::error_code(error, std::generic_category()).message());
  };
  // Without blocking: whatever the name holds now (a FIFO too) is looked at
  // before anything is read from it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  static_assert(detail::kMaxTableBytes == simdjson::SIMDJSON_MAXSIZE_BYTES);
  if (const std::string why = detail::tooLarge(static_cast<std::uintmax_t>(st.st_size));
      !why.empty()) {
    return refuse(why);
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  simdjson::padded_string bytes(size);
  if (bytes.data() == nullptr) throw std::bad_alloc();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) throw Error(file.string() + ": cannot be read: it shrank while being read");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

/// Parses and builds a table. The parser's buffers live only as long as this
/// call; `owned`, when given, holds the text and is freed once parsed.
std::unique_ptr<detail::TableData> parseTable(std::string_view text, bool padded,
                                              std::string origin, simdjson::padded_string* owned) {
  simdjson::dom::document doc;
  {
    simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
    if (const auto error = parser.allocate(text.size(), detail::kMaxDepth)) {
      throw Error(origin + ": cannot be parsed: " + simdjson::error_message(error));
    }
    auto root = parser.parse_into_document(doc, text.data(), text.size(), !padded);
    if (root.error()) throwSyntaxError(text, origin, root.error());
  }
  if (owned != nullptr) *owned = simdjson::padded_string();

  // Copy the used part of the tape and the text bytes into buffers of their
  // own size, so the table owns exactly what it needs. The same pass finds
  // the end of the text bytes and any true, false or null.
  const std::uint64_t* src = doc.tape.get();
  const std::size_t n = static_cast<std::size_t>(src[0] & detail::kPayloadMask) + 1;
  if (n >= UINT32_MAX) throw Error(origin + ": the table is too large");
  auto words = std::make_unique_for_overwrite<std::uint64_t[]>(n);
  std::uint64_t* dst = words.get();
  dst[0] = src[0];
  dst[n - 1] = src[n - 1];
  std::size_t lastText = SIZE_MAX;
  std::size_t badWord = 0;
  for (std::size_t i = 1; i + 1 < n;) {
    const std::uint64_t w = src[i];
    dst[i] = w;
    const auto type = static_cast<char>(w >> 56);
    if (type == 'l' || type == 'd' || type == 'u') {
      dst[i + 1] = src[i + 1];
      i += 2;
      continue;
    }
    if (type == '"') {
      lastText = static_cast<std::size_t>(w & detail::kPayloadMask);
    } else if ((type == 't' || type == 'f' || type == 'n') && badWord == 0) {
      badWord = i;
    }
    ++i;
  }
  doc.tape.reset();
  std::size_t textBytes = 0;
  if (lastText != SIZE_MAX) {
    std::uint32_t length;
    std::memcpy(&length, doc.string_buf.get() + lastText, sizeof length);
    textBytes = lastText + sizeof length + length + 1;
  }

  auto table = std::make_unique<detail::TableData>();
  table->origin = std::move(origin);
  table->words = std::move(words);
  table->strings = std::make_unique_for_overwrite<std::uint8_t[]>(textBytes + detail::kTextSlack);
  std::memcpy(table->strings.get(), doc.string_buf.get(), textBytes);
  std::memset(table->strings.get() + textBytes, 0, detail::kTextSlack);
  doc.string_buf.reset();
  table->tape = Tape{table->words.get(), table->strings.get()};

  if (badWord != 0) {
    throw Error(table->origin + ": " + locate(table->tape, badWord) +
                ": true, false and null are no value of a table");
  }
  checkUniqueKeys(table->tape, n, table->origin);
  Builder(*table).build();
  return table;
}

}  // namespace

TableLoader::TableLoader() = default;

TableLoader::~TableLoader() = default;

std::shared_ptr<const Table> TableLoader::parse(std::string_view json, std::string origin) {
  return std::shared_ptr<const Table>(
      new Table(parseTable(json, false, std::move(origin), nullptr)));
}

std::shared_ptr<const Table> TableLoader::loadFile(const std::filesystem::path& file) {
  simdjson::padded_string bytes = readFile(file);
  return std::shared_ptr<const Table>(
      new Table(parseTable(std::string_view(bytes), true, file.string(), &bytes)));
}

}  // namespace quorin::tables
