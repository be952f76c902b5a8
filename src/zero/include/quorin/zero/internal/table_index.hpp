#pragma once
// How a table's key index is filled, for tests and benchmarks.

#include <cstddef>

#include <quorin/zero/table.hpp>

namespace quorin::zero::detail {

/// The most keys that share one bucket of the table's index.
std::size_t longestIndexBucket(const Table& t);

}  // namespace quorin::zero::detail
