/*
 * Draws uniform integers from a closed range: both ends can come up, and next(3, 3) gives 3.
 */
#include <quorin/engine/platform/random.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

std::int64_t DefaultRandom::next(std::int64_t a, std::int64_t b) {
  if (a > b)
    throw Error("random: empty range [" + std::to_string(a) + ", " + std::to_string(b) + "]");
  return std::uniform_int_distribution<std::int64_t>(a, b)(engine_);
}

}  // namespace quorin::engine::platform
