#pragma once
// A text as messages quote it, bounded however long the text is.
//
// Example:
//   #include <quorin/error.hpp>
//   if (quorin::quoteText("chat/library") != "'chat/library'") throw quorin::Error("whole");
//   const std::string cut = quorin::quoteText(std::string(100000, 'a'));
//   if (cut != "'" + std::string(64, 'a') + "...' (100000 bytes)") throw quorin::Error("cut");

#include <cstddef>
#include <string>
#include <string_view>

namespace quorin {

/// The text between `quote`s when it has at most `shown` bytes; else its
/// first `shown` bytes (cut before a partial UTF-8 character), "..." and its
/// length: 'abc...' (100000 bytes).
inline std::string quoteText(std::string_view text, char quote = '\'', std::size_t shown = 64) {
  if (text.size() <= shown) return quote + std::string(text) + quote;
  std::size_t cut = shown;
  // A UTF-8 character is at most 4 bytes: back over up to 3 continuation bytes.
  while (cut > 0 && cut + 3 > shown && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return quote + std::string(text.substr(0, cut)) + "..." + quote + " (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace quorin
