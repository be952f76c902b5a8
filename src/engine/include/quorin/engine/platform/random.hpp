#pragma once
// A seedable source of random whole numbers.
//
//   quorin::engine::platform::DefaultRandom rng(7);
//   std::int64_t die = rng.next(1, 6);  // each of 1..6 reachable

#include <cstdint>
#include <random>

namespace quorin::engine::platform {

/// The interface the helpers use; the host may supply its own.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  /// A whole number drawn uniformly from [a, b], both ends included. Throws
  /// quorin::Error when a > b.
  virtual std::int64_t next(std::int64_t a, std::int64_t b) = 0;
  /// Restarts the sequence from `seed`.
  virtual void seed(std::uint64_t seed) = 0;
};

/// The default: a 64-bit Mersenne twister; equal seeds give equal sequences.
class DefaultRandom final : public RandomSource {
 public:
  /// Seeded with `seed`.
  explicit DefaultRandom(std::uint64_t seed = 0) : engine_(seed) {}
  std::int64_t next(std::int64_t a, std::int64_t b) override;
  void seed(std::uint64_t seed) override { engine_.seed(seed); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace quorin::engine::platform
