#pragma once
// The plain table of the script layer, and the utilities on it.
//
// A table maps keys to values. A key is a text or a number; a real with no
// fraction is the same key as the whole number (t[2.0] is t[2]); nil and NaN
// are no keys. Setting a key to nil removes it. Entries iterate in the order
// their keys were first set (a key removed and set again goes to the end).
//
// The list part is keys 1..n: length() is the n such that keys 1..n are all
// set and n + 1 is not (the first border; with holes, the part before the
// first hole). Lists count from 1: append() sets length() + 1.
//
// A table is shared by reference: copying a Value holding it shares it; use
// shallowCopy() or Value::clone() for a copy. Everything runs on one thread.
// Sharing is counted, so a table that holds itself (directly, or through
// other tables, records, nodes or functions) is never freed: hold such
// back-references as weak objects, or break the cycle.
//
// A value that is a weak object reads as nil once its object is gone; such an
// entry stays counted in size() and length() until it is set again, and
// iteration skips it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quorin/zero/value.hpp"

namespace quorin::zero {

class Table final : public RefCounted {
  struct Slot {
    Value key;  // nil for a removed entry
    Value value;
  };

 public:
  /// An empty table.
  static TableRef make();
  /// A list: items[0] at key 1, items[1] at key 2, ...; nil items leave holes.
  static TableRef makeList(std::vector<Value> items);

  /// The value at a key, or nil when the key is not set (or is no valid key).
  const Value& get(const Value& key) const;
  /// The value at a key, to change in place; nullptr when the key is not set.
  Value* find(const Value& key);
  bool contains(const Value& key) const { return !get(key).isNil(); }

  /// Sets a key; a nil value removes it. Throws quorin::Error for a key that
  /// is nil, NaN or of another form than text and number.
  void set(const Value& key, Value v);

  /// The list part's length (see above).
  std::size_t length() const { return border_; }
  /// Number of keys set.
  std::size_t size() const { return slots_.size() - dead_; }
  bool empty() const { return size() == 0; }

  /// Sets key length() + 1 (a nil value changes nothing).
  void append(Value v) { set(Value(static_cast<std::int64_t>(border_ + 1)), std::move(v)); }
  /// Inserts at a position from 1 to length() + 1, moving the later entries of
  /// the list part up by one. Throws quorin::Error for a position outside
  /// that range or a nil value.
  void insert(std::int64_t position, Value v);
  /// Removes the entry at a position from 1 to length(), moving the later
  /// entries of the list part down by one, and returns it. With an empty list
  /// part, position 0 or 1 returns nil; another position outside the range
  /// throws quorin::Error.
  Value remove(std::int64_t position);
  /// Removes and returns the last entry of the list part (nil if none).
  Value pop() { return remove(static_cast<std::int64_t>(border_)); }

  /// One entry as iteration yields it.
  struct Entry {
    const Value& key;
    const Value& value;
  };
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    Entry operator*() const { return {slot_->key, slot_->value}; }
    Iterator& operator++() {
      ++slot_;
      skip();
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.slot_ == b.slot_; }

   private:
    friend class Table;
    Iterator(const Slot* s, const Slot* end) : slot_(s), end_(end) { skip(); }
    void skip() {
      while (slot_ != end_ && (slot_->key.isNil() || slot_->value.isNil())) ++slot_;
    }
    const Slot* slot_;
    const Slot* end_;
  };
  /// Entries in insertion order. Values may be set during iteration, also to
  /// nil; setting a key that is not yet set invalidates iterators.
  Iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
  Iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

  /// A new table with the same entries in the same order; the values are
  /// shared, so its keys can be set without changing this table.
  TableRef shallowCopy() const;
  /// A deep copy; tables already copied (given in `copies`) are reused.
  TableRef deepCopy(std::unordered_map<const Table*, Table*>& copies) const;

  /// The key as the table stores it: integral reals become whole numbers.
  /// Throws quorin::Error for a key that is nil, NaN or of another form.
  static Value normalKey(const Value& key);

  static void destroy(Table* t);

 private:
  Table();
  ~Table() = default;

  // The index holds slot positions; it hashes and compares them through
  // their keys, and finds keys directly.
  struct KeyHash {
    using is_transparent = void;
    const Table* table;
    std::size_t operator()(std::uint32_t slot) const;
    std::size_t operator()(const Value& key) const;
  };
  struct KeyEq {
    using is_transparent = void;
    const Table* table;
    bool operator()(std::uint32_t a, std::uint32_t b) const { return a == b; }
    bool operator()(const Value& key, std::uint32_t slot) const;
    bool operator()(std::uint32_t slot, const Value& key) const { return (*this)(key, slot); }
  };
  static bool sameKey(const Value& a, const Value& b);
  static std::size_t hashKey(const Value& key);

  const Value* lookup(const Value& normal) const;
  void insertNew(Value key, Value v);
  void compact();

  std::vector<Slot> slots_;
  std::unordered_set<std::uint32_t, KeyHash, KeyEq> index_;
  std::size_t dead_ = 0;
  std::size_t border_ = 0;
};

// ---- Utilities of the script layer -------------------------------------------

/// A copy whose top-level entries can be set without changing the original:
/// a table's or record's values (an array's elements) are shared, not copied.
/// Other values are returned as they are.
Value shallowCopy(const Value& v);

/// Splits a text at each occurrence of a separator into a list of texts:
/// "a,,b" at "," gives "a", "", "b"; a text without the separator gives
/// itself; "" gives one empty text. Throws quorin::Error for an empty
/// separator.
TableRef split(std::string_view text, std::string_view separator);

/// The console line of a value: a text is written as it is; any other value
/// in its JSON form (value_json.hpp) on one line, a table inside itself
/// written as {"$cycle": true}.
std::string dump(const Value& v);

}  // namespace quorin::zero
