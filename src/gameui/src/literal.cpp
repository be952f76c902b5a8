/*
 * Turns the text of one literal (nil, a boolean, a number, a quoted text or a nested table of
 * these) into a Value without evaluating anything. readLiteral checks the length and hands the
 * text to a Reader, whose value step picks table, number or text by the next byte; table calls
 * value again for keys and fields. The steps share one position, which moves forward except where
 * table goes back to reread a word. A failure travels up as false, so the caller gets a whole
 * literal or none.
 */
#include <quorin/gameui/literal.hpp>

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <quorin/zero/table.hpp>

namespace quorin::gameui {

namespace {

using zero::Value;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c); }
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A recursive-descent reader; every step returns false on the first thing
// that is no literal, and the reader stops there.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // Spaces may stand around the literal, but anything else after it fails the read: "1 2" gives
  // nullopt. The literal nil gives an optional holding a nil Value, which is not the nullopt of a
  // failure.
  std::optional<Value> whole() {
    Value v;
    skipSpace();
    if (!value(v, 0)) return std::nullopt;
    skipSpace();
    if (pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  bool atEnd() const { return pos_ >= s_.size(); }
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
  }
  void skipSpace() {
    while (!atEnd() && isSpace(s_[pos_])) ++pos_;
  }
  bool eat(char c) {
    if (atEnd() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::string_view name() {
    const std::size_t start = pos_;
    while (!atEnd() && isNameChar(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  // Expects the caller to have skipped spaces, since a space starts no literal. The first byte is
  // only looked at, so table and text step over their own opener. `depth` is the number of tables
  // already open around this value.
  bool value(Value& out, int depth) {
    if (atEnd()) return false;
    const char c = s_[pos_];
    if (c == '{') return table(out, depth + 1);
    if (c == '"' || c == '\'') return text(out);
    if (isDigit(c) || c == '.' || c == '+' || c == '-') return number(out);
    if (isLetter(c)) {
      const std::string_view word = name();
      if (word == "true")
        out = Value(true);
      else if (word == "false")
        out = Value(false);
      else if (word == "nil")
        out = Value();
      else
        return false;  // a name as a value
      return true;
    }
    return false;
  }

  bool table(Value& out, int depth) {
    // The outermost table has depth 1. Keys and fields both pass this depth on, so the test bounds
    // the recursion for nesting in either place.
    if (depth > kLiteralMaxDepth) return false;
    ++pos_;  // '{'
    struct Field {
      bool positional;
      Value key;
      Value value;
    };
    // Fields are collected first because an explicit key can only be judged against the final
    // count of positional ones, which may come after it.
    std::vector<Field> fields;
    std::int64_t positions = 0;
    skipSpace();
    while (!eat('}')) {
      Field f{false, Value(), Value()};
      if (peek() == '[') {
        ++pos_;
        skipSpace();
        if (!value(f.key, depth)) return false;
        skipSpace();
        if (!eat(']')) return false;
        skipSpace();
        if (!eat('=')) return false;
        skipSpace();
        // Keys are texts and numbers other than NaN; a table with any other
        // key cannot be made.
        if (f.key.form() == zero::Form::Text) {
        } else if (auto d = f.key.asNumber(); !d || *d != *d) {
          return false;
        }
      } else if (isLetter(peek())) {
        // A word is a key only if "=" follows; otherwise the position goes back to before the word
        // and value reads it again. So {true} holds a positional true, while {a} fails there, as a
        // bare name is no value.
        const std::size_t start = pos_;
        const std::string_view word = name();
        skipSpace();
        if (word != "true" && word != "false" && word != "nil" && eat('=')) {
          f.key = Value(word);
          skipSpace();
        } else {
          pos_ = start;  // a value that begins with a letter
          f.positional = true;
        }
      } else {
        f.positional = true;
      }
      if (!value(f.value, depth)) return false;
      if (f.positional) ++positions;
      fields.push_back(std::move(f));
      skipSpace();
      // After a separator the loop tests for '}' again, so {1,} is a table with one field. Without
      // a separator only '}' may follow.
      if (eat(',') || eat(';')) {
        skipSpace();
        continue;
      }
      skipSpace();
      if (!eat('}')) return false;
      break;
    }
    zero::TableRef t = zero::Table::make();
    std::int64_t next = 0;
    for (Field& f : fields) {
      if (f.positional) {
        t->set(Value(++next), std::move(f.value));
        continue;
      }
      const Value key = zero::Table::normalKey(f.key);
      // In {[1]="a", "b"} `positions` is 1, so "a" is dropped and key 1 gets "b"; in {[2]="a",
      // "b"} both are set.
      if (key.form() == zero::Form::Number)
        if (auto i = key.asInteger(); i && *i >= 1 && *i <= positions)
          continue;  // the positional field of that key wins
      t->set(key, std::move(f.value));
    }
    out = Value(std::move(t));
    return true;
  }

  bool number(Value& out) {
    const std::size_t start = pos_;
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++pos_;
    }
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      pos_ += 2;
      std::uint64_t v = 0;
      std::size_t digits = 0;
      bool leading = true;
      for (int h; (h = hexValue(peek())) >= 0; ++pos_) {
        if (leading && h == 0) {
          ++digits;
          continue;
        }
        leading = false;
        // The next shift would push out the top four bits, so they must be zero.
        // 0xFFFFFFFFFFFFFFFF still passes and gives -1 once cast to a signed number.
        if (v >> 60) return false;  // more than 64 bits
        v = (v << 4) | static_cast<std::uint64_t>(h);
        ++digits;
      }
      if (digits == 0 || isNameChar(peek()) || peek() == '.') return false;
      // Negates in unsigned arithmetic, where wrapping is defined: -0x10 turns 16 into 2^64 - 16,
      // which the cast reads as -16.
      if (negative) v = ~v + 1;
      out = Value(static_cast<std::int64_t>(v));
      return true;
    }
    const std::size_t body = pos_;
    std::size_t digits = 0;
    while (isDigit(peek())) ++pos_, ++digits;
    bool real = false;
    if (peek() == '.') {
      real = true;
      ++pos_;
      while (isDigit(peek())) ++pos_, ++digits;
    }
    if (digits == 0) return false;
    if (peek() == 'e' || peek() == 'E') {
      real = true;
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      std::size_t expDigits = 0;
      while (isDigit(peek())) ++pos_, ++expDigits;
      if (expDigits == 0) return false;
    }
    if (isNameChar(peek()) || peek() == '.') return false;
    const std::string_view whole = s_.substr(start, pos_ - start);
    // from_chars takes no leading '+'.
    const std::string_view parsed = whole[0] == '+' ? whole.substr(1) : whole;
    if (!real) {
      std::int64_t i = 0;
      // A '-' is still in `parsed`, so -9223372036854775808 stays an integer. 9223372036854775808
      // is out of range and goes on to be read as a real.
      auto [p, ec] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), i);
      if (ec == std::errc() && p == parsed.data() + parsed.size()) {
        out = Value(i);
        return true;
      }
    }
    // Reals, and whole numbers beyond 64 bits. from_chars takes no leading
    // '.', so the digits are read with a "0" in front when needed.
    std::string digitsText;
    if (negative) digitsText += '-';
    if (s_[body] == '.') digitsText += '0';
    digitsText.append(s_.substr(body, pos_ - body));
    double d = 0;
    auto [p, ec] = std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), d);
    if (p != digitsText.data() + digitsText.size()) return false;
    if (ec == std::errc::result_out_of_range) {
      // from_chars leaves `d` as it was; the C conversion gives the value it
      // rounds to: infinite when too large, 0 or a subnormal when too small.
      // A script reads the first as infinity and the second as 0.
      locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
      if (!c) return false;
      // strtod takes its decimal point from the locale; with "C" it is '.', whatever the host has
      // set.
      const double rounded = strtod_l(digitsText.c_str(), nullptr, c);
      freelocale(c);
      d = std::isinf(rounded) ? rounded : negative ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
      return false;
    }
    out = Value(d);
    return true;
  }

  bool text(Value& out) {
    const char quote = s_[pos_++];
    std::string t;
    while (true) {
      if (atEnd()) return false;
      const char c = s_[pos_++];
      if (c == quote) break;
      if (c == '\n' || c == '\r') return false;  // an unfinished text
      if (c != '\\') {
        t += c;
        continue;
      }
      if (atEnd()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case 'a':
          t += '\a';
          break;
        case 'b':
          t += '\b';
          break;
        case 'f':
          t += '\f';
          break;
        case 'n':
          t += '\n';
          break;
        case 'r':
          t += '\r';
          break;
        case 't':
          t += '\t';
          break;
        case 'v':
          t += '\v';
          break;
        case '\\':
          t += '\\';
          break;
        case '"':
          t += '"';
          break;
        case '\'':
          t += '\'';
          break;
        case '\n':
        case '\r':
          // A line end: "\r\n" and "\n\r" count once.
          t += '\n';
          // In "\r\n" the second byte differs from the first and is skipped. In "\n\n" it is the
          // same, so it stays and, being unescaped, fails the text.
          if (!atEnd() && (s_[pos_] == '\n' || s_[pos_] == '\r') && s_[pos_] != e) ++pos_;
          break;
        case 'x': {
          const int hi = hexValue(peek());
          const int lo = hexValue(peek(1));
          if (hi < 0 || lo < 0) return false;
          pos_ += 2;
          t += static_cast<char>(hi * 16 + lo);
          break;
        }
        default: {
          if (!isDigit(e)) return false;
          int v = e - '0';
          // Takes at most three digits in all: \0651 gives byte 65 and then the character '1',
          // while \256 is refused below.
          for (int k = 0; k < 2 && !atEnd() && isDigit(s_[pos_]); ++k)
            v = v * 10 + (s_[pos_++] - '0');
          if (v > 255) return false;
          t += static_cast<char>(v);
        }
      }
    }
    out = Value(std::string_view(t));
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<zero::Value> readLiteral(std::string_view text) {
  if (text.size() > kLiteralMaxLength) return std::nullopt;
  return Reader(text).whole();
}

// A failed read, a literal of another kind and nil itself all come back as nil; a caller that must
// tell them apart needs readLiteral.
zero::Value readLiteralTable(std::string_view text) {
  std::optional<Value> v = readLiteral(text);
  if (v && v->asTable()) return *v;
  return Value();
}

}  // namespace quorin::gameui
