// Feeds arbitrary bytes to the schema description reader, loads what reads and
// runs every record constructor in both builds. A quorin::Error is a normal
// rejection; anything else escapes and is a finding. Each built tree must hold
// exactly the records and fields the reader counted for its type.

#include <cstddef>
#include <cstdint>
#include <quorin/error.hpp>
#include <quorin/schema/internal/schema.hpp>
#include <string_view>

namespace {

using quorin::schema::TreeSize;
using quorin::zero::Record;
using quorin::zero::Value;

// Records, fields, text bytes and depth of a built tree (nesting is bounded by the reader).
void count(const Value& v, std::uint32_t depth, TreeSize& out);

void countRecord(const Record& r, std::uint32_t depth, TreeSize& out) {
  ++out.records;
  out.fields += r.size();
  if (depth > out.depth) out.depth = depth;
  for (std::size_t i = 0; i < r.size(); ++i) count(r.valueAt(i), depth + 1, out);
}

void count(const Value& v, std::uint32_t depth, TreeSize& out) {
  if (auto text = v.asText()) out.text += text->size();
  if (const Record* r = v.asRecord()) countRecord(*r, depth, out);
  if (const quorin::zero::Array* a = v.asArray()) count(a->elementTemplate(), depth, out);
}

// Work done per input at most, in records and fields built (64 bytes of text
// copied count as one): a description may hold many types near the bounds.
constexpr std::uint64_t kBudget = 2'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<quorin::schema::Schema> schema;
  try {
    schema = std::make_unique<quorin::schema::Schema>(
        quorin::schema::readDescription(text, "fuzz.schema"));
  } catch (const quorin::Error&) {
    return 0;
  }
  std::uint64_t work = 0;
  for (const quorin::schema::MakerEntry& m : schema->maker()) {
    if (!m.type) continue;
    const TreeSize& counted = m.type->tree;
    work += counted.records + counted.fields + counted.text / 64;
    if (work > kBudget) break;
    quorin::zero::RecordRef r;
    try {
      r = schema->construct(*m.type, m.build);
    } catch (const quorin::Error&) {
      continue;  // reaches an undeclared type
    }
    TreeSize built;
    countRecord(*r, 1, built);
    if (built.records != counted.records || built.fields != counted.fields ||
        built.text != counted.text || built.depth != counted.depth || r->build() != m.build)
      __builtin_trap();
  }
  return 0;
}
