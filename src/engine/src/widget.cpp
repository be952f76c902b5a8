#include <quorin/engine/widget.hpp>

#include <map>
#include <optional>
#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

// The widget's own touch listener: claims touches inside the widget. Once
// the widget is gone it claims nothing and does nothing. Each touch it
// claimed is kept with whether it lies inside the widget; the widget is
// highlighted while one does.
class Widget::Listener : public TouchListener {
 public:
  Listener() { setSwallowTouches(true); }

  bool began(const Touch& t) override {
    const Widget* w = widget();
    return beganAt(t, w && w->hitTest(t.location));
  }
  void moved(const Touch& t) override {
    const Widget* w = widget();
    movedAt(t, w && w->hitTest(t.location));
  }
  void ended(const Touch& t) override {
    const Widget* w = widget();
    endedAt(t, w && w->hitTest(t.location));
  }
  void cancelled(const Touch& t) override {
    if (Widget* w = widget()) {
      settle(*w, t.id, std::nullopt);
      raise(*w, TouchEventType::Canceled);
    }
  }

 private:
  bool beganAt(const Touch& t, bool hit) override {
    Widget* w = widget();
    if (!w || !w->isEnabled() || !hit) return false;
    settle(*w, t.id, true);
    raise(*w, TouchEventType::Began);
    return true;
  }
  void movedAt(const Touch& t, bool hit) override {
    if (Widget* w = widget()) {
      settle(*w, t.id, hit);
      raise(*w, TouchEventType::Moved);
    }
  }
  void endedAt(const Touch& t, bool hit) override {
    Widget* w = widget();
    if (!w) return;
    settle(*w, t.id, std::nullopt);
    if (!hit) return raise(*w, TouchEventType::Canceled);
    raise(*w, TouchEventType::Ended);
    if (w->click_) {
      ClickHandler keep = w->click_;  // the handler may replace itself
      keep(*w);
    }
  }

  // Records touch `id` as inside or not (nothing: over) and highlights the
  // widget while any of its touches lies inside.
  void settle(Widget& w, int id, std::optional<bool> inside) {
    auto it = touches_.find(id);
    if (it != touches_.end()) {
      inside_ -= it->second ? 1 : 0;
      if (inside) {
        it->second = *inside;
      } else {
        touches_.erase(it);
      }
    } else if (inside) {
      touches_.emplace(id, *inside);
    }
    inside_ += inside.value_or(false) ? 1 : 0;
    w.setHighlighted(inside_ > 0);
  }

  static void raise(Widget& w, TouchEventType type) {
    if (!w.touchEvent_) return;
    TouchEventHandler keep = w.touchEvent_;
    keep(w, type);
  }

  std::map<int, bool> touches_;  // the touches claimed, each with whether it lies inside
  std::size_t inside_ = 0;       // how many of them do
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
