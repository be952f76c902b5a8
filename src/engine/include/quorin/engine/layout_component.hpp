#pragma once
// The layout component: a node's size and placement relative to its parent.

#include <optional>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

class Node;

/// Margins: distances from a node's box to the matching edges of its parent's box.
struct Margins {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
  friend bool operator==(const Margins&, const Margins&) = default;
};

/// The values that follow from position, anchor, size and the parent's size.
struct Placement {
  Margins margins;
  Vec2 percentPosition;  ///< x / parent width, y / parent height (0 without a parent size)
  Size percentSize;      ///< width / parent width, height / parent height
};

/// Derives the placement values from a node's position, anchor and size:
/// left = x - ax * w, bottom = y - ay * h, right = pw - left - w,
/// top = ph - bottom - h; percentages are 0 when the parent has no size.
/// Scale does not enter.
Placement derivePlacement(Vec2 position, Vec2 anchor, Size size, Size parentSize);

/// Held by a node. Position drives placement, except on an axis whose
/// position-percentage switch is on: there the node keeps its percentage
/// position, re-placed whenever its parent's size changes or it is added to
/// a parent. Margins and percentages are stored values.
class LayoutComponent {
 public:
  explicit LayoutComponent(Node& owner) : owner_(&owner) {}

  /// The owner's size; setting it sets the owner's size (see Node::applyLayoutSize).
  Size size() const;
  void setSize(Size s);
  /// The size last set with setSize, kept also where the owner sizes itself
  /// (a text sized to its string keeps its own measure); none before.
  const std::optional<Size>& layoutSize() const { return layoutSize_; }

  const Margins& margins() const { return margins_; }
  void setMargins(const Margins& m) { margins_ = m; }
  Vec2 percentPosition() const { return percentPosition_; }
  /// Sets the percentages and re-places the owner on the switched axes.
  void setPercentPosition(Vec2 p);
  Size percentSize() const { return percentSize_; }
  void setPercentSize(Size s) { percentSize_ = s; }
  bool isPositionPercentXEnabled() const { return percentX_; }
  bool isPositionPercentYEnabled() const { return percentY_; }
  void setPositionPercentXEnabled(bool on) { percentX_ = on; }
  void setPositionPercentYEnabled(bool on) { percentY_ = on; }

  /// Places the owner by its percentages on the switched axes, using its
  /// parent's size; no-op without a parent.
  void refreshLayout();

 private:
  friend class Node;
  Node* owner_;
  Margins margins_;
  std::optional<Size> layoutSize_;
  Vec2 percentPosition_;
  Size percentSize_;
  bool percentX_ = false;
  bool percentY_ = false;
};

}  // namespace quorin::engine
