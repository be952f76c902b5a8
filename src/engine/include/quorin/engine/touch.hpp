#pragma once
// Taps: hit-testing in world space and dispatch to click handlers.

#include <quorin/engine/node.hpp>
#include <quorin/engine/widget.hpp>

namespace quorin::engine {

/// The topmost widget under `world` in the tree of `scene` that takes the
/// touch, or null. Drawing order is pre-order, so later siblings and
/// children lie above. Only widgets that are visible in the tree, touch
/// enabled and enabled take a touch; a hidden node hides its subtree; a
/// clipping panel limits hits on its descendants to its box; any other
/// widget lets the touch through.
Widget* hitTest(Node& scene, Vec2 world);

/// Taps at `world`: the widget hitTest finds runs its click handler (if it
/// has none, the tap ends there and nothing runs). Returns that widget or null.
Widget* tap(Node& scene, Vec2 world);

}  // namespace quorin::engine
