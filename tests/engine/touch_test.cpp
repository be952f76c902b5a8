#include <quorin/engine/touch.hpp>

#include <gtest/gtest.h>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/panel.hpp>

namespace quorin::engine {
namespace {

// A scene with two overlapping 100 x 100 buttons centred at (100, 100).
struct Scene {
  Node::Ptr root = Node::create();
  Button::Ptr lower = Button::create();
  Button::Ptr upper = Button::create();
  std::vector<std::string> taps;

  Scene() {
    for (auto& [b, name] : {std::pair{lower, "lower"}, std::pair{upper, "upper"}}) {
      b->setName(name);
      b->setContentSize({100, 100});
      b->setPosition({100, 100});
      b->addClickEventListener([this](Widget& w) { taps.push_back(w.name()); });
      root->addChild(b);
    }
  }
};

TEST(Tap, TopmostVisibleTouchEnabledWidgetTakesIt) {
  Scene s;
  EXPECT_EQ(tap(*s.root, {100, 100}), s.upper.get());
  s.upper->setTouchEnabled(false);  // lets the tap through
  EXPECT_EQ(tap(*s.root, {100, 100}), s.lower.get());
  s.upper->setTouchEnabled(true);
  s.upper->setVisible(false);
  EXPECT_EQ(tap(*s.root, {100, 100}), s.lower.get());
  s.upper->setVisible(true);
  s.upper->setEnabled(false);
  EXPECT_EQ(tap(*s.root, {100, 100}), s.lower.get());
  EXPECT_EQ(tap(*s.root, {300, 300}), nullptr);
  EXPECT_EQ(s.taps, (std::vector<std::string>{"upper", "lower", "lower", "lower"}));
}

TEST(Tap, ChildrenLieAboveTheirParentAndHiddenParentsHideThem) {
  Scene s;
  auto group = Node::create();
  auto inner = Button::create();
  inner->setName("inner");
  inner->setContentSize({20, 20});
  inner->setPosition({50, 50});  // in the upper button's space: the world centre
  inner->addClickEventListener([&](Widget& w) { s.taps.push_back(w.name()); });
  s.upper->addChild(group);
  group->addChild(inner);
  EXPECT_EQ(tap(*s.root, {100, 100}), inner.get());
  group->setVisible(false);
  EXPECT_EQ(tap(*s.root, {100, 100}), s.upper.get());
  EXPECT_EQ(s.taps, (std::vector<std::string>{"inner", "upper"}));
}

TEST(Tap, WidgetWithoutHandlerTakesTheTapAndNothingRuns) {
  Scene s;
  s.upper->addClickEventListener({});
  EXPECT_EQ(tap(*s.root, {100, 100}), s.upper.get());
  EXPECT_TRUE(s.taps.empty());
  // An image view takes touches only when switched on.
  auto cover = ImageView::create();
  cover->setContentSize({400, 400});
  cover->setPosition({100, 100});
  s.root->addChild(cover);
  EXPECT_EQ(hitTest(*s.root, {100, 100}), s.upper.get());
  cover->setTouchEnabled(true);
  EXPECT_EQ(hitTest(*s.root, {100, 100}), cover.get());
}

TEST(Tap, ClippingPanelLimitsHitsOnItsDescendants) {
  auto root = Node::create();
  auto window = Panel::create();
  window->setContentSize({50, 50});
  window->setPosition({0, 0});
  auto big = Button::create();
  big->setContentSize({200, 200});
  big->setPosition({25, 25});
  root->addChild(window);
  window->addChild(big);
  EXPECT_EQ(hitTest(*root, {90, 90}), big.get());  // not clipping: the button reaches out
  window->setClippingEnabled(true);
  EXPECT_EQ(hitTest(*root, {90, 90}), nullptr);
  EXPECT_EQ(hitTest(*root, {40, 40}), big.get());
}

TEST(Tap, HitsInWorldSpaceThroughScaledParents) {
  auto root = Node::create();
  auto group = Node::create();
  group->setPosition({100, 0});
  group->setScale(0.5);
  auto b = Button::create();
  b->setContentSize({100, 100});
  b->setPosition({100, 100});  // world box (125, 25) to (175, 75)
  root->addChild(group);
  group->addChild(b);
  EXPECT_EQ(hitTest(*root, {170, 70}), b.get());
  EXPECT_EQ(hitTest(*root, {180, 70}), nullptr);
  EXPECT_EQ(hitTest(*root, {120, 70}), nullptr);
  b->setScale(-1, 1);  // mirrored in place
  EXPECT_EQ(hitTest(*root, {130, 30}), b.get());
}

}  // namespace
}  // namespace quorin::engine
