/*
 * Answers questions about one table value by reading a tape of words at the value's index. The
 * type character there picks the case, and the payload or the children are found from the same
 * place. Child values and iterators carry the same tape with another index, so walking a table
 * builds no separate tree. Siblings are reached through after(), which gives the index just past a
 * value, whatever that value holds.
 */
#include <quorin/tables/value.hpp>

#include "tape.hpp"

namespace quorin::tables {

using detail::after;
using detail::typeAt;

Kind Value::kind() const noexcept {
  switch (typeAt(*tape_, index_)) {
    case 'l':
      return Kind::Whole;
    case 'd': {
      std::int64_t w;
      // A real whose value is whole counts as Whole, so 612.0 and 612 have the same kind; w is
      // only needed for the call.
      return detail::wholeDouble(detail::doubleAt(*tape_, index_), w) ? Kind::Whole : Kind::Real;
    }
    case '"':
      return Kind::Text;
    case '[':
      // An empty container is just its opening and closing words, two in all; [] and {} both
      // become Empty here.
      return after(*tape_, index_) == index_ + 2 ? Kind::Empty : Kind::List;
    case '{':
      return after(*tape_, index_) == index_ + 2 ? Kind::Empty : Kind::Record;
    default:  // 'u': beyond the 64-bit signed range
      return Kind::Real;
  }
}

std::optional<std::int64_t> Value::whole() const noexcept {
  std::int64_t w;
  if (detail::wholeAt(*tape_, index_, w)) return w;
  return std::nullopt;
}

std::optional<double> Value::real() const noexcept {
  switch (typeAt(*tape_, index_)) {
    case 'l':
      // The number is in the word after the type. It must turn signed before it turns double, or
      // -1 would come out near 1.8e19.
      return static_cast<double>(static_cast<std::int64_t>(tape_->words[index_ + 1]));
    case 'u':
      return static_cast<double>(tape_->words[index_ + 1]);
    case 'd':
      return detail::doubleAt(*tape_, index_);
    default:
      return std::nullopt;
  }
}

std::optional<std::string_view> Value::text() const noexcept {
  if (typeAt(*tape_, index_) != '"') return std::nullopt;
  return detail::textAt(*tape_, index_);
}

std::size_t Value::size() const noexcept {
  const char type = typeAt(*tape_, index_);
  if (type != '[' && type != '{') return 0;
  const std::uint32_t count = detail::scopeCount(*tape_, index_);
  // Below the cap the stored count is exact; at the cap it may be too small, so the children are
  // counted by walking them.
  if (count < detail::kCountSaturated) return count;
  std::size_t n = 0;
  if (type == '[') {
    for ([[maybe_unused]] Value v : elements()) ++n;
  } else {
    for ([[maybe_unused]] Member m : members()) ++n;
  }
  return n;
}

std::optional<Value> Value::at(std::size_t i) const noexcept {
  // Walks from the front, so the cost grows with i. A value that is not a list has no elements and
  // gives nullopt, as does an i past the end.
  for (Value v : elements()) {
    if (i-- == 0) return v;
  }
  return std::nullopt;
}

std::optional<Value> Value::field(std::string_view name) const noexcept {
  if (typeAt(*tape_, index_) != '{') return std::nullopt;
  const std::size_t k = detail::memberAt(*tape_, index_, name);
  // Index 0 stands for "no such member"; a member's value always lies after its record's opening
  // word.
  if (k == 0) return std::nullopt;
  return Value(tape_, k);
}

Value::Range<Value::ElementIterator> Value::elements() const noexcept {
  if (typeAt(*tape_, index_) != '[') return {};
  // One before after() is the closing word, where the last ++ lands. In an empty list that is
  // index_ + 1, so begin equals end.
  const std::size_t end = after(*tape_, index_) - 1;
  return {ElementIterator(tape_, index_ + 1), ElementIterator(tape_, end)};
}

Value::Range<Value::MemberIterator> Value::members() const noexcept {
  if (typeAt(*tape_, index_) != '{') return {};
  const std::size_t end = after(*tape_, index_) - 1;
  return {MemberIterator(tape_, index_ + 1), MemberIterator(tape_, end)};
}

Value::ElementIterator& Value::ElementIterator::operator++() noexcept {
  index_ = after(*tape_, index_);
  return *this;
}

Member Value::MemberIterator::operator*() const noexcept {
  return Member{detail::textAt(*tape_, index_), Value(tape_, index_ + 1)};
}

Value::MemberIterator& Value::MemberIterator::operator++() noexcept {
  // The iterator stands on a key, which takes one word; stepping from the value behind it lands on
  // the next key or the closing word.
  index_ = after(*tape_, index_ + 1);
  return *this;
}

}  // namespace quorin::tables
