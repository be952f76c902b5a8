#include <quorin/engine/scheduler.hpp>

#include <gtest/gtest.h>

#include <cmath>

#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

Node::Ptr named(const std::string& name) {
  auto n = Node::create();
  n->setName(name);
  return n;
}

TEST(Clock, StepsByFramesOrBySecondsCarryingTheRest) {
  Context ctx;
  int calls = 0;
  ctx.scene()->scheduleUpdate([&](double dt) {
    EXPECT_DOUBLE_EQ(dt, kFrameSeconds);
    ++calls;
  });
  ctx.clock().stepFrames(3);
  EXPECT_EQ(calls, 3);
  ctx.clock().stepSeconds(1.0);
  EXPECT_EQ(calls, 63);
  ctx.clock().stepSeconds(0.01);  // 0.6 of a frame: carried
  EXPECT_EQ(calls, 63);
  ctx.clock().stepSeconds(0.01);  // 1.2 frames
  EXPECT_EQ(calls, 64);
  for (int i = 0; i < 10; ++i) ctx.clock().stepSeconds(0.1);  // sums to 60 frames exactly
  EXPECT_EQ(calls, 124);
  EXPECT_EQ(ctx.clock().frame(), 124);
  EXPECT_THROW(ctx.scene()->scheduleUpdate({}), Error);
}

TEST(Clock, AFrameStepInsideAFrameStepIsAnError) {
  Context ctx;
  ctx.scene()->scheduleUpdate([&](double) { ctx.clock().stepFrames(1); });
  EXPECT_THROW(ctx.clock().stepFrames(1), Error);
  ctx.scene()->unscheduleUpdate();
  ctx.clock().stepFrames(1);  // the clock still works
}

TEST(Clock, SecondsSteppedInsideAFrameStepAreRefusedAndNotCarried) {
  Context ctx;
  std::string refused;
  ctx.scene()->scheduleUpdate([&](double) {
    ctx.scene()->unscheduleUpdate();
    try {
      ctx.clock().stepSeconds(0.01);  // 0.6 of a frame
    } catch (const Error& e) {
      refused = e.what();
    }
  });
  ctx.clock().stepFrames(1);
  EXPECT_NE(refused.find("stepSeconds"), std::string::npos) << refused;
  ctx.clock().stepSeconds(0.01);
  EXPECT_EQ(ctx.clock().frame(), 1);  // 0.6 carried, not 1.2
}

TEST(Clock, SecondsPastWhatOneCallStepsAreRefusedSteppingAndCarryingNothing) {
  Context ctx;
  int calls = 0;
  ctx.scene()->scheduleUpdate([&](double) { ++calls; });
  ctx.clock().stepSeconds(0.01);  // 0.6 of a frame carried
  const double most = 2147483647.0 / kFramesPerSecond;
  for (const double seconds :
       {std::nan(""), HUGE_VAL, -HUGE_VAL, 4e7, 1e300, most + 0.5 / kFramesPerSecond}) {
    SCOPED_TRACE(seconds);
    try {
      ctx.clock().stepSeconds(seconds);
      ADD_FAILURE() << "stepped";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("stepSeconds"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ctx.clock().frame(), 0);
  }
  ctx.clock().stepSeconds(0.01);  // 1.2 frames with the carry kept
  EXPECT_EQ(ctx.clock().frame(), 1);
  EXPECT_EQ(calls, 1);
}

TEST(Updates, RunByPriorityThenOrderOfSchedulingAfterTheActions) {
  Context ctx;
  std::vector<std::string> order;
  auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
  for (const auto& n : {a, b, c, d}) ctx.scene()->addChild(n);
  b->scheduleUpdate([&](double) { order.push_back("b1"); }, 1);
  a->scheduleUpdate([&](double) { order.push_back("a0"); }, 0);
  c->scheduleUpdate([&](double) { order.push_back("c1"); }, 1);
  d->scheduleUpdate([&](double) { order.push_back("d-5"); }, -5);
  d->runAction(CallFunc::create([&] { order.push_back("action"); }));
  ctx.clock().stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"action", "d-5", "a0", "b1", "c1"}));
  // Scheduling again replaces the update and puts it after equal priorities.
  order.clear();
  b->scheduleUpdate([&](double) { order.push_back("b1'"); }, 1);
  ctx.clock().stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"d-5", "a0", "c1", "b1'"}));
  // An update scheduled during a frame first runs on the next one.
  order.clear();
  a->scheduleUpdate(
      [&](double) {
        order.push_back("a0");
        c->scheduleUpdate([&](double) { order.push_back("c1'"); }, 1);
      },
      0);
  ctx.clock().stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"d-5", "a0", "b1'"}));
  EXPECT_EQ(b->updatePriority(), 1);
}

TEST(Updates, AnUpdateMayUnscheduleItselfAndOthers) {
  Context ctx;
  auto bar = named("bar"), other = named("other");
  ctx.scene()->addChild(bar);
  ctx.scene()->addChild(other);
  int p = 0, others = 0;
  bar->scheduleUpdate(
      [&](double) {
        if (++p == 5) {
          bar->unscheduleUpdate();
          other->unscheduleUpdate();
        }
      },
      0);
  other->scheduleUpdate([&](double) { ++others; }, 1);
  ctx.clock().stepFrames(20);
  EXPECT_EQ(p, 5);
  EXPECT_EQ(others, 4);
  EXPECT_FALSE(bar->isUpdateScheduled());
  EXPECT_EQ(ctx.scheduler().scheduledUpdates(), 0u);
}

TEST(DelayedCalls, RunOnceAfterTheirFramesAndCanBeCancelled) {
  Context ctx;
  auto n = named("n");
  ctx.scene()->addChild(n);
  std::vector<std::pair<std::string, std::int64_t>> runs;
  auto mark = [&](std::string what) {
    return [&, what] { runs.emplace_back(what, ctx.clock().frame()); };
  };
  n->scheduleOnce(mark("zero"), 0);
  n->scheduleOnce(mark("half"), 0.5);
  const int cancelled = n->scheduleOnce(mark("cancelled"), 0.1);
  n->scheduleOnce(mark("0.01"), 0.01);
  n->unschedule(cancelled);
  EXPECT_EQ(n->pendingDelayedCalls(), 3u);
  ctx.clock().stepFrames(100);
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"zero", 1}, {"0.01", 1}, {"half", 30}}));
  EXPECT_EQ(n->pendingDelayedCalls(), 0u);
}

// Every kind of work on a node, counted.
struct Busy {
  Node::Ptr node = named("busy");
  int actions = 0, updates = 0, calls = 0;
  void start() {
    node->runAction(RepeatForever::create(CallFunc::create([this] { ++actions; })));
    node->scheduleUpdate([this](double) { ++updates; });
    node->scheduleOnce([this] { ++calls; }, 0.5);
  }
  int total() const { return actions + updates + calls; }
};

TEST(Lifecycle, WorkStopsWhenTheNodeIsRemoved) {
  Context ctx;
  Busy b;
  auto parent = named("parent");
  parent->addChild(b.node);
  ctx.scene()->addChild(parent);
  b.start();
  ctx.clock().stepFrames(2);
  EXPECT_EQ(b.actions, 2);
  EXPECT_EQ(b.updates, 2);
  parent->removeFromParent();  // the subtree leaves the scene
  ctx.clock().stepFrames(60);
  EXPECT_EQ(b.total(), 4);
  EXPECT_EQ(b.node->numberOfRunningActions(), 0u);
  EXPECT_FALSE(b.node->isUpdateScheduled());
  // Back in the scene, nothing comes back.
  ctx.scene()->addChild(parent);
  ctx.clock().stepFrames(60);
  EXPECT_EQ(b.total(), 4);
}

TEST(Lifecycle, WorkStopsWhenTheNodeOrItsParentIsDestroyed) {
  Context ctx;
  Busy b;
  std::weak_ptr<Node> weak = b.node;
  {
    auto parent = named("parent");
    parent->addChild(b.node);
    ctx.scene()->addChild(parent);
    b.start();
    ctx.clock().stepFrames(1);
    parent->removeFromParent();
  }  // the parent dies; the busy node lives on, held by b
  ctx.clock().stepFrames(60);
  EXPECT_EQ(b.total(), 2);
  b.node.reset();
  EXPECT_TRUE(weak.expired());
  ctx.clock().stepFrames(1);
  EXPECT_EQ(ctx.scheduler().workingNodes(), 0u);
  EXPECT_EQ(ctx.scheduler().scheduledUpdates(), 0u);
}

TEST(Lifecycle, AnUpdateMayRemoveANodeWhoseUpdateIsStillToCome) {
  Context ctx;
  auto first = named("first");
  auto second = named("second");
  ctx.scene()->addChild(first);
  ctx.scene()->addChild(second);
  int secondRuns = 0;
  Node* doomed = second.get();
  first->scheduleUpdate(
      [&](double) {
        doomed->removeFromParent();
        first->unscheduleUpdate();
      },
      0);
  second->scheduleUpdate([&](double) { ++secondRuns; }, 1);
  second.reset();  // the scene held the last reference: removal destroys it
  ctx.clock().stepFrames(3);
  EXPECT_EQ(secondRuns, 0);
}

TEST(Lifecycle, WorkOnANodeThatDoesNotRunWaitsUntilItDoes) {
  Context ctx;
  Busy b;
  b.start();
  ctx.clock().stepFrames(5);
  EXPECT_EQ(b.total(), 0);
  ctx.scene()->addChild(b.node);
  ctx.clock().stepFrames(30);  // the delayed call counts its 30 frames from now
  EXPECT_EQ(b.actions, 30);
  EXPECT_EQ(b.updates, 30);
  EXPECT_EQ(b.calls, 1);
}

TEST(Lifecycle, RemovalWithoutCleanupPausesTheWork) {
  Context ctx;
  Busy b;
  ctx.scene()->addChild(b.node);
  b.start();
  ctx.clock().stepFrames(10);
  b.node->removeFromParent(false);
  ctx.clock().stepFrames(50);
  EXPECT_EQ(b.total(), 20);
  ctx.scene()->addChild(b.node);
  ctx.clock().stepFrames(20);  // the call was due 20 frames after the pause
  EXPECT_EQ(b.actions, 30);
  EXPECT_EQ(b.calls, 1);
}

TEST(Lifecycle, DestroyingTheContextStopsItsScene) {
  Busy b;
  {
    Context ctx;
    ctx.scene()->addChild(b.node);
    b.start();
    ctx.clock().stepFrames(1);
  }
  EXPECT_FALSE(b.node->isRunning());
  EXPECT_EQ(b.node->numberOfRunningActions(), 0u);
}

TEST(Lifecycle, RunWithSceneReplacesTheRunningScene) {
  Context ctx;
  Busy old;
  ctx.scene()->addChild(old.node);
  old.start();
  auto scene = named("scene");
  Busy fresh;
  scene->addChild(fresh.node);
  fresh.start();
  ctx.runWithScene(scene);
  ctx.clock().stepFrames(2);
  EXPECT_EQ(old.total(), 0);
  EXPECT_EQ(fresh.actions, 2);
  EXPECT_EQ(ctx.scene(), scene);
  EXPECT_THROW(ctx.runWithScene(nullptr), Error);
  EXPECT_THROW(ctx.runWithScene(fresh.node), Error);  // has a parent
}

TEST(Lifecycle, TwoContextsAreIndependent) {
  Context one, two;
  Busy a, b;
  one.scene()->addChild(a.node);
  two.scene()->addChild(b.node);
  a.start();
  b.start();
  one.clock().stepFrames(3);
  EXPECT_EQ(a.actions, 3);
  EXPECT_EQ(b.actions, 0);
  EXPECT_EQ(two.clock().frame(), 0);
  EXPECT_THROW(one.scene()->addChild(two.scene()), Error);  // a running scene
}

}  // namespace
}  // namespace quorin::engine
