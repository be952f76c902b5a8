#pragma once
// The visible screen: its size in points and its centre.

#include <quorin/engine/types.hpp>

namespace quorin::engine::platform {

/// The interface the helpers use; the host may supply its own.
class Screen {
 public:
  virtual ~Screen() = default;
  /// The visible size.
  virtual Size visibleSize() const = 0;
  /// The lower-left corner of the visible area.
  virtual Vec2 visibleOrigin() const = 0;
  /// The centre of the visible area.
  Vec2 centre() const {
    const Size s = visibleSize();
    const Vec2 o = visibleOrigin();
    return {o.x + s.width / 2, o.y + s.height / 2};
  }
};

/// The default: a settable size, the design canvas (750 x 1334) unless set,
/// with its origin at (0, 0).
class DefaultScreen final : public Screen {
 public:
  static constexpr Size kDesignSize{750, 1334};

  Size visibleSize() const override { return size_; }
  Vec2 visibleOrigin() const override { return origin_; }
  void setVisibleSize(Size s) { size_ = s; }
  void setVisibleOrigin(Vec2 o) { origin_ = o; }

 private:
  Size size_ = kDesignSize;
  Vec2 origin_;
};

}  // namespace quorin::engine::platform
