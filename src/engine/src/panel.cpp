/*
 * Default construction delegates to the two-argument form with touch off; both fix the Vec2 at (0,
 * 0).
 */
#include <quorin/engine/panel.hpp>

namespace quorin::engine {

namespace {
constexpr Vec2 kLowerLeft{0, 0};
}  // namespace

Panel::Panel() : Panel(NodeKind::Panel, false) {}
Panel::Panel(NodeKind kind, bool touch) : Widget(kind, kLowerLeft, touch) {}
Panel::Ptr Panel::create() { return makeNode<Panel>(); }

}  // namespace quorin::engine
