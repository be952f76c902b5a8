// quorin table [SET [TABLE [SHEET (ID | --at N)]]]

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <quorin/tables/table_store.hpp>
#include <string>
#include <vector>

#include "commands.hpp"

#ifndef QUORIN_DEFAULT_SKIN_DIR
// Used when the build defines no folder; being relative, it is looked up from the current
// directory.
#define QUORIN_DEFAULT_SKIN_DIR "skin"
#endif

namespace quorin::tools {
namespace {

// An installed tool's table sets: share/quorin/skin beside its bin/ folder;
// else (a tool built in the source tree) the tree's skin/.
std::filesystem::path defaultSkinRoot() {
  // The error_code forms keep a missing /proc/self/exe or folder from throwing, so that the
  // fallback is reached. A tool at /opt/q/bin/quorin looks in /opt/q/share/quorin/skin.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path installed = exe.parent_path().parent_path() / "share/quorin/skin";
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return QUORIN_DEFAULT_SKIN_DIR;
}

using tables::Kind;
using tables::Value;

// Calls itself for each child, so its stack use follows the nesting of the value. The kind is
// checked first, which is what lets each branch dereference its optional. An Empty value prints as
// {}, even if it was written [].
nlohmann::ordered_json toJson(const Value& v) {
  switch (v.kind()) {
    case Kind::Whole:
      return *v.whole();
    case Kind::Real:
      return *v.real();
    case Kind::Text:
      return std::string(*v.text());
    case Kind::List: {
      auto out = nlohmann::ordered_json::array();
      for (Value e : v.elements()) out.push_back(toJson(e));
      return out;
    }
    case Kind::Record: {
      auto out = nlohmann::ordered_json::object();
      // When a record repeats a name, the later value replaces the earlier one and keeps its place
      // in the output.
      for (tables::Member m : v.members()) out[std::string(m.name)] = toJson(m.value);
      return out;
    }
    case Kind::Empty:
      break;
  }
  return nlohmann::ordered_json::object();
}

template <class T>
std::errc parseNumber(const std::string& s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops at the first character it cannot use, so "12x" would pass as 12 without this
  // check. A number out of range keeps its own error code.
  if (ec == std::errc() && end != s.data() + s.size()) return std::errc::invalid_argument;
  return ec;
}

// An id as written: a whole number of 64 bits (in decimal, or as a real
// whose exact value is whole: 612.0, 6.12e2), or no id at all (a fraction,
// 1.00000000000000001 among them, or a number past 64 bits). Read exactly:
// no rounding.
enum class IdForm { Whole, NotAnId };

// Keeps the number as decimal digits and a power of ten, so no double is involved. 6.12e2 gives
// digits "612" with exponent -2 + 2 = 0, hence 612. 612.0 gives "6120" with exponent -1, and
// dropping the zero leaves "612" with 0. On NotAnId, id is left as it was.
IdForm parseId(std::string_view s, std::int64_t& id) {
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  std::string digits;  // of the mantissa, leading zeros dropped
  long long exponent = 0;
  bool any = false, point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      // Dropping leading zeros makes an empty string mean zero and lets the length count real
      // digits: 0.05 is "5" with exponent -2.
      if (c != '0' || !digits.empty()) digits += c;
      if (point) --exponent;
    } else {
      break;
    }
  }
  // At least one digit is required, which turns away "", "-" and ".".
  if (!any) return IdForm::NotAnId;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    // The sign is stepped over whether it is + or -, but only '-' makes down true; the increment
    // sits in the last comparison for that reason.
    const bool down = i < s.size() && (s[i] == '-' || s[i] == '+') && s[i++] == '-';
    long long e = 0;
    bool expDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      expDigits = true;
      // Capped so that a long exponent cannot overflow. For an argument of ordinary length the cap
      // is still far past the 19 digits allowed below.
      e = std::min(e * 10 + (s[i] - '0'), 1'000'000'000LL);
    }
    if (!expDigits) return IdForm::NotAnId;
    exponent += down ? -e : e;
  }
  if (i != s.size()) return IdForm::NotAnId;
  // The value is digits x 10^exponent.
  if (digits.empty()) {
    // Zero is whole whatever its exponent, so 0e999 and -0.0 are both id 0.
    id = 0;
    return IdForm::Whole;
  }
  // Stops at exponent 0, since zeros before the point count: 100 stays 100. The digits never run
  // out, because the first one is not 0.
  while (digits.back() == '0' && exponent < 0) {  // trailing zeros of a fraction
    digits.pop_back();
    ++exponent;
  }
  // With the zeros gone, a negative exponent means a true fraction: 1.50 is left as "15" with -1.
  // 1.00000000000000001 ends in 1, so nothing is dropped and it is refused.
  const bool whole = exponent >= 0;
  // The number of digits before the point.
  const long long wholeDigits = static_cast<long long>(digits.size()) + exponent;
  // The largest 19-digit number is below 2^64, so the sum that follows cannot overflow. It also
  // bounds the loop, which would otherwise run a billion times for 1e1000000000.
  if (wholeDigits > 19) return IdForm::NotAnId;
  std::uint64_t magnitude = 0;  // of the whole part; at most 19 digits fit
  for (long long k = 0; k < wholeDigits; ++k) {
    // Past the last digit come the zeros that the exponent adds: 12e2 takes 1 and 2, then two
    // zeros, and gives 1200.
    magnitude =
        magnitude * 10 +
        (k < static_cast<long long>(digits.size()) ? static_cast<unsigned>(digits[k] - '0') : 0);
  }
  if (!whole) return IdForm::NotAnId;
  // The negative side reaches one further: -9223372036854775808 is an id, 9223372036854775808 is
  // not.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  if (magnitude > limit) return IdForm::NotAnId;
  // Negated while unsigned, where wrapping is defined; the magnitude 2^63 has no positive signed
  // form to negate.
  id = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return IdForm::Whole;
}

constexpr const char* kUsage =
    "usage: quorin table\n"
    "       quorin table SET\n"
    "       quorin table SET TABLE\n"
    "       quorin table SET TABLE SHEET ID\n"
    "       quorin table SET TABLE SHEET --at N\n";

int usage(std::ostream& err, const std::string& problem) {
  return usageMistake(err, "table", problem, kUsage);
}

std::string inQuotes(std::string_view s) { return "'" + std::string(s) + "'"; }

// Names an entry that could not be read and was left out.
void skipped(std::ostream& err, const tables::TableStore::SetScan::Skipped& s) {
  err << "quorin table: skipped " << inQuotes(s.path.string())
      << ", which cannot be read: " << s.reason << "\n";
}

// The names of the fields that a sheet's rows carry, in first-written order.
std::vector<std::string_view> fieldNames(const tables::Sheet& sheet) {
  std::vector<std::string_view> names;
  for (tables::Row row : sheet.rows()) {
    for (tables::Member m : row.fields()) {
      // A linear search keeps the first-written order. Its cost is rows times fields times
      // distinct names, and runTable() pays it only to explain an id that was not found.
      if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    }
  }
  return names;
}

}  // namespace

int runTable(Args args, std::ostream& out, std::ostream& err) {
  // This pass judges only arguments that begin with a dash; the counts are checked after it. A
  // lone -5 passes as the fourth argument, being an id. After --at it passes too, and is then
  // refused as a negative position.
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A dash starts an option, except in an id or a position (-5 is a number).
    if (!args[i].starts_with("-")) continue;
    const bool number = (i == 3 && !args[i].starts_with("--")) || (i == 4 && args[3] == "--at");
    if (number) continue;
    if (args[i] != "--at") return usage(err, strayArgument(args[i]));
    if (i != 3) return usage(err, "--at N follows SET TABLE SHEET");
    if (i + 1 == args.size()) return usage(err, "--at needs a position");
  }
  // The --at form is the only one with five arguments. The checks below leave zero, one, two, four
  // or five, and the rest of the function relies on that.
  const bool byPosition = args.size() == 5 && args[3] == "--at";
  if (args.size() == 3) return usage(err, "SHEET needs an ID or --at N");
  if ((args.size() == 5 && !byPosition) || args.size() > 5) {
    return usage(err, "too many arguments");
  }
  // The id or position: a whole number of 64 bits (an id may be written as a
  // real whose value is whole: 1.0 is id 1).
  std::int64_t whole = 0;
  // The number is checked before any folder is looked at, so a badly written one returns 2
  // wherever the tables are.
  if (args.size() > 2) {
    const std::string& number = args.back();
    if (byPosition) {
      if (parseNumber(number, whole) != std::errc()) {
        return usage(err, inQuotes(number) + " is not a position");
      }
      if (whole < 0) return usage(err, "a position is 0 or more, not " + number);
    } else {
      const IdForm form = parseId(number, whole);
      if (form == IdForm::NotAnId) {
        return usage(err, inQuotes(number) + " is not an id: ids are whole numbers of 64 bits");
      }
    }
  }

  const char* env = std::getenv("QUORIN_SKIN_DIR");
  // A variable set to the empty string counts as not set.
  const bool fromEnv = env != nullptr && *env != '\0';
  const std::filesystem::path root = fromEnv ? std::filesystem::path(env) : defaultSkinRoot();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    err << "quorin table: " << (fromEnv ? "QUORIN_SKIN_DIR names " : "the table folder ")
        << inQuotes(root.string()) << ", which is not a folder\n";
    return 1;
  }
  tables::TableStore store(root);
  if (args.empty()) {
    tables::TableStore::SetScan scan = store.scanSets();
    // Each set's tables that can be read; the rest are named with the others.
    for (const std::string& set : scan.names) {
      tables::TableStore::TableScan tables = store.scanTables(set);
      out << set << ": " << tables.names.size() << " tables\n";
      scan.skipped.insert(scan.skipped.end(), tables.skipped.begin(), tables.skipped.end());
      if (tables.unreadableSet) scan.skipped.push_back(*tables.unreadableSet);
    }
    // Unreadable sets and unreadable tables were gathered at different times; sorting by path puts
    // them in one order.
    std::sort(scan.skipped.begin(), scan.skipped.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    for (const tables::TableStore::SetScan::Skipped& s : scan.skipped) {
      // The root itself may be the entry that failed; it is then named as the table folder, along
      // with where that setting came from.
      if (s.path == root) {
        err << "quorin table: " << (fromEnv ? "QUORIN_SKIN_DIR names " : "the table folder ")
            << inQuotes(root.string()) << ", which cannot be read: " << s.reason << "\n";
      } else {
        skipped(err, s);
      }
    }
    // What could be read has been printed by now; the status still says that something was left
    // out.
    return scan.skipped.empty() ? 0 : 1;
  }
  const std::string& set = args[0];
  auto noSet = [&] {
    err << "quorin table: no set " << inQuotes(set) << " in " << root.string() << "\n";
    return 1;
  };
  if (args.size() == 1) {
    const tables::TableStore::TableScan scan = store.scanTables(set);
    if (scan.unreadableSet) {
      err << "quorin table: the set " << inQuotes(set) << " in " << root.string()
          << " cannot be read: " << scan.unreadableSet->reason << "\n";
      return 1;
    }
    // A set in which the scan finds nothing, neither a table nor a skipped entry, is reported as
    // missing.
    if (scan.names.empty() && scan.skipped.empty()) return noSet();
    for (const std::string& name : scan.names) out << name << "\n";
    for (const tables::TableStore::SetScan::Skipped& s : scan.skipped) {
      skipped(err, s);
    }
    return scan.skipped.empty() ? 0 : 1;
  }
  const std::string& name = args[1];
  auto table = store.load(set, name);
  if (!table) {
    // An empty result from load() does not tell whether the set or the table is missing, so the
    // folder is checked to choose the message. A set name holding ".." is answered as no set, even
    // where the path exists.
    if (!std::filesystem::is_directory(root / set, ec) || set.find("..") != std::string::npos) {
      return noSet();
    } else {
      err << "quorin table: the set " << inQuotes(set) << " has no table " << inQuotes(name)
          << "\n";
    }
    return 1;
  }
  if (args.size() == 2) {
    for (const tables::Sheet& sheet : table->sheets()) {
      out << sheet.name() << ": " << sheet.size() << (sheet.isIndex() ? " keys" : " rows") << "\n";
    }
    return 0;
  }

  const std::string& sheetName = args[2];
  const std::string& number = args.back();
  const std::string where = "sheet " + inQuotes(sheetName) + " of " + set + "/" + name;
  const std::optional<tables::Sheet> sheet = table->sheet(sheetName);
  if (!sheet) {
    err << "quorin table: " << set << "/" << name << " has no sheet " << inQuotes(sheetName)
        << "; its sheets:";
    for (const tables::Sheet& s : table->sheets()) err << ' ' << s.name();
    err << "\n";
    return 1;
  }
  // An index sheet counts keys, not rows, so neither an id nor a position is looked up in it.
  if (sheet->isIndex()) {
    err << "quorin table: " << where << " is an index sheet; name its row sheet\n";
    return 1;
  }

  std::optional<tables::Row> row;
  if (byPosition) {
    row = sheet->at(whole);
  } else {
    row = table->rowById(sheetName, whole);
  }
  // A failed id search may mean that the rows have no ids at all, which deserves another answer.
  // The sheet must have rows here, or size() - 1 in the message would wrap around.
  if (!row && !byPosition && sheet->size() > 0) {
    const std::vector<std::string_view> fields = fieldNames(*sheet);
    if (std::find(fields.begin(), fields.end(), "id") == fields.end()) {
      err << "quorin table: the rows of " << where << " carry no id; their fields:";
      for (std::size_t i = 0; i < fields.size(); ++i) err << (i == 0 ? " " : ", ") << fields[i];
      err << "; pick a row by its position with --at N (0 to " << sheet->size() - 1 << ")\n";
      return 1;
    }
  }
  if (!row) {
    // Prints the number as it was typed, so 1.0 is not shown as 1.
    err << "quorin table: no row " << (byPosition ? "at position " : "with id ") << number << " in "
        << where;
    if (byPosition) err << " (" << sheet->size() << " rows)";
    err << "\n";
    return 1;
  }
  out << toJson(row->value()).dump(2) << "\n";
  return 0;
}

}  // namespace quorin::tools
