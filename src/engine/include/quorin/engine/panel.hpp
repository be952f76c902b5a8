#pragma once
// Panel: a rectangular widget that groups children, may clip them and may
// draw a background.

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

enum class BackgroundColorType : std::uint8_t { None = 0, Solid = 1 };

class Panel : public Widget {
 public:
  using Ptr = std::shared_ptr<Panel>;
  /// An empty panel: anchor (0, 0), touch off, no background, no clipping.
  static Ptr create();

  /// When on, children are drawn and hit only inside the panel's box.
  bool isClippingEnabled() const { return clipping_; }
  void setClippingEnabled(bool on) {
    clipping_ = on;
    changedTree();
  }
  bool clipsChildren() const override { return clipping_; }
  BackgroundColorType backgroundColorType() const { return bgType_; }
  void setBackgroundColorType(BackgroundColorType t) { bgType_ = t; }
  Color3 backgroundColor() const { return bgColor_; }
  void setBackgroundColor(Color3 c) { bgColor_ = c; }
  std::uint8_t backgroundColorOpacity() const { return bgOpacity_; }
  void setBackgroundColorOpacity(std::uint8_t o) { bgOpacity_ = o; }
  /// A background is drawn only with a solid colour type.
  bool drawsBackground() const { return bgType_ == BackgroundColorType::Solid; }

 protected:
  Panel();
  Panel(NodeKind kind, bool touch);
  Panel(const Panel&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Panel>(*this); }

 private:
  bool clipping_ = false;
  BackgroundColorType bgType_ = BackgroundColorType::None;
  Color3 bgColor_ = kWhite;
  std::uint8_t bgOpacity_ = 255;
};

}  // namespace quorin::engine
