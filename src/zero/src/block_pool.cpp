#include "block_pool.hpp"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUORIN_NO_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIN_NO_POOL 1
#endif
#endif

namespace quorin::zero::detail {

#ifndef QUORIN_NO_POOL

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB
constexpr std::size_t kMaxCached = 8192;

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so that it stays usable while the thread's other objects are
// destroyed: a record freed after the drain goes back to the allocator.
struct Pool {
  FreeBlock* heads[kClasses];
  std::size_t counts[kClasses];
  bool registered;
  bool drained;
};

thread_local constinit Pool tlsPool{};

// Returns the thread's cached blocks when the thread ends.
struct Drain {
  ~Drain() {
    Pool& p = tlsPool;
    for (std::size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* b = p.heads[c]) {
        p.heads[c] = b->next;
        ::operator delete(b);
      }
      p.counts[c] = 0;
    }
    p.drained = true;
  }
};

Pool& pool() {
  Pool& p = tlsPool;
  if (!p.registered) {
    p.registered = true;
    thread_local Drain drain;
    (void)drain;
  }
  return p;
}

inline std::size_t classOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }

}  // namespace

void* allocateBlock(std::size_t bytes) {
  const std::size_t c = classOf(bytes);
  if (c < kClasses) {
    Pool& p = pool();
    if (FreeBlock* b = p.heads[c]) {
      p.heads[c] = b->next;
      --p.counts[c];
      return b;
    }
    return ::operator new(c* kGranule);
  }
  return ::operator new(bytes);
}

void freeBlock(void* block, std::size_t bytes) noexcept {
  const std::size_t c = classOf(bytes);
  if (c < kClasses) {
    Pool& p = pool();
    if (!p.drained && p.counts[c] < kMaxCached) {
      auto* b = static_cast<FreeBlock*>(block);
      b->next = p.heads[c];
      p.heads[c] = b;
      ++p.counts[c];
      return;
    }
  }
  ::operator delete(block);
}

#else

void* allocateBlock(std::size_t bytes) { return ::operator new(bytes); }
void freeBlock(void* block, std::size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace quorin::zero::detail
