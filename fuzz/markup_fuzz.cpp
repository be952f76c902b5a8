// Feeds arbitrary bytes to one markup or text helper, chosen when the target
// is built (QUORIN_MARKUP_FUZZ: 1 formatRichText, 2 formatStrForChat,
// 3 txts2html, 4 getRichTxtWithLinkFormatStr, 5 setLinefeed, 6 stringToChar_).
// Besides the sanitizers, each result is checked:
// - markup: only divisions at the top level, each closed; inside them text in
//   which "<" opens nothing but an emoticon image or a link (links closed in
//   order), ">" stands only at the end of a tag and "&" only begins one of
//   "&amp;", "&lt;", "&gt;";
// - setLinefeed: the text comes back whole with LF added between lines, and a
//   line is wider than the width only when it is one character;
// - stringToChar_: the characters make up the text, each as long as its lead
//   byte says (or cut by the end), and the length is the text's.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/markup.hpp>
#include <quorin/zero/table.hpp>

#ifndef QUORIN_MARKUP_FUZZ
#error "QUORIN_MARKUP_FUZZ selects the helper"
#endif

namespace {

namespace gameui = quorin::gameui;
using quorin::zero::Value;

constexpr std::string_view kEmotion = "assetsRes/res/friends/emotion/";

[[noreturn]] void fail(const char* what, std::string_view got) {
  std::fprintf(stderr, "markup_fuzz: %s in:\n%.*s\n", what, static_cast<int>(got.size()),
               got.data());
  std::abort();
}

gameui::Environment& environment() {
  static gameui::Environment* env = [] {
    auto* e = new gameui::Environment;
    for (const char* n : {"smile", "1", "a_b-1", "\xe7\xac\x91"})
      e->files().addFile(std::string(kEmotion) + n + ".png");
    return e;
  }();
  return *env;
}

bool isNameByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c == '-' || c >= 0x80;
}

// Checks the markup; `links` allows links, `one` asks for exactly one division.
void checkMarkup(std::string_view m, bool links, bool one) {
  std::size_t i = 0, divisions = 0;
  auto eat = [&](std::string_view s) {
    if (m.substr(i, s.size()) != s) return false;
    i += s.size();
    return true;
  };
  while (i < m.size()) {
    if (eat("<div>")) {
    } else if (eat("<div fontcolor=")) {
      const std::size_t from = i;
      while (i < m.size() && m[i] != '>') {
        const auto c = static_cast<unsigned char>(m[i]);
        if (!(c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
              (c >= 'a' && c <= 'z')))
          fail("a colour that is not letters, digits and #", m);
        ++i;
      }
      if (i == from || !eat(">")) fail("a colour tag left open", m);
    } else {
      fail("something other than a division at the top level", m);
    }
    ++divisions;
    int openLinks = 0;
    for (;;) {
      if (i >= m.size()) fail("a division left open", m);
      const char c = m[i];
      if (c == '>') fail("a stray >", m);
      if (c == '&') {
        if (!eat("&amp;") && !eat("&lt;") && !eat("&gt;")) fail("a stray &", m);
        continue;
      }
      if (c != '<') {
        ++i;
        continue;
      }
      if (eat("</div>")) break;
      if (eat("<img src=")) {
        if (!eat(kEmotion)) fail("an image outside the emoticons", m);
        const std::size_t from = i;
        while (i < m.size() && isNameByte(static_cast<unsigned char>(m[i]))) ++i;
        if (i == from || !eat(".png scale=1.0 />")) fail("a bad image tag", m);
      } else if (links && eat("<a id=123 fontcolor=#00ff00>")) {
        ++openLinks;
      } else if (links && eat("</a>")) {
        if (--openLinks < 0) fail("a link closed that was not open", m);
      } else {
        fail("a < that opens no known tag", m);
      }
    }
    if (openLinks != 0) fail("a link left open", m);
  }
  if (one && divisions != 1) fail("not exactly one division", m);
}

// Walks the text's characters through the output: each stands there whole,
// after an LF exactly when the line it would join holds a character and
// would grow wider than the width; nothing else is added.
void checkLines(std::string_view in, std::string_view out, double width) {
  std::size_t j = 0;
  double lineWidth = 0;
  for (std::size_t i = 0; i < in.size();) {
    const bool wide = static_cast<unsigned char>(in[i]) > 128;
    const std::size_t n = std::min<std::size_t>(wide ? 3 : 1, in.size() - i);
    const double w = wide ? 3 : 1;
    if (lineWidth > 0 && lineWidth + w > width) {
      if (j >= out.size() || out[j] != '\n') fail("a line not broken", out);
      ++j;
      lineWidth = 0;
    }
    if (out.substr(j, n) != in.substr(i, n)) fail("a character lost or changed", out);
    lineWidth += w;
    i += n;
    j += n;
  }
  if (j != out.size()) fail("bytes added", out);
}

void checkChars(std::string_view in) {
  const gameui::CharSplit s = gameui::stringToChar_(in);
  if (s.length != in.size()) fail("a wrong length", in);
  std::size_t at = 0;
  for (const std::string& c : s.chars) {
    const auto b = static_cast<unsigned char>(in[at]);
    const std::size_t want = b >= 192 && b <= 223   ? 2
                             : b >= 224 && b <= 239 ? 3
                             : b >= 240 && b <= 247 ? 4
                                                    : 1;
    if (c.empty() || c.size() != std::min(want, in.size() - at) || in.substr(at, c.size()) != c)
      fail("a character that does not follow its lead byte", in);
    at += c.size();
  }
  if (at != in.size()) fail("characters that do not make up the text", in);
}

// Runs of txts2html: segments split at NUL; a segment's first byte picks the
// colour ("def", a code colour, or, after "!", the bytes up to the next "!").
std::vector<gameui::TextRun> runsOf(std::string_view data) {
  static const std::string_view kColors[] = {"def", "#FF3535", "#ff0000", "#2C2C2C", "red"};
  std::vector<gameui::TextRun> runs;
  while (!data.empty()) {
    std::size_t end = data.find('\0');
    std::string_view seg = data.substr(0, end);
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    gameui::TextRun r;
    if (!seg.empty() && seg[0] == '!') {
      const std::size_t close = seg.find('!', 1);
      r.color = std::string(seg.substr(1, close == std::string_view::npos ? close : close - 1));
      seg = close == std::string_view::npos ? std::string_view() : seg.substr(close + 1);
    } else if (!seg.empty()) {
      r.color = std::string(kColors[static_cast<unsigned char>(seg[0]) % 5]);
      seg.remove_prefix(1);
    } else {
      r.color = "def";
    }
    r.text = std::string(seg);
    runs.push_back(std::move(r));
  }
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  environment();
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  switch (QUORIN_MARKUP_FUZZ) {
    case 1:
      checkMarkup(gameui::formatRichText(in), false, false);
      break;
    case 2: {
      // First byte: the colour's form; a table takes the next three bytes, a
      // text the next bytes up to a NUL.
      if (in.empty()) break;
      std::string_view text = in.substr(1);
      Value color;
      switch (static_cast<unsigned char>(in[0]) % 4) {
        case 1:
          if (text.size() >= 3) {
            color = gameui::colorValue({static_cast<std::uint8_t>(text[0]),
                                        static_cast<std::uint8_t>(text[1]),
                                        static_cast<std::uint8_t>(text[2])});
            text.remove_prefix(3);
          }
          break;
        case 2: {
          const std::size_t end = text.find('\0');
          color = Value(text.substr(0, end));
          text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
          break;
        }
        case 3:
          color = Value(static_cast<int>(text.size()));
          break;
        default:
          break;
      }
      checkMarkup(gameui::formatStrForChat(std::string(text), color), false, true);
      break;
    }
    case 3:
      checkMarkup(gameui::txts2html(runsOf(in)), false, false);
      break;
    case 4:
      checkMarkup(gameui::getRichTxtWithLinkFormatStr(in), true, true);
      break;
    case 5: {
      if (in.empty()) break;
      // Widths from -32 to 31.75 in quarters: below, in and above the stated domain.
      const double width = static_cast<std::int8_t>(in[0]) / 4.0;
      const std::string_view text = in.substr(1);
      checkLines(text, gameui::setLinefeed(text, width), width);
      break;
    }
    case 6:
      checkChars(in);
      break;
    default:
      fail("no such helper", "");
  }
  return 0;
}
