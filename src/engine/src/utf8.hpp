#pragma once
// UTF-8 helpers of the engine (private).

#include <string>
#include <string_view>
#include <vector>

namespace quorin::engine::utf8 {

/// The code points of a UTF-8 string; a malformed byte reads as itself.
std::vector<char32_t> decode(std::string_view s);
/// The first n code points of s.
std::string prefix(std::string_view s, std::size_t n);
/// Byte length of the code point that starts with `lead`.
std::size_t sequenceLength(unsigned char lead);

}  // namespace quorin::engine::utf8
