#include <quorin/engine/touch.hpp>

#include <quorin/engine/panel.hpp>

namespace quorin::engine {

namespace {

bool inside(const Node& n, Vec2 world) {
  const Vec2 p = n.convertToNodeSpace(world);
  const Size s = n.contentSize();
  return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
}

// Topmost first: children from last to first, then the node itself.
Widget* hit(Node& n, Vec2 world) {
  if (!n.isVisible()) return nullptr;
  if (n.isWidget()) {
    auto& panel = static_cast<Widget&>(n);
    const bool clips = (n.kind() == NodeKind::Panel || n.kind() == NodeKind::ScrollView ||
                        n.kind() == NodeKind::ListView) &&
                       static_cast<Panel&>(panel).isClippingEnabled();
    if (clips && !inside(n, world)) return nullptr;
  }
  const auto& kids = n.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Widget* w = hit(**it, world)) return w;
  if (!n.isWidget()) return nullptr;
  auto& w = static_cast<Widget&>(n);
  if (w.isTouchEnabled() && w.isEnabled() && inside(n, world)) return &w;
  return nullptr;
}

}  // namespace

Widget* hitTest(Node& scene, Vec2 world) {
  // A hidden ancestor of the scene hides it too.
  if (!scene.isVisibleInTree()) return nullptr;
  return hit(scene, world);
}

Widget* tap(Node& scene, Vec2 world) {
  Widget* w = hitTest(scene, world);
  if (w) w->click();
  return w;
}

}  // namespace quorin::engine
