// Touch on trees of any shape and handlers that change what they run in:
// deep chains, many listeners dropped at once, handlers that clear
// themselves, and touches decided by where and how they end.
#include <quorin/engine/touch.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <quorin/engine/action.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/panel.hpp>

#include "../support/sanitizer.hpp"

namespace quorin::engine {
namespace {

constexpr bool kSanitized = test_support::kAddressSanitizer;

// A chain of n plain nodes under `top`, each one unit right of its parent;
// returns the deepest.
Node* chain(Node& top, std::size_t n) {
  Node* last = &top;
  for (std::size_t i = 0; i < n; ++i) {
    auto next = Node::create();
    next->setPosition({1, 0});
    Node* raw = next.get();
    last->addChild(std::move(next));
    last = raw;
  }
  return last;
}

TEST(TouchDepth, EveryTouchCallReachesTheBottomOfAMillionDeepChain) {
  const std::size_t depth = kSanitized ? 50'000 : 1'000'000;
  Context ctx;
  Node* bottom = chain(*ctx.scene(), depth);
  auto b = Button::create();
  b->setContentSize({10, 10});
  b->setAnchorPoint({0, 0});
  Button* button = b.get();
  bottom->addChild(std::move(b));
  int clicks = 0;
  button->addClickEventListener([&](Widget&) { ++clicks; });
  // A plain listener halfway down, below the button in drawing order.
  Node* half = ctx.scene().get();
  for (std::size_t i = 0; i < depth / 2; ++i) half = half->children().front().get();
  int plain = 0;
  auto l = std::make_shared<TouchListener>();
  l->onTouchBegan = [&](const Touch&) { return ++plain, true; };
  half->addTouchListener(l);

  const double x = static_cast<double>(depth);  // the sum of the offsets
  TouchDispatcher& touch = ctx.touch();
  const TouchListener* first = touch.touchDown({x + 5, 5});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->widget(), button);
  touch.touchMove({x + 6, 6});
  touch.touchUp({x + 6, 6});
  EXPECT_EQ(touch.tap(*button), button);  // at the middle: pointReaching
  EXPECT_EQ(clicks, 2);
  // Beside the button, to the listener above it in the chain.
  EXPECT_EQ(hitTest(*ctx.scene(), {x - 5, 5}), nullptr);
  EXPECT_EQ(touch.touchDown({x - 5, 5}), l.get());
  touch.touchUp({x - 5, 5});
  EXPECT_EQ(plain, 1);
}

TEST(TouchDepth, ListenersOnEveryLevelAreOfferedDeepestFirst) {
  Context ctx;
  constexpr std::size_t kDepth = 2000;
  Node* bottom = chain(*ctx.scene(), kDepth);
  std::vector<const Node*> offered;
  for (Node* n = bottom; n != ctx.scene().get(); n = n->parent()) {
    auto l = std::make_shared<TouchListener>();
    l->onTouchBegan = [&offered, n](const Touch&) { return offered.push_back(n), false; };
    n->addTouchListener(l);
  }
  EXPECT_EQ(ctx.touch().touchDown({0, 0}), nullptr);
  ASSERT_EQ(offered.size(), kDepth);
  const Node* expected = bottom;
  for (const Node* n : offered) {
    EXPECT_EQ(n, expected);
    expected = expected->parent();
  }
}

TEST(TouchListeners, EachRemovingTheNextInOneTouch) {
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  const std::size_t n = kSanitized ? 4000 : 40000;
  std::vector<std::shared_ptr<TouchListener>> all(n);
  std::size_t began = 0;
  for (std::size_t i = 0; i < n; ++i) all[i] = std::make_shared<TouchListener>();
  for (std::size_t i = 0; i < n; ++i) {
    all[i]->onTouchBegan = [&, i](const Touch&) {
      ++began;
      if (i + 1 < n) node->removeTouchListener(all[i + 1].get());
      return false;
    };
    node->addTouchListener(all[i]);
  }
  ctx.touch().touchDown({0, 0});
  EXPECT_EQ(began, (n + 1) / 2);  // the even ones; each dropped the odd one after it
  const auto& left = node->touchListeners();
  ASSERT_EQ(left.size(), (n + 1) / 2);
  for (std::size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i], all[2 * i]);
  for (std::size_t i = 1; i < n; i += 2) EXPECT_EQ(all[i]->node(), nullptr);
  // Removed in any order, read between: the rest keep their order and go on.
  for (std::size_t i = 0; i < n; i += 6) node->removeTouchListener(all[i].get());
  node->removeTouchListener(all[1].get());  // not attached: no-op
  began = 0;
  ctx.touch().touchDown({0, 0}, 1);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; i += 2) kept += i % 6 != 0;
  EXPECT_EQ(node->touchListeners().size(), kept);
  EXPECT_EQ(node->touchListeners().front(), all[2]);
  EXPECT_EQ(began, kept);  // each removes one gone already
}

// Each handler clears (or replaces) itself while it runs; the closure holds
// state that must live until it returns.
TEST(TouchListeners, AHandlerMayClearOrReplaceItself) {
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  auto l = std::make_shared<TouchListener>();
  std::vector<std::string> log;
  const auto state = std::make_shared<std::string>("kept");
  l->onTouchBegan = [&log, &l, state](const Touch&) {
    l->onTouchBegan = nullptr;  // one-shot
    log.push_back("began " + *state);
    return true;
  };
  l->onTouchMoved = [&log, &l, state](const Touch&) {
    l->onTouchMoved = [&log](const Touch&) { log.push_back("moved again"); };
    log.push_back("moved " + *state);
  };
  l->onTouchEnded = [&log, &l, state](const Touch&) {
    l->onTouchEnded = nullptr;
    log.push_back("ended " + *state);
  };
  l->onTouchCancelled = [&log, &l, state](const Touch&) {
    l->onTouchCancelled = nullptr;
    log.push_back("cancelled " + *state);
  };
  node->addTouchListener(l);
  TouchDispatcher& touch = ctx.touch();
  touch.touchDown({0, 0});
  touch.touchMove({1, 1});
  touch.touchMove({2, 2});
  touch.touchUp({2, 2});
  EXPECT_EQ(touch.touchDown({0, 0}), nullptr);  // began is gone: claims nothing
  l->onTouchBegan = [](const Touch&) { return true; };
  touch.touchDown({0, 0});
  touch.touchCancel({0, 0});
  touch.touchDown({0, 0});
  touch.touchCancel({0, 0});  // cleared: nothing
  EXPECT_EQ(log, (std::vector<std::string>{"began kept", "moved kept", "moved again", "ended kept",
                                           "cancelled kept"}));
}

// A button with its box from (0, 0) to (100, 100) in a group, and a plain
// listener of the group's below it; each logs what it gets.
struct Pressed {
  Context ctx;
  Node::Ptr group = Node::create();
  Button::Ptr button = Button::create();
  std::vector<std::string> log;

  Pressed() {
    button->setContentSize({100, 100});
    button->setPosition({50, 50});
    button->addClickEventListener([this](Widget&) { log.push_back("click"); });
    button->addTouchEventListener([this](Widget& w, TouchEventType type) {
      static const char* names[] = {"began", "moved", "ended", "canceled"};
      log.push_back(std::string(names[static_cast<int>(type)]) + (w.isHighlighted() ? "+" : "-"));
    });
    group->addChild(button);
    ctx.scene()->addChild(group);
  }
  // A plain listener on the group that claims and logs every phase.
  void plainListener() {
    auto l = std::make_shared<TouchListener>();
    l->onTouchBegan = [this](const Touch&) { return log.push_back("plain began"), true; };
    l->onTouchMoved = [this](const Touch&) { log.push_back("plain moved"); };
    l->onTouchEnded = [this](const Touch&) { log.push_back("plain ended"); };
    l->onTouchCancelled = [this](const Touch&) { log.push_back("plain cancelled"); };
    group->addTouchListener(l);
  }
};

TEST(WidgetTouch, DecidedPerTouchByWhereAndHowItEnds) {
  const struct {
    const char* what;
    std::function<void(Pressed&)> drive;
    std::vector<std::string> log;
  } cases[] = {
      {"lifted far outside without a move",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 20});
         p.ctx.touch().touchUp({500, 500});
       },
       {"began+", "canceled-"}},
      {"moved off and back, lifted inside",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 20});
         p.ctx.touch().touchMove({500, 500});
         p.ctx.touch().touchUp({60, 60});
       },
       {"began+", "moved-", "ended-", "click"}},
      {"two fingers, one slides off and lifts outside",
       [](Pressed& p) {
         TouchDispatcher& t = p.ctx.touch();
         t.touchDown({50, 50}, 0);
         t.touchDown({60, 60}, 1);
         t.touchMove({500, 500}, 1);  // finger 0 still holds the highlight
         t.touchUp({500, 500}, 1);
         t.touchUp({40, 40}, 0);
       },
       {"began+", "began+", "moved+", "canceled+", "ended-", "click"}},
      {"hidden by an action while down",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 50});
         p.button->runAction(Hide::create());
         p.ctx.clock().stepFrames(1);
         p.ctx.touch().touchUp({50, 50});
       },
       {"began+", "canceled-"}},
      {"its parent hidden, then shown, before the move",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 50});
         p.group->setVisible(false);
         p.ctx.touch().touchMove({55, 55});
         p.group->setVisible(true);
         p.ctx.touch().touchUp({55, 55});  // the touch is no longer its
       },
       {"began+", "canceled-"}},
      {"disabled while down",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 50});
         p.button->setEnabled(false);
         p.ctx.touch().touchUp({50, 50});
       },
       {"began+", "canceled-"}},
      {"touch switched off while down",
       [](Pressed& p) {
         p.ctx.touch().touchDown({50, 50});
         p.button->setTouchEnabled(false);
         p.ctx.touch().touchMove({55, 55});
         p.button->setTouchEnabled(true);
         p.ctx.touch().touchUp({55, 55});
       },
       {"began+", "canceled-"}},
      {"a plain listener whose node is hidden mid-touch",
       [](Pressed& p) {
         p.plainListener();
         p.ctx.touch().touchDown({500, 500});  // beside the button
         p.ctx.touch().touchMove({501, 501});
         p.group->setVisible(false);
         p.ctx.touch().touchMove({502, 502});
         p.ctx.touch().touchUp({502, 502});
       },
       {"plain began", "plain moved", "plain cancelled"}},
      {"a plain listener hidden by an earlier began handler gets nothing",
       [](Pressed& p) {
         p.plainListener();
         p.button->setTouchEnabled(false);
         auto above = std::make_shared<TouchListener>();
         above->onTouchBegan = [&p](const Touch&) { return p.group->setVisible(false), false; };
         p.button->addTouchListener(above);
         p.ctx.touch().touchDown({50, 50});
         p.ctx.touch().touchUp({50, 50});
       },
       {}},
  };
  for (const auto& c : cases) {
    Pressed p;
    c.drive(p);
    EXPECT_EQ(p.log, c.log) << c.what;
    EXPECT_FALSE(p.button->isHighlighted()) << c.what;
    EXPECT_TRUE(p.ctx.touch().activeTouches().empty()) << c.what;
  }
}

// What a began handler changes is seen by the listeners offered after it:
// the tree's facts are worked out again once it changed.
TEST(TouchListeners, LaterListenersSeeWhatAnEarlierHandlerChanged) {
  const struct {
    const char* what;
    std::function<void(Pressed&)> change;
    bool clicks;
  } cases[] = {
      {"nothing", [](Pressed&) {}, true},
      {"the button moved away",
       [](Pressed& p) {
         p.button->setPosition({500, 500});
       },
       false},
      {"its parent moved under the touch",
       [](Pressed& p) {
         p.button->setPosition({500, 500});
         p.group->setPosition({-450, -450});
       },
       true},
      {"its parent scaled down", [](Pressed& p) { p.group->setScale(0.1); }, false},
      {"shrunk",
       [](Pressed& p) {
         p.button->setContentSize({1, 1});
       },
       false},
      {"taken out", [](Pressed& p) { p.button->removeFromParent(false); }, false},
      {"clipped by a new panel",
       [](Pressed& p) {
         auto clip = Panel::create();
         clip->setContentSize({10, 10});
         clip->setClippingEnabled(true);
         p.button->removeFromParent(false);
         clip->addChild(p.button);
         p.group->addChild(clip);
       },
       false},
  };
  for (const auto& c : cases) {
    Pressed p;
    // Offered first, a button the touch misses: its hit test works out the
    // group's place before the change.
    auto miss = Button::create();
    miss->setContentSize({10, 10});
    miss->setPosition({300, 300});
    p.group->addChild(miss, 2);
    auto cover = Node::create();
    auto l = std::make_shared<TouchListener>();
    l->onTouchBegan = [&](const Touch&) { return c.change(p), false; };
    cover->addTouchListener(l);
    p.group->addChild(cover, 1);  // offered next, before the button
    p.ctx.touch().tap({20, 20});
    EXPECT_EQ(p.log == (std::vector<std::string>{"began+", "ended-", "click"}), c.clicks) << c.what;
  }
}

TEST(TouchListeners, TouchDownAnswersNoListenerItsOwnHandlerDetached) {
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  for (const bool held : {false, true}) {
    auto l = std::make_shared<TouchListener>();
    std::weak_ptr<TouchListener> weak = l;
    l->onTouchBegan = [&node, weak](const Touch&) {
      node->removeTouchListener(weak.lock().get());
      return true;
    };
    int ends = 0;
    l->onTouchEnded = [&ends](const Touch&) { ++ends; };
    node->addTouchListener(l);
    if (!held) l.reset();
    EXPECT_EQ(ctx.touch().touchDown({1, 1}), nullptr) << held;
    ctx.touch().touchUp({1, 1});
    EXPECT_EQ(ends, 0) << "a detached listener gets nothing more";
    EXPECT_EQ(weak.expired(), !held);
  }
}

}  // namespace
}  // namespace quorin::engine
