/*
 * Lines children up along the scroll direction and places them across it by gravity. Adding an
 * item lays out the whole list again, from the list's size, the margin and each item's scaled
 * size.
 */
#include <quorin/engine/list_view.hpp>

namespace quorin::engine {

ListView::ListView() : ScrollView(NodeKind::ListView) {}
ListView::Ptr ListView::create() { return makeNode<ListView>(); }

void ListView::pushBackCustomItem(const Node::Ptr& item) {
  addChild(item);
  doLayout();
}

void ListView::doLayout() {
  const Size own = contentSize();
  const bool horizontal = direction() == ScrollDirection::Horizontal;
  // A vertical list starts at its top edge and counts down, as y grows upwards.
  double along = horizontal ? 0 : own.height;
  for (const Node::Ptr& item : children()) {
    const Size s{item->contentSize().width * item->scaleX(),
                 item->contentSize().height * item->scaleY()};
    const Vec2 a = item->anchorPoint();
    Vec2 p;
    if (horizontal) {
      p.x = along + a.x * s.width;
      along += s.width + margin_;
      switch (gravity_) {
        case ListGravity::Top:
          p.y = own.height - (1 - a.y) * s.height;
          break;
        case ListGravity::Bottom:
          p.y = a.y * s.height;
          break;
        default:
          p.y = (own.height - s.height) / 2 + a.y * s.height;
          break;
      }
    } else {
      // In a height of 100, items 30 tall with margin 5 and anchor 0.5 lie at 85 and 50.
      p.y = along - (1 - a.y) * s.height;
      along -= s.height + margin_;
      switch (gravity_) {
        case ListGravity::Left:
          p.x = a.x * s.width;
          break;
        case ListGravity::Right:
          p.x = own.width - (1 - a.x) * s.width;
          break;
        // Also takes gravities meant for the other direction, so those centre the item.
        default:
          p.x = (own.width - s.width) / 2 + a.x * s.width;
          break;
      }
    }
    item->setPosition(p);
  }
}

}  // namespace quorin::engine
