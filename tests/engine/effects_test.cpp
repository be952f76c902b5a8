/*
 * Checks how armatures, sprites, particle systems and frame timelines behave. A timeline holds key
 * frames for one property group and writes them to the node it is bound to, while an action
 * timeline keeps the playing state and moves its timelines to the current frame. The tests bind a
 * timeline, add it to an action, run the action on a node, pick a frame and then step the
 * context's clock. The clock moves an action only while it has a host that is in the scene, so the
 * order of these calls matters.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include <quorin/engine/action_timeline.hpp>
#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

TEST(Armature, RegisteredFileNamedArmatureAndLoopingMovement) {
  ArmatureStore store;
  const std::string file = "assetsRes/effect/test_only.ExportJson";
  EXPECT_FALSE(store.isRegistered(file));
  store.addArmatureFileInfo(file);
  // Adding the same file again raises its count to 2 instead of being ignored.
  store.addArmatureFileInfo(file);
  EXPECT_TRUE(store.isRegistered(file));
  EXPECT_EQ(store.registrations(file), 2);

  auto a = Armature::create("test_only", file);
  EXPECT_EQ(a->armatureName(), "test_only");
  EXPECT_EQ(a->dataFile(), file);
  EXPECT_FALSE(a->animation().isPlaying());
  // No movement data is given for this armature, so the movement name is recorded as asked. The
  // last argument decides looping, 1 for on and 0 for off, and the duration of -1 is kept as
  // passed.
  a->animation().play("idle", -1, 1);
  EXPECT_TRUE(a->animation().isPlaying());
  EXPECT_TRUE(a->animation().isLooping());
  EXPECT_EQ(a->animation().currentMovementID(), "idle");
  EXPECT_EQ(a->animation().durationTo(), -1);
  a->animation().play("once", -1, 0);
  EXPECT_FALSE(a->animation().isLooping());
  EXPECT_EQ(a->contentSize(), (Size{0, 0}));
}

TEST(BlendFunc, SpritesAndParticlesCarryTheirOwn) {
  auto s = Sprite::create("a.png");
  EXPECT_EQ(s->texture(), "a.png");
  EXPECT_EQ(s->blendFunc(), kBlendPremultiplied);
  auto p = ParticleSystem::create("fx.plist");
  EXPECT_TRUE(p->isActive());  // emitting from creation
  p->setBlendFunc({BlendFunc::kDstColor, BlendFunc::kOne});
  EXPECT_EQ(p->blendFunc(), (BlendFunc{774, 1}));
  // The change to the particle system does not reach the sprite: the blend function is held per
  // node, not shared.
  EXPECT_EQ(s->blendFunc(), kBlendPremultiplied);
}

TEST(Timeline, OneFrameTimelineSetsOnlyItsOwnPropertyGroup) {
  Context ctx;
  auto n = Node::create();
  ctx.scene()->addChild(n);
  n->setPosition({1, 2});
  n->setScale(3, 4);
  n->setRotationSkew(5, 6);
  n->setOpacity(100);
  auto position = Timeline::create(TimelineKind::Position);
  position->addFrame({0, true, 0, 41, 33});
  position->bind(n);
  auto action = ActionTimeline::create();
  action->addTimeline(position);
  action->runOn(*n);
  // The jump writes frame 0 at once, so the position is checked before the clock has stepped.
  action->gotoFrameAndPlay(0);
  EXPECT_EQ(n->position(), (Vec2{41, 33}));
  EXPECT_EQ(n->scaleX(), 3);
  EXPECT_EQ(n->rotationSkew(), (Vec2{5, 6}));
  EXPECT_EQ(n->opacity(), 100);
  ctx.clock().stepFrames(1);  // duration 0: stops at once
  EXPECT_FALSE(action->isPlaying());
}

TEST(Timeline, TweensBetweenFramesOrHolds) {
  auto n = Node::create();
  auto scale = Timeline::create(TimelineKind::Scale);
  scale->addFrame({10, true, 0, 2, 2});
  scale->addFrame({0, true, 0, 1, 0});  // kept in index order
  scale->bind(n);
  // Frame 5 is halfway between the keys: x goes from 1 to 2 and gives 1.5, y goes from 0 to 2 and
  // gives 1. Frame 20 lies past the last key, whose value then stays.
  scale->apply(5);
  EXPECT_DOUBLE_EQ(n->scaleX(), 1.5);
  EXPECT_DOUBLE_EQ(n->scaleY(), 1);
  scale->apply(20);
  EXPECT_DOUBLE_EQ(n->scaleX(), 2);

  auto turn = Timeline::create(TimelineKind::RotationSkew);
  // With the tween flag off a key holds until the next one is reached, so frame 9 still gives 0
  // and frame 10 jumps to 90.
  turn->addFrame({0, false, 0, 0, 0});
  turn->addFrame({10, false, 0, 90, 90});
  turn->bind(n);
  turn->apply(9);
  EXPECT_EQ(n->rotationSkew(), (Vec2{0, 0}));
  turn->apply(10);
  EXPECT_EQ(n->rotationSkew(), (Vec2{90, 90}));
}

TEST(Timeline, TweensAcrossTheWholeRangeOfKeyFrames) {
  auto n = Node::create();
  auto move = Timeline::create(TimelineKind::Position);
  // The keys lie 4294967295 frames apart, more than an int holds, so the span must be computed in
  // a wider type. x is the frame plus 2147483648, which makes it 2147483647 at frame -1.
  move->addFrame({INT_MIN, true, 0, 0, 100});
  move->addFrame({INT_MAX, true, 0, 4294967295.0, 100});
  move->bind(n);
  const struct {
    double at, x;
  } cases[] = {{INT_MIN, 0}, {0, 2147483648.0}, {-1, 2147483647.0}, {INT_MAX, 4294967295.0}};
  for (const auto& c : cases) {
    move->apply(c.at);
    EXPECT_DOUBLE_EQ(n->position().x, c.x) << c.at;
    EXPECT_EQ(n->position().y, 100) << c.at;
  }
}

TEST(Timeline, DoesNotKeepItsNodeAlive) {
  auto t = Timeline::create(TimelineKind::Position);
  t->addFrame({0, true, 0, 1, 1});
  {
    auto n = Node::create();
    t->bind(n);
    EXPECT_EQ(t->target(), n);
  }
  EXPECT_EQ(t->target(), nullptr);
  t->apply(0);  // no target: nothing happens
}

// A node driven from 0 to 60 on x over frames 0 to 60.
Timeline::Ptr glide(const Node::Ptr& n) {
  // x equals the frame number along the whole glide, so a test can read the applied frame from the
  // node. The timeline holds the node weakly, so the caller must keep it alive.
  auto t = Timeline::create(TimelineKind::Position);
  t->addFrame({0, true, 0, 0, 0});
  t->addFrame({60, true, 0, 60, 0});
  t->bind(n);
  return t;
}

TEST(ActionTimeline, AdvancesWithTheClockAtItsTimeSpeed) {
  Context ctx;
  auto n = Node::create();
  ctx.scene()->addChild(n);
  auto action = ActionTimeline::create();
  action->setDuration(60);
  action->setTimeSpeed(2.0);
  action->addTimeline(glide(n));
  action->runOn(*n);
  action->gotoFrameAndPlay(0);
  // A quarter of a second is 15 frames at 60 per second, and the time speed of 2 makes them 30.
  ctx.clock().stepSeconds(0.25);
  EXPECT_DOUBLE_EQ(n->position().x, 30);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 30);
  EXPECT_TRUE(action->isPlaying());
  // Another second would lead to frame 150. Without looping the action ends at its duration, 60,
  // and stops playing.
  ctx.clock().stepSeconds(1);
  EXPECT_DOUBLE_EQ(n->position().x, 60);
  EXPECT_FALSE(action->isPlaying());
  EXPECT_EQ(n->numberOfRunningActions(), 1u);  // it stays, standing still
  for (const double speed : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_THROW(action->setTimeSpeed(speed), Error) << speed;
  }
  // A refused speed leaves the one set before in force.
  EXPECT_EQ(action->timeSpeed(), 2.0);
}

TEST(ActionTimeline, LoopsWrapPausesHoldAndNothingRunsItUnasked) {
  Context ctx;
  auto n = Node::create();
  ctx.scene()->addChild(n);
  auto action = ActionTimeline::create();
  // The glide has keys up to frame 60, but the action lasts 40 frames, and the wrap goes by the
  // action's duration.
  action->setDuration(40);
  action->addTimeline(glide(n));
  // Played but running on no node: the clock does not move it.
  action->gotoFrameAndPlay(10, true);
  ctx.clock().stepFrames(5);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 10);
  EXPECT_EQ(action->host(), nullptr);
  EXPECT_EQ(action->runOn(*n)->target(), n.get());
  EXPECT_EQ(action->host(), n.get());
  EXPECT_THROW(action->runOn(*ctx.scene()), Error);  // one host at a time
  ctx.clock().stepFrames(35);                        // 45 wraps to 5
  EXPECT_DOUBLE_EQ(action->currentFrame(), 5);
  EXPECT_DOUBLE_EQ(n->position().x, 5);
  EXPECT_TRUE(action->isPlaying());
  action->gotoFrameAndPause(20);
  ctx.clock().stepFrames(3);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 20);
  EXPECT_DOUBLE_EQ(n->position().x, 20);
}

TEST(ActionTimeline, WaitsForItsNodeAndStopsWithIt) {
  Context ctx;
  auto n = Node::create();
  auto action = ActionTimeline::create();
  action->setDuration(60);
  action->addTimeline(glide(n));
  action->runOn(*n);  // n is not in the scene yet
  action->gotoFrameAndPlay(0);
  // These four steps are not made up for later: counting starts at 0 once the node is in the
  // scene.
  ctx.clock().stepFrames(4);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 0);
  ctx.scene()->addChild(n);
  ctx.clock().stepFrames(4);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 4);
  n->removeFromParent();  // cleanup drops the driving action
  EXPECT_EQ(action->host(), nullptr);
  // Putting the node back does not bring the dropped action back, so the frame stays at 4.
  ctx.scene()->addChild(n);
  ctx.clock().stepFrames(4);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 4);
  // It may run again, on the same node or another.
  action->runOn(*n);
  ctx.clock().stepFrames(2);
  EXPECT_DOUBLE_EQ(action->currentFrame(), 6);
  EXPECT_DOUBLE_EQ(n->position().x, 6);
}

}  // namespace
}  // namespace quorin::engine
