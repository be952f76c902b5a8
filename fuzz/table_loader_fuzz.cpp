// Feeds arbitrary bytes to the table loader and walks whatever loads.

#include <cstddef>
#include <cstdint>
#include <quorin/error.hpp>
#include <quorin/tables/table.hpp>
#include <string_view>

namespace {

using quorin::tables::Kind;
using quorin::tables::Row;
using quorin::tables::Sheet;
using quorin::tables::Value;

// Counts one for the value itself plus what its accessors return, recursing through lists and
// records, so the total depends on each read.
std::size_t walk(const Value& v) {
  std::size_t seen = 1;
  switch (v.kind()) {
    case Kind::Whole:
      seen += v.whole().has_value() + v.real().has_value();
      break;
    case Kind::Real:
      seen += v.real().has_value() + v.whole().has_value();
      break;
    case Kind::Text:
      seen += v.text()->size();
      break;
    case Kind::List:
      for (Value e : v.elements()) seen += walk(e);
      // Probes both sides of the end: a list of 3 is asked for at(2) and at(3). For an empty list
      // both indexes lie outside it.
      seen += v.size() + v.at(v.size() - 1).has_value() + v.at(v.size()).has_value();
      break;
    case Kind::Record:
      for (quorin::tables::Member m : v.members()) seen += m.name.size() + walk(m.value);
      seen += v.size() + v.field("id").has_value();
      break;
    case Kind::Empty:
      seen += v.size() + v.at(0).has_value() + v.field("id").has_value();
      break;
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and reused for later ones.
  static quorin::tables::TableLoader loader;
  std::shared_ptr<const quorin::tables::Table> table;
  try {
    table = loader.parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const quorin::Error&) {
    // A refused input is a normal outcome; an exception of another type escapes and ends the run.
    return 0;
  }
  // Volatile, so the compiler must keep the stores and the reads that feed them.
  volatile std::size_t seen = 0;
  for (const Sheet& sheet : table->sheets()) {
    seen = seen + sheet.size();
    if (sheet.isIndex()) {
      for (std::int64_t id : sheet.ids()) seen = seen + *sheet.position(id);
      continue;
    }
    for (Row row : sheet.rows()) {
      seen = seen + walk(row.value());
      if (auto id = row.whole("id")) {
        // Whatever a lookup finds carries the id asked for (or none at all).
        auto found = table->rowById(sheet.name(), *id);
        // Compares optionals: an id field that is present but not whole gives an empty one, which
        // differs from `id` and traps.
        if (found && found->field("id") && found->whole("id") != id) __builtin_trap();
      }
    }
    // One past the last row.
    seen = seen + sheet.at(static_cast<std::int64_t>(sheet.size())).has_value();
    seen = seen + table->findRow(sheet.name(), "id", 1).has_value();
  }
  return 0;
}
