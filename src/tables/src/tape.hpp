#pragma once
// Reading the parsed tree. The words follow the parser's tape layout: the top
// byte of a word is its type; a container's opening word holds, in its low
// 32 bits, the index just past its closing word and, in bits 32 to 55, its
// element count (saturating); a number takes a second word for its bits; a
// text word holds an offset into the text bytes, where a 32-bit length, the
// bytes and a NUL follow.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <quorin/tables/value.hpp>

namespace quorin::tables::detail {

inline constexpr std::uint64_t kPayloadMask = 0x00FFFFFFFFFFFFFFull;
inline constexpr std::uint32_t kCountSaturated = 0xFFFFFF;

inline char typeAt(const Tape& t, std::size_t i) noexcept {
  return static_cast<char>(t.words[i] >> 56);
}

inline std::size_t after(const Tape& t, std::size_t i) noexcept {
  switch (typeAt(t, i)) {
    case '[':
    case '{':
      return static_cast<std::uint32_t>(t.words[i]);
    case 'l':
    case 'u':
    case 'd':
      return i + 2;
    default:
      return i + 1;
  }
}

inline std::uint32_t scopeCount(const Tape& t, std::size_t i) noexcept {
  return static_cast<std::uint32_t>((t.words[i] >> 32) & kCountSaturated);
}

inline std::string_view textAt(const Tape& t, std::size_t i) noexcept {
  const std::size_t offset = static_cast<std::size_t>(t.words[i] & kPayloadMask);
  std::uint32_t length;
  std::memcpy(&length, t.strings + offset, sizeof length);
  return {reinterpret_cast<const char*>(t.strings + offset + sizeof length), length};
}

inline double doubleAt(const Tape& t, std::size_t i) noexcept {
  double d;
  std::memcpy(&d, &t.words[i + 1], sizeof d);
  return d;
}

/// A double that is whole and fits in 64 bits.
inline bool wholeDouble(double d, std::int64_t& out) noexcept {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  if (std::trunc(d) != d) return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

inline bool wholeAt(const Tape& t, std::size_t i, std::int64_t& out) noexcept {
  switch (typeAt(t, i)) {
    case 'l':
      out = static_cast<std::int64_t>(t.words[i + 1]);
      return true;
    case 'd':
      return wholeDouble(doubleAt(t, i), out);
    default:
      return false;
  }
}

/// Finds a member of the record whose opening word is at i; returns the
/// value's index or 0.
inline std::size_t memberAt(const Tape& t, std::size_t i, std::string_view name) noexcept {
  const std::size_t end = after(t, i) - 1;
  std::size_t k = i + 1;
  while (k < end) {
    if (textAt(t, k) == name) return k + 1;
    k = after(t, k + 1);
  }
  return 0;
}

}  // namespace quorin::tables::detail
