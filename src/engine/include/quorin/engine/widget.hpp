#pragma once
// Widget: the base of the widget kinds. Adds the layout-component switch,
// touch, an enabled state and a click handler.

#include <functional>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

class Widget;

/// Run when the player taps a widget; receives the tapped widget.
using ClickHandler = std::function<void(Widget&)>;

class Widget : public Node {
 public:
  bool isWidget() const override { return true; }

  bool isLayoutComponentEnabled() const { return layoutEnabled_; }
  /// Switching on makes the layout component if the widget has none.
  void setLayoutComponentEnabled(bool on);

  /// Content-size adaptation. Off: the widget keeps the size its layout
  /// gives it and draws its content at that size. On: it takes its content's
  /// size (a text or bitmap text its string's measure). On by default for
  /// texts and bitmap texts, off for the other kinds. The engine knows no
  /// image pixel sizes, so an image kind keeps its layout size either way.
  bool isContentAdaptEnabled() const { return contentAdapt_; }
  void setContentAdaptEnabled(bool on);

  /// Whether the widget takes touches; the default depends on the kind.
  bool isTouchEnabled() const { return touch_; }
  void setTouchEnabled(bool on) { touch_ = on; }
  /// A disabled widget lets taps through; a button draws its disabled image.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  /// Registers the handler run on a tap; an empty function clears it.
  void addClickEventListener(ClickHandler handler) { click_ = std::move(handler); }
  bool hasClickHandler() const { return static_cast<bool>(click_); }
  /// Runs the click handler, if any.
  void click();

 protected:
  Widget(NodeKind kind, Vec2 anchor, bool touch);
  Widget(const Widget&) = default;
  /// Called when the content-adaptation switch changes.
  virtual void contentAdaptChanged() {}

 private:
  bool layoutEnabled_ = false;
  bool contentAdapt_;
  bool touch_ = false;
  bool enabled_ = true;
  ClickHandler click_;
};

/// Texture source of an image: a plain file of its own (the only kind used).
enum class TextureSource : std::uint8_t { File = 0 };

}  // namespace quorin::engine
