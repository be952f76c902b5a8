/*
 * Drives the engine's clock by hand and checks what the scheduler runs on each frame. A test hangs
 * nodes under a Context's scene, attaches updates, actions and delayed calls to them, steps the
 * clock, then compares counters or an ordered log. Within a frame, actions run first, then updates
 * by rising priority, then the delayed calls that are due. The expected numbers rest on 60 frames
 * per second. Most callbacks capture test locals by reference, so those locals have to outlive the
 * last step that can run the callback.
 */
#include <quorin/engine/scheduler.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// One second is 60 frames, so the count goes 3, 63, then 64 once two steps of 0.6 frame add up to
// 1.2. However time is supplied, an update gets the same fixed kFrameSeconds, never the length of
// the step.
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
  // The 0.2 frame left from the 1.2 above stays in the carry, so these ten steps of 6 frames take
  // the count from 64 to 124.
  for (int i = 0; i < 10; ++i) ctx.clock().stepSeconds(0.1);  // sums to 60 frames exactly
  EXPECT_EQ(calls, 124);
  EXPECT_EQ(ctx.clock().frame(), 124);
  // An empty function is rejected when it is scheduled, not when a frame would first call it.
  EXPECT_THROW(ctx.scene()->scheduleUpdate({}), Error);
}

TEST(Clock, AFrameStepInsideAFrameStepIsAnError) {
  Context ctx;
  ctx.scene()->scheduleUpdate([&](double) { ctx.clock().stepFrames(1); });
  // The inner call throws inside the update, and the exception travels out through the outer
  // stepFrames.
  EXPECT_THROW(ctx.clock().stepFrames(1), Error);
  // Without this the next step would nest again and throw. With it, the next step shows that the
  // clock left its stepping state although the previous frame ended in an exception.
  ctx.scene()->unscheduleUpdate();
  ctx.clock().stepFrames(1);  // the clock still works
}

TEST(Clock, SecondsSteppedInsideAFrameStepAreRefusedAndNotCarried) {
  Context ctx;
  std::string refused;
  ctx.scene()->scheduleUpdate([&](double) {
    // The update drops itself first, so it runs on one frame only and later steps cannot overwrite
    // `refused`.
    ctx.scene()->unscheduleUpdate();
    try {
      ctx.clock().stepSeconds(0.01);  // 0.6 of a frame
    } catch (const Error& e) {
      refused = e.what();
    }
  });
  // The error is caught inside the callback, so this outer step completes and counts as frame 1.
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
  // The longest time one call accepts: as many frames as the largest 32-bit int, expressed in
  // seconds.
  const double most = 2147483647.0 / kFramesPerSecond;
  // 4e7 seconds would be 2.4e9 frames, above the limit. The last value is 2147483647.5 frames: its
  // whole frames alone would fit, but the 0.6 already carried makes it 2147483648.1.
  for (const double seconds :
       {std::nan(""), HUGE_VAL, -HUGE_VAL, 4e7, 1e300, most + 0.5 / kFramesPerSecond}) {
    SCOPED_TRACE(seconds);
    try {
      ctx.clock().stepSeconds(seconds);
      ADD_FAILURE() << "stepped";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("stepSeconds"), std::string::npos) << e.what();
    }
    // A refusal leaves the frame count alone, so no part of an oversized step is run before the
    // error.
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
  // Scheduled last, yet it runs before the other updates because the lowest priority number goes
  // first. The action attached to the same node still precedes it.
  d->scheduleUpdate([&](double) { order.push_back("d-5"); }, -5);
  d->runAction(CallFunc::create([&] { order.push_back("action"); }));
  ctx.clock().stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"action", "d-5", "a0", "b1", "c1"}));
  // Scheduling again replaces the update and puts it after equal priorities.
  order.clear();
  // Before this, b1 ran ahead of c1 at equal priority. Rescheduling costs `b` its place, so c1 now
  // comes first.
  b->scheduleUpdate([&](double) { order.push_back("b1'"); }, 1);
  ctx.clock().stepFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"d-5", "a0", "c1", "b1'"}));
  // An update scheduled during a frame first runs on the next one.
  order.clear();
  a->scheduleUpdate(
      [&](double) {
        order.push_back("a0");
        // The replacement removes c1 at once although its turn in this frame is still to come, and
        // c1' has to wait. That is why neither appears in the log of this frame.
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
        // `bar` has priority 0 and runs before `other`, so on frame 5 it cancels `other` ahead of
        // its turn: 5 runs against 4.
        if (++p == 5) {
          // The closure still reads its capture `other` after unscheduling itself, so a running
          // callback has to stay alive until it returns.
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
  // `what` is captured by copy because the parameter ends when `mark` returns, long before the
  // call runs. The frame number is read at the time of the run.
  auto mark = [&](std::string what) {
    return [&, what] { runs.emplace_back(what, ctx.clock().frame()); };
  };
  n->scheduleOnce(mark("zero"), 0);
  n->scheduleOnce(mark("half"), 0.5);
  // Due at frame 6 if left alone, well within the 100 frames stepped below.
  const int cancelled = n->scheduleOnce(mark("cancelled"), 0.1);
  n->scheduleOnce(mark("0.01"), 0.01);
  n->unschedule(cancelled);
  EXPECT_EQ(n->pendingDelayedCalls(), 3u);
  ctx.clock().stepFrames(100);
  // A delay of zero still waits for the next frame, and 0.01 s, which is 0.6 of a frame, also
  // lands on frame 1. Calls due on the same frame keep the order of scheduling; 0.5 s is 30
  // frames.
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::int64_t>>{
                      {"zero", 1}, {"0.01", 1}, {"half", 30}}));
  EXPECT_EQ(n->pendingDelayedCalls(), 0u);
}

// Every kind of work on a node, counted.
struct Busy {
  Node::Ptr node = named("busy");
  int actions = 0, updates = 0, calls = 0;
  // The action and the update each add one per frame; the call adds one after 30 frames. The
  // closures hold `this`, so a Busy must not be moved or destroyed while a step can still run its
  // work.
  void start() {
    node->runAction(RepeatForever::create(CallFunc::create([this] { ++actions; })));
    node->scheduleUpdate([this](double) { ++updates; });
    node->scheduleOnce([this] { ++calls; }, 0.5);
  }
  // One sum lets a test show that all three kinds of work have stopped.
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
  // 2 actions and 2 updates. The delayed call was due on frame 30, within these 60 frames, so its
  // absence shows that it was dropped too.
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
  // Watches the node without keeping it alive, to tell at the end whether anything else still
  // holds it.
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
  // This is the last strong reference: neither the scheduler nor the work attached to the node may
  // own it, or it would not expire here.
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
  // A raw pointer, since a captured shared pointer would keep the node alive and the removal would
  // not destroy it.
  Node* doomed = second.get();
  first->scheduleUpdate(
      [&](double) {
        doomed->removeFromParent();
        // Needed for the steps that follow: `doomed` dangles after the first run, so this callback
        // must not run again.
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
  // Passing false keeps the node's work in a paused state, where the default removal would discard
  // it.
  b.node->removeFromParent(false);
  ctx.clock().stepFrames(50);
  // 10 actions and 10 updates from before the pause. The delayed call has used 10 of its 30 frames
  // and keeps the remaining 20.
  EXPECT_EQ(b.total(), 20);
  ctx.scene()->addChild(b.node);
  ctx.clock().stepFrames(20);  // the call was due 20 frames after the pause
  EXPECT_EQ(b.actions, 30);
  EXPECT_EQ(b.calls, 1);
}

TEST(Lifecycle, DestroyingTheContextStopsItsScene) {
  // Declared outside the Context's scope so that the node survives it and can still be questioned
  // afterwards.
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
  // The new scene is not running yet, so this work waits until runWithScene and then counts both
  // frames.
  fresh.start();
  ctx.runWithScene(scene);
  ctx.clock().stepFrames(2);
  // The old scene is replaced before the first step, so its work never gets a frame.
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
  // This scene has no parent; it is refused because it already runs in the other context.
  EXPECT_THROW(one.scene()->addChild(two.scene()), Error);  // a running scene
}

TEST(Lifecycle, WorkMovedDuringAFrameKeepsItsFrameAndItsPlace) {
  // An earlier node's action moves `mover` (pause, then add) on each frame.
  const struct {
    const char* name;
    bool everyFrame;
    std::function<void(Node& n, Node& a, Node& b)> move;
  } cases[] = {
      {"to another parent, every frame", true,
       [](Node& n, Node& a, Node& b) {
         // Removal drops the parent's reference, so `keep` holds the node until the new parent
         // takes it.
         Node::Ptr keep = n.shared_from_this();
         Node& to = n.parent() == &a ? b : a;
         n.removeFromParent(false);
         to.addChild(keep);
       }},
      {"to another parent, once", false,
       [](Node& n, Node&, Node& b) {
         Node::Ptr keep = n.shared_from_this();
         n.removeFromParent(false);
         b.addChild(keep);
       }},
      {"out and back twice, every frame", true,
       [](Node& n, Node& a, Node& b) {
         Node::Ptr keep = n.shared_from_this();
         // Ends under `a` again, so two pauses and two additions fall within a single frame.
         for (Node* to : {&b, &a}) {
           n.removeFromParent(false);
           to->addChild(keep);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Context ctx;
    auto earlier = named("earlier"), a = named("a"), b = named("b");
    auto mover = named("mover"), later = named("later");
    for (const auto& n : {earlier, a, b, later}) ctx.scene()->addChild(n);
    a->addChild(mover);
    std::vector<std::string> order;
    int moves = 0;
    // Started before the mover's own action, so the move happens while the mover's work for this
    // frame is still to come.
    earlier->runAction(RepeatForever::create(CallFunc::create([&] {
      if (c.everyFrame || moves == 0) c.move(*mover, *a, *b);
      ++moves;
    })));
    int updates = 0;
    // One unit per frame. A frame lost to a move would leave x short of 60 after 60 steps, and the
    // action still running.
    mover->runAction(MoveBy::create(1.0, {60, 0}));  // 60 frames
    mover->scheduleUpdate([&](double) {
      ++updates;
      order.push_back("mover update");
    });
    // Same priority as the mover's update, so only the order of scheduling puts the mover first.
    later->scheduleUpdate([&](double) { order.push_back("later update"); });
    mover->scheduleOnce([&] { order.push_back("mover call"); }, 1.0);
    later->scheduleOnce([&] { order.push_back("later call"); }, 1.0);
    ctx.clock().stepFrames(1);
    // The mover keeps its place although it was added again after `later` was scheduled. Moving a
    // node differs here from rescheduling its update, which sends it to the back.
    EXPECT_EQ(order, (std::vector<std::string>{"mover update", "later update"}));
    ctx.clock().stepFrames(59);
    EXPECT_DOUBLE_EQ(mover->position().x, 60);
    EXPECT_EQ(mover->numberOfRunningActions(), 0u);  // ended on frame 60
    EXPECT_EQ(updates, 60);
    // The four entries of frame 60: both updates, then both delayed calls, each pair with the
    // mover still first.
    const std::vector<std::string> last(order.end() - 4, order.end());
    EXPECT_EQ(last, (std::vector<std::string>{"mover update", "later update", "mover call",
                                              "later call"}));
  }
}

TEST(Lifecycle, WorkAttachedWhileANodeWasMovedWaitsForTheNextFrame) {
  Context ctx;
  auto mover = named("mover"), other = named("other");
  ctx.scene()->addChild(mover);
  ctx.scene()->addChild(other);
  int updates = 0, steps = 0;
  // A placeholder that gives the node an update to replace while it is out of the scene.
  mover->scheduleUpdate([](double) {}, 0);
  // Runs in the action phase, before the updates of the same frame. The node is back in time for
  // them, yet the new update and action must still wait, unlike work that was merely moved.
  ctx.scene()->runAction(CallFunc::create([&] {
    mover->removeFromParent(false);
    mover->scheduleUpdate([&](double) { ++updates; }, -1);  // replaced while paused
    mover->runAction(RepeatForever::create(CallFunc::create([&] { ++steps; })));
    other->addChild(mover);
  }));
  ctx.clock().stepFrames(1);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(steps, 0);
  ctx.clock().stepFrames(1);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(steps, 1);
}

TEST(Lifecycle, ANodeMovedToAnotherContextRunsThereOnItsNextStep) {
  Context one, two;
  auto n = named("n");
  one.scene()->addChild(n);
  int updates = 0;
  n->scheduleUpdate([&](double) { ++updates; });
  n->runAction(MoveBy::create(0.5, {30, 0}));
  one.scene()->runAction(CallFunc::create([&] {
    n->removeFromParent(false);
    two.scene()->addChild(n);
  }));
  // The move happens in the action phase of the first of these frames, ahead of the updates, so
  // `one` never runs the node's update.
  one.clock().stepFrames(5);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(one.scheduler().runningActions(), 0u);
  // The second clock has stood still until now. Its 30 steps give 30 updates and are enough to
  // finish the half-second move.
  two.clock().stepFrames(30);
  EXPECT_EQ(updates, 30);
  EXPECT_DOUBLE_EQ(n->position().x, 30);
}

TEST(Bookkeeping, ManyUpdatesKeepTheirOrderAsTheyComeAndGo) {
  // More than the lists sweep at, scheduled and unscheduled from outside and
  // from inside a frame.
  constexpr int kNodes = 300;
  Context ctx;
  std::vector<Node::Ptr> nodes;
  std::vector<int> ran;
  for (int i = 0; i < kNodes; ++i) {
    nodes.push_back(named("n" + std::to_string(i)));
    ctx.scene()->addChild(nodes.back());
  }
  // Falling priority: they run from the last to the first.
  for (int i = 0; i < kNodes; ++i)
    nodes[i]->scheduleUpdate([&, i](double) { ran.push_back(i); }, kNodes - i);
  ctx.clock().stepFrames(1);
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kNodes));
  // Node 299 has priority 1 and node 0 has priority 300, so the log falls from 299 to 0 and is
  // sorted when read backwards.
  EXPECT_TRUE(std::is_sorted(ran.rbegin(), ran.rend()));
  // The even ones unschedule themselves, each odd one schedules anew at a
  // priority below every other: they run next frame, after the rest.
  ran.clear();
  for (int i = 0; i < kNodes; ++i)
    nodes[i]->scheduleUpdate(
        [&, i](double) {
          // Priorities now equal the index, so this round runs from 0 to 299. Adding 1000 in the
          // rescheduled update tells the next round's entries from these.
          ran.push_back(i);
          if (i % 2 == 0)
            nodes[i]->unscheduleUpdate();
          else
            nodes[i]->scheduleUpdate([&, i](double) { ran.push_back(1000 + i); }, -i);
        },
        i);
  EXPECT_EQ(ctx.scheduler().scheduledUpdates(), static_cast<std::size_t>(kNodes));
  ctx.clock().stepFrames(1);
  // Exactly one entry per node: nothing scheduled during the pass ran in it, and removing entries
  // did not make it skip a neighbour.
  EXPECT_EQ(ran.size(), static_cast<std::size_t>(kNodes));
  EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
  EXPECT_EQ(ctx.scheduler().scheduledUpdates(), static_cast<std::size_t>(kNodes / 2));
  ran.clear();
  ctx.clock().stepFrames(1);
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kNodes / 2));
  // Of the odd nodes, 299 now has the lowest priority, -299, so 1299 comes first and the rest fall
  // from there.
  EXPECT_EQ(ran.front(), 1000 + kNodes - 1);
  EXPECT_TRUE(std::is_sorted(ran.rbegin(), ran.rend()));
  // Removing their parent stops them all.
  auto parent = named("parent");
  ctx.scene()->addChild(parent);
  for (auto& n : nodes) {
    // Without cleanup, so the 150 updates survive the change of parent and are still there for the
    // final removal to discard.
    n->removeFromParent(false);
    parent->addChild(n);
  }
  parent->removeFromParent();
  EXPECT_EQ(ctx.scheduler().scheduledUpdates(), 0u);
}

TEST(Bookkeeping, ManyActionsOfOneNodeEndAndStopInAnyOrder) {
  constexpr int kActions = 200;
  Context ctx;
  auto n = named("n");
  ctx.scene()->addChild(n);
  std::vector<Action*> actions;
  std::vector<int> ended;
  std::size_t stopped = 0;
  // Action i lasts i % 3 + 1 frames; when i is a multiple of 5, its end
  // stops action i + 1, unless that one has ended first.
  for (int i = 0; i < kActions; ++i) {
    // Lengths cycle through 1, 2 and 3 frames, so actions end out of their starting order.
    actions.push_back(n->runAction(DelayTime::create((i % 3 + 1) / 60.0)));
    actions.back()->setEndCallback([&, i] {
      ended.push_back(i);
      if (i % 5 != 0 || i + 1 == kActions) return;
      const std::size_t before = n->numberOfRunningActions();
      n->stopAction(actions[i + 1]);
      // Adds 1 if the next action was still running and 0 if it had already ended, since stopping
      // an ended action changes nothing.
      stopped += before - n->numberOfRunningActions();
    });
  }
  std::size_t expectStopped = 0;
  // Action 0 lasts 1 frame and stops action 1, which lasts 2. Action 5 lasts 3 and action 6 only
  // 1, so there is nothing left to stop. A stopped action is never itself a multiple of 5, so no
  // stop prevents another.
  for (int i = 0; i + 1 < kActions; i += 5)
    if (i % 3 != 2) ++expectStopped;  // else the next one is shorter and ends first
  const Action* gone = actions[0];
  ctx.clock().stepFrames(1);
  n->stopAction(gone);  // ended and freed: no action of the node
  n->stopAction(nullptr);
  EXPECT_EQ(n->numberOfRunningActions(), kActions - ended.size() - stopped);
  ctx.clock().stepFrames(2);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  EXPECT_EQ(stopped, expectStopped);
  // Stopping an action does not call its end callback; otherwise the stopped ones would be counted
  // twice here.
  EXPECT_EQ(ended.size() + stopped, static_cast<std::size_t>(kActions));
  // Of the actions ending on one frame, in the order they started.
  for (int len = 1; len <= 3; ++len) {
    std::vector<int> same;
    for (int i : ended)
      if (i % 3 + 1 == len) same.push_back(i);
    EXPECT_TRUE(std::is_sorted(same.begin(), same.end())) << len;
  }
  EXPECT_EQ(ctx.scheduler().runningActions(), 0u);
}

TEST(Bookkeeping, DelayedCallsCancellingTheNextAndTheCountOfWorkingNodes) {
  constexpr int kCalls = 200;
  Context ctx;
  auto n = named("n");
  ctx.scene()->addChild(n);
  std::vector<int> ids, ran;
  for (int i = 0; i < kCalls; ++i)
    ids.push_back(n->scheduleOnce(
        [&, i] {
          ran.push_back(i);
          // Call 0 cancels 1, call 2 cancels 3, and so on: all are due on the same frame, so each
          // cancellation hits the entry right after the running one, and the 100 even calls
          // remain.
          if (i + 1 < kCalls) n->unschedule(ids[i + 1]);
        },
        0));
  ctx.clock().stepFrames(1);
  ASSERT_EQ(ran.size(), static_cast<std::size_t>(kCalls / 2));
  for (std::size_t k = 0; k < ran.size(); ++k) EXPECT_EQ(ran[k], static_cast<int>(2 * k));
  EXPECT_EQ(ctx.scheduler().workingNodes(), 0u);
  // Cancelled outside its pass, one by one or all at once, paused or not: a
  // node with no call left stops counting at once.
  const struct {
    const char* name;
    bool paused;
    bool all;
  } cases[] = {{"one by one", false, false},
               {"all at once", false, true},
               {"one by one, paused", true, false},
               {"all at once, paused", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ids.clear();
    // Would report a failure if it ever ran; each one has to be cancelled below.
    for (int i = 0; i < kCalls; ++i) ids.push_back(n->scheduleOnce([] { ADD_FAILURE(); }, 1));
    const int kept = n->scheduleOnce([] {}, 0.5);
    // A node counts once, however many calls it holds: here 201.
    EXPECT_EQ(ctx.scheduler().workingNodes(), 1u);
    if (c.paused) n->removeFromParent(false);
    if (c.all) {
      n->unscheduleAllCallbacks();
    } else {
      // Takes the odd calls from the back, leaving gaps between the live ones; the second loop
      // then takes the even ones.
      for (int i = kCalls - 1; i >= 0; i -= 2) n->unschedule(ids[i]);
      n->unschedule(ids[0] + 1000000);  // no such call
      for (int i = kCalls - 2; i >= 0; i -= 2) n->unschedule(ids[i]);
      EXPECT_EQ(n->pendingDelayedCalls(), 1u);
      n->unschedule(kept);
    }
    EXPECT_EQ(n->pendingDelayedCalls(), 0u);
    // Returns the node to the scene for the next case, and shows that resuming it does not make it
    // count as working again.
    if (c.paused) ctx.scene()->addChild(n);
    EXPECT_EQ(ctx.scheduler().workingNodes(), 0u);
    // Long enough for the one-second calls to fall due, so a call that was only hidden from the
    // counts would fail here.
    ctx.clock().stepFrames(60);
  }
}

}  // namespace
}  // namespace quorin::engine
