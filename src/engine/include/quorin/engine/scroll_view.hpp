#pragma once
// Scroll view: a scrolling panel with an inner area.

#include <quorin/engine/panel.hpp>

namespace quorin::engine {

enum class ScrollDirection : std::uint8_t { None = 0, Vertical = 1, Horizontal = 2, Both = 3 };

class ScrollView : public Panel {
 public:
  using Ptr = std::shared_ptr<ScrollView>;
  /// An empty scroll view: anchor (0, 0), touch on, clipping on, vertical.
  static Ptr create();

  ScrollDirection direction() const { return direction_; }
  void setDirection(ScrollDirection d) { direction_ = d; }
  /// The scrollable content's size; never smaller than the view.
  Size innerContainerSize() const;
  void setInnerContainerSize(Size s) { inner_ = s; }
  /// The inner size as last set, before the view's own size is applied.
  Size innerContainerSizeSetting() const { return inner_; }
  /// Where the inner area's lower-left corner lies in the view.
  Vec2 innerContainerPosition() const { return innerPos_; }
  void setInnerContainerPosition(Vec2 p) { innerPos_ = p; }
  /// Whether the content springs back past its ends.
  bool isBounceEnabled() const { return bounce_; }
  void setBounceEnabled(bool on) { bounce_ = on; }

 protected:
  ScrollView();
  ScrollView(NodeKind kind);
  ScrollView(const ScrollView&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<ScrollView>(*this); }

 private:
  ScrollDirection direction_ = ScrollDirection::Vertical;
  Size inner_;
  Vec2 innerPos_;
  bool bounce_ = false;
};

}  // namespace quorin::engine
