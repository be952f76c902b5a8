// Feeds arbitrary bytes to the table loader and walks whatever loads; and
// checks that the loader's one-pass tree writer takes the texts whose
// document tree is a record, writing the same tree, and no text that the
// loader would keep.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <quorin/error.hpp>
#include <quorin/tables/table.hpp>
#include <string_view>

#include "one_pass.hpp"
#include "tape.hpp"

namespace {

using quorin::tables::Kind;
using quorin::tables::Row;
using quorin::tables::Sheet;
using quorin::tables::Value;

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

void compareWriters(std::string_view text) {
  namespace detail = quorin::tables::detail;
  const simdjson::padded_string padded(text);
  detail::TableData fast;
  const bool taken = detail::writeTree(padded.data(), padded.size(),
                                       padded.size() + simdjson::SIMDJSON_PADDING, fast);
  std::unique_ptr<detail::TableData> reference;
  try {
    reference = detail::treeThroughDocument(text, false, "fuzz.json");
  } catch (const quorin::Error&) {
    // The writer leaves the keys of an index sheet to the index build: what
    // it takes the loader still refuses.
    if (taken) {
      try {
        quorin::tables::TableLoader().parse(text, "fuzz.json");
      } catch (const quorin::Error&) {
        return;
      }
      __builtin_trap();
    }
    return;
  }
  if (detail::typeAt(reference->tape, 1) != '{') {
    if (taken) __builtin_trap();
    return;
  }
  if (!taken) __builtin_trap();
  const std::size_t n = static_cast<std::size_t>(reference->words[0] & detail::kPayloadMask);
  if ((fast.words[0] & detail::kPayloadMask) != n) __builtin_trap();
  if (std::memcmp(fast.words.get(), reference->words.get(), n * sizeof(std::uint64_t)) != 0) {
    __builtin_trap();
  }
  for (std::size_t i = 1; i + 1 < n;) {
    const char type = detail::typeAt(reference->tape, i);
    if (type == '"' && detail::textAt(fast.tape, i) != detail::textAt(reference->tape, i)) {
      __builtin_trap();
    }
    i += type == 'l' || type == 'u' || type == 'd' ? 2 : 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  compareWriters(std::string_view(reinterpret_cast<const char*>(data), size));
  static quorin::tables::TableLoader loader;
  std::shared_ptr<const quorin::tables::Table> table;
  try {
    table = loader.parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const quorin::Error&) {
    return 0;
  }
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
        if (found && found->field("id") && found->whole("id") != id) __builtin_trap();
      }
    }
    seen = seen + sheet.at(static_cast<std::int64_t>(sheet.size())).has_value();
    seen = seen + table->findRow(sheet.name(), "id", 1).has_value();
  }
  return 0;
}
