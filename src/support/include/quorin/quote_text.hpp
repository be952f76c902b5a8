#pragma once
// A text as messages quote it, bounded however long the text is, and safe
// to show on a terminal whatever bytes it holds.
//
// Example:
//   #include <quorin/error.hpp>
//   if (quorin::quoteText("chat/library") != "'chat/library'") throw quorin::Error("whole");
//   const std::string cut = quorin::quoteText(std::string(100000, 'a'));
//   if (cut != "'" + std::string(64, 'a') + "...' (100000 bytes)") throw quorin::Error("cut");
//   if (quorin::quoteText("\x1b[2J\xff") != "'\\x1b[2J\\xff'") throw quorin::Error("escaped");

#include <cstddef>
#include <string>
#include <string_view>

namespace quorin {

namespace detail {

// The length of the UTF-8 character at s[i], or 0 when none begins there
// (a stray byte, an overlong form, a surrogate, past U+10FFFF, cut short).
inline std::size_t utf8CharLength(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return n;
}

// Appends `s` with what a terminal would act on or cannot show escaped:
// control bytes (below 0x20 and 0x7F) and bytes of no UTF-8 character as
// \xNN, the C1 controls (U+0080 to U+009F) as \u00NN.
inline void appendShown(std::string& out, std::string_view s) {
  constexpr const char* kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += s[i++];
      continue;
    }
    const std::size_t n = b < 0x80 ? 0 : utf8CharLength(s, i);
    if (n == 0) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    } else if (b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      const auto c = static_cast<unsigned char>(s[i + 1]);
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      i += 2;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
}

}  // namespace detail

/// The text between `quote`s when it has at most `shown` bytes; else its
/// first `shown` bytes (cut before a partial UTF-8 character), "..." and its
/// length: 'abc...' (100000 bytes). Control bytes and bytes of no UTF-8
/// character are shown as \xNN, the C1 controls as \u0080 to \u009f; a text
/// of printable UTF-8 is quoted as it is.
namespace detail {

// How many leading bytes of `text` quoteText shows: all of them up to
// `shown`, else `shown` at most, cut before a partial UTF-8 character.
inline std::size_t shownBytes(std::string_view text, std::size_t shown) {
  if (text.size() <= shown) return text.size();
  std::size_t cut = shown;
  // A UTF-8 character is at most 4 bytes: back over up to 3 continuation bytes.
  while (cut > 0 && cut + 3 > shown && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

// What follows the shown bytes: the closing quote, and for a cut text "..."
// before it and the text's length after it.
inline std::string quoteEnd(std::string_view text, char quote, std::size_t shown) {
  if (text.size() <= shown) return std::string(1, quote);
  return std::string("...") + quote + " (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace detail

inline std::string quoteText(std::string_view text, char quote = '\'', std::size_t shown = 64) {
  std::string out(1, quote);
  detail::appendShown(out, text.substr(0, detail::shownBytes(text, shown)));
  return out + detail::quoteEnd(text, quote, shown);
}

}  // namespace quorin
