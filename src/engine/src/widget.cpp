#include <quorin/engine/widget.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

// The widget's own touch listener: claims touches inside the widget. Once
// the widget is gone it claims nothing and does nothing.
class Widget::Listener : public TouchListener {
 public:
  Listener() { setSwallowTouches(true); }

  bool began(const Touch& t) override {
    Widget* w = widget();
    if (!w || !w->isEnabled() || !w->hitTest(t.location)) return false;
    w->setHighlighted(true);
    raise(*w, TouchEventType::Began);
    return true;
  }
  void moved(const Touch& t) override {
    if (Widget* w = widget()) {
      w->setHighlighted(w->hitTest(t.location));
      raise(*w, TouchEventType::Moved);
    }
  }
  void ended(const Touch&) override {
    Widget* w = widget();
    if (!w) return;
    const bool inside = w->isHighlighted();
    w->setHighlighted(false);
    if (!inside) return raise(*w, TouchEventType::Canceled);
    raise(*w, TouchEventType::Ended);
    if (w->click_) {
      ClickHandler keep = w->click_;  // the handler may replace itself
      keep(*w);
    }
  }
  void cancelled(const Touch&) override {
    if (Widget* w = widget()) {
      w->setHighlighted(false);
      raise(*w, TouchEventType::Canceled);
    }
  }

 private:
  static void raise(Widget& w, TouchEventType type) {
    if (!w.touchEvent_) return;
    TouchEventHandler keep = w.touchEvent_;
    keep(w, type);
  }
};

Widget::Widget(NodeKind kind, Vec2 anchor, bool touch)
    : Node(kind),
      contentAdapt_(kind == NodeKind::Text || kind == NodeKind::BitmapText),
      touch_(touch),
      listener_(std::make_shared<Listener>()) {
  setAnchorPoint(anchor);
  listener_->node_ = this;
  listener_->widget_ = this;
}

Widget::Widget(const Widget& other)
    : Node(other),
      layoutEnabled_(other.layoutEnabled_),
      contentAdapt_(other.contentAdapt_),
      touch_(other.touch_),
      enabled_(other.enabled_),
      state_(other.state_),
      click_(other.click_),
      touchEvent_(other.touchEvent_),
      listener_(std::make_shared<Listener>()) {
  listener_->node_ = this;
  listener_->widget_ = this;
}

Widget::~Widget() {
  // The listener may outlive the widget in a dispatcher's list.
  listener_->node_ = nullptr;
  listener_->widget_ = nullptr;
}

void Widget::setRendererState(int state) {
  if (state != 0 && state != 1)
    throw Error("setRendererState: state " + std::to_string(state) + " of widget '" + name() +
                "' is neither 0 (normal) nor 1 (grey)");
  if (!hasGreyState())
    throw Error("setRendererState: widget '" + name() + "' of kind '" +
                std::string(kindName(kind())) + "' has no grey state");
  state_ = state;
}

bool Widget::hitTest(Vec2 world) const {
  auto inside = [&](const Node& n) {
    const Vec2 p = n.convertToNodeSpace(world);
    const Size s = n.contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
  };
  if (!inside(*this)) return false;
  for (const Node* a = parent(); a; a = a->parent())
    if (a->clipsChildren() && !inside(*a)) return false;
  return true;
}

void Widget::setContentAdaptEnabled(bool on) {
  if (on == contentAdapt_) return;
  contentAdapt_ = on;
  contentAdaptChanged();
}

void Widget::setLayoutComponentEnabled(bool on) {
  layoutEnabled_ = on;
  if (on) ensureLayoutComponent();
}

}  // namespace quorin::engine
