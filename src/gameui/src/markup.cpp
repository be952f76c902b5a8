#include <quorin/gameui/markup.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <quorin/app/app.hpp>
#include <quorin/app/framework.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

namespace {

constexpr std::string_view kEmotionFolder = "assetsRes/res/friends/emotion/";
constexpr std::string_view kFont = "assetsRes/xtzt.ttf";
constexpr std::string_view kEditBackground = "assetsRes/res/beijing/beijing130.png";

// ---- escaping and colours --------------------------------------------------------

struct EscapeTable {
  std::array<bool, 256> special{};
  constexpr EscapeTable() { special['&'] = special['<'] = special['>'] = true; }
};
constexpr EscapeTable kEscape;

void appendEscaped(std::string& out, std::string_view s) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!kEscape.special[static_cast<unsigned char>(c)]) continue;
    out.append(s.data() + from, i - from);
    out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
    from = i + 1;
  }
  out.append(s.data() + from, s.size() - from);
}

bool isAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A colour text that can stand unquoted in a tag: ASCII letters, digits, "#".
bool isSafeColor(std::string_view c) {
  return !c.empty() && std::all_of(c.begin(), c.end(), [](char ch) {
    return ch == '#' || isAsciiAlnum(static_cast<unsigned char>(ch));
  });
}

std::optional<std::uint8_t> channel(const zero::Table& t, std::string_view key) {
  const std::optional<double> n = adapt_detail::numberOf(t.get(Value(key)));
  if (!n || std::isnan(*n)) return std::nullopt;
  return static_cast<std::uint8_t>(std::clamp(std::floor(*n), 0.0, 255.0));
}

std::optional<engine::Color3> color3Of(const Value& v) {
  const zero::Table* t = v.asTable();
  if (!t) return std::nullopt;
  const auto r = channel(*t, "r"), g = channel(*t, "g"), b = channel(*t, "b");
  if (!r || !g || !b) return std::nullopt;
  return engine::Color3{*r, *g, *b};
}

void appendOpen(std::string& out, std::string_view color) {
  if (color == "def" || !isSafeColor(color)) {
    out += "<div>";
  } else {
    out += "<div fontcolor=";
    out += color;
    out += '>';
  }
}

// ---- emoticons -------------------------------------------------------------------

bool isEmoticonName(std::string_view n) {
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return isAsciiAlnum(c) || c == '_' || c == '-' || c >= 0x80;
  });
}

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Where the outermost balanced groups open ... close of a text stand, in order,
// as a left-to-right search finds them: an opener without a match starts no
// group and the search goes on after it. With `leavesOnly`, only groups that
// hold no further opener or closer.
std::vector<std::pair<std::size_t, std::size_t>> outermostGroups(std::string_view s, char open,
                                                                 char close, bool leavesOnly) {
  struct Open {
    std::size_t at;
    std::size_t mark;  // groups found before it opened
  };
  std::vector<Open> stack;
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  std::size_t lastBracket = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == open) {
      stack.push_back({i, groups.size()});
      lastBracket = i;
    } else if (c == close) {
      if (!stack.empty()) {
        const Open o = stack.back();
        stack.pop_back();
        groups.resize(o.mark);  // those lay inside this group
        if (!leavesOnly || lastBracket == o.at) groups.emplace_back(o.at, i);
      }
      lastBracket = i;
    }
  }
  return groups;
}

// The text, escaped, with its emoticons as images.
void appendWithEmoticons(std::string& out, std::string_view text) {
  if (text.find('[') == std::string_view::npos) {
    appendEscaped(out, text);
    return;
  }
  std::unordered_set<std::string_view, ViewHash, std::equal_to<>> names;
  std::unordered_map<std::string_view, bool, ViewHash, std::equal_to<>> tested;
  const auto& files = app::current().platform().files();
  std::string path(kEmotionFolder);
  for (const auto& [from, to] : outermostGroups(text, '[', ']', true)) {
    const std::string_view name = text.substr(from + 1, to - from - 1);
    if (!isEmoticonName(name)) continue;
    auto [it, fresh] = tested.try_emplace(name, false);
    if (fresh) {
      path.resize(kEmotionFolder.size());
      path.append(name).append(".png");
      it->second = files.isFileExist(path);
      if (it->second) names.insert(name);
    }
  }
  if (names.empty()) {
    appendEscaped(out, text);
    return;
  }
  // Every "[" + name + "]" stands between an opener and the next bracket, so
  // one pass over the openers replaces them all.
  std::size_t from = 0;
  for (std::size_t i = text.find('['); i != std::string_view::npos; i = text.find('[', i + 1)) {
    const std::size_t end = text.find_first_of("[]", i + 1);
    if (end == std::string_view::npos) break;
    if (text[end] == '[') {
      i = end - 1;
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (!names.contains(name)) continue;
    appendEscaped(out, text.substr(from, i - from));
    out += "<img src=";
    out += kEmotionFolder;
    out += name;
    out += ".png scale=1.0 />";
    from = end + 1;
    i = end;
  }
  appendEscaped(out, text.substr(from));
}

void appendDivision(std::string& out, std::string_view text, std::string_view color) {
  appendOpen(out, color);
  appendWithEmoticons(out, text);
  out += "</div>";
}

// ---- colour literals ----------------------------------------------------------------

// Reads a data-only table literal of scalars, as the language pack writes a
// colour: "{r = 255, ["g"] = 0, b = 0x10}". Fields are separated by "," or ";"
// (one may follow the last); a field is a scalar (the next free position), a
// name "=" a scalar or "[" a scalar "]" "=" a scalar; a scalar is a number
// (decimal with sign, fraction and exponent, or hexadecimal after "0x"), a
// quoted text with backslash escapes, true, false or nil. Nothing is
// evaluated: a name as a value, an operator, a call or a nested table gives
// nothing, as does a text longer than kMaxLiteral.
class ColorLiteralReader {
 public:
  static constexpr std::size_t kMaxLiteral = 4096;

  static std::optional<zero::TableRef> read(std::string_view s) {
    if (s.size() > kMaxLiteral) return std::nullopt;
    ColorLiteralReader r(s);
    return r.table();
  }

 private:
  explicit ColorLiteralReader(std::string_view s) : s_(s) {}

  std::optional<zero::TableRef> table() {
    skipSpace();
    if (!eat('{')) return std::nullopt;
    zero::TableRef t = zero::Table::make();
    std::int64_t position = 1;
    skipSpace();
    while (!eat('}')) {
      Value key, value;
      if (eat('[')) {
        auto k = scalar();
        skipSpace();
        if (!k || k->isNil() || !eat(']')) return std::nullopt;
        if (const auto d = k->asNumber(); d && std::isnan(*d)) return std::nullopt;
        skipSpace();
        if (!eat('=')) return std::nullopt;
        auto v = scalar();
        if (!v) return std::nullopt;
        key = std::move(*k);
        value = std::move(*v);
      } else if (const std::string_view n = name(); !n.empty()) {
        skipSpace();
        if (!eat('=')) return std::nullopt;
        auto v = scalar();
        if (!v) return std::nullopt;
        key = Value(n);
        value = std::move(*v);
      } else {
        auto v = scalar();
        if (!v) return std::nullopt;
        key = Value(position++);
        value = std::move(*v);
      }
      t->set(key, std::move(value));
      skipSpace();
      if (eat(',') || eat(';')) {
        skipSpace();
        continue;
      }
      if (!eat('}')) return std::nullopt;
      break;
    }
    skipSpace();
    if (i_ != s_.size()) return std::nullopt;
    return t;
  }

  static bool isNameStart(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }

  // A name that is not a keyword, or empty (nothing consumed).
  std::string_view name() {
    if (i_ >= s_.size() || !isNameStart(s_[i_])) return {};
    std::size_t j = i_ + 1;
    while (j < s_.size() && (isNameStart(s_[j]) || (s_[j] >= '0' && s_[j] <= '9'))) ++j;
    const std::string_view n = s_.substr(i_, j - i_);
    if (n == "true" || n == "false" || n == "nil") return {};
    i_ = j;
    return n;
  }

  std::optional<Value> scalar() {
    skipSpace();
    if (i_ >= s_.size()) return std::nullopt;
    const char c = s_[i_];
    if (c == '"' || c == '\'') return quoted(c);
    for (const auto& [word, v] : {std::pair<std::string_view, Value>{"true", Value(true)},
                                  {"false", Value(false)},
                                  {"nil", Value()}}) {
      if (s_.substr(i_).starts_with(word) &&
          (i_ + word.size() == s_.size() || !isNameStart(s_[i_ + word.size()]))) {
        i_ += word.size();
        return v;
      }
    }
    return number();
  }

  std::optional<Value> number() {
    std::size_t j = i_;
    bool negative = false;
    if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) negative = s_[j++] == '-';
    if (j + 1 < s_.size() && s_[j] == '0' && (s_[j + 1] == 'x' || s_[j + 1] == 'X')) {
      j += 2;
      std::uint64_t v = 0;
      const char* first = s_.data() + j;
      const auto [end, ec] = std::from_chars(first, s_.data() + s_.size(), v, 16);
      if (ec != std::errc() || end == first) return std::nullopt;
      i_ = static_cast<std::size_t>(end - s_.data());
      if (i_ < s_.size() && isNameStart(s_[i_])) return std::nullopt;
      if (v > static_cast<std::uint64_t>(INT64_MAX))
        return Value(negative ? -static_cast<double>(v) : static_cast<double>(v));
      const auto n = static_cast<std::int64_t>(v);
      return Value(negative ? -n : n);
    }
    // Decimal: digits, an optional fraction and an optional exponent.
    const std::size_t start = j;
    auto digits = [&] {
      const std::size_t k = j;
      while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
      return j - k;
    };
    std::size_t count = digits();
    bool whole = true;
    if (j < s_.size() && s_[j] == '.') {
      ++j;
      count += digits();
      whole = false;
    }
    if (count == 0) return std::nullopt;
    if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
      ++j;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (digits() == 0) return std::nullopt;
      whole = false;
    }
    if (j < s_.size() && (isNameStart(s_[j]) || s_[j] == '.')) return std::nullopt;
    const std::string_view text = s_.substr(start, j - start);
    i_ = j;
    if (whole) {
      std::int64_t n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec == std::errc() && end == text.data() + text.size()) return Value(negative ? -n : n);
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return std::nullopt;
    (void)end;
    return Value(negative ? -d : d);
  }

  std::optional<Value> quoted(char quote) {
    std::string out;
    for (++i_; i_ < s_.size(); ++i_) {
      const char c = s_[i_];
      if (c == quote) {
        ++i_;
        return Value(out);
      }
      if (c == '\n' || c == '\r') return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (++i_ >= s_.size()) return std::nullopt;
      const char e = s_[i_];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'a':
          out += '\a';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'v':
          out += '\v';
          break;
        case '\\':
        case '"':
        case '\'':
          out += e;
          break;
        case 'x': {
          unsigned v = 0;
          const char* first = s_.data() + i_ + 1;
          if (i_ + 2 >= s_.size()) return std::nullopt;
          const auto [end, ec] = std::from_chars(first, first + 2, v, 16);
          if (ec != std::errc() || end != first + 2) return std::nullopt;
          out += static_cast<char>(v);
          i_ += 2;
          break;
        }
        default: {
          if (e < '0' || e > '9') return std::nullopt;
          unsigned v = 0;
          std::size_t k = 0;
          for (; k < 3 && i_ + k < s_.size() && s_[i_ + k] >= '0' && s_[i_ + k] <= '9'; ++k)
            v = v * 10 + static_cast<unsigned>(s_[i_ + k] - '0');
          if (v > 255) return std::nullopt;
          out += static_cast<char>(v);
          i_ += k - 1;
        }
      }
    }
    return std::nullopt;
  }

  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r' ||
                              s_[i_] == '\f' || s_[i_] == '\v'))
      ++i_;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// ---- adapters ----------------------------------------------------------------------

std::string textOrEmpty(const Value& v) { return adapt_detail::textOf(v).value_or(""); }

}  // namespace

namespace adapt_detail {

// A list of runs: each entry a table with `text` and `color`.
template <>
struct Arg<std::vector<TextRun>> {
  static std::vector<TextRun> from(const Value& v, std::string_view h, std::size_t i) {
    std::vector<TextRun> runs;
    if (v.isNil()) return runs;
    const zero::Table* t = v.asTable();
    if (!t) badArgument(h, i, "a list of text runs", v);
    for (std::size_t k = 1; k <= t->length(); ++k) {
      const zero::Table* run = t->get(Value(static_cast<std::int64_t>(k))).asTable();
      if (!run) badArgument(h, i, "a list of text runs (tables)", v);
      runs.push_back({textOrEmpty(run->get(Value("text"))), textOrEmpty(run->get(Value("color")))});
    }
    return runs;
  }
};

// A list of text elements, each a table as RET gives it.
template <>
struct Arg<std::vector<engine::RichElementText>> {
  static std::vector<engine::RichElementText> from(const Value& v, std::string_view h,
                                                   std::size_t i) {
    std::vector<engine::RichElementText> out;
    if (v.isNil()) return out;
    const zero::Table* t = v.asTable();
    if (!t) badArgument(h, i, "a list of text elements", v);
    for (std::size_t k = 1; k <= t->length(); ++k) {
      const zero::Table* e = t->get(Value(static_cast<std::int64_t>(k))).asTable();
      if (!e) badArgument(h, i, "a list of text elements (tables)", v);
      engine::RichElementText r;
      r.tag = static_cast<int>(numberOf(e->get(Value("tag"))).value_or(0));
      r.color = color3Of(e->get(Value("color"))).value_or(engine::kWhite);
      r.opacity = static_cast<std::uint8_t>(
          std::clamp(numberOf(e->get(Value("opacity"))).value_or(255), 0.0, 255.0));
      r.text = textOrEmpty(e->get(Value("text")));
      r.fontName = textOrEmpty(e->get(Value("fontName")));
      r.fontSize = numberOf(e->get(Value("fontSize"))).value_or(0);
      out.push_back(std::move(r));
    }
    return out;
  }
};

}  // namespace adapt_detail

Value colorValue(engine::Color3 c) {
  zero::TableRef t = zero::Table::make();
  t->set(Value("r"), Value(static_cast<int>(c.r)));
  t->set(Value("g"), Value(static_cast<int>(c.g)));
  t->set(Value("b"), Value(static_cast<int>(c.b)));
  return Value(std::move(t));
}

// ---- markup writers ----------------------------------------------------------------

std::string formatStrForChat(const std::optional<std::string>& str, const Value& color) {
  std::string c = "#2C2C2C";
  if (const auto rgb = color3Of(color)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    c = "#";
    for (const std::uint8_t v : {rgb->r, rgb->g, rgb->b}) {
      c += kHex[v >> 4];
      c += kHex[v & 15];
    }
  } else if (const auto t = color.asText(); t && t->starts_with('#') && isSafeColor(*t)) {
    c = std::string(*t);
  }
  std::string out;
  const std::string_view text = str ? std::string_view(*str) : std::string_view();
  out.reserve(text.size() + 32);
  appendDivision(out, text, c);
  return out;
}

std::string txts2html(const std::vector<TextRun>& arr) {
  std::size_t size = 0;
  for (const TextRun& r : arr) size += r.text.size() + 32;
  std::string out;
  out.reserve(size);
  for (const TextRun& r : arr) appendDivision(out, r.text, r.color);
  return out;
}

std::optional<std::string_view> colorOfCode(char letter) {
  switch (letter) {
    case 'A':
      return "#D9CBAF";
    case 'B':
      return "#785842";
    case 'C':
      return "#FFFFFF";
    case 'D':
      return "#2C2C2C";
    case 'E':
      return "#205030";
    case 'F':
      return "#2FB835";
    case 'G':
      return "#5E0808";
    case 'H':
      return "#FF3535";
    case 'I':
      return "#F3D272";
    case 'J':
      return "#5A2F16";
    case 'K':
      return "#109EBC";
    case 'L':
      return "#818181";
    case 'M':
      return "#95B6C4";
    case 'N':
      return "#F69E2D";
    case 'O':
      return "#474747";
    case 'P':
      return "#3C0606";
    case 'Q':
      return "#6F3E22";
    case 'b':
      return "#000000";
    case 'r':
      return "#ff0000";
    case 'n':
      return "def";
    default:
      return std::nullopt;
  }
}

std::string formatRichText(std::string_view str) {
  std::vector<TextRun> runs;
  std::string run;
  std::string_view color = "def";
  run.reserve(str.size());
  std::size_t from = 0;  // start of the plain bytes not yet added to the run
  auto flush = [&](std::size_t to) { run.append(str.data() + from, to - from); };
  for (std::size_t i = 0; i < str.size(); ++i) {
    const char c = str[i];
    if (c == '\r' || c == '\n') {
      flush(i);
      run += '\n';
      from = i + 1;
    } else if (c == '\\' && i + 1 < str.size() && str[i + 1] == 'n') {
      flush(i);
      run += '\n';
      from = ++i + 1;
    } else if (c == '#' && i + 1 < str.size()) {
      if (const auto next = colorOfCode(str[i + 1])) {
        flush(i);
        if (!run.empty()) {
          runs.push_back({std::move(run), std::string(color)});
          run.clear();
        }
        color = *next;
        from = i + 2;
      }
      ++i;  // "#" and the byte after it, code or not
    }
  }
  flush(str.size());
  if (!run.empty()) runs.push_back({std::move(run), std::string(color)});
  return txts2html(runs);
}

std::string getRichTxtWithLinkFormatStr(std::string_view str) {
  std::string text;
  text.reserve(str.size());
  appendEscaped(text, str);
  std::vector<std::string> addresses;
  std::unordered_set<std::string_view, ViewHash, std::equal_to<>> seen;
  const std::string_view view = text;
  for (const auto& [from, to] : outermostGroups(view, '{', '}', false)) {
    const std::string_view address = view.substr(from + 1, to - from - 1);
    // A repeat finds nothing left to replace.
    if (address.find("http") != std::string_view::npos && seen.insert(address).second)
      addresses.emplace_back(address);
  }
  std::string next;
  for (const std::string& address : addresses) {
    const std::string needle = "{" + address + "}";
    std::size_t at = text.find(needle);
    if (at == std::string::npos) continue;
    next.clear();
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(needle, from)) {
      next.append(text, from, at - from);
      next += "<a id=123 fontcolor=#00ff00>";
      next += address;
      next += "</a>";
      from = at + needle.size();
    }
    next.append(text, from);
    text.swap(next);
  }
  return "<div>" + text + "</div>";
}

// ---- widgets ------------------------------------------------------------------------

namespace {

engine::RichText::Ptr makeRichText(engine::Node& pnl,
                                   const std::vector<engine::RichElementText>& rtes,
                                   engine::Vec2 anchor, engine::Vec2 position) {
  pnl.removeAllChildren();
  auto rt = engine::RichText::create();
  rt->setAnchorPoint(anchor);
  rt->setPosition(position);
  rt->setFixedSize(pnl.contentSize());
  for (const engine::RichElementText& e : rtes) rt->pushBackElement(e);
  return rt;
}

}  // namespace

engine::RichText::Ptr createRichText(const engine::Node::Ptr& pnl,
                                     const std::vector<engine::RichElementText>& rtes) {
  if (!pnl) return nullptr;
  auto rt = makeRichText(*pnl, rtes, {0, 1}, {0, pnl->contentSize().height});
  pnl->addChild(rt);
  return rt;
}

engine::RichText::Ptr createRichText2(const engine::ScrollView::Ptr& pnl,
                                      const std::vector<engine::RichElementText>& rtes,
                                      std::optional<double> n) {
  if (!pnl) return nullptr;
  const double h = pnl->contentSize().height;
  auto rt = makeRichText(*pnl, rtes, {0, 0.2}, {0, h - 5});
  if (n && *n < 10) {
    pnl->setInnerContainerSize({600, 220});
    pnl->setInnerContainerPosition({0, -0.8 * h - 5});
    pnl->setBounceEnabled(false);
    pnl->setTouchEnabled(false);
  }
  pnl->addChild(rt);
  return rt;
}

engine::RichElementText RET(const std::optional<std::string>& text, std::optional<double> size,
                            const Value& color) {
  engine::RichElementText e;
  e.tag = 1;
  e.color = color3Of(color).value_or(engine::kBlack);
  e.opacity = 255;
  e.text = text.value_or("");
  e.fontName = std::string(kFont);
  e.fontSize = size.value_or(25);
  return e;
}

void createEditBox(const engine::Node::Ptr& pnl, const std::optional<std::string>& txt,
                   const Value& color, const std::optional<std::string>& holder,
                   std::optional<double> fontSize, std::optional<int> maxNum, const Value&) {
  if (!pnl) return;
  const engine::Size size = pnl->contentSize();
  auto box = engine::EditBox::create(size, std::string(kEditBackground));
  box->setPosition({size.width / 2, size.height / 2});
  if (maxNum) box->setMaxLength(*maxNum);
  box->setText(txt.value_or(""));
  box->setFontName(std::string(kFont));
  if (fontSize) {
    box->setFontSize(*fontSize);
    box->setPlaceholderFontSize(*fontSize);
  }
  if (const auto c = color3Of(color)) box->setFontColor(*c);
  box->setPlaceholder(holder.value_or(""));
  box->setReturnType(engine::KeyboardReturnType::Done);
  box->setName("editMes");
  box->registerEventHandler(&editBoxTextEventHandle);
  pnl->addChild(box);
}

void editBoxTextEventHandle(const std::string& event, engine::EditBox& box) {
  if (event == "return") box.setText(getTextNum(box));
}

std::string getTextNum(const engine::EditBox& box) { return app::filterSpecChars(box.text()); }

// ---- texts ----------------------------------------------------------------------------

CharSplit stringToChar_(std::string_view str) {
  CharSplit out;
  out.length = str.size();
  for (std::size_t i = 0; i < str.size();) {
    const auto b = static_cast<unsigned char>(str[i]);
    std::size_t n = 1;
    if (b >= 192 && b <= 223)
      n = 2;
    else if (b >= 224 && b <= 239)
      n = 3;
    else if (b >= 240 && b <= 247)
      n = 4;
    n = std::min(n, str.size() - i);
    out.chars.emplace_back(str.substr(i, n));
    i += n;
  }
  return out;
}

std::string setLinefeed(std::string_view strText, double nLineWidth) {
  std::string out;
  out.reserve(strText.size() + strText.size() / 8);
  double width = 0;  // of the current line
  for (std::size_t i = 0; i < strText.size();) {
    const bool wide = static_cast<unsigned char>(strText[i]) > 128;
    const std::size_t n = std::min<std::size_t>(wide ? 3 : 1, strText.size() - i);
    const double w = wide ? 3 : 1;
    // A character wider than the whole width still takes a line of its own.
    if (width > 0 && width + w > nLineWidth) {
      out += '\n';
      width = 0;
    }
    out.append(strText.substr(i, n));
    width += w;
    i += n;
  }
  return out;
}

void changeTextContent(const engine::Text::Ptr& uitext, const std::optional<std::string>& key) {
  if (!uitext) return;
  const std::string k = key.value_or("");
  std::string text = app::lang(k);
  if (text != k) uitext->setString(std::move(text));
}

Value toColor(const Value& key, const Value& user_default) {
  const Value fallback = user_default.isNil() ? colorValue({0, 255, 0}) : user_default;
  const auto k = key.asText();
  if (!k) return fallback;
  const std::string entry = app::lang(*k);
  if (entry == *k) return fallback;
  if (auto t = ColorLiteralReader::read(entry)) return Value(std::move(*t));
  return fallback;
}

bool isAutoCreateAccount() { return false; }

// ---- table entries ----------------------------------------------------------------------

namespace {

Results stringToCharEntry(std::string_view str) {
  CharSplit s = stringToChar_(str);
  std::vector<Value> chars;
  chars.reserve(s.chars.size());
  for (std::string& c : s.chars) chars.emplace_back(std::move(c));
  return {Value(zero::Table::makeList(std::move(chars))),
          Value(static_cast<std::int64_t>(s.length))};
}

Value retEntry(const std::optional<std::string>& text, std::optional<double> size,
               const Value& color) {
  const engine::RichElementText e = RET(text, size, color);
  zero::TableRef t = zero::Table::make();
  t->set(Value("tag"), Value(e.tag));
  t->set(Value("color"), colorValue(e.color));
  t->set(Value("opacity"), Value(static_cast<int>(e.opacity)));
  t->set(Value("text"), Value(e.text));
  t->set(Value("fontName"), Value(e.fontName));
  t->set(Value("fontSize"), Value(e.fontSize));
  return Value(std::move(t));
}

}  // namespace

QUORIN_HELPERS(markup, QUORIN_HELPER(formatStrForChat), QUORIN_HELPER(txts2html),
               QUORIN_HELPER(formatRichText), QUORIN_HELPER(getRichTxtWithLinkFormatStr),
               QUORIN_HELPER(createRichText), QUORIN_HELPER(createRichText2),
               (makeHelperDef<&retEntry, false>("RET")), QUORIN_HELPER(createEditBox),
               (makeHelperDef<&stringToCharEntry, false>("stringToChar_")),
               QUORIN_HELPER(setLinefeed), QUORIN_HELPER(changeTextContent), QUORIN_HELPER(toColor),
               QUORIN_HELPER(isAutoCreateAccount))

}  // namespace quorin::gameui
