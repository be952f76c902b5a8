// Reader of the schema description format (docs/schema-format.md).

#include <quorin/schema/internal/schema.hpp>

#include <charconv>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <quorin/error.hpp>
#include <quorin/keyed_hash.hpp>

namespace quorin::schema {

// Parses a schema description line by line into a Description and then checks it as a whole.
// readDescription gives each line to a LineReader, collects types with their fields and
// enumerations with their values, and uses FieldIndex to refuse repeated field names. Only when
// all entries are read does checkDescription resolve names, so a type may refer to one declared
// later. That second pass walks held records with its own stack, stores in each type the size of
// the tree it builds, and refuses cycles and excessive sizes. Every failure throws an Error.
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

// Cursor over a single line. It keeps views of the line and the file name, so both must outlive
// it, and its position never moves back.
class LineReader {
 public:
  LineReader(std::string_view line, std::string_view file, int number)
      : s_(line), file_(file), line_(number) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw Error(std::string(file_) + ":" + std::to_string(line_) + ": " + what);
  }

  // Treating `\r` as a blank makes CRLF line ends harmless.
  void skipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= s_.size();
  }
  // Gives `\0` at the end of the line, so callers can compare the result without a bounds check.
  char peek() {
    skipBlanks();
    return pos_ < s_.size() ? s_[pos_] : '\0';
  }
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
    // Stopping at `]` without taking it lets defaultValue read `[Name]` as a word followed by a
    // bracket.
    while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != '\t' && s_[pos_] != '\r' &&
           s_[pos_] != ']' && s_[pos_] != '[' && s_[pos_] != '"')
      ++pos_;
    if (start == pos_) fail(std::string("expected ") + what);
    return std::string(s_.substr(start, pos_ - start));
  }

  // Reads a text in double quotes and resolves its escapes to UTF-8. The text must close on the
  // same line, since the reader sees no further.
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
          char32_t cp = hex4();
          // A low surrogate has meaning just as the second half of a pair, which the branch below
          // reads together with its first half.
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("\\u escape of a lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            // hex4 leaves pos_ at most at the end of the line, so substr cannot throw; at the end
            // it gives an empty view, which fails the comparison.
            if (s_.substr(pos_, 2) != "\\u") fail("\\u escape of a lone high surrogate");
            pos_ += 2;
            char32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("\\u escape of a lone high surrogate");
            // Each half carries ten bits above the base 0x10000. For D83D DE00 this is 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          fail(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }

  // Checks the form and not the size: `-` alone and an empty word fail, while a digit run too long
  // for 64 bits passes and is left to toNumber.
  static bool isNumber(std::string_view w) {
    std::size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
    if (i >= w.size()) return false;
    for (; i < w.size(); ++i)
      if (w[i] < '0' || w[i] > '9') return false;
    return true;
  }

  // A whole number written as isNumber accepts, within [lo, hi].
  std::int64_t toNumber(std::string_view w, const char* what, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    // For a value too large, from_chars still moves past all the digits, so a complete pointer
    // with result_out_of_range means well-formed but too big. That case gets the range message
    // below instead of "bad".
    if (r.ptr != w.data() + w.size() ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
      fail(std::string("bad ") + what + " `" + std::string(w) + "`");
    // The error code is needed besides the bounds: on overflow `v` keeps its 0, which could lie
    // within them.
    if (r.ec == std::errc::result_out_of_range || v < lo || v > hi)
      fail(std::string(what) + " `" + std::string(w) + "` is out of range (" + std::to_string(lo) +
           " to " + std::to_string(hi) + ")");
    return v;
  }
  std::int64_t toNumber(std::string_view w) {
    return toNumber(w, "number", std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max());
  }

  // Tells the kind of default by its start: `"` a text, `[` an array, digits a number, `enum` a
  // name with a position, and otherwise the name of a record type. Names are stored unresolved;
  // checkDescription looks them up later.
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
        // An element template states the kind of element alone, so a text template has to be empty
        // and a number template 0.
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
    if (w == "enum") {
      d.kind = Default::Kind::Enum;
      d.typeName = word("an enumeration name");
      std::string pos = word("an enumeration position");
      if (!isNumber(pos)) fail("expected an enumeration position, not `" + pos + "`");
      // Catches negatives and zeros such as `-3` or `000` first, to give a clearer message than
      // the range error.
      if (pos[0] == '-' || pos.find_first_not_of('0') == std::string::npos)
        fail("enumeration positions count from 1");
      d.enumIndex = static_cast<int>(
          toNumber(pos, "enumeration position", 1, std::numeric_limits<int>::max()));
      return d;
    }
    d.kind = Default::Kind::Record;
    d.typeName = std::move(w);
    return d;
  }

 private:
  // Reads exactly four hex digits in either case and moves past them, so the result is at most
  // 0xFFFF. `00e9` gives 0xE9.
  char32_t hex4() {
    if (pos_ + 4 > s_.size()) fail("bad \\u escape");
    char32_t cp = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      int v = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (v < 0) fail("bad \\u escape");
      cp = cp * 16 + static_cast<char32_t>(v);
    }
    return cp;
  }

  // Writes a code point in one to four bytes. The lead byte marks the length, and each further
  // byte holds six bits: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98 80. quoted has already ruled
  // out lone surrogates.
  static void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string_view file_;
  int line_;
};

// The open type's field names, for the duplicate check: a scan while the
// type is small, a hash set of field positions once it grows.
class FieldIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  FieldIndex() = default;
  // A copy's hash and equality objects would still point at the fields_ member of the source.
  FieldIndex(const FieldIndex&) = delete;
  FieldIndex& operator=(const FieldIndex&) = delete;

  // Must be called for each new type before its first add. Hash and Eq reach the list through
  // fields_, so pointing it elsewhere redirects them too; positions stored for the previous type
  // would then mean other names, hence the fresh set.
  void reset(const std::vector<FieldDesc>* fields) {
    fields_ = fields;
    if (!set_.empty()) set_ = Set(0, Hash{&fields_}, Eq{&fields_});
  }
  /// Adds the type's last field; the position of an earlier one of its name, or npos.
  std::size_t add() {
    const std::vector<FieldDesc>& f = *fields_;
    // The field must already be in the list, and add must be called once per field, or later
    // positions would be missing from the set.
    const std::size_t n = f.size() - 1;
    if (n < kScan) {
      for (std::size_t i = 0; i < n; ++i)
        if (f[i].name == f[n].name) return i;
      return npos;
    }
    // The first field past the scan limit brings in all earlier ones: with 17 fields, positions 0
    // to 15 are inserted here and 16 below.
    if (set_.empty())
      for (std::size_t i = 0; i < n; ++i) set_.insert(i);
    // Positions compare equal when their names do, so a failed insert hands back the earlier field
    // with the same name.
    auto [at, fresh] = set_.insert(n);
    return fresh ? npos : *at;
  }

 private:
  static constexpr std::size_t kScan = 16;
  using Fields = const std::vector<FieldDesc>*;
  // Goes through two pointers: the first finds the current value of fields_, the second the list.
  // Storing positions and not pointers to names keeps entries valid when the vector of fields
  // grows and moves its elements.
  struct Hash {
    const Fields* fields;
    std::size_t operator()(std::size_t i) const {
      return static_cast<std::size_t>(keyedHash((**fields)[i].name));
    }
  };
  struct Eq {
    const Fields* fields;
    bool operator()(std::size_t a, std::size_t b) const {
      return (**fields)[a].name == (**fields)[b].name;
    }
  };
  using Set = std::unordered_set<std::size_t, Hash, Eq>;
  Fields fields_ = nullptr;
  Set set_{0, Hash{&fields_}, Eq{&fields_}};
};

// A `-` gives nullopt, which differs from the explicit mark `never`. The last line needs no return
// because fail is noreturn.
std::optional<Tree> parseMark(LineReader& r, const std::string& w) {
  if (w == "state") return Tree::State;
  if (w == "request") return Tree::Request;
  if (w == "both") return Tree::Both;
  if (w == "request-element") return Tree::RequestElement;
  if (w == "never") return Tree::Never;
  if (w == "-") return std::nullopt;
  r.fail("unknown tree mark `" + w + "` (state, request, both, request-element, never or -)");
}

// Stays at the maximum on overflow. Shared types can double the count at each level, and a sum
// that wrapped round could look small enough to pass the limits.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// Same message form as LineReader::fail, for checks made after the line's reader is gone.
[[noreturn]] void failAt(const Description& d, int line, const std::string& what) {
  throw Error(d.file + ":" + std::to_string(line) + ": " + what);
}

// The types a record cycle runs through, from the type on `stack[from]` to
// the top, which holds the first again through `closing`.
[[noreturn]] void failCycle(const Description& d, const std::vector<TypeDesc*>& types,
                            const std::vector<std::uint32_t>& stack,
                            const std::vector<std::uint32_t>& nextField, std::size_t from,
                            const FieldDesc& closing) {
  constexpr std::size_t kShown = 8;  // links named in the message at most
  const std::size_t n = stack.size() - from;
  std::string path, fields;
  for (std::size_t k = 0; k < n; ++k) {
    // Shortens when at least two links would be left out: 9 types are all named, while 10 show the
    // first eight, the ellipsis and the last.
    if (k == kShown && n > kShown + 1) {
      path += " -> ... (" + std::to_string(n) + " types in all)";
      fields += ", ...";
      // Jumps to the last type, whose link is still written below, so the closing field always
      // appears.
      k = n - 1;
    }
    const TypeDesc& t = *types[stack[from + k]];
    // nextField was moved on before the walk went down, so the field that led to the next type is
    // one back.
    const FieldDesc& f = k + 1 == n ? closing : t.fields[nextField[stack[from + k]] - 1];
    path += (k ? " -> `" : "`") + t.name + "`";
    fields += (k ? ", `" : "`") + t.name + "." + f.name + "` (line " + std::to_string(f.line) + ")";
  }
  // Repeats the first type to show the loop closing. A type that holds itself reads `A` -> `A`.
  path += " -> `" + types[stack[from]]->name + "`";
  failAt(d, closing.line, "record cycle " + path + " through " + fields);
}

}  // namespace

// Follows every held record from every type, without recursion: rejects a
// cycle, counts what one record of each type builds (memoised, so shared
// types are counted once) and checks it against the bounds. Checks each
// enumeration position against its enumeration.
DeclaredNames checkDescription(Description& d) {
  // The types in order; a type's position among them indexes the walk's state.
  std::vector<TypeDesc*> types;
  std::vector<std::uint32_t> typeOf(d.entries.size(), 0);  // entry -> position in `types`
  DeclaredNames declared;
  types.reserve(d.entries.size());
  declared.reserve(d.entries.size());
  for (std::uint32_t i = 0; i < d.entries.size(); ++i) {
    auto* t = std::get_if<TypeDesc>(&d.entries[i]);
    auto* en = std::get_if<EnumDesc>(&d.entries[i]);
    const std::string& name = t ? t->name : en->name;
    const int line = t ? t->line : en->line;
    // Types and enumerations share one set of names. When the name exists, `at` refers to the
    // first declaration, whose line goes into the message.
    auto [at, fresh] = declared.emplace(name, Declared{i, t != nullptr, line});
    if (!fresh)
      failAt(d, line,
             "`" + name + "` is declared twice (first on line " + std::to_string(at->second.line) +
                 ")");
    if (!t) continue;
    typeOf[i] = static_cast<std::uint32_t>(types.size());
    types.push_back(t);
  }

  // Open means the type is on the stack with its counts still growing; Done means its counts are
  // final and can be reused.
  enum : std::uint8_t { Unseen, Open, Done };
  std::vector<std::uint8_t> state(types.size(), Unseen);
  // For each type, the next field to follow. It lets a type resume where it stopped once a held
  // type is finished.
  std::vector<std::uint32_t> nextField(types.size(), 0);
  std::vector<std::uint32_t> stack;
  // Adds one held record to its holder, once per holding field. A type with 3 fields, two of them
  // holding a leaf of 2 fields, comes to 3 records, 7 fields and depth 2.
  auto add = [](TreeSize& to, const TreeSize& held) {
    to.records = saturatingAdd(to.records, held.records);
    to.fields = saturatingAdd(to.fields, held.fields);
    to.text = saturatingAdd(to.text, held.text);
    to.depth = std::max(to.depth, held.depth + 1);
  };
  // Starts the count with the record itself and its own fields, at depth 1; held records are added
  // as they finish.
  auto open = [&](std::uint32_t i) {
    state[i] = Open;
    types[i]->tree = TreeSize{1, types[i]->fields.size(), 0, 1};
    stack.push_back(i);
  };
  // Each type serves as a start unless an earlier walk reached it, so types that no other type
  // holds are checked as well.
  for (std::uint32_t root = 0; root < types.size(); ++root) {
    if (state[root] != Unseen) continue;
    open(root);
    while (!stack.empty()) {
      // Copied, not referenced, because open may grow the stack and move its elements.
      const std::uint32_t top = stack.back();
      TypeDesc& t = *types[top];
      if (nextField[top] < t.fields.size()) {
        // Moves on before the field is followed, so the field is not counted again when the walk
        // returns here.
        const FieldDesc& f = t.fields[nextField[top]++];
        const Default& v = f.value;
        if (v.kind == Default::Kind::Text) t.tree.text = saturatingAdd(t.tree.text, v.text.size());
        if (v.key) t.tree.text = saturatingAdd(t.tree.text, v.key->size());  // each array's copy
        if (v.kind != Default::Kind::Enum && !v.holdsRecord()) continue;
        auto it = declared.find(v.typeName);
        if (it == declared.end()) continue;  // undeclared: reported when built
        if (!it->second.type) {
          const EnumDesc& en = std::get<EnumDesc>(d.entries[it->second.entry]);
          // Positions count from 1, so the last valid one equals the number of values: with 3
          // values, 3 passes and 4 fails.
          if (v.kind == Default::Kind::Enum &&
              static_cast<std::size_t>(v.enumIndex) > en.values.size())
            failAt(d, f.line,
                   "enumeration `" + v.typeName + "` has " + std::to_string(en.values.size()) +
                       " values, no position " + std::to_string(v.enumIndex));
          continue;
        }
        if (v.kind == Default::Kind::Enum) continue;  // names a type: reported when built
        const std::uint32_t held = typeOf[it->second.entry];
        // Nothing is added yet; the held type's counts reach this one when it leaves the stack.
        if (state[held] == Unseen) {
          open(held);
        } else if (state[held] == Done) {
          add(t.tree, types[held]->tree);
        } else {
          // An Open type is still on the stack, so this type holds itself through the types above
          // it. The search down from the top therefore always ends.
          std::size_t from = stack.size() - 1;
          while (stack[from] != held) --from;
          failCycle(d, types, stack, nextField, from, f);
        }
        continue;
      }
      // Every field followed: the counts are complete.
      const TreeSize& size = t.tree;
      // Held types finish before their holders, so the error names the first type to cross a limit
      // and not one further up that merely contains it.
      if (size.depth > kMaxNesting)
        failAt(d, t.line,
               "type `" + t.name + "` nests records " + std::to_string(size.depth) +
                   " deep (at most " + std::to_string(kMaxNesting) + ")");
      if (saturatingAdd(size.records, size.fields) > kMaxTreeSize)
        failAt(d, t.line,
               "a record of type `" + t.name + "` builds " + std::to_string(size.records) +
                   " records with " + std::to_string(size.fields) + " fields (at most " +
                   std::to_string(kMaxTreeSize) + " records and fields in all)");
      if (size.text > kMaxTreeText)
        failAt(d, t.line,
               "a record of type `" + t.name + "` builds " + std::to_string(size.text) +
                   " bytes of text defaults and array keys (at most " +
                   std::to_string(kMaxTreeText) + ")");
      state[top] = Done;
      stack.pop_back();
      // `size` refers to the type's entry in the description and not to the stack, so it is still
      // valid after the pop.
      if (!stack.empty()) add(types[stack.back()]->tree, size);
    }
  }
  return declared;
}

// Reads all lines first and checks relations between entries last. The returned types have their
// tree sizes filled in.
Description readDescription(std::string_view text, std::string_view file) {
  Description d;
  d.file = std::string(file);
  // Points into d.entries, so it is cleared before another entry is appended, which could move the
  // elements. Null means that a field line has no type to belong to.
  TypeDesc* open = nullptr;
  std::uint64_t expected = 0;
  int openLine = 0;
  FieldIndex fieldIndex;

  // Compares the declared count with the fields read, to catch a lost or extra line. Has no effect
  // when no type is open.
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
  // The `<=` lets empty text, or the empty piece after a final newline, pass through once before
  // the checks on `end` leave the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Stops before the increment, since overflow of a signed int is undefined.
    if (lineNo == std::numeric_limits<int>::max())
      throw Error(d.file + ": more than " + std::to_string(lineNo) + " lines");
    ++lineNo;
    LineReader r(line, d.file, lineNo);
    // Skipping empty lines here is what makes line[0] below valid. A `#` counts as a comment just
    // at the start of the line's content.
    if (r.atEnd() || r.peek() == '#') {
      if (end == text.size()) break;
      continue;
    }
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented) {
      if (!open) r.fail("a field line outside a type");
      FieldDesc f;
      f.line = lineNo;
      f.name = r.word("a field name");
      f.value = r.defaultValue();
      while (!r.atEnd()) {
        std::string w = r.word("`by` or `secret`");
        if (w == "by") {
          if (f.value.kind != Default::Kind::Array) r.fail("only an array field takes a key");
          // Tests whether a key was given, not its content, so a second `by` fails even after an
          // empty key.
          if (f.value.key) r.fail("a second key");
          f.value.key = r.quoted("a key");
        } else if (w == "secret") {
          f.secret = true;
        } else {
          r.fail("unexpected `" + w + "` after the default");
        }
      }
      // The field goes in first because add looks at the last field of the list. `f` is moved from
      // here, so the message below takes the name from the list.
      open->fields.push_back(std::move(f));
      if (std::size_t first = fieldIndex.add(); first != FieldIndex::npos)
        r.fail("type `" + open->name + "` declares field `" + open->fields.back().name +
               "` twice (first on line " + std::to_string(open->fields[first].line) + ")");
    } else {
      // Runs before `expected` and `openLine` are overwritten, as the check needs those of the
      // previous type.
      closeType(lineNo - 1);
      std::string kw = r.word("`type` or `enum`");
      if (kw == "type") {
        TypeDesc t;
        t.line = lineNo;
        t.name = r.word("a type name");
        t.listed = parseMark(r, r.word("a tree mark"));
        std::string count = r.word("a field count");
        if (!LineReader::isNumber(count)) r.fail("expected a field count, not `" + count + "`");
        // isNumber lets a minus through, so the lower bound of 0 is what refuses a count such as
        // `-1`.
        expected = static_cast<std::uint64_t>(
            r.toNumber(count, "field count", 0, std::numeric_limits<std::int64_t>::max()));
        if (!r.atEnd()) r.fail("unexpected text after the field count");
        openLine = lineNo;
        d.entries.emplace_back(std::move(t));
        open = &std::get<TypeDesc>(d.entries.back());
        // Needs the list inside the stored entry; the one in `t` has been moved from.
        fieldIndex.reset(&open->fields);
      } else if (kw == "enum") {
        EnumDesc e;
        e.line = lineNo;
        e.name = r.word("an enumeration name");
        e.full = r.quoted("the enumeration's full name");
        while (!r.atEnd()) e.values.push_back(r.quoted("a value name"));
        if (e.values.empty()) r.fail("enumeration `" + e.name + "` has no values");
        d.entries.emplace_back(std::move(e));
      } else {
        r.fail("expected `type` or `enum`, not `" + kw + "`");
      }
    }
    if (end == text.size()) break;
  }
  // No heading follows the last type, so its count is checked here.
  closeType(lineNo);
  // Comes last because it needs every declaration and complete field lists. The name table it
  // returns is not needed here.
  checkDescription(d);
  return d;
}

}  // namespace quorin::schema
