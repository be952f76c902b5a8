/*
 * Walks raw JSON text without building a tree, to find the first construct the scan refuses or to
 * name the sheet and row around a byte. Both uses share one scan: findTextFault covers the whole
 * text and stops at a fault, while placeOfByte passes faults by, stops at the byte and reads the
 * state left there. Other malformed input is stepped over rather than reported.
 */
#include "text_scan.hpp"

#include <algorithm>

#include <quorin/quote_text.hpp>

namespace quorin::tables::detail {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberByte(char c) {
  return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

/// An integer token (no fraction, no exponent) outside [-2^63, 2^64 - 1].
bool beyond64Bits(std::string_view token) {
  const bool negative = !token.empty() && token[0] == '-';
  std::string_view digits = token.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return false;
  // With leading zeros gone, equal lengths make text order the same as numeric order.
  // "18446744073709551616" is as long as its limit and greater, so it is beyond;
  // "-9223372036854775808" equals its limit and fits. A token of zeros becomes empty and fits.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

struct Scan {
  std::size_t depth = 0;
  bool inSheet = false;   // past a sheet's name
  bool wantKey = false;   // at depth 1, the next text names a sheet
  bool rowSheet = false;  // the sheet's value is a list
  std::string_view sheet;
  // Counted from 0 by the commas at depth 2.
  std::size_t row = 0;
  std::optional<TextFault> fault;
};

/// Walks the bytes before `stop`; with firstFault, ends at the first fault.
Scan scan(std::string_view text, std::size_t stop, bool firstFault) {
  Scan s;
  // Keeps the earliest fault and returns whether the caller should stop, so a walk to a byte
  // carries on past faults.
  auto found = [&](std::size_t byte, std::string what) {
    if (!s.fault) s.fault = TextFault{byte, std::move(what)};
    return firstFault;
  };
  std::size_t i = 0;
  if (text.starts_with(kByteOrderMark)) {
    if (found(0, "a UTF-8 byte-order mark")) return s;
    i = kByteOrderMark.size();
  }
  stop = std::min(stop, text.size());
  while (i < stop) {
    const char c = text[i];
    switch (c) {
      case '{':
      case '[':
        ++s.depth;
        if (s.depth > kMaxDepth &&
            found(i, "nesting deeper than " + std::to_string(kMaxDepth) + " levels")) {
          return s;
        }
        if (s.depth == 1) {
          s.wantKey = c == '{';
        } else if (s.depth == 2 && s.inSheet) {
          // In {"a": [[1], [2]]} the first inner list opens at depth 2 and starts row 0; the comma
          // between its items, back at depth 2, moves to row 1.
          s.rowSheet = c == '[';
          s.row = 0;
        }
        ++i;
        break;
      case '}':
      case ']':
        // A stray closer must not wrap the unsigned depth.
        if (s.depth > 0) --s.depth;
        ++i;
        break;
      case ',':
        if (s.depth == 1) {
          s.wantKey = true;
        } else if (s.depth == 2 && s.rowSheet) {
          ++s.row;
        }
        ++i;
        break;
      case '"': {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '"') {
          if (text[j] == '\0' && found(j, "a NUL byte")) return s;
          // A backslash takes the next byte with it, so an escaped quote does not end the text. A
          // backslash at the very end carries j past the text, hence the min below.
          j += text[j] == '\\' ? 2 : 1;
        }
        if (s.depth == 1 && s.wantKey) {
          // The key stays as written, escapes undecoded, and views the scanned text.
          s.sheet = text.substr(i + 1, std::min(j, text.size()) - i - 1);
          s.inSheet = true;
          s.wantKey = false;
          s.rowSheet = false;
        }
        i = j + 1;
        break;
      }
      case '\0':
        if (found(i, "a NUL byte")) return s;
        ++i;
        break;
      default:
        if (c == '-' || isDigit(c)) {
          std::size_t j = i + 1;
          while (j < text.size() && isNumberByte(text[j])) ++j;
          const std::string_view token = text.substr(i, j - i);
          if (beyond64Bits(token)) {
            const std::string shown =
                token.size() > 32 ? std::string(token.substr(0, 32)) + "..." : std::string(token);
            if (found(i, "the integer " + shown + " does not fit in 64 bits")) return s;
          }
          i = j;
        } else {
          ++i;
        }
    }
  }
  return s;
}

}  // namespace

std::string quoteKey(std::string_view key) {
  // quoteText, with each backslash of the key doubled so that the escapes
  // quoteText writes read apart from the key's own text.
  const std::string_view head = key.substr(0, quorin::detail::shownBytes(key, 64));
  std::string out = "'";
  for (std::size_t from = 0;;) {
    const std::size_t slash = head.find('\\', from);
    // Pieces between backslashes go out separately, so a\b is shown as a\\b.
    quorin::detail::appendShown(out, head.substr(from, slash - from));
    if (slash == std::string_view::npos) break;
    out += "\\\\";
    from = slash + 1;
  }
  return out + quorin::detail::quoteEnd(key, '\'', 64);
}

std::optional<TextFault> findTextFault(std::string_view text) {
  return scan(text, text.size(), true).fault;
}

std::string placeOfByte(std::string_view text, std::size_t byte) {
  const Scan s = scan(text, byte, false);
  // Before the first sheet name, or once the outermost container has closed, there is no place to
  // name.
  if (!s.inSheet || s.depth == 0) return {};
  std::string place = "sheet " + quoteKey(s.sheet);
  if (s.rowSheet && s.depth >= 2) place += ": row " + std::to_string(s.row);
  return place;
}

}  // namespace quorin::tables::detail
