#pragma once
// The literal reader: one data-only value written as text, read into the one
// value model without evaluating anything.
//
//   value   := table | number | text | "true" | "false" | "nil"
//   table   := "{" [field {("," | ";") field} [("," | ";")]] "}"
//   field   := value | name "=" value | "[" value "]" "=" value
//   name    := (letter | "_") {letter | digit | "_"}, but not true, false, nil
//   number  := [sign] (decimal [fraction] [exponent] | "0x" hexdigits)
//   text    := '"' ... '"' | "'" ... "'", with backslash escapes
//
// White space may stand around every token; a comment, a name as a value, an
// operator or a call is no literal. Positional fields take keys 1, 2, 3 ...
// in order and win over an explicit key equal to one of them; of two equal
// explicit keys the later wins; a field whose value is nil sets nothing.
//
//   auto v = quorin::gameui::readLiteral("{r = 255, g = 0x80, b = 0}");
//   v->asTable()->get(zero::Value("g"));  // 128
//   quorin::gameui::readLiteral("{r = os.exit()}");  // nullopt

#include <cstddef>
#include <optional>
#include <string_view>

#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The longest text the reader accepts, in bytes.
inline constexpr std::size_t kLiteralMaxLength = 1 << 20;
/// The deepest nesting of tables the reader accepts ("{}" has depth 1).
inline constexpr int kLiteralMaxDepth = 64;

/// The value that `text` holds as a literal (a nil literal gives a nil
/// value), or nullopt when the text is no literal, is longer than
/// kLiteralMaxLength or nests tables deeper than kLiteralMaxDepth.
/// Numbers without fraction or exponent that fit 64 bits are whole numbers;
/// hexadecimal numbers must fit 64 bits (and are read as two's complement);
/// other numbers are reals. Text escapes: \a \b \f \n \r \t \v \\ \" \' a
/// backslash before a line end, \ddd (at most 255) and \xhh.
std::optional<zero::Value> readLiteral(std::string_view text);

/// The table that `text` holds as a literal, or nil when it holds no table.
zero::Value readLiteralTable(std::string_view text);

}  // namespace quorin::gameui
