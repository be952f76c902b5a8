/*
 * Checks how long actions last, counted in whole frames at 60 to the second, and which values they
 * leave on a node. A test typically puts actions on the node of a Stage, steps that context's
 * clock by an exact number of frames, then compares the node's state or the frame numbers its
 * callbacks recorded. Nothing advances between those steps, so the results do not depend on real
 * time. Other tests call the frame count and the easing curves directly, or check that malformed
 * composites throw.
 */
#include <quorin/engine/action.hpp>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <quorin/engine/clock.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

// A context with one running node.
struct Stage {
  Context ctx;
  Node::Ptr node = Node::create();
  // Being in the scene ties the node's actions to this context's clock; the scene then holds the
  // node as well as the member does.
  Stage() { ctx.scene()->addChild(node); }
  void frames(int n) { ctx.clock().stepFrames(n); }
};

TEST(FrameCount, RoundsSecondsToWholeFrames) {
  const struct {
    double seconds;
    int frames;
  } cases[] = {{0.35, 21}, {0.2, 12}, {0.01, 1}, {0.005, 0},  {0.0, 0},
               {-1.0, 0},  {1.2, 72}, {0.8, 48}, {12.0, 720}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(frameCount(c.seconds), c.frames) << c.seconds;
}

// A zero-length action still needs one frame step to run, hence 1 for CallFunc and the empty
// MoveBy. A Sequence adds its parts' frames (12 + 3 = 15), a Spawn takes the longest (36 against
// 18), and easing leaves the length alone.
TEST(ActionTiming, TheLastStepLandsOnFrameN) {
  // Each action runs from 0; the frame on which it is done, and its value then.
  const struct {
    const char* name;
    std::function<Action::Ptr()> make;
    int doneOn;
  } cases[] = {
      {"ScaleTo 0.35", [] { return ScaleTo::create(0.35, 2); }, 21},
      {"MoveBy 0.6",
       [] {
         return MoveBy::create(0.6, {0, -50});
       },
       36},
      {"DelayTime 0.25", [] { return DelayTime::create(0.25); }, 15},
      {"zero-length MoveBy",
       [] {
         return MoveBy::create(0, {0, -150});
       },
       1},
      {"CallFunc", [] { return CallFunc::create([] {}); }, 1},
      {"Sequence 0.2 + 0.05",
       [] { return Sequence::create(DelayTime::create(0.2), DelayTime::create(0.05)); }, 15},
      {"Spawn 0.6 | 0.3",
       [] {
         return Spawn::create(MoveBy::create(0.6, {1, 1}), FadeOut::create(0.3));
       },
       36},
      {"eased 0.2", [] { return EaseBackOut(ScaleTo::create(0.2, 1)); }, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.node->runAction(c.make());
    // Stopping one frame short catches an action that ends early; the single frame after it
    // catches one that ends late.
    s.frames(c.doneOn - 1);
    EXPECT_EQ(s.node->numberOfRunningActions(), 1u);
    s.frames(1);
    EXPECT_EQ(s.node->numberOfRunningActions(), 0u);
  }
}

TEST(ActionTiming, ASequenceOfLongestPartsLastsTheLongestCount) {
  // 1e300 seconds is far more frames than an int can hold, so the count is held at the int
  // maximum.
  const auto longest = [] { return DelayTime::create(1e300); };
  const int most = std::numeric_limits<int>::max();
  EXPECT_EQ(longest()->frames(), most);
  EXPECT_EQ(Sequence::create(longest(), longest())->frames(), most);
  // The 60 frames in the middle must not push the held sum past the maximum, where it would
  // overflow.
  EXPECT_EQ(Sequence::create(longest(), DelayTime::create(1), longest())->frames(), most);
}

TEST(ActionTiming, PartsPastASaturatedSumWaitForItsEnd) {
  // 6 frames, then a delay of the longest count: the sum saturates, and
  // what follows the delay waits for the end rather than running early.
  Stage s;
  std::vector<std::int64_t> on;
  auto mark = [&] { return CallFunc::create([&] { on.push_back(s.ctx.clock().frame()); }); };
  const auto longest = [] { return DelayTime::create(1e300); };
  s.node->runAction(Sequence::create(DelayTime::create(0.1), mark(), longest(), mark()));
  s.node->runAction(Spawn::create(
      longest(), Sequence::create(DelayTime::create(0.2), mark(), longest(), mark())));
  // Here the inner sequence is already at the limit before the outer one adds its own long delay,
  // so the limit has to hold through nesting too.
  s.node->runAction(
      Sequence::create(Sequence::create(DelayTime::create(0.1), longest()), longest(), mark()));
  s.frames(600);
  // Only the marks ahead of the long delays have run: 0.1 s is frame 6, and 0.2 s inside the Spawn
  // is frame 12.
  EXPECT_EQ(on, (std::vector<std::int64_t>{6, 12}));
  EXPECT_EQ(s.node->numberOfRunningActions(), 3u);
}

TEST(ActionTiming, ScaleReachesItsEndOnItsLastFrameAndNotBefore) {
  Stage s;
  s.node->setScale(3);
  s.node->runAction(ScaleTo::create(0.35, 1));
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 3);  // nothing happens before the first frame
  s.frames(1);
  // One of 21 equal steps from 3 down to 1.
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 3 - 2.0 / 21);
  s.frames(19);
  EXPECT_GT(s.node->scaleX(), 1);
  s.frames(1);
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 1);
  EXPECT_DOUBLE_EQ(s.node->scaleY(), 1);
}

TEST(ActionTiming, SequenceRunsItsCallbackOnceWhereThePartBeforeItEnds) {
  Stage s;
  int calls = 0;
  std::int64_t calledOn = 0;
  s.node->runAction(Sequence::create(MoveBy::create(0.8, {0, 150}), CallFunc::create([&] {
                                       ++calls;
                                       calledOn = s.ctx.clock().frame();
                                     }),
                                     MoveBy::create(0, {0, -150})));
  // Runs well past the 48 frames of the first move, so a callback that fired again would be
  // counted.
  s.frames(100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledOn, 48);
  EXPECT_EQ(s.node->position(), (Vec2{0, 0}));  // back where it started
}

// Zero-length parts use up no frame of their own. Both marks run on frame 1 together with the
// first step of the delay, so its 6 frames end on frame 6 and not 7.
TEST(ActionTiming, LeadingZeroLengthPartsRunOnTheFirstFrame) {
  Stage s;
  std::vector<std::int64_t> on;
  auto mark = [&] { return CallFunc::create([&] { on.push_back(s.ctx.clock().frame()); }); };
  s.node->runAction(Sequence::create(mark(), mark(), DelayTime::create(0.1), mark()));
  s.frames(10);
  EXPECT_EQ(on, (std::vector<std::int64_t>{1, 1, 6}));
}

// A cycle is 60 + 60 + 0 frames, and the next one starts without a lost frame, so the callback
// lands on exact multiples of 120. One frame of slip per cycle would show as 121, 242 and so on.
TEST(ActionTiming, RepeatForeverKeepsItsPhase) {
  Stage s;
  std::vector<std::int64_t> cycles;
  s.node->runAction(RepeatForever::create(
      Sequence::create(ScaleTo::create(1, 0.9), ScaleTo::create(1, 1),
                       CallFunc::create([&] { cycles.push_back(s.ctx.clock().frame()); }))));
  s.frames(60);
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 0.9);
  s.frames(60 * 9);
  EXPECT_EQ(cycles, (std::vector<std::int64_t>{120, 240, 360, 480, 600}));
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 1);
  s.frames(30);
  EXPECT_NEAR(s.node->scaleX(), 0.95, 1e-12);  // mid-way down again, on time
  EXPECT_EQ(s.node->numberOfRunningActions(), 1u);
}

// Each move adds its own share to the current position instead of setting it from a remembered
// start, so neither wipes out the other while both run.
TEST(ActionTiming, TwoMoveBysAddUp) {
  Stage s;
  s.node->runAction(MoveBy::create(0.5, {10, 0}));
  s.node->runAction(MoveBy::create(1, {0, 20}));
  s.frames(60);
  EXPECT_NEAR(s.node->position().x, 10, 1e-9);
  EXPECT_NEAR(s.node->position().y, 20, 1e-9);
}

TEST(Actions, PropertiesAtTheirEnds) {
  Stage s;
  s.node->setColor({30, 100, 250});
  s.node->setOpacity(0);
  // Red would reach 30 - 70 = -40 and stops at 0, blue would reach 320 and stops at 255, and green
  // lands on 30.
  s.node->runAction(TintBy::create(0.5, -70, -70, 70));  // kept within 0..255
  s.node->runAction(FadeIn::create(0.6));
  s.node->runAction(RotateBy::create(12, 360));
  s.node->runAction(MoveTo::create(0.3, {5, -5}));
  s.node->runAction(ScaleTo::create(0.15, 1.1, 0.7));
  s.frames(18);
  EXPECT_EQ(s.node->position(), (Vec2{5, -5}));
  EXPECT_DOUBLE_EQ(s.node->scaleX(), 1.1);
  EXPECT_DOUBLE_EQ(s.node->scaleY(), 0.7);
  EXPECT_EQ(s.node->opacity(), 128);  // 255 * 18 / 36, rounded
  s.frames(18);
  EXPECT_EQ(s.node->color(), (Color3{0, 30, 255}));
  EXPECT_EQ(s.node->opacity(), 255);
  // 12 s is 720 frames, so 36 of them turn the node by 18 degrees.
  EXPECT_DOUBLE_EQ(s.node->rotation(), 360.0 * 36 / 720);
  s.node->runAction(FadeOut::create(0.4));
  s.frames(24);
  EXPECT_EQ(s.node->opacity(), 0);
}

TEST(Actions, ShowHideAndRemoveSelf) {
  Stage s;
  s.node->runAction(Hide::create());
  s.frames(1);
  EXPECT_FALSE(s.node->isVisible());
  s.node->runAction(
      Sequence::create(Show::create(), DelayTime::create(0.05), RemoveSelf::create()));
  // Show takes no frame of its own and the wait is 3 frames, so after 2 the node is visible and
  // still attached.
  s.frames(2);
  EXPECT_TRUE(s.node->isVisible());
  EXPECT_EQ(s.node->parent(), s.ctx.scene().get());
  s.frames(1);  // the removal comes on the frame the wait ends
  EXPECT_EQ(s.node->parent(), nullptr);
  EXPECT_FALSE(s.node->isRunning());
}

TEST(Actions, StopAllActionsStopsEveryOneWithoutItsEndCallback) {
  Stage s;
  int ends = 0;
  s.node->runAction(RepeatForever::create(TintBy::create(0.5, -70, -70, -70)))->setEndCallback([&] {
    ++ends;
  });
  s.node->runAction(ScaleTo::create(1, 0.9))->setEndCallback([&] { ++ends; });
  EXPECT_EQ(s.node->numberOfRunningActions(), 2u);
  s.frames(10);
  s.node->stopAllActions();
  EXPECT_EQ(s.node->numberOfRunningActions(), 0u);
  const double scale = s.node->scaleX();
  // Longer than the 60 frames the ScaleTo would have taken, so an end callback left pending would
  // have fired by now.
  s.frames(100);
  EXPECT_EQ(s.node->scaleX(), scale);
  EXPECT_EQ(ends, 0);
}

TEST(Actions, EndCallbackRunsOnceAfterTheLastStep) {
  Stage s;
  std::vector<std::pair<std::int64_t, std::size_t>> ends;
  s.node->runAction(ScaleTo::create(0.2, 0.9))->setEndCallback([&] {
    ends.emplace_back(s.ctx.clock().frame(), s.node->numberOfRunningActions());
  });
  s.frames(30);
  // The action ends on frame 12 and is already off the node when its end callback runs, so the
  // callback sees a count of 0.
  EXPECT_EQ(ends, (std::vector<std::pair<std::int64_t, std::size_t>>{{12, 0}}));
}

TEST(Actions, CallbackMayStopOrDropItsOwnNode) {
  Stage s;
  std::weak_ptr<Node> weak = s.node;
  bool after = false;
  // Both parts have zero length, so the second would follow within the same frame step. The
  // sequence must notice that its node has died during the first callback and stop there.
  s.node->runAction(Sequence::create(CallFunc::create([&] {
                                       s.node->removeFromParent();
                                       s.node.reset();  // the last holder: the node dies here
                                     }),
                                     CallFunc::create([&] { after = true; })));
  s.frames(3);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(after);  // nothing runs on the dead node
}

TEST(Actions, CompositesRejectMisuse) {
  EXPECT_THROW(Sequence::create(std::vector<Action::Ptr>{}), Error);
  EXPECT_THROW(Spawn::create(std::vector<Action::Ptr>{}), Error);
  // A RepeatForever has no end, so it has no length for a sequence to add or for easing to stretch
  // over.
  EXPECT_THROW(Sequence::create(RepeatForever::create(DelayTime::create(1))), Error);
  EXPECT_THROW(RepeatForever::create(nullptr), Error);
  EXPECT_THROW(EaseBackIn(RepeatForever::create(DelayTime::create(1))), Error);
  auto n = Node::create();
  EXPECT_THROW(n->runAction(nullptr), Error);
}

// Progress outside 0..1 is clamped to the ends, and the ends are compared exactly because an eased
// action must finish on its target value. The two back curves mirror each other: 1 - 1.0876975 =
// -0.0876975.
TEST(Easing, EndsAndMiddle) {
  const struct {
    Ease kind;
    double mid;
  } cases[] = {
      {Ease::BackOut, 1.0876975},  // overshoots
      {Ease::BackIn, -0.0876975},  // pulls back
      {Ease::SineIn, 1 - std::cos(M_PI / 4)},
      {Ease::SineInOut, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(ease(c.kind, 0), 0);
    EXPECT_EQ(ease(c.kind, 1), 1);
    EXPECT_EQ(ease(c.kind, -0.5), 0);
    EXPECT_EQ(ease(c.kind, 2), 1);
    EXPECT_NEAR(ease(c.kind, 0.5), c.mid, 1e-6);
  }
  EXPECT_GT(ease(Ease::BackOut, 0.8), 1);
}

TEST(Easing, EasedSequenceOvershootsAndEndsInPlace) {
  // The shake: four turns under back-out easing.
  Stage s;
  s.node->runAction(RepeatForever::create(
      EaseBackOut(Sequence::create(RotateBy::create(0.2, 15), RotateBy::create(0.2, -15),
                                   RotateBy::create(0.2, -15), RotateBy::create(0.2, 15)))));
  double lowest = 0;
  // Four turns of 12 frames make 48, one whole cycle. The turns sum to 15 - 15 - 15 + 15 = 0, and
  // the third takes the rotation below zero on the way.
  for (int i = 0; i < 48; ++i) {
    s.frames(1);
    lowest = std::min(lowest, s.node->rotation());
  }
  EXPECT_NEAR(s.node->rotation(), 0, 1e-9);
  EXPECT_LT(lowest, -1);
}

TEST(Easing, EasedSpawnOvershootsWithItsLongestChild) {
  Stage s;
  s.node->setScale(0.5);
  s.node->setOpacity(0);
  // The scale lasts 12 frames and the fade 6. Progress beyond 1 has to reach the longer child for
  // the scale to pass its target, while the opacity still finishes at 255.
  s.node->runAction(EaseBackOut(Spawn::create(ScaleTo::create(0.2, 1), FadeIn::create(0.1))));
  double highest = 0;
  for (int i = 0; i < 12; ++i) {
    s.frames(1);
    highest = std::max(highest, s.node->scaleX());
  }
  EXPECT_GT(highest, 1);  // as the same ScaleTo eased alone
  EXPECT_EQ(s.node->scaleX(), 1);
  EXPECT_EQ(s.node->opacity(), 255);
  EXPECT_EQ(s.node->numberOfRunningActions(), 0u);
}

TEST(Easing, OpenDialogEndsAtScaleOne) {
  Stage s;
  s.node->setScale(0.9);
  s.node->runAction(EaseBackOut(ScaleTo::create(0.2, 1)));
  double highest = 0;
  // The overshoot is gone by the last frame, so the peak is sampled after every step. Halfway, at
  // frame 6, the scale is already 0.9 + 0.1 * 1.0876975, about 1.0088.
  for (int i = 0; i < 12; ++i) {
    s.frames(1);
    highest = std::max(highest, s.node->scaleX());
  }
  EXPECT_EQ(s.node->scaleX(), 1);
  EXPECT_GT(highest, 1);
}

}  // namespace
}  // namespace quorin::engine
