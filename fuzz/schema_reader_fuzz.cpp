// Feeds arbitrary bytes to the schema description reader, loads what reads and
// runs every record constructor in both builds. A quorin::Error is a normal
// rejection; anything else escapes and is a finding. Each built tree must hold
// exactly the records and fields the reader counted for its type, and equal the
// tree an observed runtime builds call by call (or fail with the same error).

#include <cstddef>
#include <cstdint>
#include <quorin/error.hpp>
#include <quorin/schema/internal/schema.hpp>
#include <string>
#include <string_view>

namespace {

using quorin::schema::TreeSize;
using quorin::zero::Record;
using quorin::zero::Value;

// Records, fields, bytes of texts and array keys, and depth of a built tree
// (nesting is bounded by the reader).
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
  if (const quorin::zero::Array* a = v.asArray()) {
    if (a->key()) out.text += a->key()->size();
    count(a->elementTemplate(), depth, out);
  }
}

// Whether two trees hold the same types, builds, fields and values.
bool same(const Value& a, const Value& b);

bool sameRecord(const Record& a, const Record& b) {
  if (a.typeName() != b.typeName() || a.build() != b.build() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a.nameAt(i) != b.nameAt(i) || !same(a.valueAt(i), b.valueAt(i))) return false;
  return true;
}

bool same(const Value& a, const Value& b) {
  if (a.form() != b.form()) return false;
  if (const Record* r = a.asRecord()) return sameRecord(*r, *b.asRecord());
  if (const quorin::zero::Array* x = a.asArray()) {
    const quorin::zero::Array& y = *b.asArray();
    return x->key() == y.key() && x->size() == y.size() &&
           same(x->elementTemplate(), y.elementTemplate());
  }
  if (auto e = a.asEnum())
    return e->enumeration->name() == b.asEnum()->enumeration->name() &&
           e->index == b.asEnum()->index;
  return a == b;
}

// Work done per input at most, in records and fields built (64 bytes of text
// copied count as one): a description may hold many types near the bounds.
constexpr std::uint64_t kBudget = 2'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<quorin::schema::Schema> schema, observed;
  try {
    schema = std::make_unique<quorin::schema::Schema>(
        quorin::schema::readDescription(text, "fuzz.schema"));
  } catch (const quorin::Error&) {
    return 0;
  }
  // The same description built call by call through an observed runtime.
  observed = std::make_unique<quorin::schema::Schema>(
      quorin::schema::readDescription(text, "fuzz.schema"),
      quorin::zero::Runtime([](const quorin::zero::Call&) {}));
  std::uint64_t work = 0;
  for (const quorin::schema::MakerEntry& m : schema->maker()) {
    if (!m.type) continue;
    const TreeSize& counted = m.type->tree;
    work += 2 * (counted.records + counted.fields + counted.text / 64);  // built twice
    if (work > kBudget) break;
    quorin::zero::RecordRef r, steps;
    std::string failed;
    try {
      r = schema->construct(*m.type, m.build);
    } catch (const quorin::Error& e) {
      failed = e.what();  // reaches an undeclared type
    }
    const quorin::schema::MakerEntry* twin = observed->findMaker(m.name);
    try {
      steps = observed->construct(*twin->type, twin->build);
    } catch (const quorin::Error& e) {
      if (failed != e.what()) __builtin_trap();
      continue;
    }
    if (!r || !sameRecord(*r, *steps)) __builtin_trap();
    TreeSize built;
    countRecord(*r, 1, built);
    // The reader counts keys as a data build holds them; a lite build's own
    // arrays hold none.
    const bool textCounted = m.build == quorin::zero::Build::Data ? built.text == counted.text
                                                                  : built.text <= counted.text;
    if (built.records != counted.records || built.fields != counted.fields || !textCounted ||
        built.depth != counted.depth || r->build() != m.build)
      __builtin_trap();
  }
  return 0;
}
