#pragma once
// Hashes for tables and indexes whose keys come from outside (JSON objects,
// texts read as tables, table ids and field names, names given in calls).
//
// Each is keyed by a secret drawn once per process, so that nobody, not even
// a reader of this code, can choose keys ahead of time that share a hash:
// texts go through SipHash-2-4, whole numbers through a multiply-shift with a
// random odd multiplier. The hashes differ from run to run, so nothing
// written or compared across runs may depend on them (nor on the order of a
// container they key).
//
// Example:
//   #include <functional>
//   #include <string>
//   #include <unordered_map>
//   #include <quorin/error.hpp>
//   std::unordered_map<std::string, int, KeyedTextHash, std::equal_to<>> ids;
//   ids.emplace("a", 1);
//   if (ids.find(std::string_view("a")) == ids.end()) throw Error("a");

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <sodium.h>

namespace quorin {

namespace detail {
struct HashSecret {
  unsigned char text[crypto_shorthash_siphash24_KEYBYTES];
  std::uint64_t word;  // odd
};

inline const HashSecret& hashSecret() noexcept {
  static const HashSecret secret = [] {
    if (sodium_init() < 0) std::abort();  // no source of randomness at all
    HashSecret s;
    randombytes_buf(&s, sizeof s);
    s.word |= 1;
    return s;
  }();
  return secret;
}
}  // namespace detail

/// The keyed hash of a text.
inline std::uint64_t keyedHash(std::string_view s) noexcept {
  unsigned char out[crypto_shorthash_siphash24_BYTES];
  crypto_shorthash_siphash24(out, reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                             detail::hashSecret().text);
  std::uint64_t h = 0;
  for (int i = crypto_shorthash_siphash24_BYTES - 1; i >= 0; --i) h = (h << 8) | out[i];
  return h;
}

/// The keyed product of a whole number: its high bits are a multiply-shift
/// hash (take the top b bits for a table of 2^b slots); its low bits are
/// weak.
inline std::uint64_t keyedProduct(std::uint64_t w) noexcept {
  return w * detail::hashSecret().word;
}

/// The keyed hash of a whole number, all of whose bits may be used (the
/// high half of the product folded into the low).
inline std::uint64_t keyedHash(std::uint64_t w) noexcept {
  const std::uint64_t p = keyedProduct(w);
  return p ^ (p >> 32);
}

/// A transparent hasher of texts for the standard unordered containers
/// (pair with std::equal_to<>).
struct KeyedTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return static_cast<std::size_t>(keyedHash(s));
  }
};

}  // namespace quorin
