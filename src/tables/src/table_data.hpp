#pragma once
// What a loaded table holds besides its tree.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quorin/tables/value.hpp"

namespace quorin::tables::detail {

/// Open-addressing map from an id to a position.
class IdMap {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  void reserve(std::size_t n) {
    std::size_t cap = 8;
    while (cap < 2 * n) cap *= 2;
    keys_.assign(cap, 0);
    values_.assign(cap, kNone);
    mask_ = cap - 1;
  }

  /// Sets the position of an id; returns false when the id already had one
  /// (which is then replaced).
  bool insert(std::int64_t key, std::uint32_t value) {
    if (2 * (size_ + 1) > keys_.size()) grow();
    std::size_t i = slot(key);
    while (values_[i] != kNone) {
      if (keys_[i] == key) {
        values_[i] = value;
        return false;
      }
      i = (i + 1) & mask_;
    }
    keys_[i] = key;
    values_[i] = value;
    ++size_;
    return true;
  }

  std::uint32_t find(std::int64_t key) const noexcept {
    if (size_ == 0) return kNone;
    std::size_t i = slot(key);
    while (values_[i] != kNone) {
      if (keys_[i] == key) return values_[i];
      i = (i + 1) & mask_;
    }
    return kNone;
  }

  std::size_t size() const noexcept { return size_; }

  template <class F>
  void forEach(F&& f) const {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (values_[i] != kNone) f(keys_[i], values_[i]);
    }
  }

 private:
  std::size_t slot(std::int64_t key) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29)) & mask_;
  }
  void grow() {
    std::vector<std::int64_t> keys = std::move(keys_);
    std::vector<std::uint32_t> values = std::move(values_);
    reserve(keys.empty() ? 4 : keys.size());
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (values[i] != kNone) insert(keys[i], values[i]);
    }
  }

  std::vector<std::int64_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

struct SheetData {
  std::string_view name;  // into the table's text bytes
  bool index = false;
  std::size_t word = 0;                   // the sheet's opening word
  std::vector<std::uint32_t> rows;        // row sheets: each row's opening word
  IdMap ids;                              // index sheets: their keys; row sheets
                                          // without an index: their rows' ids
  const SheetData* indexSheet = nullptr;  // row sheets: "<name>_index"
};

/// Zero bytes after a table's text bytes, so that eight bytes can be read
/// from the start of any text.
inline constexpr std::size_t kTextSlack = 8;

struct TableData {
  std::string origin;
  std::unique_ptr<std::uint64_t[]> words;
  std::unique_ptr<std::uint8_t[]> strings;  // then kTextSlack zero bytes
  Tape tape;
  std::vector<SheetData> sheets;  // sorted by name

  const SheetData* find(std::string_view name) const noexcept;
};

}  // namespace quorin::tables::detail
