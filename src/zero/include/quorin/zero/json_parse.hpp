#pragma once
// JSON text read into a document that keeps the order of object keys, in
// time linear in the text. The parse keeps the arrays and objects it is in on
// lists of its own, so any depth is read on a small stack.

#include <string_view>

#include <nlohmann/json.hpp>

namespace quorin::zero {

/// The document of a JSON text, object keys in the order the text gives
/// them; a key given twice keeps its first place and takes its last value
/// (as nlohmann's parse does, which looks up each key as it inserts it).
/// Throws nlohmann::json::parse_error for text that is not JSON, and a
/// quorin::Error saying "nests arrays and objects deeper than N levels" when
/// an array or object opens inside `maxDepth` others (0: no bound).
nlohmann::ordered_json parseJson(std::string_view text, int maxDepth = 0);

/// How deep a document releaseJson takes apart in time linear in its size;
/// each level past it costs another walk down from that depth.
inline constexpr int kReleaseJsonDepth = 1024;

/// Lets go of the document's members and leaves it null, allocating
/// nothing, so that it can be let go of while memory runs out (a document's
/// own destructor gathers its members in a vector first).
void releaseJson(nlohmann::ordered_json& j) noexcept;

}  // namespace quorin::zero
