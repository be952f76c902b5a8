// What a callback may do to the node it runs for, and to the engine, while
// the frame step that called it is still under way.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

// A node in a running scene that runs one action whose first part calls
// back; the scene holds the node alone unless the test keeps it.
struct Stage {
  Context ctx;
  Context other;
  Node::Ptr holder = Node::create();  // outside any scene
  std::weak_ptr<Node> weak;
  Node* node = nullptr;
  Action* action = nullptr;
  int calls = 0;
};

TEST(ActionCallbacks, WhatTheCallbackDoesToItsNodeLeavesTheSteppedActionAlive) {
  // What follows the callback in the sequence.
  enum Tail { Wait, Remove, Nothing };
  const struct {
    const char* name;
    bool forever;  // the sequence runs under a RepeatForever
    Tail tail;
    bool keep;  // the test holds the node too
    std::function<void(Stage&)> act;
  } cases[] = {
      {"paused, the scene held it alone", false, Wait, false,
       [](Stage& s) { s.node->removeFromParent(false); }},
      {"paused, the scene held it alone, forever", true, Wait, false,
       [](Stage& s) { s.node->removeFromParent(false); }},
      {"paused, then all its actions stopped", true, Wait, true,
       [](Stage& s) {
         s.node->removeFromParent(false);
         s.node->stopAllActions();
       }},
      {"paused, then the action stopped", true, Wait, true,
       [](Stage& s) {
         s.node->removeFromParent(false);
         s.node->stopAction(s.action);
       }},
      {"paused and parked under a holder, then removed by the sequence", true, Remove, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.holder->addChild(n);
       }},
      {"paused and parked under a holder that dies", true, Wait, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.holder->addChild(std::move(n));
         s.holder.reset();
       }},
      {"moved to another context, dropped there and that clock stepped", true, Wait, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.other.scene()->addChild(std::move(n));
         s.node->removeFromParent();
         s.other.clock().stepFrames(1);
       }},
      {"moved to another context as its action ends", false, Nothing, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.other.scene()->addChild(std::move(n));
       }},
      {"moved to another context, whose clock it steps", false, Wait, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.other.scene()->addChild(std::move(n));
         s.other.clock().stepFrames(2);
       }},
      {"moved to another context, whose clock it steps as its action ends", false, Nothing, false,
       [](Stage& s) {
         Node::Ptr n = s.node->shared_from_this();
         n->removeFromParent(false);
         s.other.scene()->addChild(std::move(n));
         s.other.clock().stepFrames(1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    Node::Ptr kept = Node::create();
    s.node = kept.get();
    s.weak = kept;
    s.ctx.scene()->addChild(kept);
    if (!c.keep) kept.reset();
    std::vector<Action::Ptr> parts;
    parts.push_back(CallFunc::create([&s, act = c.act] {
      ++s.calls;
      act(s);
    }));
    if (c.tail == Wait) parts.push_back(DelayTime::create(0.1));
    if (c.tail == Remove) parts.push_back(RemoveSelf::create());
    Action::Ptr seq = Sequence::create(std::move(parts));
    s.action =
        s.node->runAction(c.forever ? RepeatForever::create(std::move(seq)) : std::move(seq));
    s.ctx.clock().stepFrames(20);
    s.other.clock().stepFrames(20);
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.ctx.scheduler().runningActions(), 0u);
    EXPECT_EQ(s.other.scheduler().runningActions(), 0u);
    if (auto n = s.weak.lock()) {
      EXPECT_NE(n->context(), &s.ctx);
      EXPECT_EQ(n->numberOfRunningActions(), 0u);
    }
  }
}

TEST(ActionCallbacks, AnActionIsSteppedByOneFrameStepAtATime) {
  // A Spawn whose callback moves its node to another context and steps that
  // clock: the other clock leaves the action to the step under way, and it
  // goes on there from its next step.
  Context one, two;
  auto n = Node::create();
  one.scene()->addChild(n);
  int calls = 0;
  std::size_t nestedRunning = 0;
  n->runAction(Spawn::create(CallFunc::create([&] {
                               ++calls;
                               n->removeFromParent(false);
                               two.scene()->addChild(n);
                               two.clock().stepFrames(3);
                               nestedRunning = two.scheduler().runningActions();
                             }),
                             MoveBy::create(0.5, {30, 0})));
  one.clock().stepFrames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(nestedRunning, 1u);
  EXPECT_DOUBLE_EQ(n->position().x, 1);  // stepped once, by the first clock
  // The nested steps moved it on by nothing: 29 frames are left.
  two.clock().stepFrames(28);
  EXPECT_DOUBLE_EQ(n->position().x, 29);
  EXPECT_EQ(two.scheduler().runningActions(), 1u);
  two.clock().stepFrames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_DOUBLE_EQ(n->position().x, 30);
  EXPECT_EQ(two.scheduler().runningActions(), 0u);
}

TEST(ContextDeathTest, LettingGoOfTheContextInsideItsOwnFrameStepAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Attach = std::function<void(Node&, std::function<void()>)>;
  const struct {
    const char* name;
    Attach attach;
  } cases[] = {
      {"an action", [](Node& n, std::function<void()> f) { n.runAction(CallFunc::create(f)); }},
      {"an end callback",
       [](Node& n, std::function<void()> f) {
         n.runAction(DelayTime::create(0))->setEndCallback(f);
       }},
      {"an update",
       [](Node& n, std::function<void()> f) { n.scheduleUpdate([f](double) { f(); }); }},
      {"a delayed call", [](Node& n, std::function<void()> f) { n.scheduleOnce(f, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          auto ctx = std::make_unique<Context>();
          c.attach(*ctx->scene(), [&ctx] { ctx.reset(); });
          ctx->clock().stepFrames(1);
        },
        "must not be let go of while its clock steps");
  }
  // Held last by an ended action, freed with it at the end of the frame.
  EXPECT_DEATH(
      {
        auto ctx = std::make_shared<Context>();
        ctx->scene()->runAction(CallFunc::create([&ctx, kept = ctx] { ctx.reset(); }));
        ctx->clock().stepFrames(1);
      },
      "must not be let go of while its clock steps");
  // Inside a touch handler.
  EXPECT_DEATH(
      {
        auto ctx = std::make_unique<Context>();
        auto l = std::make_shared<TouchListener>();
        l->onTouchBegan = [&ctx](const Touch&) {
          ctx.reset();
          return true;
        };
        ctx->scene()->addTouchListener(l);
        ctx->touch().touchDown({10, 10});
      },
      "or its touch dispatch runs");
}

}  // namespace
}  // namespace quorin::engine
