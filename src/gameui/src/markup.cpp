#include <quorin/gameui/markup.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include <quorin/app/app.hpp>
#include <quorin/app/framework.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/literal.hpp>
#include <quorin/keyed_hash.hpp>
#include <quorin/zero/table.hpp>

#include "script_values.hpp"
#include "text_buffer.hpp"

namespace quorin::gameui {

namespace {

using text::Buffer;
using text::Scratch;

constexpr std::string_view kEmotionFolder = "assetsRes/res/friends/emotion/";

// ---- escaping and colours --------------------------------------------------------

constexpr std::string_view kEntity[] = {"&amp;", "&lt;", "&gt;"};
constexpr std::string_view entityOf(char c) {
  return c == '&' ? kEntity[0] : c == '<' ? kEntity[1] : kEntity[2];
}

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
    out.append(entityOf(c));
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

void appendOpen(Buffer& out, std::string_view color) {
  if (color == "def" || !isSafeColor(color)) {
    out += std::string_view("<div>");
  } else {
    out += std::string_view("<div fontcolor=");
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

// Names come from the text being written, so their index is keyed.
using ViewHash = KeyedTextHash;

// The colour codes: "#" and a letter switch the colour of the text after them.
constexpr std::pair<char, std::string_view> kColorCodes[] = {
    {'A', "#D9CBAF"}, {'B', "#785842"}, {'C', "#FFFFFF"}, {'D', "#2C2C2C"}, {'E', "#205030"},
    {'F', "#2FB835"}, {'G', "#5E0808"}, {'H', "#FF3535"}, {'I', "#F3D272"}, {'J', "#5A2F16"},
    {'K', "#109EBC"}, {'L', "#818181"}, {'M', "#95B6C4"}, {'N', "#F69E2D"}, {'O', "#474747"},
    {'P', "#3C0606"}, {'Q', "#6F3E22"}, {'b', "#000000"}, {'r', "#ff0000"}, {'n', "def"},
};

struct CodeTable {
  std::array<std::string_view, 256> color{};
  constexpr CodeTable() {
    for (const auto& [letter, c] : kColorCodes) color[static_cast<unsigned char>(letter)] = c;
  }
};
constexpr CodeTable kCodes{};

// What the writers look at in a text: brackets and escaped bytes in every
// division's text, and line breaks, backslashes and "#" in colour-code input.
enum ByteKind : std::uint8_t { kPlain, kOpen, kClose, kEscaped, kLineBreak, kBackslash, kHash };
struct ByteKinds {
  std::array<ByteKind, 256> of{};
  constexpr ByteKinds(bool codes) {
    of['['] = kOpen;
    of[']'] = kClose;
    of['&'] = of['<'] = of['>'] = kEscaped;
    if (codes) {
      of['\r'] = of['\n'] = kLineBreak;
      of['\\'] = kBackslash;
      of['#'] = kHash;
    }
  }
};
constexpr ByteKinds kTextKinds{false};
constexpr ByteKinds kCodeKinds{true};

// Writes divisions with their texts escaped and their emoticons as images.
// One writer serves a whole call: it keeps the file tests of the names it met.
//
// A division's text is written escaped in one pass that also finds the
// leaves ("[" name "]" with no bracket inside: every occurrence of a name in
// brackets is one) and the outermost groups, as a left-to-right search for
// balanced groups finds them (an opener without a match starts none). The
// names of outermost leaves are the text's emoticons, and every leaf of such
// a name becomes an image. A leaf is written as an image at once when its
// name is known to be one, or when it is outermost for sure (no opener left
// open); a leaf inside a still-open group stays text until the end of the
// text decides, and is then spliced into an image if its name is one.
//
// With colour codes, the same pass reads the codes and line breaks of the
// input into runs, each run a division of its own.
class DivisionWriter {
 public:
  explicit DivisionWriter(Buffer& out) : out_(out), files_(app_->platform().files()) {}

  void division(std::string_view text, std::string_view color) {
    begin(color);
    write<false>(text);
    end();
  }
  /// The divisions of a text with colour codes.
  void codedText(std::string_view text) { write<true>(text); }

 private:
  struct Name {
    bool exists = false;
    bool emoticon = false;  // an outermost leaf of the current text names it
  };
  // A leaf left as text, by where its "[" and "]" stand in out_.
  struct Pending {
    std::size_t open;
    std::size_t close;
    Name* name;
  };
  struct Open {
    std::size_t at;     // in the input
    std::size_t outAt;  // in out_
    std::size_t mark;   // undecided leaves found before it opened
  };
  static constexpr std::string_view kImageOpen = "<img src=";
  static constexpr std::string_view kImageClose = ".png scale=1.0 />";

  // The name's entry when its picture exists, else null.
  Name* lookup(std::string_view name) {
    if (!isEmoticonName(name)) return nullptr;
    auto it = names_.find(name);
    if (it == names_.end()) {
      path_.assign(kEmotionFolder).append(name).append(".png");
      it = names_.emplace(std::string(name), Name{files_.isFileExist(path_), false}).first;
    }
    return it->second.exists ? &it->second : nullptr;
  }

  void markEmoticon(Name* n) {
    if (n->emoticon) return;
    n->emoticon = true;
    used_.push_back(n);
  }

  static void image(Buffer& out, std::string_view name) {
    out += kImageOpen;
    out += kEmotionFolder;
    out += name;
    out += kImageClose;
  }

  void begin(std::string_view color) {
    appendOpen(out_, color);
    start_ = out_.size();
    pending_.clear();
    stack_.clear();
    undecided_.clear();
    lastBracket_ = std::string_view::npos;
  }

  void end() {
    for (const std::size_t k : undecided_) markEmoticon(pending_[k].name);
    splice();
    for (Name* n : used_) n->emoticon = false;
    used_.clear();
    out_ += std::string_view("</div>");
  }

  template <bool Codes>
  void write(std::string_view t) {
    out_.reserve(out_.size() + t.size() + t.size() / 8 + 8);
    std::string_view color = "def";
    bool open = !Codes;    // with codes, a division opens with its first byte
    std::size_t from = 0;  // input not yet written
    auto openDivision = [&] {
      if (Codes && !open) {
        begin(color);
        open = true;
      }
    };
    auto flush = [&](std::size_t to) {
      if (to == from) return;
      openDivision();
      out_.append(t.data() + from, to - from);
      from = to;
    };
    auto lineBreak = [&](std::size_t i, std::size_t next) {
      flush(i);
      openDivision();
      out_ += '\n';
      from = next;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
      ByteKind kind = (Codes ? kCodeKinds : kTextKinds).of[static_cast<unsigned char>(t[i])];
      if (kind == kPlain) continue;
      if constexpr (Codes) {
        if (kind == kLineBreak) {
          lineBreak(i, i + 1);
          continue;
        }
        if (kind == kBackslash) {
          if (i + 1 < t.size() && t[i + 1] == 'n') {
            lineBreak(i, i + 2);
            ++i;
          }
          continue;
        }
        if (kind == kHash) {
          if (i + 1 == t.size()) continue;
          if (const std::string_view next = kCodes.color[static_cast<unsigned char>(t[i + 1])];
              !next.empty()) {
            flush(i);
            if (open) {
              end();
              open = false;
            }
            color = next;
            from = i + 2;
            ++i;
            continue;
          }
          // "#" and the byte after it go into the text as they are; that
          // byte may still be a bracket or need escaping.
          kind = kTextKinds.of[static_cast<unsigned char>(t[++i])];
          if (kind == kPlain) continue;
        }
      }
      if (kind == kEscaped) {
        flush(i);
        openDivision();
        out_ += entityOf(t[i]);
        from = i + 1;
        continue;
      }
      if (kind == kOpen) {
        flush(i);
        openDivision();
        stack_.push_back({i, out_.size(), undecided_.size()});
        lastBracket_ = out_.size();
        continue;
      }
      // A closer.
      openDivision();
      if (!stack_.empty()) {
        const Open o = stack_.back();
        stack_.pop_back();
        undecided_.resize(o.mark);  // those lay inside this group
        // A leaf whose bytes all stand unwritten and unchanged in the input;
        // anything else in it (an escape, a line break) is no name.
        if (lastBracket_ == o.outAt && from == o.at) {
          const std::string_view name = t.substr(o.at + 1, i - o.at - 1);
          if (Name* n = lookup(name)) {
            if (n->emoticon || stack_.empty()) {
              markEmoticon(n);
              image(out_, name);
              from = i + 1;
              lastBracket_ = out_.size() - 1;  // no opener stands there
              continue;
            } else {
              undecided_.push_back(pending_.size());
              pending_.push_back({o.outAt, o.outAt + (i - o.at), n});
            }
          }
        }
      }
      lastBracket_ = out_.size() + (i - from);
    }
    flush(t.size());
    if (Codes && open) end();
  }

  // Turns the pending leaves of emoticon names into images.
  void splice() {
    std::size_t images = 0;
    for (const Pending& p : pending_) images += p.name->emoticon;
    if (images == 0) return;
    spliced_.clear();
    spliced_.reserve(out_.size() - start_ +
                     images * (kImageOpen.size() + kEmotionFolder.size() + kImageClose.size()));
    const std::string_view written = out_.view();
    std::size_t from = start_;
    for (const Pending& p : pending_) {
      if (!p.name->emoticon) continue;
      spliced_ += written.substr(from, p.open - from);
      image(spliced_, written.substr(p.open + 1, p.close - p.open - 1));
      from = p.close + 1;
    }
    spliced_ += written.substr(from);
    out_.truncate(start_);
    out_ += spliced_.view();
  }

  const app::AppInUse app_ = app::use();  // across the host's file service
  Buffer& out_;
  const engine::platform::FileService& files_;
  std::unordered_map<std::string, Name, ViewHash, std::equal_to<>> names_;
  std::string path_;
  Buffer spliced_;
  std::size_t start_ = 0;                             // of the current division's text in out_
  std::size_t lastBracket_ = std::string_view::npos;  // in out_
  std::vector<Pending> pending_;
  std::vector<Open> stack_;
  std::vector<std::size_t> undecided_;
  std::vector<Name*> used_;
};

// ---- adapters ----------------------------------------------------------------------

std::string textOrEmpty(const Value& v) { return adapt_detail::textOf(v).value_or(""); }

}  // namespace

namespace adapt_detail {

// A list of runs: each entry a table with `text` and `color`.
template <>
struct Arg<std::vector<TextRun>> {
  static constexpr std::string_view kind = "table";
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
  Scratch scratch;
  Buffer& out = scratch.out();
  DivisionWriter(out).division(str ? std::string_view(*str) : std::string_view(), c);
  return out.str();
}

std::string txts2html(const std::vector<TextRun>& arr) {
  std::size_t size = 0;
  for (const TextRun& r : arr) size += r.text.size() + 32;
  Scratch scratch;
  Buffer& out = scratch.out();
  out.reserve(size);
  DivisionWriter writer(out);
  for (const TextRun& r : arr) writer.division(r.text, r.color);
  return out.str();
}

std::optional<std::string_view> colorOfCode(char letter) {
  const std::string_view c = kCodes.color[static_cast<unsigned char>(letter)];
  if (c.empty()) return std::nullopt;
  return c;
}

std::string formatRichText(std::string_view str) {
  Scratch scratch;
  Buffer& out = scratch.out();
  DivisionWriter(out).codedText(str);
  return out.str();
}

namespace {

// Hashes of every piece of a text in constant time: polynomial hashing
// modulo the prime 2^61 - 1.
class PieceHashes {
 public:
  explicit PieceHashes(std::string_view s) : prefix_(s.size() + 1), power_(s.size() + 1) {
    power_[0] = 1;
    for (std::size_t i = 0; i < s.size(); ++i) {
      prefix_[i + 1] = add(mul(prefix_[i], base()), static_cast<unsigned char>(s[i]) + 1);
      power_[i + 1] = mul(power_[i], base());
    }
  }
  /// The hash of the `n` bytes from `at`.
  std::uint64_t of(std::size_t at, std::size_t n) const {
    return add(prefix_[at + n], kPrime - mul(prefix_[at], power_[n]));
  }

 private:
  static constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
  // Drawn once per process, so that no one can write pieces chosen to share
  // a hash.
  static std::uint64_t base() {
    static const std::uint64_t b =
        keyedHash(std::string_view("piece hashes")) % (kPrime - 512) + 256;
    return b;
  }
  static std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t r = a + b;
    return r >= kPrime ? r - kPrime : r;
  }
  static std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide r = static_cast<Wide>(a) * b;
    const std::uint64_t folded =
        static_cast<std::uint64_t>(r & kPrime) + static_cast<std::uint64_t>(r >> 61);
    return folded >= kPrime ? folded - kPrime : folded;
  }
  std::vector<std::uint64_t> prefix_;
  std::vector<std::uint64_t> power_;
};

}  // namespace

// The links, in one pass instead of one search of the text per address.
// Replacing every "{" + address + "}" for one address after the other comes
// to this: the pieces "{" ... "}" found are exactly the balanced brace pairs
// whose inside is the address (an address is balanced itself), and a pair
// stops matching once a pair inside it has become a link, since a link's tag
// holds "<", which no escaped address does. So a pair whose inside is an
// address becomes a link unless a pair inside it became one for an earlier
// address; a link keeps the pairs inside it, which may become links later.
std::string getRichTxtWithLinkFormatStr(std::string_view str) {
  std::string text;
  text.reserve(str.size());
  appendEscaped(text, str);
  const std::string_view t = text;

  // Brace pairs, each after the pairs inside it; `below` is the opener that
  // was open around it (a pair's parent, when that opener finds its match).
  constexpr std::size_t kNone = std::string_view::npos;
  struct Pair {
    std::size_t open, close, below;
  };
  std::vector<Pair> pairs;
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '{') {
      stack.push_back(i);
    } else if (t[i] == '}' && !stack.empty()) {
      const std::size_t open = stack.back();
      stack.pop_back();
      pairs.push_back({open, i, stack.empty() ? kNone : stack.back()});
    }
  }
  std::unordered_map<std::size_t, std::size_t> pairAt;  // opener -> pair
  pairAt.reserve(pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k) pairAt.emplace(pairs[k].open, k);
  std::vector<std::size_t> parent(pairs.size(), kNone);
  for (std::size_t k = 0; k < pairs.size(); ++k)
    if (pairs[k].below != kNone)
      if (const auto it = pairAt.find(pairs[k].below); it != pairAt.end()) parent[k] = it->second;

  // The addresses: insides of the outermost pairs that hold "http", in order.
  auto inside = [&](const Pair& p) { return t.substr(p.open + 1, p.close - p.open - 1); };
  std::unordered_map<std::string_view, std::size_t, ViewHash, std::equal_to<>> order;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byHash;
  std::vector<std::string_view> addresses;
  const PieceHashes hashes(t);
  for (std::size_t k = 0; k < pairs.size(); ++k) {  // outermost pairs come left to right
    const std::string_view a = inside(pairs[k]);
    if (parent[k] != kNone || a.find("http") == std::string_view::npos) continue;
    if (!order.emplace(a, addresses.size()).second) continue;
    byHash[hashes.of(pairs[k].open + 1, a.size())].push_back(addresses.size());
    addresses.push_back(a);
  }

  // Which pairs become links, inner pairs first.
  constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  std::vector<std::size_t> firstInside(pairs.size(), kNever);  // earliest link inside
  std::vector<bool> link(pairs.size(), false);
  if (!addresses.empty()) {
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      const std::string_view a = inside(pairs[k]);
      std::size_t index = kNever;
      if (const auto it = byHash.find(hashes.of(pairs[k].open + 1, a.size())); it != byHash.end())
        for (const std::size_t candidate : it->second)
          if (addresses[candidate] == a) index = candidate;
      link[k] = index != kNever && firstInside[k] > index;
      const std::size_t earliest = link[k] ? std::min(index, firstInside[k]) : firstInside[k];
      if (parent[k] != kNone) firstInside[parent[k]] = std::min(firstInside[parent[k]], earliest);
    }
  }

  std::vector<std::pair<std::size_t, bool>> tags;  // where, and whether it opens
  for (std::size_t k = 0; k < pairs.size(); ++k)
    if (link[k]) {
      tags.emplace_back(pairs[k].open, true);
      tags.emplace_back(pairs[k].close, false);
    }
  std::sort(tags.begin(), tags.end());
  std::string out;
  out.reserve(t.size() + tags.size() * 16 + 11);
  out += "<div>";
  std::size_t from = 0;
  for (const auto& [at, opens] : tags) {
    out.append(t, from, at - from);
    out += opens ? "<a id=123 fontcolor=#00ff00>" : "</a>";
    from = at + 1;
  }
  out.append(t, from);
  out += "</div>";
  return out;
}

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

Value toColor(const Value& key, const Value& user_default) {
  const Value fallback = user_default.isNil() ? colorValue({0, 255, 0}) : user_default;
  const auto k = key.asText();
  if (!k) return fallback;
  const std::string entry = app::lang(*k);
  if (entry == *k) return fallback;
  // The entry is data: a table literal, never evaluated.
  Value table = readLiteralTable(entry);
  return table.isNil() ? fallback : table;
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

}  // namespace

QUORIN_HELPERS(markup, QUORIN_HELPER(formatStrForChat), QUORIN_HELPER(txts2html),
               QUORIN_HELPER(formatRichText), QUORIN_HELPER(getRichTxtWithLinkFormatStr),
               QUORIN_HELPER_AS(stringToCharEntry, stringToChar_), QUORIN_HELPER(setLinefeed),
               QUORIN_HELPER(toColor), QUORIN_HELPER(isAutoCreateAccount))

}  // namespace quorin::gameui
