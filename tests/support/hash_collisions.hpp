#pragma once
// Keys chosen to share one libstdc++ std::hash value, and whole numbers
// chosen to share one bucket of its unordered containers: the input an
// attacker who has read the library would send to a table keyed by an
// unkeyed hash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorin::testing {

namespace detail {
constexpr std::uint64_t kMul = (std::uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
constexpr std::uint64_t kSeed = 0xc70f6907;

constexpr std::uint64_t inverse(std::uint64_t a) {
  std::uint64_t x = a;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i) x *= 2 - a * x;
  return x;
}
constexpr std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }
inline std::uint64_t load(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// Printable ASCII that a JSON text holds without an escape.
inline bool plain(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    const auto c = static_cast<unsigned char>(v >> (8 * i));
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}
}  // namespace detail

/// `count` distinct printable keys with one std::hash<std::string_view>
/// value (libstdc++ on a 64-bit target), each the prefix, 16 bytes of its own
/// and the suffix; the prefix's length is a multiple of 8 and the prefix and
/// suffix are printable. The same keys on every run.
inline std::vector<std::string> collidingTexts(std::size_t count, std::string_view prefix,
                                               std::string_view suffix) {
  using namespace detail;
  if (prefix.size() % 8 != 0) throw std::invalid_argument("the prefix is not whole blocks");
  constexpr std::uint64_t inv = inverse(kMul);
  const std::size_t length = prefix.size() + 16 + suffix.size();
  std::uint64_t start = kSeed ^ (length * kMul);
  for (std::size_t i = 0; i + 8 <= prefix.size(); i += 8) {
    start = (start ^ (shiftMix(load(prefix.data() + i) * kMul) * kMul)) * kMul;
  }
  // The state after the two blocks of the key's own; the suffix then takes
  // every key to the same hash.
  const std::uint64_t target = 0x5eed5eed5eed5eedULL;
  std::vector<std::string> out;
  out.reserve(count);
  char key[16];
  for (std::uint64_t n = 0; out.size() < count; ++n) {
    // The first block counts in base 64 over letters, digits, '-' and '_'.
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::uint64_t m = n;
    for (int i = 0; i < 8; ++i, m >>= 6) key[i] = kDigits[m & 63];
    const std::uint64_t h1 = (start ^ (shiftMix(load(key) * kMul) * kMul)) * kMul;
    // The second block that takes h1 to the target.
    const std::uint64_t data = (target * inv) ^ h1;
    const std::uint64_t k = shiftMix(data * inv) * inv;
    if (!plain(k)) continue;
    std::memcpy(key + 8, &k, 8);
    std::string text(prefix);
    text.append(key, 16);
    text += suffix;
    out.push_back(std::move(text));
  }
  return out;
}

/// `count` distinct 16-byte printable keys with one std::hash<std::string_view>
/// value (libstdc++ on a 64-bit target). The same keys on every run.
inline std::vector<std::string> collidingTexts(std::size_t count) {
  return collidingTexts(count, {}, {});
}

/// `count` whole numbers that are multiples of the bucket count that a
/// std::unordered_set grows to as `count` elements are inserted one by one,
/// so that under an identity hash all of them share bucket 0 at that size.
inline std::vector<std::int64_t> collidingWholes(std::size_t count) {
  std::unordered_set<std::int64_t> probe;
  for (std::size_t i = 0; i < count; ++i) probe.insert(static_cast<std::int64_t>(i));
  const auto buckets = static_cast<std::int64_t>(probe.bucket_count());
  std::vector<std::int64_t> out;
  out.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) out.push_back(static_cast<std::int64_t>(i) * buckets);
  return out;
}

}  // namespace quorin::testing
