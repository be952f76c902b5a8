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
// iteration skips it. insert and remove move it as it is, as a counted entry.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <quorin/zero/value.hpp>

namespace quorin::zero {

class Table;
namespace detail {
std::size_t longestIndexBucket(const Table& t);
}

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
  /// The reference, as find's pointer, lives until the table next gains a
  /// key (set, append or insert of a key not set, which may move every entry
  /// and drop removed ones) or is freed; setting or removing keys already set
  /// keeps it. Hold a copy of the value across such writes.
  const Value& get(const Value& key) const;
  /// The value at a key, to change in place; nullptr when the key is not set.
  /// The pointer lives as get's reference does.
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
  /// A deep copy (see Value::clone); tables, records and arrays already
  /// copied (given in `copies`, as earlier deep copies left it) are reused,
  /// and each one copied now is added. When it throws, `copies` keeps only
  /// what it held before. The map holds every original and copy it names
  /// for as long as it lives (or until Copies::clear), so a copy let go of
  /// elsewhere is still the one reused, and an original is never mistaken
  /// for a container made later; it costs what clone costs, within twice.
  TableRef deepCopy(Copies& copies) const;

  /// The key as the table stores it: integral reals become whole numbers.
  /// Throws quorin::Error for a key that is nil, NaN or of another form.
  static Value normalKey(const Value& key);
  /// Whether a table takes `v` as a key: a text, or a number other than NaN.
  static bool isKey(const Value& v);
  /// Whether `a` and `b` are the same key (t[a] and t[b] are one entry):
  /// equal texts, or equal numbers where 2.0 is 2. False when either is no key.
  static bool sameKey(const Value& a, const Value& b);

  static void destroy(Table* t);

 private:
  friend std::size_t detail::longestIndexBucket(const Table&);
  friend class detail::Cloner;
  std::size_t longestIndexBucket() const;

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
  static bool sameNormalKey(const Value& a, const Value& b);
  static std::size_t hashKey(const Value& key);

  const Value* lookup(const Value& normal) const;
  Value& at(std::int64_t listKey) { return *const_cast<Value*>(lookup(Value(listKey))); }
  void insertNew(Value key, Value v);
  void listGained(std::size_t k);
  void listLost(std::size_t k);
  void compact();

  std::vector<Slot> slots_;
  std::unordered_set<std::uint32_t, KeyHash, KeyEq> index_;
  std::size_t dead_ = 0;
  // Keys 1..end_ are set but those in holes_ (none while it is null), and key
  // end_ + 1 is not: border_ is the first hole less one, else end_. A refill
  // of a hole, or a new hole, costs a look-up in holes_, whatever the length.
  std::size_t border_ = 0;
  std::size_t end_ = 0;
  std::unique_ptr<std::set<std::size_t>> holes_;
};

// ---- Utilities of the script layer -------------------------------------------
//
// Example:
//   #include <quorin/error.hpp>
//   zero::TableRef vo = zero::Table::make();
//   zero::setField(zero::Value(vo), "id", 7);
//   // A copy with one field changed; vo itself keeps no "skin".
//   zero::Value copy = zero::withField(zero::Value(vo), "skin", "s1");
//   if (zero::fieldOf(copy, "id") != zero::Value(7)) throw Error("id");
//   if (!zero::fieldOf(zero::Value(vo), "skin").isNil()) throw Error("skin");
//   zero::Value list(zero::split("a,b", ","));
//   if (zero::fieldOf(list, 2) != zero::Value("b")) throw Error("split");
//   if (zero::numberText(0.1) != "0.1") throw Error("0.1");
//   if (zero::textOf(zero::Value(1e15)) != "1000000000000000") throw Error("1e15");

/// The value of `key` in a holder, by one rule for every component:
///   table   the entry at `key` (t[2.0] is t[2]);
///   record  the declared field named by a text key, else the extra field of
///           that name;
///   array   the element at a whole-number position from 1 to size().
/// Nil for any other holder or key. The reference lives until the holder is
/// freed or next changes shape: a table gains a key (see Table::get), a
/// record gains an extra field, an array grows. A declared field of a record
/// stays where it is while the record lives. Hold a copy of the value across
/// such writes.
const Value& fieldOf(const Value& holder, const Value& key);

/// Writes `key` of a holder, by the same rule as fieldOf; returns whether the
/// value was stored.
///   table   sets the entry (nil removes it); a key no table takes (nil, NaN,
///           a value of another form) stores nothing and returns false;
///   record  (text keys) a declared field written with a value of its form
///           (a record of its type, a value of its enumeration) replaces the
///           field; any other value, including one of another form for a
///           declared field, is kept as the extra field of that name, so no
///           write is lost and none raises. fieldOf then still reads the
///           declared field; extra() reads what was written.
///   other   (arrays, scalars, nil) stores nothing and returns false.
bool setField(const Value& holder, const Value& key, Value v);

/// A shallow copy of a table or record (see shallowCopy) with `key` written
/// by setField; the holder itself is left as it is. Any other value is
/// returned as it is.
Value withField(const Value& holder, const Value& key, Value v);

/// Room for any number as numberText writes it.
using NumberBuffer = std::array<char, 32>;

/// The script layer's text of a number: a whole number in the 64-bit range
/// in plain decimal ("1", "1000000000000000", "0" for -0), any other number
/// with 14 significant digits (printf "%.14g": "0.1", "1e+300", "inf",
/// "nan"). Written into `buf`; the view lives as long as `buf`.
std::string_view numberText(double d, NumberBuffer& buf) noexcept;
std::string_view numberText(std::int64_t i, NumberBuffer& buf) noexcept;
std::string numberText(double d);
/// The text form of a text (itself) or a number (numberText); nullopt for a
/// value of another form.
std::optional<std::string> textOf(const Value& v);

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
/// in its JSON form (value_json.hpp) on one line, at any depth, a table,
/// record or array inside itself written as {"$cycle": true}, a key that is
/// not valid UTF-8 as "$bytes:<hex>", and a table or record two of whose keys
/// would be written alike in the {"$entries": ...} form. It throws for no
/// value the documented calls make but an enumeration value of no
/// enumeration (EnumValue{}).
std::string dump(const Value& v);

}  // namespace quorin::zero
