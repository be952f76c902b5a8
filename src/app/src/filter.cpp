#include <quorin/app/framework.hpp>

#include <cstdint>

namespace quorin::app {

namespace {

// Code points typed input does not accept: control characters, invisible
// format characters (zero-width marks, bidirectional controls, word joiners,
// variation selectors, the byte-order mark), the specials block, and every
// character beyond the Basic Multilingual Plane (emoji and the like).
bool rejected(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) ||
         (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c >= 0xfff0;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when invalid.
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xe0) == 0xc0) {
    n = 2, c = b & 0x1f, min = 0x80;
  } else if ((b & 0xf0) == 0xe0) {
    n = 3, c = b & 0x0f, min = 0x800;
  } else if ((b & 0xf8) == 0xf0) {
    n = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xc0) != 0x80) return 0;
    c = (c << 6) | (cb & 0x3f);
  }
  if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return n;
}

}  // namespace

std::string filterSpecChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t c = 0;
    const std::size_t n = decode(text, i, c);
    if (n == 0) {  // a byte that starts no valid sequence goes alone
      ++i;
      continue;
    }
    if (!rejected(c)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace quorin::app
