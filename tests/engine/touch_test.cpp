/*
 * Checks how a touch finds its target and travels through a node tree. Hit testing looks for the
 * topmost widget in drawing order. The dispatcher offers a new touch to listeners from the top
 * down until one claims and swallows it, remembers the claimers by touch id and sends the later
 * phases to them. Scene serves tests on bare trees, Listeners those on claiming and swallowing,
 * and Handlers those whose callbacks remove nodes or touch again in the middle of an offer. The
 * callbacks write to a list that is compared whole, so an extra, missing or misplaced event fails
 * the test.
 */
#include <quorin/engine/touch.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <quorin/engine/action.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/error.hpp>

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
      // The handler keeps this, so a Scene must stay where it was built; a copy's buttons would
      // write to the first one's list.
      b->addClickEventListener([this](Widget& w) { taps.push_back(w.name()); });
      // lower goes in first. At equal z-order the later child is drawn above, which puts upper on
      // top.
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
  // Five taps but four names: the one at (300, 300) hit nothing and ran no handler.
  EXPECT_EQ(s.taps, (std::vector<std::string>{"upper", "lower", "lower", "lower"}));
}

TEST(TapWidget, TapsAPointThatReachesItOrSaysWhyNone) {
  Context ctx;
  Scene s;
  ctx.scene()->addChild(s.root);
  // The lower button sticks out to the right of the upper one.
  s.lower->setContentSize({160, 100});
  // lower now spans x from 50 to 210 and upper from 50 to 150, so just the strip from 150 to 210
  // is free to reach lower.
  s.lower->setPosition({130, 100});
  EXPECT_EQ(ctx.touch().pointReaching(*s.upper), (Vec2{100, 100}));  // its middle
  const auto edge = ctx.touch().pointReaching(*s.lower);
  ASSERT_TRUE(edge);
  EXPECT_GT(edge->x, 150);  // past the upper button's right edge
  EXPECT_EQ(hitTest(*ctx.scene(), *edge), s.lower.get());
  EXPECT_EQ(ctx.touch().tap(*s.lower), s.lower.get());
  EXPECT_EQ(ctx.touch().tap(*s.upper), s.upper.get());
  EXPECT_EQ(s.taps, (std::vector<std::string>{"lower", "upper"}));

  // Fully covered, hidden, off, disabled or elsewhere: an error that says why.
  s.lower->setContentSize({100, 100});
  // Both buttons have the same box again, which leaves no point where lower is on top.
  s.lower->setPosition({100, 100});
  Context other;
  auto stray = Button::create();
  stray->setName("stray");
  stray->setContentSize({10, 10});
  other.scene()->addChild(stray);
  // Each set runs when the loop reaches its case, not when the table is built. It changes at most
  // one switch, and the end of the loop turns all three on again.
  const struct {
    std::function<void()> set;
    const Widget& widget;
    const char* reason;
  } cases[] = {
      {[] {}, *s.lower, "widget 'upper' takes the touches over it"},
      {[&] { s.root->setVisible(false); }, *s.upper, "hidden"},
      {[&] { s.upper->setTouchEnabled(false); }, *s.upper, "touch is off"},
      {[&] { s.upper->setEnabled(false); }, *s.upper, "disabled"},
      {[] {}, *stray, "not in the tree"},
  };
  for (const auto& c : cases) {
    c.set();
    // The same obstacle shows in two ways: pointReaching answers with no value, while tap throws.
    EXPECT_EQ(ctx.touch().pointReaching(c.widget), std::nullopt) << c.reason;
    try {
      ctx.touch().tap(c.widget);
      ADD_FAILURE() << "no error for " << c.reason;
    } catch (const Error& e) {
      const std::string what = e.what();
      // The error must name the widget that was asked for, besides the reason. In the first case
      // the reason names the covering widget as well.
      EXPECT_NE(what.find("'" + c.widget.name() + "'"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
    s.root->setVisible(true);
    s.upper->setTouchEnabled(true);
    s.upper->setEnabled(true);
  }
  EXPECT_EQ(s.taps, (std::vector<std::string>{"lower", "upper"}));  // none of these tapped
}

TEST(Tap, ChildrenLieAboveTheirParentAndHiddenParentsHideThem) {
  Scene s;
  auto group = Node::create();
  auto inner = Button::create();
  inner->setName("inner");
  inner->setContentSize({20, 20});
  inner->setPosition({50, 50});  // in the upper button's space: the world centre
  inner->addClickEventListener([&](Widget& w) { s.taps.push_back(w.name()); });
  // A plain node stands between the two buttons, so hiding it shows that visibility is inherited
  // by what lies below it in the tree.
  s.upper->addChild(group);
  group->addChild(inner);
  EXPECT_EQ(tap(*s.root, {100, 100}), inner.get());
  group->setVisible(false);
  EXPECT_EQ(tap(*s.root, {100, 100}), s.upper.get());
  EXPECT_EQ(s.taps, (std::vector<std::string>{"inner", "upper"}));
}

TEST(Tap, WidgetWithoutHandlerTakesTheTapAndNothingRuns) {
  Scene s;
  // An empty function takes the place of the click handler. The button stays touchable, so it
  // still shields lower from the tap.
  s.upper->addClickEventListener({});
  EXPECT_EQ(tap(*s.root, {100, 100}), s.upper.get());
  EXPECT_TRUE(s.taps.empty());
  // An image view takes touches only when switched on.
  auto cover = ImageView::create();
  cover->setContentSize({400, 400});
  cover->setPosition({100, 100});
  // The cover is added last and its box, from -100 to 300, holds both buttons, so it is on top of
  // them at (100, 100).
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
  // The button spans -75 to 125 and the window 0 to 50, so (90, 90) is inside the one and outside
  // the other. Once the panel clips, a hit must lie in both, as (40, 40) does.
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
  // 180 is past the right edge at 175, and the 120 below falls short of the left edge at 125.
  // Without the parent's scale and position both would give other answers.
  EXPECT_EQ(hitTest(*root, {180, 70}), nullptr);
  EXPECT_EQ(hitTest(*root, {120, 70}), nullptr);
  // The button turns about its own middle, so its world box stays the same. A negative scale must
  // not turn the box inside out and make it miss.
  b->setScale(-1, 1);  // mirrored in place
  EXPECT_EQ(hitTest(*root, {130, 30}), b.get());
}

TEST(ZOrder, DrawOrderIsByZThenArrival) {
  auto root = Node::create();
  std::vector<Node::Ptr> n;
  for (const auto& [name, z] : std::vector<std::pair<std::string, int>>{
           {"a", 0}, {"b", 100}, {"c", 0}, {"d", -1}, {"e", 100}, {"f", 0}}) {
    n.push_back(Node::create());
    n.back()->setName(name);
    root->addChild(n.back(), z);
  }
  auto names = [&] {
    std::string s;
    for (Node* c : root->drawOrder()) s += c->name();
    return s;
  };
  // First d at -1, then a, c and f at 0 in order of adding, then b and e at 100.
  EXPECT_EQ(names(), "dacfbe");
  // Setting the z-order counts as a new arrival even when the value is unchanged, so a moves
  // behind c and f.
  n[0]->setLocalZOrder(0);  // goes last among its equals
  EXPECT_EQ(names(), "dcfabe");
  EXPECT_EQ(root->children()[0], n[0]);  // children() keeps the order of adding
  std::string cloned;
  const Node::Ptr copy = root->clone();  // held: a temporary would die before the loop
  for (Node* c : copy->drawOrder()) cloned += c->name();
  // Copying the z-orders and adding the children afresh would give dacfbe, so the clone must carry
  // the order of arrival too.
  EXPECT_EQ(cloned, "dcfabe");  // a copy draws in the same order
  // The second argument is the z-order and the third the tag by which the child is looked up
  // below.
  root->addChild(Node::create(), 7, 100);
  EXPECT_EQ(root->getChildByTag(100)->localZOrder(), 7);
  EXPECT_EQ(root->getChildByTag(5), nullptr);
}

TEST(ZOrder, HitTestingFollowsTheDrawingOrder) {
  Scene s;  // upper was added last, so it lies above
  EXPECT_EQ(hitTest(*s.root, {100, 100}), s.upper.get());
  s.lower->setLocalZOrder(1);
  EXPECT_EQ(hitTest(*s.root, {100, 100}), s.lower.get());
  s.upper->setLocalZOrder(1);  // equal: the later arrival is above
  EXPECT_EQ(hitTest(*s.root, {100, 100}), s.upper.get());
  // A child below z-order 0 lies under its parent.
  auto under = Button::create();
  under->setContentSize({100, 100});
  // The middle of the upper button in its own space, so the two boxes coincide in the world.
  under->setPosition({50, 50});
  s.upper->addChild(under, -1);
  EXPECT_EQ(hitTest(*s.root, {100, 100}), s.upper.get());
  s.upper->setTouchEnabled(false);
  // Z-orders are compared between siblings. Although under has -1 and lower has 1, under belongs
  // to upper's subtree, which lies above lower as a whole.
  EXPECT_EQ(hitTest(*s.root, {100, 100}), under.get());
}

// A running scene with two overlapping listener nodes and a log.
struct Listeners {
  Context ctx;
  // Neither node is given a size. Unlike a widget, a plain listener is offered touches at any
  // point, so the tests may use whatever position they like.
  Node::Ptr below = Node::create(), above = Node::create();
  std::vector<std::string> log;

  Listeners() {
    ctx.scene()->addChild(below);
    ctx.scene()->addChild(above);
  }
  // claim is what the began handler answers; swallow says whether a claim keeps the touch from the
  // listeners below. The handlers copy name and claim but write to this fixture's log, so they
  // must not run after it is gone.
  std::shared_ptr<TouchListener> listen(Node& n, const std::string& name, bool claim,
                                        bool swallow) {
    auto l = std::make_shared<TouchListener>();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [=, this](const Touch&) {
      log.push_back(name + " began");
      return claim;
    };
    l->onTouchMoved = [=, this](const Touch&) { log.push_back(name + " moved"); };
    l->onTouchEnded = [=, this](const Touch&) { log.push_back(name + " ended"); };
    l->onTouchCancelled = [=, this](const Touch&) { log.push_back(name + " cancelled"); };
    n.addTouchListener(l);
    // Returned so that a test can replace single handlers afterwards.
    return l;
  }
};

// Swallowing works only together with a claim: in the last case above has it switched on but
// refuses, and below is offered the touch all the same.
TEST(TouchListeners, ClaimAndSwallowFromTheTopDown) {
  const struct {
    const char* name;
    bool aboveClaims, aboveSwallows;
    std::vector<std::string> log;
  } cases[] = {
      {"above claims and swallows", true, true, {"above began", "above ended"}},
      {"above claims, lets through",
       true,
       false,
       {"above began", "below began", "above ended", "below ended"}},
      {"above refuses", false, true, {"above began", "below began", "below ended"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listeners t;
    t.listen(*t.below, "below", true, true);
    t.listen(*t.above, "above", c.aboveClaims, c.aboveSwallows);
    t.ctx.touch().touchDown({10, 10});
    t.ctx.touch().touchUp({500, 500});  // wherever it ends
    EXPECT_EQ(t.log, c.log);
  }
}

TEST(TouchListeners, PhasesGoToTheClaimersOnly) {
  Listeners t;
  t.listen(*t.below, "below", true, true);
  t.listen(*t.above, "above", false, false);
  t.ctx.touch().touchDown({1, 1});
  t.ctx.touch().touchMove({2, 2});
  t.ctx.touch().touchCancel({2, 2});
  t.ctx.touch().touchMove({3, 3});  // no touch is down: nothing
  // above was offered the touch and refused it, so it hears neither the move nor the cancel.
  EXPECT_EQ(t.log, (std::vector<std::string>{"above began", "below began", "below moved",
                                             "below cancelled"}));
  EXPECT_TRUE(t.ctx.touch().activeTouches().empty());
}

TEST(TouchListeners, TouchesAreTrackedById) {
  Listeners t;
  std::vector<std::string> seen;
  auto l = std::make_shared<TouchListener>();
  l->onTouchBegan = [&](const Touch& touch) {
    seen.push_back("began " + std::to_string(touch.id));
    return true;
  };
  l->onTouchMoved = [&](const Touch& touch) {
    // previous is where this same touch was before the move: touch 1 went from x 2 to x 5, so it
    // logs 2, whatever touch 0 did.
    seen.push_back("moved " + std::to_string(touch.id) + " from " +
                   std::to_string(static_cast<int>(touch.previous.x)));
  };
  l->onTouchEnded = [&](const Touch& touch) {
    seen.push_back("ended " + std::to_string(touch.id) + " began at " +
                   std::to_string(static_cast<int>(touch.start.x)));
  };
  t.above->addTouchListener(l);
  t.ctx.touch().touchDown({1, 0}, 0);
  t.ctx.touch().touchDown({2, 0}, 1);
  EXPECT_EQ(t.ctx.touch().activeTouches(), (std::vector<int>{0, 1}));
  t.ctx.touch().touchMove({5, 0}, 1);
  // Lifting touch 0 at x 6 reports its own start, 1, and leaves touch 1 down for the lift that
  // follows.
  t.ctx.touch().touchUp({6, 0}, 0);
  t.ctx.touch().touchUp({7, 0}, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"began 0", "began 1", "moved 1 from 2",
                                            "ended 0 began at 1", "ended 1 began at 2"}));
}

TEST(TouchListeners, HiddenRemovedAndZOrderedNodes) {
  Listeners t;
  t.listen(*t.below, "below", true, true);
  t.listen(*t.above, "above", true, true);
  t.above->setVisible(false);
  t.ctx.touch().touchDown({0, 0});
  t.ctx.touch().touchUp({0, 0});
  t.above->setVisible(true);
  t.below->setLocalZOrder(5);  // now drawn above
  t.ctx.touch().touchDown({0, 0});
  t.ctx.touch().touchUp({0, 0});
  t.below->removeFromParent();  // its listeners are dropped with it
  EXPECT_TRUE(t.below->touchListeners().empty());
  t.ctx.touch().touchDown({0, 0});
  t.ctx.touch().touchUp({0, 0});
  // One pair for each touch: the first passes the hidden above, the second meets below at z-order
  // 5, and the third reaches above because below has left the scene.
  EXPECT_EQ(t.log, (std::vector<std::string>{"below began", "below ended", "below began",
                                             "below ended", "above began", "above ended"}));
}

TEST(TouchListeners, AHandlerMayRemoveItsNode) {
  Listeners t;
  auto blocker = Node::create();
  t.ctx.scene()->addChild(blocker, 100);
  int closes = 0;
  auto l = std::make_shared<TouchListener>();
  l->setSwallowTouches(true);
  l->onTouchBegan = [](const Touch&) { return true; };
  l->onTouchEnded = [&](const Touch&) {
    ++closes;
    blocker->removeFromParent();
    // Lets go of the last reference to the node while its own listener's handler is running. The
    // listener lives on, as the test holds it through l.
    blocker.reset();
  };
  blocker->addTouchListener(l);
  // Would write to the log if the touch got past the blocker.
  t.listen(*t.above, "above", true, true);
  t.ctx.touch().touchDown({0, 0});
  t.ctx.touch().touchUp({0, 0});
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(t.log.empty());  // the blocker swallowed it
  // The listener must drop its link to the node, or it would be left pointing at a destroyed one.
  EXPECT_EQ(l->node(), nullptr);
  EXPECT_THROW(t.above->addTouchListener(nullptr), Error);
}

TEST(TouchListeners, ATouchEndedByAHandlerGoesNoFurther) {
  Listeners t;
  t.listen(*t.below, "below", true, true);
  // above claims without swallowing, so both listeners hold the touch when the move arrives.
  auto above = t.listen(*t.above, "above", true, false);
  above->onTouchMoved = [&](const Touch&) {
    t.log.push_back("above moved");
    // Both claimers get their ended inside this call. When it returns, the outer move still has
    // below to serve but must stop, which is why the log has no "below moved".
    t.ctx.touch().touchUp({3, 3});
  };
  t.ctx.touch().touchDown({1, 1});
  t.ctx.touch().touchMove({2, 2});
  EXPECT_EQ(t.log, (std::vector<std::string>{"above began", "below began", "above moved",
                                             "above ended", "below ended"}));
  EXPECT_TRUE(t.ctx.touch().activeTouches().empty());
}

TEST(TouchListeners, AListenerAboveAWidgetTakesTheTouchFromIt) {
  Listeners t;
  auto button = Button::create();
  button->setContentSize({100, 100});
  button->setPosition({50, 50});
  int clicks = 0;
  button->addClickEventListener([&](Widget&) { ++clicks; });
  t.below->addChild(button);
  EXPECT_EQ(t.ctx.touch().tap({50, 50}), button.get());
  t.listen(*t.above, "above", true, true);
  // The listener claims and swallows the touch before the button is offered it. tap reports
  // widgets alone, so it gives null, and the click count stays at 1.
  EXPECT_EQ(t.ctx.touch().tap({50, 50}), nullptr);
  EXPECT_EQ(clicks, 1);
}

TEST(WidgetTouch, ClickAndTouchEventsGoThroughTheDispatcher) {
  Context ctx;
  auto b = Button::create();
  b->setContentSize({100, 100});
  b->setPosition({50, 50});
  ctx.scene()->addChild(b);
  std::vector<std::string> log;
  b->addClickEventListener([&](Widget&) { log.push_back("click"); });
  b->addTouchEventListener([&](Widget& w, TouchEventType type) {
    // Indexed by the value of the enumerator, so the strings must stand in the order of
    // TouchEventType.
    static const char* names[] = {"began", "moved", "ended", "canceled"};
    log.push_back(std::string(names[static_cast<int>(type)]) + (w.isHighlighted() ? "+" : "-"));
  });
  TouchDispatcher& touch = ctx.touch();
  touch.touchDown({50, 50});
  EXPECT_TRUE(b->isHighlighted());
  touch.touchMove({60, 60});
  touch.touchUp({60, 60});
  // The highlight is already off when the ended handler runs, and the click comes after it.
  EXPECT_EQ(log, (std::vector<std::string>{"began+", "moved+", "ended-", "click"}));
  // Sliding off and lifting outside cancels: no click.
  log.clear();
  touch.touchDown({50, 50});
  touch.touchMove({500, 500});
  touch.touchUp({500, 500});
  // Leaving the button's box takes the highlight away but the touch stays with the button, which
  // is why it still hears the move and the cancel.
  EXPECT_EQ(log, (std::vector<std::string>{"began+", "moved-", "canceled-"}));
  // A cancelled touch.
  log.clear();
  touch.touchDown({50, 50});
  touch.touchCancel({50, 50});
  EXPECT_EQ(log, (std::vector<std::string>{"began+", "canceled-"}));
  EXPECT_FALSE(b->isHighlighted());
  // A replaced handler is the only one raised; a disabled widget lets the touch through.
  log.clear();
  b->addTouchEventListener([&](Widget&, TouchEventType) { log.push_back("new"); });
  b->setEnabled(false);
  // The button is the only widget here, so a touch that passes through it finds no taker and
  // touchDown gives null.
  EXPECT_EQ(touch.touchDown({50, 50}), nullptr);
  b->setEnabled(true);
  touch.tap({50, 50});
  // One "new" for began and one for ended. Replacing the touch handler leaves the click handler in
  // place.
  EXPECT_EQ(log, (std::vector<std::string>{"new", "new", "click"}));
}

TEST(WidgetTouch, AClickMayDestroyTheWidget) {
  Context ctx;
  auto dialog = Node::create();
  auto close = Button::create();
  close->setContentSize({10, 10});
  close->setPosition({5, 5});
  dialog->addChild(close);
  ctx.scene()->addChild(dialog);
  std::weak_ptr<Node> weak = close;
  close->addClickEventListener([&](Widget&) {
    dialog->removeFromParent();
    dialog.reset();
  });
  // From here on the tree alone holds the button, so dropping the dialog in the click handler ends
  // the button's life unless the dispatcher still holds it.
  close.reset();
  EXPECT_EQ(ctx.touch().tap({5, 5}), nullptr) << "no pointer to the widget its click let go of";
  // The dispatcher may hold the button while the tap runs, but not once it is over.
  EXPECT_TRUE(weak.expired());
}

TEST(TouchListeners, TouchDownAnswersNoListenerThatItsHandlerLetGoOf) {
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  auto l = std::make_shared<TouchListener>();
  l->onTouchBegan = [&](const Touch&) {
    // Drops the node's reference while the handler runs. Something must still hold the listener
    // until the handler returns, or the function would be destroyed in the middle of its own call.
    node->removeAllTouchListeners();
    ctx.touch().touchUp({1, 1});  // ends the touch it claims, so nothing else holds it
    return true;
  };
  node->addTouchListener(l);
  std::weak_ptr<TouchListener> weak = l;
  l.reset();
  // Null although the handler returned true, since the listener that claimed the touch no longer
  // exists for the caller to use.
  EXPECT_EQ(ctx.touch().touchDown({1, 1}), nullptr);
  EXPECT_TRUE(weak.expired());
}

// Two buttons, a at (50, 50) and b at (300, 300), under a cover node drawn
// above them whose listener claims nothing; each logs what it gets. The
// scene alone holds a.
struct Handlers {
  Context ctx;
  // Does not own the button. It dangles as soon as a test takes the button out of the scene, so it
  // must not be used after that.
  Widget* a = nullptr;
  Button::Ptr b = Button::create();
  Node::Ptr cover = Node::create();
  std::vector<std::string> log;
  std::function<void()> onCover, onA;  // run once, in the began handlers

  Handlers() {
    auto owned = Button::create();
    a = owned.get();
    for (auto [w, name, at] : {std::tuple<Widget*, const char*, Vec2>{owned.get(), "a", {50, 50}},
                               {b.get(), "b", {300, 300}}}) {
      w->setName(name);
      w->setContentSize({100, 100});
      w->setPosition(at);
      w->addClickEventListener([this](Widget& w) { log.push_back(w.name() + " click"); });
      w->addTouchEventListener([this](Widget& w, TouchEventType type) {
        static const char* names[] = {" began", " moved", " ended", " canceled"};
        log.push_back(w.name() + names[static_cast<int>(type)]);
        // The hook runs after the log entry, so whatever it causes is listed behind "a began".
        if (type == TouchEventType::Began && w.name() == "a") once(onA);
      });
    }
    // A plain listener of a's own, offered after its widget listener.
    auto plain = std::make_shared<TouchListener>();
    // This entry appears in none of the expected logs. The widget's claim keeps the touch from the
    // listeners after it, and a touch that is already over is not offered on.
    plain->onTouchBegan = [this](const Touch&) {
      log.push_back("a listener began");
      return false;
    };
    owned->addTouchListener(plain);
    auto l = std::make_shared<TouchListener>();
    l->onTouchBegan = [this](const Touch&) {
      log.push_back("cover began");
      once(onCover);
      return false;
    };
    cover->addTouchListener(l);
    // Hands over the last owning reference, so removeFromParent destroys the button at once and
    // not at the end of the test.
    ctx.scene()->addChild(std::move(owned));
    ctx.scene()->addChild(b);
    ctx.scene()->addChild(cover, 10);
  }
  static void once(std::function<void()>& fn) {
    // The hook is emptied before it runs, because it may touch again and come back here: a tap on
    // b passes the cover's began handler a second time.
    if (auto run = std::exchange(fn, {})) run();
  }
};

TEST(TouchHandlers, MayRemoveNodesAndTouchAgainWhileATouchIsOffered) {
  const struct {
    const char* name;
    // Selects which of the two hooks the case uses, onCover or onA.
    std::function<void()> Handlers::*hook;
    std::function<void(Handlers&)> call;
    // In "a taps b" the inner tap takes over the touch that a is still being offered. It runs to
    // its end first, and only then does a, back from its began handler, hear that its own touch
    // was canceled.
    std::vector<std::string> log;  // after touchDown at a
    std::vector<int> down;
  } cases[] = {
      {"the cover destroys the button below it",
       &Handlers::onCover,
       [](Handlers& h) { h.a->removeFromParent(); },
       {"cover began"},
       {}},
      {"a taps b",
       &Handlers::onA,
       [](Handlers& h) { h.ctx.touch().tap(*h.b); },
       {"cover began", "a began", "cover began", "b began", "b ended", "b click", "a canceled"},
       {}},
      {"a lifts its own touch",
       &Handlers::onA,
       [](Handlers& h) {
         // (60, 60) is still inside a, whose box runs from 0 to 100, so the lift counts as a
         // click.
         h.ctx.touch().touchUp({60, 60});
       },
       {"cover began", "a began", "a ended", "a click"},
       {}},
      {"a cancels its own touch",
       &Handlers::onA,
       [](Handlers& h) {
         h.ctx.touch().touchCancel({60, 60});
       },
       {"cover began", "a began", "a canceled"},
       {}},
      {"a puts its id down on b",
       &Handlers::onA,
       [](Handlers& h) {
         // Reuses id 0 while a is still being offered it. b takes the touch over and keeps it, so
         // a gets a cancel and 0 remains in the list of active touches.
         h.ctx.touch().touchDown({300, 300});
       },
       {"cover began", "a began", "cover began", "b began", "a canceled"},
       {0}},
      {"the cover lifts the touch before a is offered it",
       &Handlers::onCover,
       [](Handlers& h) {
         // No one has claimed the touch yet, so no phase is sent, and the offer must stop before
         // it gets to a.
         h.ctx.touch().touchUp({50, 50});
       },
       {"cover began"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Handlers h;
    // c.hook binds before the pointer-to-member operator, so this fills the chosen hook of h. The
    // references it captures stay valid, as touchDown runs the hook within this pass of the loop.
    h.*c.hook = [&] { c.call(h); };
    h.ctx.touch().touchDown({50, 50});
    EXPECT_EQ(h.log, c.log);
    EXPECT_EQ(h.ctx.touch().activeTouches(), c.down);
    EXPECT_EQ(h.b->isHighlighted(), !c.down.empty());  // only b can hold the touch
    // Lifts the touch that b holds in the one case where it is still down. In the others no touch
    // is left and the call changes nothing.
    h.ctx.touch().touchUp({300, 300});
    EXPECT_TRUE(h.ctx.touch().activeTouches().empty());
  }
}

TEST(TouchHandlers, ANestedTapEndsTheOuterOneAndTheOuterTapReturnsItsClaimer) {
  Handlers h;
  h.onA = [&] { EXPECT_EQ(h.ctx.touch().tap(*h.b), h.b.get()); };
  // The outer tap answers with a because a claimed the touch, even though the inner tap then took
  // it away and a got a cancel and no click.
  EXPECT_EQ(h.ctx.touch().tap(*h.a), h.a);
  EXPECT_EQ(h.log, (std::vector<std::string>{"cover began", "a began", "cover began", "b began",
                                             "b ended", "b click", "a canceled"}));
  EXPECT_FALSE(h.a->isHighlighted());
  EXPECT_TRUE(h.ctx.touch().activeTouches().empty());
  // The next touch goes as ever.
  h.log.clear();
  EXPECT_EQ(h.ctx.touch().tap(*h.a), h.a);
  // The hook was used up by the first tap, so this one runs undisturbed and shows that the nested
  // tap left nothing behind.
  EXPECT_EQ(h.log, (std::vector<std::string>{"cover began", "a began", "a ended", "a click"}));
}

TEST(WidgetTouch, ActionsStartedFromATouchHandlerRun) {
  // The press feedback of an image: scale while pressed.
  Context ctx;
  auto img = ImageView::create();
  img->setContentSize({100, 100});
  img->setPosition({50, 50});
  // Without this the image view would let the press through and its touch handler would not run.
  img->setTouchEnabled(true);
  ctx.scene()->addChild(img);
  img->addTouchEventListener([](Widget& w, TouchEventType type) {
    if (type == TouchEventType::Began) w.runAction(ScaleTo::create(0.01, 0.95));
    if (type == TouchEventType::Ended || type == TouchEventType::Canceled)
      w.runAction(ScaleTo::create(0.01, 1));
  });
  ctx.touch().touchDown({50, 50});
  // The handler merely starts the action; the clock must advance before the scale changes. One
  // frame is enough to finish an action of 0.01.
  ctx.clock().stepFrames(1);
  EXPECT_DOUBLE_EQ(img->scaleX(), 0.95);
  ctx.touch().touchMove({500, 500});
  // The release feedback has to come on a cancel as well as on a lift, or an image whose touch
  // slid off would stay at 0.95.
  ctx.touch().touchCancel({500, 500});
  ctx.clock().stepFrames(1);
  EXPECT_DOUBLE_EQ(img->scaleX(), 1);
}

}  // namespace
}  // namespace quorin::engine
