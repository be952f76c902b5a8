#pragma once
// Scale-9 slicing: an image cut by its cap insets into nine parts.

#include <array>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

/// Where the nine parts of an image of `imageSize` pixels land in a node of
/// `target` size. `capInsets` is the centre rectangle (x from the image's
/// left edge, y from its top edge). Corners keep their size, edges stretch
/// along one axis, the centre fills the rest. Parts are in node space (y up),
/// row by row from the top-left: [0] top-left ... [4] centre ... [8] bottom-right.
std::array<Rect, 9> scale9Slices(Size imageSize, Rect capInsets, Size target);

}  // namespace quorin::engine
