#pragma once
// Widget: the base of the widget kinds. Adds the layout-component switch,
// touch (the widget is its own touch listener; see touch.hpp), an enabled
// state, a touch-event handler, a click handler and the grey state of the
// visible renderer.

#include <functional>
#include <memory>

#include <quorin/engine/node.hpp>
#include <quorin/engine/touch.hpp>

namespace quorin::engine {

class Widget;

/// Run when the player taps a widget; receives the tapped widget.
using ClickHandler = std::function<void(Widget&)>;

/// The phases a widget's touch-event handler sees.
enum class TouchEventType : std::uint8_t { Began = 0, Moved = 1, Ended = 2, Canceled = 3 };
using TouchEventHandler = std::function<void(Widget&, TouchEventType)>;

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
  /// A disabled widget lets touches through; a button draws its disabled image.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  /// True while a touch that began on the widget lies inside it.
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; }

  /// Registers the handler run on a tap; an empty function clears it.
  void addClickEventListener(ClickHandler handler) { click_ = std::move(handler); }
  bool hasClickHandler() const { return static_cast<bool>(click_); }
  /// Sets the touch-event handler, replacing any earlier one; empty clears it.
  void addTouchEventListener(TouchEventHandler handler) { touchEvent_ = std::move(handler); }
  bool hasTouchEventHandler() const { return static_cast<bool>(touchEvent_); }

  /// Whether the visible renderer has a grey state (image views, buttons,
  /// sliders and progress bars do; texts and panels do not).
  virtual bool hasGreyState() const { return false; }
  /// The renderer state: 0 normal, 1 grey.
  int rendererState() const { return state_; }
  /// Sets the renderer state. Throws quorin::Error for a value other than 0
  /// or 1, or for a kind without a grey state.
  void setRendererState(int state);

  /// Whether `world` lies inside the box and every clipping ancestor.
  bool hitTest(Vec2 world) const;

 protected:
  Widget(NodeKind kind, Vec2 anchor, bool touch);
  Widget(const Widget& other);
  ~Widget() override;
  /// Called when the content-adaptation switch changes.
  virtual void contentAdaptChanged() {}
  std::shared_ptr<TouchListener> ownTouchListener() override {
    return touch_ ? listener_ : nullptr;
  }

 private:
  class Listener;
  bool layoutEnabled_ = false;
  bool contentAdapt_;
  bool touch_ = false;
  bool enabled_ = true;
  bool highlighted_ = false;
  int state_ = 0;
  ClickHandler click_;
  TouchEventHandler touchEvent_;
  std::shared_ptr<TouchListener> listener_;
};

/// Texture source of an image: a plain file of its own (the only kind used).
enum class TextureSource : std::uint8_t { File = 0 };

}  // namespace quorin::engine
