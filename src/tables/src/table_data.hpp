#pragma once
// What a loaded table holds besides its tree.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <quorin/keyed_hash.hpp>
#include <quorin/tables/value.hpp>

namespace quorin::tables::detail {

/// The most bytes a table file may hold: what the JSON parser takes.
inline constexpr std::uintmax_t kMaxTableBytes = 0xFFFFFFFF;

/// Why a table file of `bytes` is not read, or "" when it may be.
inline std::string tooLarge(std::uintmax_t bytes) {
  if (bytes <= kMaxTableBytes) return {};
  return "it holds " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(kMaxTableBytes) + " a table may";
}

/// Map from an id to a position and, once linked to a row sheet, the row's
/// opening word. Built as an open-addressing table with each key beside its
/// entry, so that a probe reads one slot, probed from the top bits of the
/// id's keyed product (so that no one can choose ids that share a slot); once
/// linked, ids that fill most of their range are kept instead as one entry
/// per id of the range. Nothing read from it depends on the order of its
/// slots, except forEach's order.
class IdMap {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Entry {
    std::uint32_t value = kNone;  // the position
    std::uint32_t word = 0;       // the row's opening word, once linked
  };

  void reserve(std::size_t n) {
    std::size_t cap = 8;
    shift_ = 61;
    while (cap < 2 * n) {
      cap *= 2;
      --shift_;
    }
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
  }

  /// Sets the position of an id; returns false when the id already had one
  /// (which is then replaced). Only before link().
  bool insert(std::int64_t key, std::uint32_t value) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t i = slot(key);
    while (slots_[i].entry.value != kNone) {
      if (slots_[i].key == key) {
        slots_[i].entry.value = value;
        return false;
      }
      i = (i + 1) & mask_;
    }
    slots_[i] = Slot{key, Entry{value, 0}};
    ++size_;
    return true;
  }

  /// The entry of an id, or nullptr.
  const Entry* lookup(std::int64_t key) const noexcept {
    if (!dense_.empty()) {
      const std::uint64_t d = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(min_);
      if (d >= dense_.size() || dense_[d].value == kNone) return nullptr;
      return &dense_[d];
    }
    if (size_ == 0) return nullptr;
    const Slot* slots = slots_.data();
    std::size_t i = slot(key);
    while (slots[i].entry.value != kNone) {
      if (slots[i].key == key) return &slots[i].entry;
      i = (i + 1) & mask_;
    }
    return nullptr;
  }

  std::uint32_t find(std::int64_t key) const noexcept {
    const Entry* e = lookup(key);
    return e == nullptr ? kNone : e->value;
  }

  std::size_t size() const noexcept { return size_; }

  /// The most slots a lookup of a held id reads (0 when the ids are kept one
  /// entry per id, or there are none).
  std::size_t longestProbe() const noexcept {
    std::size_t longest = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].entry.value == kNone) continue;
      longest = std::max(longest, ((i - slot(slots_[i].key)) & mask_) + 1);
    }
    return longest;
  }

  template <class F>
  void forEach(F&& f) const {
    for (std::size_t d = 0; d < dense_.size(); ++d) {
      if (dense_[d].value != kNone) {
        f(static_cast<std::int64_t>(static_cast<std::uint64_t>(min_) + d), dense_[d].value);
      }
    }
    for (const Slot& s : slots_) {
      if (s.entry.value != kNone) f(s.key, s.entry.value);
    }
  }

  /// Sets each entry's word to words[position] (every position must be
  /// inside words); then keeps ids that fill at least half of their range
  /// as one entry per id of the range.
  void link(const std::vector<std::uint32_t>& words) {
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (Slot& s : slots_) {
      if (s.entry.value == kNone) continue;
      s.entry.word = words[s.entry.value];
      lo = std::min(lo, s.key);
      hi = std::max(hi, s.key);
    }
    if (size_ == 0) return;
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    if (range >= 2 * size_) return;
    min_ = lo;
    dense_.assign(static_cast<std::size_t>(range) + 1, Entry{});
    for (const Slot& s : slots_) {
      if (s.entry.value != kNone) {
        dense_[static_cast<std::uint64_t>(s.key) - static_cast<std::uint64_t>(lo)] = s.entry;
      }
    }
    std::vector<Slot>().swap(slots_);
  }

 private:
  struct Slot {
    std::int64_t key = 0;
    Entry entry;
  };

  // The top bits of the key's keyed product: the key times the secret odd
  // multiplier of keyedProduct (the product of 1), which is kept beside the
  // slots so that a lookup reads no shared state.
  std::size_t slot(std::int64_t key) const noexcept {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * multiplier_) >> shift_);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    reserve(old.empty() ? 4 : old.size());
    size_ = 0;
    for (const Slot& s : old) {
      if (s.entry.value != kNone) insert(s.key, s.entry.value);
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> dense_;
  std::int64_t min_ = 0;
  std::uint64_t multiplier_ = keyedProduct(1);
  std::size_t mask_ = 0;
  unsigned shift_ = 61;
  std::size_t size_ = 0;
};

/// The set of a record's field names that the check of repeated names falls
/// back to where cheaper hashes agree.
using NameSet = std::unordered_set<std::string_view, KeyedTextHash, std::equal_to<>>;

struct SheetData {
  std::string_view name;  // into the table's text bytes
  bool index = false;
  std::size_t word = 0;                   // the sheet's opening word
  std::vector<std::uint32_t> rows;        // row sheets: each row's opening word
  IdMap ids;                              // index sheets: their keys; row sheets
                                          // without an index: their rows' ids
  const SheetData* indexSheet = nullptr;  // row sheets: "<name>_index"
  const IdMap* byId = nullptr;            // row sheets: the map rowById reads,
                                          // linked to this sheet's rows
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
  // The sheet a by-name lookup found last; readers on several threads may
  // race on it, each seeing some sheet of this table.
  mutable std::atomic<const SheetData*> lastFound{nullptr};

  /// The sheet with that name, or nullptr: the sheet found last when it has
  /// the name, else a search.
  const SheetData* find(std::string_view name) const noexcept {
    const SheetData* last = lastFound.load(std::memory_order_relaxed);
    if (last != nullptr && last->name == name) return last;
    return search(name);
  }
  const SheetData* search(std::string_view name) const noexcept;
};

}  // namespace quorin::tables::detail
