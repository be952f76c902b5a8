// Feeds arbitrary bytes to the literal reader behind strToTable. Whatever it
// accepts is written back as a literal, which must read again to the same
// text; the reader must stay within its depth and length bounds.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <quorin/gameui/formatting.hpp>
#include <quorin/gameui/literal.hpp>
#include <quorin/zero/table.hpp>

namespace {

using quorin::zero::Value;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "strtotable_fuzz: %s\n", what);
  std::abort();
}

// The value as a literal; `depth` counts the tables around it.
void write(const Value& v, std::string& out, int depth) {
  if (depth > quorin::gameui::kLiteralMaxDepth) fail("a table nested beyond the bound");
  if (v.isNil()) {
    out += "nil";
  } else if (auto b = v.asBool()) {
    out += *b ? "true" : "false";
  } else if (auto t = v.asText()) {
    out += '"';
    for (const char c : *t) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%u", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += buf;
    }
    out += '"';
  } else if (auto i = v.asInteger()) {
    out += std::to_string(*i);
  } else if (auto d = v.asNumber()) {
    if (*d != *d) fail("a NaN was read");
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    const std::string_view s(buf);
    if (s == "inf" || s == "-inf")
      out += s[0] == '-' ? "-1e999" : "1e999";
    else
      out += s;
  } else if (const quorin::zero::Table* t = v.asTable()) {
    out += '{';
    for (auto e : *t) {
      out += '[';
      write(e.key, out, depth + 1);
      out += "]=";
      write(e.value, out, depth + 1);
      out += ',';
    }
    out += '}';
  } else {
    fail("a value of a form no literal has");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Value> v = quorin::gameui::readLiteral(text);
  // strToTable gives exactly what the reader gives.
  const Value viaHelper = quorin::gameui::strToTable(Value(text));
  if (v.has_value() != !viaHelper.isNil() && !(v && v->isNil())) fail("strToTable disagrees");
  if (!v) return 0;
  if (size > quorin::gameui::kLiteralMaxLength) fail("a text beyond the length bound was read");
  std::string once;
  write(*v, once, 0);
  const std::optional<Value> again = quorin::gameui::readLiteral(once);
  if (!again && once.size() <= quorin::gameui::kLiteralMaxLength)
    fail("a written literal does not read");
  if (again) {
    std::string twice;
    write(*again, twice, 0);
    if (twice != once) fail("a literal reads back differently");
  }
  return 0;
}
