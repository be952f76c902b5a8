#pragma once
// Anchor points the node kinds start with.

#include <quorin/engine/types.hpp>

namespace quorin::engine {

/// The middle of a node's box: where widgets, labels and bars are anchored.
inline constexpr Vec2 kCentre{0.5, 0.5};

}  // namespace quorin::engine
