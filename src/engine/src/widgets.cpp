// The widget kinds: construction defaults and their small behaviours.

#include <algorithm>
#include <string>

#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/list_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/slider.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/engine/widget.hpp>

#include <quorin/error.hpp>

#include "utf8.hpp"

namespace quorin::engine {

namespace {
constexpr Vec2 kCentre{0.5, 0.5};
constexpr Vec2 kLowerLeft{0, 0};
}  // namespace

// The widget's own touch listener: claims touches inside the widget.
class Widget::Listener : public TouchListener {
 public:
  explicit Listener(Widget& w) : w_(w) { setSwallowTouches(true); }

  bool began(const Touch& t) override {
    // Returning false leaves the touch unclaimed, with no highlight and no event.
    if (!w_.isEnabled() || !w_.hitTest(t.location)) return false;
    w_.setHighlighted(true);
    raise(TouchEventType::Began);
    return true;
  }
  // The highlight doubles as the record of whether the touch is inside; ended() reads it back.
  void moved(const Touch& t) override {
    w_.setHighlighted(w_.hitTest(t.location));
    raise(TouchEventType::Moved);
  }
  // The outcome follows the highlight left by began() or the latest moved(), not the release
  // position: a touch last seen outside raises Canceled and no click.
  void ended(const Touch&) override {
    const bool inside = w_.isHighlighted();
    // Cleared before any handler runs, so handlers already see the widget unhighlighted.
    w_.setHighlighted(false);
    if (!inside) return raise(TouchEventType::Canceled);
    raise(TouchEventType::Ended);
    if (w_.click_) {
      ClickHandler keep = w_.click_;  // the handler may replace itself
      keep(w_);
    }
  }
  void cancelled(const Touch&) override {
    w_.setHighlighted(false);
    raise(TouchEventType::Canceled);
  }

 private:
  void raise(TouchEventType type) {
    if (!w_.touchEvent_) return;
    // The copy keeps the running function alive if the handler replaces touchEvent_.
    TouchEventHandler keep = w_.touchEvent_;
    keep(w_, type);
  }
  Widget& w_;
};

// Content adaptation starts on for the two text kinds only. The listener merely stores the
// reference here, so passing *this during construction is fine.
Widget::Widget(NodeKind kind, Vec2 anchor, bool touch)
    : Node(kind),
      contentAdapt_(kind == NodeKind::Text || kind == NodeKind::BitmapText),
      touch_(touch),
      listener_(std::make_shared<Listener>(*this)) {
  setAnchorPoint(anchor);
  listener_->node_ = this;
  listener_->widget_ = this;
}

// The copy shares the settings and handlers but gets a listener of its own, since a listener is
// bound to one widget.
Widget::Widget(const Widget& other)
    : Node(other),
      layoutEnabled_(other.layoutEnabled_),
      contentAdapt_(other.contentAdapt_),
      touch_(other.touch_),
      enabled_(other.enabled_),
      state_(other.state_),
      click_(other.click_),
      touchEvent_(other.touchEvent_),
      listener_(std::make_shared<Listener>(*this)) {
  listener_->node_ = this;
  listener_->widget_ = this;
}

// Both checks come before the assignment, so a throw leaves the state as it was. A kind without a
// grey state rejects even 0.
void Widget::setRendererState(int state) {
  if (state != 0 && state != 1)
    throw Error("setRendererState: state " + std::to_string(state) + " of widget '" + name() +
                "' is neither 0 (normal) nor 1 (grey)");
  if (!hasGreyState())
    throw Error("setRendererState: widget '" + name() + "' of kind '" +
                std::string(kindName(kind())) + "' has no grey state");
  state_ = state;
}

// The point is brought into each node's own space, so the box test holds under rotation and
// scaling. Edges count as inside.
bool Widget::hitTest(Vec2 world) const {
  auto inside = [&](const Node& n) {
    const Vec2 p = n.convertToNodeSpace(world);
    const Size s = n.contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height;
  };
  if (!inside(*this)) return false;
  // A point within the widget's box still misses when an ancestor that clips its children does not
  // contain it.
  for (const Node* a = parent(); a; a = a->parent())
    if (a->clipsChildren() && !inside(*a)) return false;
  return true;
}

void Widget::setContentAdaptEnabled(bool on) {
  // Setting the current value again must not trigger contentAdaptChanged().
  if (on == contentAdapt_) return;
  contentAdapt_ = on;
  contentAdaptChanged();
}

// Turning this off only clears the flag.
void Widget::setLayoutComponentEnabled(bool on) {
  layoutEnabled_ = on;
  if (on) ensureLayoutComponent();
}

ImageView::ImageView() : Widget(NodeKind::ImageView, kCentre, false) {}
ImageView::Ptr ImageView::create() { return makeNode<ImageView>(); }

Button::Button() : Widget(NodeKind::Button, kCentre, true) {}
Button::Ptr Button::create() { return makeNode<Button>(); }

void Button::loadTextures(std::string normal, std::string pressed, std::string disabled) {
  normal_ = std::move(normal);
  pressed_ = std::move(pressed);
  disabled_ = std::move(disabled);
}

// Disabled takes precedence over highlighted.
const std::string& Button::displayedTexture() const {
  if (!isEnabled()) return disabled_;
  return isHighlighted() ? pressed_ : normal_;
}

BitmapText::BitmapText() : Widget(NodeKind::BitmapText, kCentre, false) {}
BitmapText::Ptr BitmapText::create() { return makeNode<BitmapText>(); }

// While content adaptation is on, the size is one cell per character: 3 characters in 10 by 20
// cells give 30 by 20, and empty text gives 0 by 0.
void BitmapText::setString(std::string s) {
  string_ = std::move(s);
  if (!isContentAdaptEnabled()) return;
  const auto n = static_cast<double>(utf8::decode(string_).size());
  setContentSize({cell_.width * n, n > 0 ? cell_.height : 0});
}

// Works the other way from setString(): the given size is divided among the characters, so 60 by
// 20 over 3 characters makes each cell 20 wide. Empty text keeps the old cell, which avoids
// dividing by zero.
void BitmapText::applyLayoutSize(Size s) {
  const auto n = static_cast<double>(utf8::decode(string_).size());
  if (n > 0) cell_ = {s.width / n, s.height};
  setContentSize(s);
}

Panel::Panel() : Panel(NodeKind::Panel, false) {}
// Lets derived kinds pass their own kind and touch default while keeping the lower-left anchor.
Panel::Panel(NodeKind kind, bool touch) : Widget(kind, kLowerLeft, touch) {}
Panel::Ptr Panel::create() { return makeNode<Panel>(); }

ScrollView::ScrollView() : ScrollView(NodeKind::ScrollView) {}
ScrollView::ScrollView(NodeKind kind) : Panel(kind, true) { setClippingEnabled(true); }
ScrollView::Ptr ScrollView::create() { return makeNode<ScrollView>(); }

// The inner container is never reported smaller than the view itself, on either axis.
Size ScrollView::innerContainerSize() const {
  const Size own = contentSize();
  return {std::max(inner_.width, own.width), std::max(inner_.height, own.height)};
}

ListView::ListView() : ScrollView(NodeKind::ListView) {}
ListView::Ptr ListView::create() { return makeNode<ListView>(); }

// Every append lays out the whole list again, so the new item is placed at once.
void ListView::pushBackCustomItem(const Node::Ptr& item) {
  addChild(item);
  doLayout();
}

// Places the children one after another in child order, with margin_ between them. Horizontal
// lists run from x = 0 to the right; vertical ones start at the top edge, own.height, and run
// down. Only positions change, not item sizes or the list's own size.
void ListView::doLayout() {
  const Size own = contentSize();
  const bool horizontal = direction() == ScrollDirection::Horizontal;
  double along = horizontal ? 0 : own.height;
  for (const Node::Ptr& item : children()) {
    // Scaled sizes are used, so an item takes the room it covers on screen within the list.
    const Size s{item->contentSize().width * item->scaleX(),
                 item->contentSize().height * item->scaleY()};
    const Vec2 a = item->anchorPoint();
    Vec2 p;
    if (horizontal) {
      // A position refers to the anchor point, hence the offset. With width 50, anchor 0.5 and
      // margin 10, the first item sits at x = 25 and the next of that width at 85.
      p.x = along + a.x * s.width;
      along += s.width + margin_;
      switch (gravity_) {
        case ListGravity::Top:
          p.y = own.height - (1 - a.y) * s.height;
          break;
        case ListGravity::Bottom:
          p.y = a.y * s.height;
          break;
        // Any other gravity, including Left or Right, centres the item vertically.
        default:
          p.y = (own.height - s.height) / 2 + a.y * s.height;
          break;
      }
    } else {
      // Here along is the item's top edge. In a list 200 high, items 40 high with anchor 0.5 and
      // margin 10 land at y = 180, then 130.
      p.y = along - (1 - a.y) * s.height;
      along -= s.height + margin_;
      switch (gravity_) {
        case ListGravity::Left:
          p.x = a.x * s.width;
          break;
        case ListGravity::Right:
          p.x = own.width - (1 - a.x) * s.width;
          break;
        // Top and Bottom fall through to horizontal centring here.
        default:
          p.x = (own.width - s.width) / 2 + a.x * s.width;
          break;
      }
    }
    item->setPosition(p);
  }
}

TextField::TextField() : Widget(NodeKind::TextField, kCentre, true) {}
TextField::Ptr TextField::create() { return makeNode<TextField>(); }

void TextField::setString(std::string s) {
  // Clamping at 0 comes before the cast, as a negative limit would otherwise turn into a huge
  // unsigned count and cut nothing.
  if (maxLengthEnabled_) s = utf8::prefix(s, static_cast<std::size_t>(std::max(maxLength_, 0)));
  string_ = std::move(s);
}

Slider::Slider() : Widget(NodeKind::Slider, kCentre, true) {}
Slider::Ptr Slider::create() { return makeNode<Slider>(); }

}  // namespace quorin::engine
