/*
 * Formats times and numbers, draws random lists and texts, parses literals, and places or locates
 * nodes. The functions are largely independent; the current app supplies random numbers, language
 * texts and the clock. getCharNum builds on shuffle, and both draw through one helper, as randomx
 * does. Lists are tables indexed from 1. Unusable input is generally answered with nil, an empty
 * result or the value itself, while a draw count above kMaxDrawCount throws.
 */
#include <quorin/gameui/formatting.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/app/proxies.hpp>
#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

namespace {

// Both ends can come up: getCharNum relies on draw(1, 10) to reach each of ten digits.
std::int64_t draw(std::int64_t a, std::int64_t b) {
  return app::use()->platform().random().next(a, b);
}

std::string decimal(std::int64_t n) { return std::to_string(n); }

// `index` counts arguments from 1. Callers check before their first draw, so a refused call uses
// up no random numbers.
[[noreturn]] void tooMany(std::string_view helper, std::size_t index, std::string_view what,
                          std::int64_t got) {
  throw Error("UICommon." + std::string(helper) + ": argument " + std::to_string(index) +
              " must be " + std::string(what) + " of at most " + std::to_string(kMaxDrawCount) +
              ", not " + std::to_string(got));
}

// `v` cut (towards zero) to `digits` decimals of its shortest decimal form.
double cutDecimals(double v, std::int64_t digits) {
  if (!std::isfinite(v)) return v;
  // Fixed notation of a double needs at most 309 digits before the point and
  // the shortest form at most 17 significant digits after it.
  std::array<char, 400> buf{};
  // Cutting the text avoids scaling errors: 0.29 * 100 is 28.999999999999996, which would be
  // floored to 0.28, while the text "0.29" stays whole.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  if (ec != std::errc()) return v;
  std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return v;
  // For "3.14159" and 2 digits, point is 1 and keep is 1 + 1 + 2 = 4, leaving "3.14". With 0
  // digits the point goes too. Comparing with the length first keeps a huge `digits` out of the
  // sum.
  const std::size_t keep = digits == 0 ? point
                           : static_cast<std::uint64_t>(digits) >= text.size() - point
                               ? text.size()
                               : point + 1 + static_cast<std::size_t>(digits);
  text = text.substr(0, keep);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  // -0.4 cut to 0 decimals is -0; keep the plain 0.
  return out == 0 ? 0.0 : out;
}

}  // namespace

std::string showTime(double seconds) {
  const double up = std::ceil(seconds);
  // NaN and negative times give 0, and the cap keeps the cast within 64 bits. Rounding up comes
  // before the split into units, so 59.2 becomes 60 and shows as 1 minute 0 seconds; 90061 shows
  // as 1 day 1 hour, dropping the smaller units.
  const std::int64_t s = up > 0 ? static_cast<std::int64_t>(std::min(up, 9.0e18)) : 0;
  const std::int64_t m = s / 60, h = m / 60, d = h / 24;
  if (d > 0)
    return decimal(d) + app::lang("time.tian") + decimal(h % 24) + app::lang("time.xiaoshi");
  if (h > 0)
    return decimal(h) + app::lang("time.xiaoshi") + decimal(m % 60) + app::lang("time.fen");
  if (m > 0) return decimal(m) + app::lang("time.fen") + decimal(s % 60) + app::lang("time.miao");
  return decimal(s) + app::lang("time.miao");
}

Value GetPreciseDecimal(const Value& num, const Value& digits) {
  const std::optional<double> v = num.asNumber();
  if (!v) return num;
  double n = digits.asNumber().value_or(0);
  // NaN is tested by itself because it fails `n < 0`. The cap at 400 comes before the integer
  // cast, and a fraction is floored, so 2.9 means 2 digits.
  n = std::isnan(n) || n < 0 ? 0 : std::floor(std::min(n, 400.0));
  return Value(cutDecimals(*v, static_cast<std::int64_t>(n)));
}

double getFormatValue(double value) {
  if (value < 0) return 0;
  // A positive value below 1 shows as 1, so that it does not look like nothing: 0.3 gives 1, while
  // 1.239 gives 1.23.
  if (value < 1) return value > 0 ? 1 : 0;
  return cutDecimals(value, 2);
}

void layoutBox(const engine::Node::Ptr& box, double itemWidth, double itemHeight, bool dirHor) {
  if (!box || !(itemWidth > 0)) return;
  const double W = box->contentSize().width, H = box->contentSize().height;
  const double columns = std::floor(W / itemWidth);
  // Refuses a box narrower than one item, and NaN, before the cast; c is a divisor below and must
  // be at least 1.
  if (!(columns >= 1) || columns > 1e9) return;
  const auto c = static_cast<std::int64_t>(columns);
  const auto& children = box->children();
  const auto k = static_cast<std::int64_t>(children.size());
  const double p = (W - columns * itemWidth) / 2;
  const std::int64_t rows = (k + c - 1) / c;
  const double B = itemHeight * static_cast<double>(rows) + 2 * p;
  for (std::int64_t i = 1; i <= k; ++i) {
    const std::int64_t r = (i - 1) / c;
    // With dirHor a row fills from right to left: for c = 3, items 1, 2, 3 get columns 2, 1, 0.
    // Item 4 makes c - i negative, and C++ keeps the sign of a remainder, so c is added to reach
    // column 2 again.
    const std::int64_t q = dirHor ? (((c - i) % c) + c) % c : (i - 1) % c;
    // Half a cell is added to reach cell centres. The p inside B / 2 and the p taken off cancel,
    // so the rows are centred on H / 2: with H = 200, itemHeight = 50 and two rows, y is 125 and
    // then 75.
    children[static_cast<std::size_t>(i - 1)]->setPosition(
        {(static_cast<double>(q) + 0.5) * itemWidth + p,
         (H / 2 + B / 2) - (static_cast<double>(r) + 0.5) * itemHeight - p});
  }
}

std::string getChineseNum(std::int64_t num) {
  static constexpr std::array<std::string_view, 10> digit = {"",   "一", "二", "三", "四",
                                                             "五", "六", "七", "八", "九"};
  static constexpr std::array<std::string_view, 4> place = {"", "十", "百", "千"};
  if (num < 0 || num > 9999) return "";
  std::string out;
  bool lowerWasZero = false;  // the digit just below was a zero
  // Works from the lowest digit up, putting each word in front. 305 gives 五, then 零五, then 三百零五.
  // For 0 the loop does not run and the result is empty, as it is for a number out of range.
  for (int k = 0; num > 0; ++k, num /= 10) {
    const auto d = static_cast<std::size_t>(num % 10);
    if (d == 0) {
      // One 零 for a run of zeros, and only between written places.
      if (!out.empty() && !lowerWasZero) out.insert(0, "零");
      lowerWasZero = true;
      continue;
    }
    lowerWasZero = false;
    // 十 stands alone for one ten (10 is 十, 110 is 一百十).
    std::string word = k == 1 && d == 1 ? std::string() : std::string(digit[d]);
    word += place[static_cast<std::size_t>(k)];
    out.insert(0, word);
  }
  return out;
}

Value shallow_copy(const Value& orig) { return zero::shallowCopy(orig); }

Value checkValid(const Value& args) {
  // A given table is filled in place and returned, so the caller's table changes. Only nil fields
  // get defaults, and a value that is neither nil nor a table comes back as it is.
  Value out = args.isNil() ? Value(zero::Table::make()) : args;
  if (zero::Table* t = out.asTable()) {
    if (t->get(Value("time")).isNil()) t->set(Value("time"), Value(0.8));
    if (t->get(Value("x")).isNil()) t->set(Value("x"), Value(1));
    if (t->get(Value("y")).isNil()) t->set(Value("y"), Value(1));
  }
  return out;
}

Value toNumber(const Value& key, const Value& default_num) {
  const std::string k = adapt_detail::textOf(key).value_or("");
  const std::string text = app::lang(k);
  // A lookup that returns the key itself counts as no entry and gives the default. An entry that
  // is found but is not a number gives nil instead.
  if (text == k) return default_num;
  const std::optional<Value> v = readLiteral(text);
  if (v && v->form() == zero::Form::Number) return *v;
  return Value();
}

std::string getCharNum(std::int64_t number_num, std::int64_t total_num) {
  static constexpr std::string_view digits = "0123456789";
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  if (total_num <= 0) return "";
  if (total_num > kMaxDrawCount) tooMany("getCharNum", 2, "a character count", total_num);
  // getCharNum(2, 6) makes two digits and four letters, which shuffle then mixes. A number_num
  // above the total gives digits alone, a negative one letters alone.
  const std::int64_t numbers = std::min(number_num, total_num);
  zero::TableRef chars = zero::Table::make();
  for (std::int64_t i = 1; i <= total_num; ++i) {
    const char c = i <= numbers ? digits[static_cast<std::size_t>(draw(1, 10) - 1)]
                                : letters[static_cast<std::size_t>(draw(1, 26) - 1)];
    chars->append(Value(std::string_view(&c, 1)));
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(total_num));
  const Value mixed = shuffle(Value(chars));
  for (std::size_t i = 1; i <= mixed.asTable()->length(); ++i)
    out += *mixed.asTable()->get(Value(static_cast<std::int64_t>(i))).asText();
  return out;
}

// Moves the list entries into a new list in random order and leaves `t` empty, so a caller that
// still needs the original must pass a copy.
Value shuffle(const Value& t) {
  zero::Table* in = t.asTable();
  if (!in) return Value();
  const std::size_t n = in->length();
  std::vector<Value> items;
  items.reserve(n);
  for (std::size_t i = 1; i <= n; ++i)
    items.push_back(in->get(Value(static_cast<std::int64_t>(i))));
  while (in->length() > 0) in->pop();
  // Each draw r picks the r-th entry still in `t`, in list order; the
  // remaining entries are counted by a Fenwick tree, so a pick costs log n
  // instead of shifting the rest of the list.
  std::vector<std::size_t> tree(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) {
    tree[i] += 1;
    // `i & (~i + 1)` is the lowest set bit of i; adding it gives the node that also covers i. For
    // n = 6 the counts become 1, 2, 1, 4, 1, 2.
    if (const std::size_t up = i + (i & (~i + 1)); up <= n) tree[up] += tree[i];
  }
  std::size_t top = 1;
  while (top * 2 <= n) top *= 2;
  zero::TableRef out = zero::Table::make();
  for (std::size_t left = n; left > 0; --left) {
    std::int64_t r = 0;
    while (r == 0) r = draw(0, static_cast<std::int64_t>(left));  // 0 draws again
    // The smallest position whose prefix count reaches r.
    std::size_t at = 0;
    auto rest = static_cast<std::size_t>(r);
    // With n = 6 and r = 5, step 4 skips four entries and leaves rest = 1; steps 2 and 1 do not
    // move, so position 5 is taken. A second draw of 5 then passes the emptied position 5 and
    // takes 6.
    for (std::size_t step = top; step > 0; step /= 2)
      if (at + step <= n && tree[at + step] < rest) {
        at += step;
        rest -= tree[at];
      }
    ++at;
    for (std::size_t i = at; i <= n; i += i & (~i + 1)) tree[i] -= 1;
    // Its count is now 0, so the moved-out entry cannot be picked again.
    out->append(std::move(items[at - 1]));
  }
  return Value(out);
}

Value randomx(std::int64_t m, std::int64_t n, std::int64_t cnt) {
  zero::TableRef out = zero::Table::make();
  // The count of numbers from m to n, without overflow.
  const long double span = static_cast<long double>(n) - static_cast<long double>(m) + 1;
  // Comes before the limit check, so an impossible count gives an empty list instead of an error,
  // however large it is. m above n ends here too.
  if (cnt <= 0 || static_cast<long double>(cnt) > span) return Value(out);
  if (cnt > kMaxDrawCount) tooMany("randomx", 3, "a count of numbers", cnt);
  // Repeats are skipped; with the count bounded, so is the expected number of
  // draws (about span * ln(span) at worst, when the count fills the span).
  // A span small enough is marked in a bit set, a larger one in a hash set.
  if (span <= static_cast<long double>(kMaxDrawCount) * 4) {
    std::vector<bool> seen(static_cast<std::size_t>(span), false);
    for (std::int64_t got = 0; got < cnt;) {
      const std::int64_t v = draw(m, n);
      // Unsigned subtraction wraps to the right offset when m is negative: m = -2 and v = 1 give
      // 3.
      const auto at =
          static_cast<std::size_t>(static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(m));
      if (seen[at]) continue;
      seen[at] = true;
      out->append(Value(v));
      ++got;
    }
    return Value(out);
  }
  // The span here is over four times the largest count allowed, so with even draws fewer than one
  // in four repeats.
  std::unordered_set<std::int64_t> seen;
  seen.reserve(static_cast<std::size_t>(cnt));
  while (static_cast<std::int64_t>(seen.size()) < cnt) {
    const std::int64_t v = draw(m, n);
    if (seen.insert(v).second) out->append(Value(v));
  }
  return Value(out);
}

// Measures width rather than characters: ASCII counts 1, and a longer sequence counts 2, one for
// its lead byte and one for its first continuation byte. "a一" gives 3.
std::int64_t strlen(std::string_view str) {
  std::int64_t len = 0;
  bool counted = true;  // the continuation byte of this character has counted
  for (const char ch : str) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 128 || b >= 192) {
      ++len;
      counted = false;
    } else if (!counted) {
      ++len;
      counted = true;
    }
  }
  return len;
}

std::optional<std::int64_t> reallyTime(std::string_view str, std::optional<std::int64_t> h,
                                       std::optional<std::int64_t> m,
                                       std::optional<std::int64_t> s) {
  // Only the first eight characters are read, as year, month and day: "20240305" without further
  // arguments means 5 March 2024 at 12:00:00.
  if (str.size() < 8 ||
      !std::all_of(str.begin(), str.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    std::int64_t v = 0;
    for (std::size_t i = from; i < from + count; ++i) v = v * 10 + (str[i] - '0');
    return v;
  };
  engine::platform::LocalDateTime local;
  local.year = number(0, 4);
  local.month = number(4, 2);
  local.day = number(6, 2);
  local.hour = h.value_or(12);
  local.minute = m.value_or(0);
  local.second = s.value_or(0);
  return app::use()->platform().time().toEpoch(local);
}

Value numberRound(const Value& val, const Value& min, const Value& max) {
  const auto v = val.asNumber(), lo = min.asNumber(), hi = max.asNumber();
  if (!v || !lo || !hi) return val;
  // Wraps round instead of clamping: in the range 1 to 5, 0 gives 5 and 6 gives 1.
  if (*v < *lo) return max;
  if (*v > *hi) return min;
  return val;
}

Value strToTable(const Value& str) {
  const std::optional<std::string_view> text = str.asText();
  if (!text) return Value();
  // Any literal that can be read is returned as its own kind, so a number in the text comes back
  // as a number, not a table.
  return readLiteral(*text).value_or(Value());
}

// Changes nothing; returns how many hours the local zone lies behind UTC+8. UTC gives 8, and
// UTC+5:30 gives 8 - 330 / 60 = 2.5.
double setTimeOffset() {
  // Whole minutes east of UTC, as a wall clock shows them.
  const int minutes = app::use()->platform().time().offsetAt(0) / 60;
  return 8.0 - static_cast<double>(minutes) / 60.0;
}

Results getSit(const engine::Node::Ptr& node) {
  if (!node) return {};
  engine::Vec2 p = node->position();
  // A position is relative to the parent, so the parent's transform takes it to world space; a
  // root's position is used as it stands.
  if (const engine::Node* parent = node->parent()) p = parent->nodeToWorldTransform().apply(p);
  return {Value(p.x), Value(p.y)};
}

// Climbs to the ancestor just below the root and returns its world position. A node that is the
// root or its direct child stands for itself.
Results getTopParentSit(const engine::Node::Ptr& node) {
  if (!node) return {};
  const engine::Node* top = node.get();
  while (top->parent() && top->parent()->parent()) top = top->parent();
  engine::Vec2 p = top->position();
  if (const engine::Node* parent = top->parent()) p = parent->nodeToWorldTransform().apply(p);
  return {Value(p.x), Value(p.y)};
}

// Moves entries whose isExiling is true to the end, keeping the order within both groups: with A
// and C exiling, A, B, C, D becomes B, D, A, C. Entries are shallow copies, so nested tables stay
// shared with the input.
Value servantExileSort(const Value& servantList) {
  const zero::Table* in = servantList.asTable();
  if (!in) return Value();
  zero::TableRef out = zero::Table::make();
  std::vector<Value> exiling;
  for (std::size_t i = 1; i <= in->length(); ++i) {
    const Value& servant = in->get(Value(static_cast<std::int64_t>(i)));
    Value copy = zero::shallowCopy(servant);
    if (zero::fieldOf(servant, "isExiling") == Value(true))
      exiling.push_back(std::move(copy));
    else
      out->append(std::move(copy));
  }
  for (Value& v : exiling) out->append(std::move(v));
  return Value(out);
}

void resetPosByText(const engine::Node::Ptr& key, const engine::Node::Ptr& val,
                    std::optional<double> sp) {
  if (!key || !val) return;
  const double gap = sp.value_or(20);
  const engine::Vec2 at = key->position();
  const double w = key->contentSize().width, ax = key->anchorPoint().x, sx = key->scaleX();
  val->setAnchorPoint({0, 0.5});
  // Measures from the key's right edge, scaling the gap as well: at x = 100 with width 80, anchor
  // 0.5, scale 2 and gap 20, val starts at 100 + 80 + 40 = 220. Both nodes need parents with the
  // same coordinate space.
  val->setPosition({at.x + w * (1 - ax) * sx + gap * sx, at.y});
}

QUORIN_HELPERS(formatting, QUORIN_METHOD(showTime), QUORIN_HELPER(getFormatValue),
               QUORIN_HELPER(layoutBox), QUORIN_HELPER(getChineseNum), QUORIN_HELPER(shallow_copy),
               QUORIN_HELPER(checkValid), QUORIN_HELPER(toNumber), QUORIN_METHOD(getCharNum),
               QUORIN_HELPER(shuffle), QUORIN_HELPER(randomx), QUORIN_HELPER(strlen),
               QUORIN_HELPER(reallyTime), QUORIN_HELPER(numberRound), QUORIN_HELPER(strToTable),
               QUORIN_HELPER(setTimeOffset), QUORIN_HELPER(getSit), QUORIN_HELPER(getTopParentSit),
               QUORIN_METHOD(servantExileSort), QUORIN_HELPER(resetPosByText))

}  // namespace quorin::gameui
