#pragma once
// Per-thread free lists for the fixed-size blocks of records and arrays.
//
// A tree of several thousand records is made and dropped as a whole; keeping
// freed blocks by size lets the next tree reuse them without going through the
// general allocator. Each thread keeps at most kMaxCached blocks per size
// class and returns them all when it ends. Under AddressSanitizer the pool is
// bypassed, so that use after free stays detectable.

#include <cstddef>

namespace quorin::zero::detail {

void* allocateBlock(std::size_t bytes);
void freeBlock(void* p, std::size_t bytes) noexcept;

}  // namespace quorin::zero::detail
