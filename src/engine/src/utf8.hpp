#pragma once
// UTF-8 helpers of the engine (private).

#include <string>
#include <string_view>
#include <vector>

namespace quorin::engine::utf8 {

// A malformed sequence is one character of its own: its maximal subpart,
// the lead byte and the bytes after it that could still continue it (at
// least the one byte), so a malformed lead never takes in the ASCII after it.

/// The code points of a UTF-8 string; a malformed sequence reads as its lead
/// byte.
std::vector<char32_t> decode(std::string_view s);
/// The first n characters of s.
std::string prefix(std::string_view s, std::size_t n);
/// Byte length of the character at s[at] (at < s.size()), as decode counts.
std::size_t sequenceLength(std::string_view s, std::size_t at);

}  // namespace quorin::engine::utf8
