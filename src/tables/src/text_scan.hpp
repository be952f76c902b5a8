#pragma once
// A light scan of rejected table text, to say where it breaks when the
// parser does not: a byte-order mark, nesting too deep, an integer beyond
// 64 bits, a NUL byte; and which sheet and row hold a byte.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorin::tables::detail {

/// The deepest nesting of arrays and objects a table may have.
inline constexpr std::size_t kMaxDepth = 1024;

struct TextFault {
  std::size_t byte;
  std::string what;
};

/// The first fault of the text that a JSON syntax check may let through.
std::optional<TextFault> findTextFault(std::string_view text);

/// A name or key of a table as messages quote it: quorin::quoteText (cut past
/// 64 bytes), with a backslash written "\\", and control bytes and bytes
/// that are not UTF-8 as "\xNN".
std::string quoteKey(std::string_view key);

/// The sheet (and row) holding a byte, as "sheet 's': row 3"; empty when the
/// byte is not inside a sheet.
std::string placeOfByte(std::string_view text, std::size_t byte);

}  // namespace quorin::tables::detail
