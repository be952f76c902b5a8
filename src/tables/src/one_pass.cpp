/*
 * Turns a table's text into its tree through tree_writer.inl, which is built here and again for
 * AVX2 under another `od`, so that a change to it reaches both builds.
 */
#include "one_pass.hpp"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "tape.hpp"
#include "text_scan.hpp"

namespace quorin::tables::detail {

bool repeatedKey(const Tape& tape, std::size_t opening, std::uint64_t* hashes, std::size_t n) {
  // Equal keys have equal hashes, so hashes that all differ settle it without reading the names;
  // two that agree may still belong to different keys, so the names then decide.
  std::sort(hashes, hashes + n);
  if (std::adjacent_find(hashes, hashes + n) == hashes + n) return false;
  std::unordered_set<std::string_view> seen;
  const std::size_t end = after(tape, opening) - 1;
  // k is a key's word and k + 1 its value's, so after(tape, k + 1) steps over a nested value to
  // the next key.
  for (std::size_t k = opening + 1; k < end; k = after(tape, k + 1)) {
    if (!seen.insert(textAt(tape, k)).second) return true;
  }
  return false;
}

namespace {
namespace od = simdjson::ondemand;
#include "tree_writer.inl"

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

#if QUORIN_TABLES_AVX2
// one_pass_avx2.cpp
bool writeWithAvx2(const char* data, std::size_t size, std::size_t capacity, TableData& table);
#endif

bool writeTree(const char* data, std::size_t size, std::size_t capacity, TableData& table) {
  if (std::string_view(data, size).starts_with(kByteOrderMark)) return false;
#if QUORIN_TABLES_AVX2
  // The On-Demand front end finds the structure with the machine's best
  // implementation; where that has AVX2, the writer is built for it too.
  const std::string& best = simdjson::get_active_implementation()->name();
  if (best == "haswell" || best == "icelake") return writeWithAvx2(data, size, capacity, table);
#endif
  return writeWith(data, size, capacity, table);
}

}  // namespace quorin::tables::detail
