#include "utf8.hpp"

namespace quorin::engine {

namespace utf8 {

std::size_t sequenceLength(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong form
    if (lead == 0xED) hi = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;  // no overlong form
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 1;  // ASCII, or a byte no sequence starts with
  }
  std::size_t k = 1;
  for (; k < n && at + k < s.size(); ++k) {
    const auto c = static_cast<unsigned char>(s[at + k]);
    if (c < lo || c > hi) break;
    lo = 0x80;
    hi = 0xBF;
  }
  return k;
}

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = sequenceLength(s, i);
    char32_t cp = lead;
    // Whole when its lead byte asks for as many bytes as it has.
    const std::size_t want = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (n > 1 && n == want) {
      cp = lead & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string prefix(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) i += sequenceLength(s, i);
  return std::string(s.substr(0, i));
}

}  // namespace utf8

}  // namespace quorin::engine
