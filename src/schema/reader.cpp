// Reader of the schema description format (docs/schema-format.md).

#include <charconv>
#include <unordered_set>

#include "quorin/error.hpp"
#include "quorin/schema/internal/schema.hpp"

namespace quorin::schema {

// Turns the text of a schema description into a Description, one line at a time. readDescription
// cuts the text at newlines and gives each line its own LineReader, whose cursor moves left to
// right as words, quoted texts and defaults are taken off it. An unindented line opens a type or
// an enumeration, and the indented lines after a type add fields to it until the next heading or
// the end. The first mistake throws an Error with file and line, so the caller gets no partial
// result. treeName gives the printable name of a Tree value.
std::string_view treeName(Tree t) {
  switch (t) {
    case Tree::State:
      return "state";
    case Tree::Request:
      return "request";
    case Tree::Both:
      return "both";
    case Tree::RequestElement:
      return "request element";
    case Tree::Never:
      return "never built";
  }
  return "?";
}

namespace {

// Cursor over a single line. It holds views of the line and of the file name, so both must outlive
// it, and its position never moves back.
class LineReader {
 public:
  LineReader(std::string_view line, std::string_view file, int number)
      : s_(line), file_(file), line_(number) {}

  // Being noreturn lets parseMark end in this call without returning a value.
  [[noreturn]] void fail(const std::string& what) const {
    throw Error(std::string(file_) + ":" + std::to_string(line_) + ": " + what);
  }

  // Counting `\r` as a blank lets lines that end in CRLF read like those that end in LF.
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= s_.size();
  }
  // Gives `\0` at the end of the line, so a test for a quote or bracket simply fails there and
  // needs no bounds check.
  char peek() {
    skipBlanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
  // Blanks before the cursor stay skipped even when the character does not match.
  bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // A bare word: a run of non-blank characters other than `"`, `[` and `]`.
  std::string word(const char* what) {
    skipBlanks();
    std::size_t start = pos_;
    if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '['))
      fail(std::string("expected ") + what);
    // Brackets and quotes end a word without being taken, so `[Name]` yields `Name` and leaves `]`
    // for the caller to consume.
    while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\t' && s_[pos_] != '\r' &&
           s_[pos_] != ']' && s_[pos_] != '[' && s_[pos_] != '"')
      ++pos_;
    if (start == pos_) fail(std::string("expected ") + what);
    return std::string(s_.substr(start, pos_ - start));
  }

  // Reads a text in double quotes and resolves its escapes. Blanks inside the quotes are kept, and
  // the closing quote must be on the same line.
  std::string quoted(const char* what) {
    skipBlanks();
    if (pos_ >= s_.size() || s_[pos_] != '"')
      fail(std::string("expected ") + what + " in double quotes");
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= s_.size()) fail("unterminated text");
      char c = s_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= s_.size()) fail("unterminated escape");
      char e = s_[pos_++];
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'u': {
          if (pos_ + 4 > s_.size()) fail("bad \\u escape");
          unsigned cp = 0;
          auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, cp, 16);
          // Parsing stops at the first character that is no hex digit, so `12G4` ends after two
          // characters and is refused here.
          if (r.ptr != s_.data() + pos_ + 4) fail("bad \\u escape");
          pos_ += 4;
          if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
          } else if (cp < 0x800) {
            // Two-byte UTF-8: the top five bits, then the low six. 0xE9 gives 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
          }
          break;
        }
        default:
          fail(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }

  // Accepts an optional minus and at least one digit; an empty word, `-` and `+5` are not numbers.
  // Length is not limited here, so toNumber still has to catch values too large for 64 bits.
  static bool isNumber(std::string_view w) {
    std::size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
    if (i >= w.size()) return false;
    for (; i < w.size(); ++i)
      if (w[i] < '0' || w[i] > '9') return false;
    return true;
  }

  std::int64_t toNumber(std::string_view w) {
    std::int64_t v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size())
      fail("bad number `" + std::string(w) + "`");
    return v;
  }

  // Picks the kind of default from its first character or word: `"` starts a text, `[` an array,
  // digits make a number, `enum` takes a name and a position, and whatever word is left names a
  // record type. That name is not looked up here, so it may be declared further down.
  Default defaultValue() {
    Default d;
    char c = peek();
    if (c == '"') {
      d.kind = Default::Kind::Text;
      d.text = quoted("a text");
      return d;
    }
    if (consume('[')) {
      d.kind = Default::Kind::Array;
      if (peek() == '"') {
        // The template shows what kind of element the array holds and carries no content: `[""]`
        // for texts, `[0]` for numbers, `[Name]` for a type.
        if (!quoted("a text template").empty()) fail("a text element template must be \"\"");
        d.scalarTemplate = d.textTemplate = true;
      } else {
        std::string w = word("an element template");
        if (isNumber(w)) {
          d.scalarTemplate = true;
          d.number = toNumber(w);
          if (d.number != 0) fail("a number element template must be 0");
        } else {
          d.typeName = std::move(w);
        }
      }
      if (!consume(']')) fail("expected `]` after the element template");
      return d;
    }
    std::string w = word("a default");
    if (isNumber(w)) {
      d.kind = Default::Kind::Number;
      d.number = toNumber(w);
      return d;
    }
    // Tested before the record case, so `enum` cannot serve as the name of a record type in a
    // default.
    if (w == "enum") {
      d.kind = Default::Kind::Enum;
      d.typeName = word("an enumeration name");
      std::string pos = word("an enumeration position");
      if (!isNumber(pos)) fail("expected an enumeration position, not `" + pos + "`");
      d.enumIndex = static_cast<int>(toNumber(pos));
      if (d.enumIndex < 1) fail("enumeration positions count from 1");
      return d;
    }
    d.kind = Default::Kind::Record;
    d.typeName = std::move(w);
    return d;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  std::string_view file_;
  int line_;
};

// A `-` gives nullopt, which keeps "no mark stated" apart from the mark `never`.
std::optional<Tree> parseMark(LineReader& r, const std::string& w) {
  if (w == "state") return Tree::State;
  if (w == "request") return Tree::Request;
  if (w == "both") return Tree::Both;
  if (w == "request-element") return Tree::RequestElement;
  if (w == "never") return Tree::Never;
  if (w == "-") return std::nullopt;
  r.fail("unknown tree mark `" + w + "` (state, request, both, request-element, never or -)");
}

}  // namespace

Description readDescription(std::string_view text, std::string_view file) {
  Description d;
  d.file = std::string(file);
  // Types and enumerations share this one set, so an enumeration cannot reuse the name of a type.
  std::unordered_set<std::string> names;
  // The type that field lines are added to, or null before the first type and after an enumeration
  // heading. It points into d.entries, so it is cleared before another entry is appended, which
  // could move the elements.
  TypeDesc* open = nullptr;
  std::size_t expected = 0;
  int openLine = 0;

  // Compares the declared field count with the fields read, so a lost or extra line is caught.
  // Does nothing when no type is open.
  auto closeType = [&](int atLine) {
    if (!open) return;
    if (open->fields.size() != expected)
      throw Error(d.file + ":" + std::to_string(openLine) + ": type `" + open->name +
                  "` declares " + std::to_string(expected) + " fields but " +
                  std::to_string(open->fields.size()) + " follow (up to line " +
                  std::to_string(atLine) + ")");
    open = nullptr;
  };

  int lineNo = 0;
  std::size_t pos = 0;
  // With `<=`, empty text and the empty piece after a final newline still pass through once; the
  // checks on `end` then leave the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    LineReader r(line, d.file, lineNo);
    // A `#` starts a comment just as the first non-blank character of a line; after a default it
    // is an unexpected word.
    if (r.atEnd() || r.peek() == '#') {
      if (end == text.size()) break;
      continue;
    }
    // Reading line[0] needs the check above, which has already skipped empty lines.
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented) {
      if (!open) r.fail("a field line outside a type");
      FieldDesc f;
      f.line = lineNo;
      f.name = r.word("a field name");
      f.value = r.defaultValue();
      // The suffixes may come in either order, as in `secret by "id"`.
      while (!r.atEnd()) {
        std::string w = r.word("`by` or `secret`");
        if (w == "by") {
          if (f.value.kind != Default::Kind::Array) r.fail("only an array field takes a key");
          if (f.value.key) r.fail("a second key");
          f.value.key = r.quoted("a key");
        } else if (w == "secret") {
          f.secret = true;
        } else {
          r.fail("unexpected `" + w + "` after the default");
        }
      }
      for (auto& g : open->fields)
        if (g.name == f.name)
          r.fail("type `" + open->name + "` declares field `" + f.name + "` twice (first on line " +
                 std::to_string(g.line) + ")");
      open->fields.push_back(std::move(f));
    } else {
      // Any heading ends the type before it, and its count is checked before `expected` is
      // overwritten below.
      closeType(lineNo - 1);
      std::string kw = r.word("`type` or `enum`");
      if (kw == "type") {
        TypeDesc t;
        t.line = lineNo;
        t.name = r.word("a type name");
        t.listed = parseMark(r, r.word("a tree mark"));
        std::string count = r.word("a field count");
        if (!LineReader::isNumber(count)) r.fail("expected a field count, not `" + count + "`");
        expected = static_cast<std::size_t>(std::stoll(count));
        if (!r.atEnd()) r.fail("unexpected text after the field count");
        // Has to run before the move below, which gives away t.name.
        if (!names.insert(t.name).second) r.fail("`" + t.name + "` is declared twice");
        openLine = lineNo;
        d.entries.emplace_back(std::move(t));
        // Taken after the move, so that fields land in the stored entry and not in the local `t`.
        open = &std::get<TypeDesc>(d.entries.back());
      } else if (kw == "enum") {
        EnumDesc e;
        e.line = lineNo;
        e.name = r.word("an enumeration name");
        e.full = r.quoted("the enumeration's full name");
        while (!r.atEnd()) e.values.push_back(r.quoted("a value name"));
        if (e.values.empty()) r.fail("enumeration `" + e.name + "` has no values");
        if (!names.insert(e.name).second) r.fail("`" + e.name + "` is declared twice");
        d.entries.emplace_back(std::move(e));
      } else {
        r.fail("expected `type` or `enum`, not `" + kw + "`");
      }
    }
    if (end == text.size()) break;
  }
  // The last type has no heading after it to close it, so its count is checked here.
  closeType(lineNo);
  return d;
}

}  // namespace quorin::schema
