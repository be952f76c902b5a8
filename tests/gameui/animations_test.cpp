/*
 * Drives the motion, loading bar, maker and tree walking helpers in a stepped scene and checks the
 * state they leave after exact frame counts. The scene fixture supplies nodes, a frame counter and
 * a step call, and sixty steps stand for one second, so a duration of 0.5 is checked at frame 30.
 * Endless motions run from a table of frame and value pairs, loading runs are recorded frame by
 * frame into a small result struct, and the walkers share one prepared node tree. The last tests
 * reach helpers by name, through the helper table and through JSON calls.
 */
#include <quorin/gameui/animations.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/table.hpp>

#include "motion_support.hpp"
#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

namespace e = engine;
using testing::Scene;
using Json = nlohmann::ordered_json;

using Probe = std::function<double(const e::Node&)>;
// Each probe reads one property as a double, so a single loop can check position, scale, rotation,
// colour and opacity. For the grey tint the red channel alone is sampled.
const Probe kY = [](const e::Node& n) { return n.position().y; };
const Probe kScale = [](const e::Node& n) { return n.scaleX(); };
const Probe kScaleY = [](const e::Node& n) { return n.scaleY(); };
const Probe kRotation = [](const e::Node& n) { return n.rotation(); };
const Probe kRed = [](const e::Node& n) { return double(n.color().r); };
const Probe kOpacity = [](const e::Node& n) { return double(n.opacity()); };

// One row of the cycle table. The start function gets a fresh node that is already in the scene.
// The list of pairs must not be empty and its frames must rise, because the loop takes the cycle
// length from the last entry and only steps forward.
struct Cycle {
  const char* what;
  std::function<void(const e::Node::Ptr&)> start;
  Probe probe;
  // (frame, value) pairs; the last frame ends the first cycle.
  std::vector<std::pair<int, double>> at;
  // Multiplied by the cycle number before it is added to the wanted value. The full turn keeps
  // counting up, so frame 180 reads 90 in the first cycle and 90 + 360 = 450 in the second.
  // Motions that return to their start value leave it at zero.
  double drift = 0;  // what each cycle adds (a turn)
};

struct Motions : Scene {};

TEST_F(Motions, EndlessCyclesRunTheirStepsAndRepeat) {
  // The four repeatScale3 rows pin down that its two bounds work only as a pair: a maximum of 1.5
  // alone, or a minimum of 0.5 alone, still swings between the defaults 1 and 0.8.
  const std::vector<Cycle> cases = {
      {"repeatUpAndDown defaults",
       [](auto n) { repeatUpAndDown(n, {}, {}); },
       kY,
       {{36, 7.5}, {72, 15}, {144, 0}}},
      {"repeatUpAndDown 0.5, 10",
       [](auto n) { repeatUpAndDown(n, 0.5, 10); },
       kY,
       {{30, 10}, {60, 0}}},
      {"repeatScale", [](auto n) { repeatScale(n); }, kScale, {{60, 0.9}, {120, 1}}},
      {"repeatScale2", [](auto n) { repeatScale2(n); }, kScale, {{48, 1.1}, {96, 1}}},
      {"repeatScale3 defaults",
       [](auto n) { repeatScale3(n, {}, {}); },
       kScale,
       {{48, 1}, {96, 0.8}}},
      {"repeatScale3 max only",
       [](auto n) { repeatScale3(n, 1.5, {}); },
       kScale,
       {{48, 1}, {96, 0.8}}},
      {"repeatScale3 min only",
       [](auto n) { repeatScale3(n, {}, 0.5); },
       kScale,
       {{48, 1}, {96, 0.8}}},
      {"repeatScale3 both",
       [](auto n) { repeatScale3(n, 1.3, 0.7); },
       kScale,
       {{48, 1.3}, {96, 0.7}}},
      {"repeScale of nothing",
       [](auto n) { repeScale(n, {}, {}); },
       kScale,
       {{24, 1}, {48, 1}, {96, 1}}},
      {"repeScale x of a table",
       [](auto n) {
         // The first table's time of 0.5 gives 30 frames to reach x = 2. The second table is
         // absent, so its leg takes the default 0.8 seconds, which is 48 frames, and is back at 1
         // on frame 78.
         auto a = zero::Table::make();
         a->set(Value("time"), Value(0.5));
         a->set(Value("x"), Value(2));
         repeScale(n, Value(a), {});
       },
       kScale,
       {{30, 2}, {78, 1}}},
      {"repeScale y stays 1",
       [](auto n) {
         // Only x is set, and the vertical scale is probed, so the row fails if x were applied to
         // both axes.
         auto a = zero::Table::make();
         a->set(Value("x"), Value(2));
         repeScale(n, Value(a), {});
       },
       kScaleY,
       {{48, 1}, {96, 1}}},
      {"repeatRotateCircle",
       [](auto n) { repeatRotateCircle(n); },
       kRotation,
       {{180, 90}, {720, 360}},
       360},
      {"repeatTintToGray", [](auto n) { repeatTintToGray(n); }, kRed, {{30, 185}, {60, 255}}},
      {"repeatFadeOutAndIn", [](auto n) { repeatFadeOutAndIn(n); }, kOpacity, {{30, 0}, {60, 255}}},
  };
  for (const Cycle& c : cases) {
    SCOPED_TRACE(c.what);
    auto n = add(e::Node::create());
    c.start(n);
    const int start = int(frame());
    for (int cycle = 0; cycle < 2; ++cycle) {
      // Targets are absolute frame numbers, and each step covers just the gap to the next one. For
      // repeatScale the second cycle's base is start + 120, so its pair at 60 is read at start +
      // 180, one step of 60 after the first cycle ended.
      const int base = start + cycle * c.at.back().first;
      for (auto [f, want] : c.at) {
        step(base + f - int(frame()));
        EXPECT_NEAR(c.probe(*n), want + cycle * c.drift, 1e-9)
            << "frame " << f << " of cycle " << cycle;
      }
    }
    EXPECT_EQ(n->numberOfRunningActions(), 1u);  // one endless action, still running
    // The motion has no end of its own, so the node leaves the scene before the next row starts.
    n->removeFromParent();
  }
}

TEST_F(Motions, RepeScaleCompletesTheCallersTables) {
  auto a = zero::Table::make();
  a->set(Value("x"), Value(1.2));
  auto b = zero::Table::make();
  b->set(Value("time"), Value(0.3));
  // The defaults are written into the caller's own tables: a missing time becomes 0.8 and a
  // missing x or y becomes 1, while fields already there keep their values. A caller that reuses a
  // table will therefore see the added fields.
  repeScale(add(e::Node::create()), Value(a), Value(b));
  EXPECT_EQ(a->get(Value("time")), Value(0.8));
  EXPECT_EQ(a->get(Value("x")), Value(1.2));
  EXPECT_EQ(a->get(Value("y")), Value(1));
  EXPECT_EQ(b->get(Value("time")), Value(0.3));
  EXPECT_EQ(b->get(Value("x")), Value(1));
  // No node: the tables are still completed, nothing runs.
  auto c = zero::Table::make();
  repeScale(nullptr, Value(c), {});
  EXPECT_EQ(c->get(Value("time")), Value(0.8));
  // A field that is no number starts nothing.
  auto bad = zero::Table::make();
  bad->set(Value("x"), Value("wide"));
  auto n = add(e::Node::create());
  repeScale(n, Value(bad), {});
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Motions, ShakeEasesTheWholeSequence) {
  auto n = add(e::Node::create());
  repeatShake(n);
  // The four turns of 12 frames each, at the eased time of the whole cycle.
  auto turned = [](int f) {
    // The ease is applied to the whole cycle's time, not to each turn, and the result is spread
    // over four turns. Each turn contributes its angle times the part of it that has passed. With
    // q = 3.25 the first three give 15 - 15 - 15 = -15 and the last adds 3.75, so the rotation is
    // -11.25. The clamp also keeps a q above 4, from the overshoot, at the finished sum of 0.
    const double q = e::ease(e::Ease::BackOut, f / 48.0) * 4;
    const double deltas[] = {15, -15, -15, 15};
    double r = 0;
    for (int i = 0; i < 4; ++i) r += deltas[i] * std::clamp(q - i, 0.0, 1.0);
    return r;
  };
  step(6);
  EXPECT_NEAR(n->rotation(), turned(6), 1e-9);
  step(6);  // frame 12 of 48 is already in the last turn
  EXPECT_NEAR(n->rotation(), turned(12), 1e-9);
  EXPECT_LT(n->rotation(), 0);
  // This completes the 48 frames, where the four turns cancel out. Ending at 0 is what lets the
  // next cycle begin without a jump.
  step(36);
  EXPECT_NEAR(n->rotation(), 0, 1e-9);
  step(6);  // the next cycle runs alike
  EXPECT_NEAR(n->rotation(), turned(6), 1e-9);
}

TEST_F(Motions, StopTintActionStopsEveryMotionAndTurnsWhite) {
  auto n = add(e::Node::create());
  repeatScale(n);
  repeatTintToGray(n);
  step(20);
  // Without a visible tint at frame 20, the check for white below would pass even if the colour
  // had not been reset.
  ASSERT_NE(n->color(), e::kWhite);
  // Only the colour is reset. The scale stays where frame 20 left it, and comparing it again after
  // 60 more frames shows that the scale motion was stopped too.
  const double scale = n->scaleX();
  stopTintAction(n);
  EXPECT_EQ(n->color(), e::kWhite);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);
  step(60);
  EXPECT_EQ(n->scaleX(), scale);
}

TEST_F(Motions, EntrancesAndExits) {
  auto n = add(e::Node::create());
  n->setPosition({10, 100});
  // The node turns invisible at the call itself, before any frame has run, and then takes 36
  // frames to reach y = 50 at full opacity. That position is the starting point for the exit
  // below.
  moveDownAndFadeIn(n, Value(5));
  EXPECT_EQ(n->opacity(), 0);
  step(36);
  EXPECT_AT(n, 10, 50);
  EXPECT_EQ(n->opacity(), 255);
  EXPECT_EQ(n->numberOfRunningActions(), 0u);

  // moveUpAndFadeOut: after the delay full opacity, up 150 over 0.8, a fade
  // over 0.4, and back at once, invisible; so it can run again.
  n->setOpacity(100);
  // The second run starts from what the first one left, opacity 0 instead of 100, and must follow
  // the same timeline: 30 frames of delay, 48 to rise from 50 to 200 and 24 to fade, 102 in all.
  // The steps of 29 and 23 stop one frame short of a change, so the following step of 1 fixes the
  // exact frame.
  for (int run = 0; run < 2; ++run) {
    moveUpAndFadeOut(n, 0.5);
    step(29);
    EXPECT_EQ(n->opacity(), run == 0 ? 100 : 0);
    step(1);
    EXPECT_EQ(n->opacity(), 255);
    step(48);
    EXPECT_AT(n, 10, 200);
    EXPECT_EQ(n->opacity(), 255);
    step(23);
    EXPECT_GT(n->opacity(), 0);
    step(1);
    EXPECT_EQ(n->opacity(), 0);
    EXPECT_AT(n, 10, 50);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
  }

  // Opacity is raised to 255 at the call, although the exit above ended at 0. One second of delay
  // and 48 frames of fade put the removal on frame 108, so frame 107 must still find a parent. The
  // local pointer keeps the node alive, so it can still be asked for its parent after removal.
  delayAndFadeOut(n, 1);
  EXPECT_EQ(n->opacity(), 255);
  step(60 + 47);
  EXPECT_NE(n->parent(), nullptr);
  EXPECT_GT(n->opacity(), 0);
  step(1);
  EXPECT_EQ(n->parent(), nullptr);
}

TEST_F(Motions, StampLandsThenSoundsAtAQuarterSecond) {
  auto n = add(e::Node::create());
  // Unequal scales show that the stamp starts at three times the node's own scale on each axis, 2
  // to 6 and 1 to 3, and lands on the original values rather than on 1.
  n->setScale(2, 1);
  n->setVisible(false);
  stampAction(n);
  EXPECT_TRUE(n->isVisible());
  EXPECT_EQ(n->scaleX(), 6);
  EXPECT_EQ(n->scaleY(), 3);
  // Held by reference so that commands sent during later steps are seen. The landing ends on frame
  // 12 but the sound waits for frame 15, so the list must still be empty on frame 14.
  const auto& commands = env.app().facade().commands();
  step(12);
  EXPECT_EQ(n->scaleX(), 2);
  EXPECT_EQ(n->scaleY(), 1);
  step(2);
  EXPECT_TRUE(commands.empty());
  step(1);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].name, "game.all.sealsomething");
  EXPECT_TRUE(commands[0].args.empty());
  step(60);
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(Motions, DialogsSoundThenOpenWithBackOutAndCloseWithBackIn) {
  auto n = add(e::Node::create());
  const auto& commands = env.app().facade().commands();
  // With both options left out the node starts at 0.9 and opens in 0.2 seconds, or 12 frames. The
  // duration is also passed on as the argument of the sound command, which is sent at once.
  openDialogAction(n, {}, {});
  EXPECT_EQ(n->scaleX(), 0.9);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].name, "ka");
  EXPECT_EQ(commands[0].args, std::vector<Value>{Value(0.2)});
  // The peak's frame is not pinned down. It is enough that some frame of the twelve lies above 1.
  bool overshot = false;
  for (int f = 1; f <= 12; ++f) {
    step();
    overshot = overshot || n->scaleX() > 1;
  }
  EXPECT_TRUE(overshot);  // back-out passes 1 before it settles
  EXPECT_EQ(n->scaleX(), 1);

  openDialogAction(n, 0.5, 0.5);
  EXPECT_EQ(n->scaleX(), 0.5);
  EXPECT_EQ(commands[1].args, std::vector<Value>{Value(0.5)});
  step(30);
  EXPECT_EQ(n->scaleX(), 1);

  int closed = 0;
  closeDialogAction(n, counter(closed), {});
  EXPECT_EQ(commands[2].name, "ka");
  EXPECT_EQ(commands[2].args, std::vector<Value>{Value(0.2)});
  step(2);
  EXPECT_GT(n->scaleX(), 1);  // back-in pulls back first
  // With the two steps before, this makes 11 of the 12 frames, so the callback must not have run
  // yet. It runs on the frame that reaches 0.9. Closing neither hides nor detaches the node, so a
  // caller that wants it gone must do that itself.
  step(9);
  EXPECT_EQ(closed, 0);
  step(1);
  EXPECT_EQ(n->scaleX(), 0.9);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(n->isVisible());
  EXPECT_NE(n->parent(), nullptr);

  closeDialogAction(n, nullptr, 0.1);  // no callback
  step(6);
  EXPECT_EQ(commands.size(), 4u);
}

// --- loadingTo -------------------------------------------------------------

struct BarRun {
  std::vector<double> shown;  // the percent after each frame
  // A count rather than a flag, so that a callback run twice is noticed.
  int calls = 0;
  // Minus one lies outside the bar's range of 0 to 100, so a callback that did not run cannot be
  // mistaken for one that saw a real percent.
  double atCallback = -1;  // the percent the bar showed when the callback ran
};

struct Loading : Scene {
  // Runs one loading from start to finish on a fresh bar and records it. The start value is not
  // part of the record: its first entry is the percent after the first frame. The callback notes
  // the percent before the final value is set, which is why it reads the bar itself and not the
  // record.
  BarRun run(double from, double per, std::optional<double> speed, bool reverse) {
    auto bar = add(e::ProgressBar::create({}, from));
    BarRun r;
    loadingTo(bar, per, speed, reverse,
              counter(r.calls, [&r, bar] { r.atCallback = bar->percent(); }));
    EXPECT_EQ(bar->updatePriority(), 1);
    // A finished run unschedules its update, which ends the loop. The limit of 400 frames turns a
    // run that does not arrive into a failed check instead of a hang.
    for (int f = 0; f < 400 && bar->isUpdateScheduled(); ++f) {
      step();
      r.shown.push_back(bar->percent());
    }
    bar->removeFromParent();
    return r;
  }
};

TEST_F(Loading, RunsToTheTargetWrappingWhenItLiesBehind) {
  struct Case {
    double from, per;
    std::optional<double> speed;
    bool reverse;
    int wraps;
    int minFrames, maxFrames;
  };
  // The distance in the chosen direction, wrap included, is covered in about 60 frames divided by
  // the speed. From 80 forward to 30 it is 20 + 30 = 50, so the step is 50 / 60; from 50 to 50 it
  // is the full 100, so the step is 100 / 60. The upper limits leave one frame for rounding, and
  // two more for rows that wrap.
  const Case cases[] = {
      {30, 80, {}, false, 0, 60, 61},  // 50 / 60 a frame
      {80, 30, {}, false, 1, 60, 63},  // to 100, then 0, then on to 30
      {50, 50, {}, false, 1, 60, 63},  // one full cycle of 100
      {80, 30, {}, true, 0, 60, 61},   // reverse: straight down
      {30, 80, {}, true, 1, 60, 63},   // reverse: down to 0, then 100, down to 80
      {50, 50, {}, true, 1, 60, 63},
      {30, 80, 2.0, false, 0, 30, 31},  // twice the speed
      {0, 100, {}, false, 0, 60, 61},
      {0, 0, {}, false, 1, 60, 63},
      // A target within the step's rounding of the percent: the step cannot
      // move the bar, which arrives on the first frame.
      {std::nextafter(50.0, 0.0), 50, {}, false, 0, 1, 1},
      {std::nextafter(50.0, 100.0), 50, {}, true, 0, 1, 1},
      {50 - 1e-13, 50, {}, false, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.from << " to " << c.per << (c.reverse ? " reverse" : ""));
    const BarRun r = run(c.from, c.per, c.speed, c.reverse);
    ASSERT_FALSE(r.shown.empty());
    EXPECT_GE(int(r.shown.size()), c.minFrames);
    EXPECT_LE(int(r.shown.size()), c.maxFrames);
    EXPECT_EQ(r.shown.back(), c.per);
    EXPECT_EQ(r.calls, 1);
    // The callback runs before the bar shows the exact target.
    EXPECT_EQ(r.atCallback, r.shown.size() > 1 ? r.shown[r.shown.size() - 2] : c.from);
    int wraps = 0;
    double before = c.from;
    for (std::size_t i = 0; i < r.shown.size(); ++i) {
      const double p = r.shown[i];
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
      // A move against the running direction can only be a wrap. From 80 forward to 30 the percent
      // climbs close to 100 and then drops to 0, which counts once; the repeated 0 on the next
      // frame is not below the one before and adds nothing.
      const bool jumped = c.reverse ? p > before : p < before;
      if (jumped) {
        ++wraps;
        // The wrap frame and the next show the far end (the bar keeps the
        // value one step outside 0..100 within its range).
        const double end = c.reverse ? 100 : 0;
        EXPECT_EQ(p, end) << "frame " << i + 1;
        ASSERT_LT(i + 1, r.shown.size());
        EXPECT_NEAR(r.shown[i + 1], end, 1e-9);
      }
      before = p;
    }
    EXPECT_EQ(wraps, c.wraps);
  }
}

TEST_F(Loading, ATargetOrSpeedItCannotReachArrivesOnTheFirstFrame) {
  // These inputs give no usable step, yet the run must still end: one frame, one callback, and the
  // start value visible to that callback. The bar keeps an infinite target as 100 or 0 by its
  // sign, and NaN as 0.
  const double nan = std::nan(""), inf = HUGE_VAL;
  const struct {
    double from, per;
    std::optional<double> speed;
    bool reverse;
    double shown;  // what the bar keeps of per
  } cases[] = {
      {30, nan, {}, false, 0}, {30, 80, 0.0, false, 80},  {30, 80, -1.0, false, 80},
      {30, 80, nan, true, 80}, {30, inf, {}, false, 100}, {30, -inf, {}, false, 0},
      {30, -inf, {}, true, 0}, {80, 30, inf, false, 30},  // wraps, at an infinite step
      {30, 80, inf, true, 80}, {50, 50, inf, false, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.per << " at " << c.speed.value_or(1)
                                      << (c.reverse ? " reverse" : ""));
    const BarRun r = run(c.from, c.per, c.speed, c.reverse);
    ASSERT_EQ(r.shown.size(), 1u);
    EXPECT_EQ(r.shown[0], c.shown);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.atCallback, c.from);
  }
}

TEST_F(Loading, ACallbackMayStartTheNextRunToTheSameTarget) {
  // From 3 the first run's callback sees the bar one rounding short of 50
  // and starts the next run there; each run arrives and the chain goes on.
  auto bar = add(e::ProgressBar::create({}, 3));
  int calls = 0;
  std::vector<double> atCallback;
  // The function refers to itself and to the locals by reference, so they must outlive the chain.
  // The call is counted before this body runs: the callbacks see 1, 2 and 3, and the third starts
  // nothing more.
  std::function<void()> again = [&] {
    atCallback.push_back(bar->percent());
    if (calls < 3) loadingTo(bar, 50, {}, false, counter(calls, again));
  };
  loadingTo(bar, 50, {}, false, counter(calls, again));
  // The second run takes a single frame. The third starts at 50 with 50 as its target, which means
  // a full cycle, so the chain needs roughly 60 + 1 + 62 frames and fits within 200.
  for (int f = 0; f < 200 && bar->isUpdateScheduled(); ++f) step();
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(bar->isUpdateScheduled());
  EXPECT_EQ(bar->percent(), 50);
  ASSERT_EQ(atCallback.size(), 3u);
  EXPECT_EQ(atCallback[0], std::nextafter(50.0, 0.0));
  EXPECT_EQ(atCallback[1], 50);
}

TEST_F(Loading, RunsWithoutACallbackAndANullBarDoesNothing) {
  auto bar = add(e::ProgressBar::create({}, 10));
  loadingTo(bar, 20, {}, false, nullptr);
  // Without a speed the run takes about 60 frames, so 70 leave it finished and unscheduled.
  step(70);
  EXPECT_EQ(bar->percent(), 20);
  EXPECT_FALSE(bar->isUpdateScheduled());
  loadingTo(nullptr, 20, {}, false, nullptr);
}

// --- makers ----------------------------------------------------------------

TEST_F(Motions, MakersBuildUnparentedNodes) {
  ctx().armatures().addArmatureData("fx", {{"idle", 5, false}, {"hit", 3, true}});
  ctx().armatures().addArmatureData("loop", {{"spin", 2, true}});
  struct Case {
    const char* name;
    Value isLoop;
    const char* movement;
    int loop;
    int durationTo;
  };
  // The first movement is the one played. It loops if the argument counts as true or if the
  // movement's own data says so, hence spin loops even when given false. Only nil and false count
  // as false: the number 0 makes idle loop.
  const Case cases[] = {
      {"fx", Value(true), "idle", 1, 5},  {"fx", Value(), "idle", 0, 5},
      {"fx", Value(false), "idle", 0, 5}, {"fx", Value(0), "idle", 1, 5},
      {"loop", Value(), "spin", 1, 2},    {"loop", Value(false), "spin", 1, 2},
  };
  for (const Case& c : cases) {
    auto a = createLoopArmature(c.name, {}, {}, c.isLoop);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->animation().isPlaying());
    EXPECT_EQ(a->animation().currentMovementID(), c.movement);
    EXPECT_EQ(a->animation().loop(), c.loop) << c.name;
    EXPECT_EQ(a->animation().durationTo(), c.durationTo);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_FALSE(a->tag());
    EXPECT_EQ(a->scaleX(), 1);
  }
  auto a = createLoopArmature("fx", 2, 7, Value(true));
  EXPECT_EQ(a->scaleX(), 2);
  EXPECT_EQ(a->tag(), 7);
  EXPECT_EQ(a->armatureName(), "fx");
  // Data without movements: an armature that plays nothing.
  auto none = createLoopArmature("unknown", {}, {}, Value(true));
  EXPECT_FALSE(none->animation().isPlaying());

  auto img = createImage("assetsRes/res/none.png", 3, 0.5);
  EXPECT_EQ(img->texture(), "assetsRes/res/none.png");
  EXPECT_EQ(img->textureSource(), e::TextureSource::File);
  EXPECT_EQ(img->tag(), 3);
  EXPECT_EQ(img->scaleX(), 0.5);
  EXPECT_EQ(img->parent(), nullptr);
  EXPECT_TRUE(env.traceLines().empty());  // no existence test
  auto plain = createImage("a.png", {}, {});
  EXPECT_FALSE(plain->tag());
  EXPECT_EQ(plain->scaleX(), 1);
}

// --- walkers ---------------------------------------------------------------

struct Walkers : Scene {
  e::Node::Ptr root = e::Text::create();  // the node given is never changed
  e::Button::Ptr button = e::Button::create();
  e::Text::Ptr text = e::Text::create();
  e::Node::Ptr plain = e::Node::create();
  e::ImageView::Ptr image = e::ImageView::create();
  e::Text::Ptr inner = e::Text::create();
  // The tree has two levels: button, text and plain hang below the root, image and inner below
  // plain. That makes a walk pass through a node it must leave alone to reach ones it must change.
  // The colours differ so that a mixed-up restore is visible.
  Walkers() {
    root->setColor({1, 2, 3});
    text->setColor({200, 10, 10});
    plain->setColor({9, 9, 9});
    inner->setColor({0, 100, 0});
    root->addChild(button);
    root->addChild(text);
    root->addChild(plain);
    plain->addChild(image);
    plain->addChild(inner);
  }
  // Reads the colour table that nodeGray stores on a node. The node must already carry one, since
  // the result of the lookup is used without a check.
  static e::Color3 remembered(const e::Node& n) {
    const zero::Table* t = n.value(kRealColour)->asTable();
    auto ch = [&](const char* k) { return std::uint8_t(*t->get(Value(k)).asInteger()); };
    return {ch("r"), ch("g"), ch("b")};
  }
};

TEST_F(Walkers, NodeGrayGreysAndRestoresKeepingTheFirstColour) {
  // Widgets with a grey renderer state are switched by that state and keep no colour, while texts
  // are recoloured and their old colour is stored on the node for the way back.
  nodeGray(root, Value(true), {});
  EXPECT_EQ(button->rendererState(), 1);
  EXPECT_EQ(image->rendererState(), 1);
  EXPECT_EQ(text->color(), kGrayText);
  EXPECT_EQ(inner->color(), kGrayText);
  EXPECT_EQ(root->color(), (e::Color3{1, 2, 3}));
  EXPECT_FALSE(root->hasValue(kRealColour));
  EXPECT_EQ(plain->color(), (e::Color3{9, 9, 9}));  // not a widget
  EXPECT_FALSE(plain->hasValue(kRealColour));
  EXPECT_FALSE(button->hasValue(kRealColour));  // has a grey state
  EXPECT_EQ(remembered(*text), (e::Color3{200, 10, 10}));

  nodeGray(root, Value(true), e::Color3{90, 90, 90});  // twice: the first colour stays
  EXPECT_EQ(text->color(), (e::Color3{90, 90, 90}));
  EXPECT_EQ(remembered(*text), (e::Color3{200, 10, 10}));

  // Nil restores. The stored colour brings back 200, 10, 10 and not the 90, 90, 90 of the second
  // greying, because the second call did not overwrite it.
  nodeGray(root, Value(), {});
  EXPECT_EQ(button->rendererState(), 0);
  EXPECT_EQ(image->rendererState(), 0);
  EXPECT_EQ(text->color(), (e::Color3{200, 10, 10}));
  EXPECT_EQ(inner->color(), (e::Color3{0, 100, 0}));

  // Only true itself greys.
  for (const Value& v : {Value(1), Value("true"), Value(false)}) {
    nodeGray(root, v, {});
    EXPECT_EQ(button->rendererState(), 0);
    EXPECT_EQ(text->color(), (e::Color3{200, 10, 10}));
  }
}

TEST_F(Walkers, NodeGrayRestoresFirstMetColourEvenWhenFirstCallRestores) {
  nodeGray(root, Value(false), {});  // met first while restoring: remembered as it is
  EXPECT_EQ(remembered(*text), (e::Color3{200, 10, 10}));
  // A colour set after the first meeting is lost on the next restore, because the stored one is
  // put back. Code that recolours a text between two calls has to expect this.
  text->setColor({1, 1, 1});
  nodeGray(root, Value(false), {});
  EXPECT_EQ(text->color(), (e::Color3{200, 10, 10}));
}

TEST_F(Walkers, PauseFreezesSkinEffectsBelowTheNode) {
  auto top = e::Node::create();
  auto skel = e::Node::create();
  skel->setName("skeletonNode");
  auto actor = e::SkeletalActor::create("a.json", "a.atlas");
  actor->setAnimation(0, "idle", true);
  auto other = e::SkeletalActor::create("b.json", "b.atlas");  // not under skeletonNode
  other->setAnimation(0, "idle", true);
  auto fire = e::ParticleSystem::create("fire.plist");
  ctx().armatures().addArmatureData("arm", {{"play", 0, true}});
  auto arm = e::Armature::create(ctx().armatures(), "arm");
  arm->animation().playWithIndex(0);
  auto underArm = e::ParticleSystem::create("spark.plist");
  arm->addChild(underArm);
  auto deepArm = e::Armature::create(ctx().armatures(), "arm");
  deepArm->animation().playWithIndex(0);
  auto box = e::Node::create();
  box->addChild(deepArm);
  box->addChild(other);
  skel->addChild(actor);
  top->addChild(skel);
  top->addChild(fire);
  top->addChild(arm);
  top->addChild(box);

  // False is no command to resume; it leaves everything as it was. This also confirms that all
  // three kinds are running before the pause is tried.
  ctrlNodeAnimateChildPause(top, false);
  EXPECT_TRUE(actor->isPlaying());
  EXPECT_TRUE(fire->isActive());
  EXPECT_TRUE(arm->animation().isPlaying());

  ctrlNodeAnimateChildPause(top, true);
  EXPECT_FALSE(actor->isPlaying());
  EXPECT_TRUE(other->isPlaying());
  EXPECT_FALSE(fire->isActive());
  EXPECT_TRUE(arm->animation().isPaused());
  EXPECT_EQ(arm->animation().pausedFrame(), 0);
  EXPECT_TRUE(underArm->isActive());  // the walk does not go below an armature
  // This armature sits under a plain box, so the walk does go deeper than the direct children.
  EXPECT_TRUE(deepArm->animation().isPaused());
}

// --- the helper table and the ui tool --------------------------------------

TEST_F(Motions, EveryHelperIsInTheTableAndANullNodeDoesNothing) {
  const auto& ui = HelperTable::get();
  const char* nodeFirst[] = {"repeatUpAndDown",   "repeatScale",       "repeatScale2",
                             "repeatScale3",      "repeScale",         "repeatRotateCircle",
                             "repeatShake",       "repeatTintToGray",  "repeatFadeOutAndIn",
                             "stopTintAction",    "moveDownAndFadeIn", "stampAction",
                             "moveUpAndFadeOut",  "delayAndFadeOut",   "openDialogAction",
                             "closeDialogAction", "nodeGray",          "ctrlNodeAnimateChildPause"};
  // A nil first argument stands for a missing node. The names are looked up first, so a helper
  // missing from the table is reported by name.
  for (const char* name : nodeFirst) {
    ASSERT_TRUE(ui->find(name)) << name;
    EXPECT_NO_THROW(ui->call(name, {Value()})) << name;
  }
  EXPECT_NO_THROW(ui->call("loadingTo", {Value(), Value(50)}));
  // The stamp and dialog helpers send sound commands for a real node, so an empty list shows that
  // they stop before that step when there is none.
  EXPECT_TRUE(env.app().facade().commands().empty());
  for (const char* name : {"createLoopArmature", "createImage"}) EXPECT_TRUE(ui->find(name));
  // The makers through the table: the second argument is the scale of an
  // armature and the tag of an image.
  const Results armature = ui->call("createLoopArmature", {Value("none"), Value(2)});
  ASSERT_EQ(armature.size(), 1u);
  const auto a = armature[0].asObjectOf<e::Armature>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->scaleX(), 2);
  const Results image = ui->call("createImage", {Value("a.png"), Value(7)});
  ASSERT_EQ(image.size(), 1u);
  const auto i = image[0].asObjectOf<e::ImageView>();
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->texture(), "a.png");
  EXPECT_EQ(i->tag(), 7);
  // Every helper of the file was called above.
  std::set<std::string> called(std::begin(nodeFirst), std::end(nodeFirst));
  called.insert({"loadingTo", "createLoopArmature", "createImage"});
  // Compares the names gathered here with the helpers registered under animations, so a new helper
  // needs an entry in this test too.
  testing::expectEveryHelperOf("animations", called, "this test");
}

TEST(MotionsThroughTheTool, CyclesCommandsAndMakers) {
  auto o = testing::uiCall(R"({"fn": "repeatUpAndDown", "args": ["$n", 0.5, 10],
      "env": {"nodes": {"n": {}}, "advance_frames": 30}})");
  EXPECT_EQ(o["nodes"]["n"]["props"]["position"], Json::parse("[0, 10]"));

  o = testing::uiCall(R"({"fn": "stampAction", "args": ["$n"],
      "env": {"nodes": {"n": {"scale": [2, 2], "visible": false}}, "advance_frames": 15}})");
  EXPECT_EQ(o["commands"], Json::parse(R"([["game.all.sealsomething"]])"));
  EXPECT_EQ(o["nodes"]["n"]["props"]["scale"], Json::parse("[2, 2]"));

  // A duration of 0.3 is 18 frames. Entry 16 of the frame list lies before the end, so the
  // callback count there must still be 0.
  o = testing::uiCall(R"({"fn": "closeDialogAction", "args": ["$n", "$done", 0.3],
      "env": {"nodes": {"n": {}}, "callbacks": ["done"], "advance_frames": 18}})");
  EXPECT_EQ(o["commands"], Json::parse(R"([["ka", 0.3]])"));
  EXPECT_EQ(o["calls"]["done"], 1);
  EXPECT_EQ(o["frames"][16]["calls"]["done"], 0);

  // Speed 2 halves the usual 60 frames to about 30, so 45 are enough for the callback, and it must
  // have run only once.
  o = testing::uiCall(R"({"fn": "loadingTo", "args": ["$bar", 80, 2, false, "$done"],
      "env": {"nodes": {"bar": {"kind": "progressBar"}}, "callbacks": ["done"],
              "advance_frames": 45}})");
  EXPECT_EQ(o["calls"]["done"], 1);

  // The text starts out white, which is what gets stored, while the colour given in the call is
  // what shows.
  o = testing::uiCall(R"({"fn": "nodeGray", "args": ["$root", true, {"r": 1, "g": 2, "b": 3}],
      "env": {"nodes": {"root": {}, "t": {"kind": "text", "parent": "root"}}}})");
  EXPECT_EQ(o["nodes"]["t"]["values"]["real_col"],
            Json::parse(R"({"r": 255, "g": 255, "b": 255})"));
  EXPECT_EQ(o["nodes"]["t"]["props"]["color"], Json::parse("[1, 2, 3]"));

  o = testing::uiCall(R"({"fn": "createImage", "args": ["a.png", 4, 2]})");
  EXPECT_EQ(o["returns"][0]["$node"]["kind"], "imageView");
  EXPECT_EQ(o["returns"][0]["$node"]["tag"], 4);
}

}  // namespace
}  // namespace quorin::gameui
