/*
 * Converts between a node's absolute placement and values relative to its parent. derivePlacement
 * turns a position into margins and fractions; refreshLayout turns stored fractions back into a
 * position and then renews the margins. Node calls it on attaching a child and when the parent's
 * size changes.
 */
#include <quorin/engine/layout_component.hpp>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

Placement derivePlacement(Vec2 position, Vec2 anchor, Size size, Size parentSize) {
  Placement p;
  // At x 30 with anchor 0.5, width 20 and parent width 100, left is 20, right 60 and the position
  // fraction 0.3.
  p.margins.left = position.x - anchor.x * size.width;
  p.margins.bottom = position.y - anchor.y * size.height;
  p.margins.right = parentSize.width - p.margins.left - size.width;
  p.margins.top = parentSize.height - p.margins.bottom - size.height;
  if (parentSize.width != 0) {
    p.percentPosition.x = position.x / parentSize.width;
    p.percentSize.width = size.width / parentSize.width;
  }
  if (parentSize.height != 0) {
    p.percentPosition.y = position.y / parentSize.height;
    p.percentSize.height = size.height / parentSize.height;
  }
  return p;
}

Size LayoutComponent::size() const { return owner_->contentSize(); }

void LayoutComponent::setSize(Size s) {
  layoutSize_ = s;
  owner_->applyLayoutSize(s);
}

void LayoutComponent::setPercentPosition(Vec2 p) {
  percentPosition_ = p;
  refreshLayout();
}

void LayoutComponent::refreshLayout() {
  const Node* parent = owner_->parent();
  if (!parent || (!percentX_ && !percentY_)) return;
  const Size ps = parent->contentSize();
  // Starts from the current position, so an axis without a percentage stays put.
  Vec2 pos = owner_->position();
  // A parent without a size on an axis gives no percentage to follow.
  if (percentX_ && ps.width != 0) pos.x = percentPosition_.x * ps.width;
  if (percentY_ && ps.height != 0) pos.y = percentPosition_.y * ps.height;
  owner_->setPosition(pos);
  margins_ = derivePlacement(pos, owner_->anchorPoint(), owner_->contentSize(), ps).margins;
}

}  // namespace quorin::engine
