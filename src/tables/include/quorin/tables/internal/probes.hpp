#pragma once
// How long the searches of the table layer's hash tables can get: counts for
// the tests of keys chosen against them.

#include <cstddef>
#include <span>
#include <string_view>

#include <quorin/tables/table.hpp>

namespace quorin::tables::internal {

/// The most slots that a lookup by id of the sheet reads in the map that
/// rowById reads (its own, or its index sheet's for a row sheet that has
/// one; the sheet's own keys for an index sheet); 0 when the ids are kept
/// one entry per id of their range, or there are none.
std::size_t longestIdProbe(const Sheet& sheet) noexcept;

/// The most names in one bucket of the set that the loader's check of
/// repeated field names puts a record's names in, for these names.
std::size_t longestNameBucket(std::span<const std::string_view> names);

}  // namespace quorin::tables::internal
