#pragma once
// Read-only views of the values held by a loaded table.
//
// A Value points into the immutable tree of its Table; it stays valid while
// the Table lives (hold the std::shared_ptr<const Table>). Views are small,
// trivially copyable and cheap to pass by value.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace quorin::tables {

namespace detail {
// The parsed tree: 64-bit words in document order and the text bytes they
// refer to. Owned by a Table.
struct Tape {
  const std::uint64_t* words = nullptr;
  const std::uint8_t* strings = nullptr;
};
}  // namespace detail

/// The form a value takes.
/// Whole: a 64-bit whole number; a number written with a fraction or an
///   exponent whose value is whole and fits in 64 bits is whole too
///   ("1.80943752E11" is 180943752000).
/// Real: any other number.
/// Text: UTF-8 bytes as written in the file, after JSON unescaping.
/// List, Record: a non-empty JSON array or object.
/// Empty: [] or {}; an empty list and an empty record are not told apart.
enum class Kind : std::uint8_t { Whole, Real, Text, List, Record, Empty };

class Value;

/// A record member: its name and its value.
struct Member;

class Value {
 public:
  /// Returns the value's form.
  Kind kind() const noexcept;

  /// Returns the number when the value is whole, else nothing.
  std::optional<std::int64_t> whole() const noexcept;
  /// Returns the number as a double when the value is a real or whole, else nothing.
  std::optional<double> real() const noexcept;
  /// Returns the bytes of a text, else nothing.
  std::optional<std::string_view> text() const noexcept;

  /// Returns the number of elements of a list or members of a record; 0 for
  /// Empty and scalars.
  std::size_t size() const noexcept;
  /// Returns element i of a list (linear in i), else nothing.
  std::optional<Value> at(std::size_t i) const noexcept;
  /// Returns the member of a record with that name (a linear scan), else
  /// nothing.
  std::optional<Value> field(std::string_view name) const noexcept;

  class ElementIterator;
  class MemberIterator;
  template <class It>
  struct Range {
    It first, last;
    It begin() const noexcept { return first; }
    It end() const noexcept { return last; }
  };
  /// The elements of a list in order; nothing for any other form.
  Range<ElementIterator> elements() const noexcept;
  /// The members of a record in written order; nothing for any other form.
  Range<MemberIterator> members() const noexcept;

  friend bool operator==(const Value& a, const Value& b) noexcept {
    return a.tape_ == b.tape_ && a.index_ == b.index_;
  }

 private:
  friend class Table;
  friend class Row;
  friend class Sheet;
  Value(const detail::Tape* tape, std::size_t index) noexcept : tape_(tape), index_(index) {}
  const detail::Tape* tape_ = nullptr;
  std::size_t index_ = 0;
};

struct Member {
  std::string_view name;
  Value value;
};

class Value::ElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Value;
  ElementIterator() = default;
  Value operator*() const noexcept { return Value(tape_, index_); }
  ElementIterator& operator++() noexcept;
  ElementIterator operator++(int) noexcept {
    ElementIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const ElementIterator& a, const ElementIterator& b) noexcept {
    return a.index_ == b.index_;
  }

 private:
  friend class Value;
  ElementIterator(const detail::Tape* tape, std::size_t index) noexcept
      : tape_(tape), index_(index) {}
  const detail::Tape* tape_ = nullptr;
  std::size_t index_ = 0;
};

class Value::MemberIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Member;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = Member;
  MemberIterator() = default;
  Member operator*() const noexcept;
  MemberIterator& operator++() noexcept;
  MemberIterator operator++(int) noexcept {
    MemberIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const MemberIterator& a, const MemberIterator& b) noexcept {
    return a.index_ == b.index_;
  }

 private:
  friend class Value;
  MemberIterator(const detail::Tape* tape, std::size_t index) noexcept
      : tape_(tape), index_(index) {}
  const detail::Tape* tape_ = nullptr;
  std::size_t index_ = 0;  // the key's word
};

}  // namespace quorin::tables
