#pragma once
// The table's tree written in one pass over the text by simdjson's On-Demand
// front end, with no intermediate document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "table_data.hpp"

namespace quorin::tables::detail {

/// Writes the tree of `size` bytes at `data` (readable up to `capacity`,
/// at least simdjson::SIMDJSON_PADDING more) into table.words and
/// table.strings, each of its exact size, and sets table.tape. Checks as it
/// writes that no record below the top level (other than an index sheet,
/// whose keys the index build checks) names a key twice, that no
/// value is true, false or null and that nesting stays within kMaxDepth.
/// Returns false, keeping nothing, when the text fails any of these, is not
/// JSON or is not a JSON object: the caller then finds what is wrong and
/// where.
bool writeTree(const char* data, std::size_t size, std::size_t capacity, TableData& table);

/// Whether a record below the top level, whose opening word is `opening`,
/// names a key twice, given the hashes of its keys (which it sorts).
bool repeatedKey(const Tape& tape, std::size_t opening, std::uint64_t* hashes, std::size_t n);

/// The same tree through simdjson's document front end (a parse, then a copy
/// of the parsed tree and a walk over it): slower, but on text that
/// writeTree does not take it raises quorin::Error naming the origin and
/// what is wrong where (sheet, row, key or byte offset).
std::unique_ptr<TableData> treeThroughDocument(std::string_view text, bool padded,
                                               std::string origin);

}  // namespace quorin::tables::detail
