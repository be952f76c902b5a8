/*
 * Turns property list XML into a tree of PlistValue. parsePlist loads the text with pugixml,
 * checks that <plist> holds a <dict>, and hands that to Reader, where dict and value call each
 * other down the tree. Anything malformed throws an Error naming the source, mostly with a line
 * number, so a caller gets a whole tree or none.
 */
#include <quorin/engine/plist.hpp>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <unordered_set>

#include <pugixml.hpp>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>

namespace quorin::engine {

namespace {

// Arrays and dictionaries nested deeper than this are refused (the reader
// recurses once per level).
constexpr int kMaxDepth = 256;

struct Reader {
  std::string_view text;
  const std::string& source;

  int lineAt(std::ptrdiff_t offset) const {
    int line = 1;
    for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i)
      if (text[static_cast<std::size_t>(i)] == '\n') ++line;
    return line;
  }
  [[noreturn]] void fail(const pugi::xml_node& n, const std::string& what) const {
    throw Error(source + ":" + std::to_string(lineAt(n.offset_debug())) + ": " + what);
  }

  // `depth` is the number of arrays and dictionaries around this value: 1 for an entry of the top
  // dictionary.
  PlistValue value(const pugi::xml_node& n, int depth) const {
    const std::string_view name = n.name();
    const std::string body = n.child_value();
    PlistValue out;
    // These three keep the raw text and the default kind, so a date or data element is not
    // decoded.
    if (name == "string" || name == "date" || name == "data") {
      out.string = body;
      return out;
    }
    if (name == "true" || name == "false") {
      out.kind = PlistValue::Kind::Bool;
      out.boolean = name == "true";
      return out;
    }
    if (name == "integer") {
      std::int64_t i = 0;
      const char* b = body.data();
      const char* e = b + body.size();
      auto [p, ec] = std::from_chars(b, e, i);
      // from_chars skips no leading space and takes no plus sign, so " 5" and "+5" fail here, as
      // do "5x" and a number too big for 64 bits.
      if (ec != std::errc() || p != e || body.empty())
        fail(n, "<integer> '" + body + "' is not a whole number");
      out.kind = PlistValue::Kind::Integer;
      out.integer = i;
      return out;
    }
    if (name == "real") {
      char* end = nullptr;
      const double d = std::strtod(body.c_str(), &end);
      // The whole body must be consumed. strtod also reads "inf" and "nan", so a Real can be
      // non-finite and its users have to check.
      if (body.empty() || end != body.c_str() + body.size())
        fail(n, "<real> '" + body + "' is not a number");
      out.kind = PlistValue::Kind::Real;
      out.real = d;
      return out;
    }
    // At depth 255 a container is still read and becomes level 256; one more inside it is refused
    // before the recursion goes on.
    if ((name == "array" || name == "dict") && depth >= kMaxDepth)
      fail(n, "<" + std::string(name) + "> nested deeper than " + std::to_string(kMaxDepth) +
                  " levels");
    if (name == "array") {
      out.kind = PlistValue::Kind::Array;
      for (const pugi::xml_node& c : n.children())
        if (c.type() == pugi::node_element) out.items.push_back(value(c, depth + 1));
      return out;
    }
    if (name == "dict") return dict(n, depth + 1);
    fail(n, "unknown element <" + std::string(name) + ">");
  }

  PlistValue dict(const pugi::xml_node& n, int depth) const {
    PlistValue d;
    d.kind = PlistValue::Kind::Dict;
    // The views point into the XML document, which outlives this call, and not into d.keys, whose
    // strings may move as it grows.
    std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>> seen;
    pugi::xml_node c = n.first_child();
    auto nextElement = [](pugi::xml_node x) {
      while (x && x.type() != pugi::node_element) x = x.next_sibling();
      return x;
    };
    // Each turn takes a key and the element after it. The step to `v` at the end makes the loop go
    // on from the value, so k1 v1 k2 v2 is read in two turns.
    for (c = nextElement(c); c; c = nextElement(c.next_sibling())) {
      if (std::string_view(c.name()) != "key")
        fail(c, "<dict> holds <" + std::string(c.name()) + "> where a <key> belongs");
      pugi::xml_node v = nextElement(c.next_sibling());
      if (!v) fail(c, "key '" + std::string(c.child_value()) + "' has no value");
      if (!seen.insert(c.child_value()).second)
        fail(c, "key '" + std::string(c.child_value()) + "' given twice");
      d.keys.emplace_back(c.child_value());
      d.items.push_back(value(v, depth));
      c = v;
    }
    return d;
  }
};

}  // namespace

// A linear scan that relies on keys[i] naming items[i]. The pointer is into this value and lasts
// only while its items stay put.
const PlistValue* PlistValue::find(std::string_view key) const {
  if (kind != Kind::Dict) return nullptr;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

PlistValue parsePlist(std::string_view text, const std::string& source) {
  Reader r{text, source};
  pugi::xml_document doc;
  // load_buffer parses its own copy, so `text` stays as given and lineAt can still count in it.
  const pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size());
  if (!res)
    throw Error(source + ":" + std::to_string(r.lineAt(res.offset)) +
                ": malformed XML: " + res.description());
  const pugi::xml_node plist = doc.child("plist");
  if (!plist) throw Error(source + ": no <plist> element");
  pugi::xml_node top = plist.first_child();
  while (top && top.type() != pugi::node_element) top = top.next_sibling();
  if (!top || std::string_view(top.name()) != "dict")
    throw Error(source + ": the top value of <plist> is not a <dict>");
  return r.dict(top, 1);
}

}  // namespace quorin::engine
