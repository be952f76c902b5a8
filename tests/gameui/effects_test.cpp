/*
 * Runs the timed text and hit effects on a test scene one frame at a time and compares texts,
 * positions and callback frames with exact expected values. The cases assume 60 frames a second,
 * so a tick of 0.5 seconds is 30 frames. The shared fixture owns a label in the scene and records
 * when its callback runs and what the label shows at that moment. Frame numbers keep growing
 * within a test, so repeated cases subtract the frame they began on. The last test drives the same
 * helpers through the JSON tool and reads its per-frame snapshots.
 */
#include <quorin/gameui/effects.hpp>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/label.hpp>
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

// --- typewriter ------------------------------------------------------------

struct Typewriter : Scene {
  // The scene holds a second reference to this label, so freeing it takes both removeFromParent
  // and a reset of this pointer.
  e::Text::Ptr label = add(e::Text::create());
  int done = 0;
  std::int64_t doneAt = -1;
  std::string textAtDone;
  // The lambda reads the label at the moment of the call, so textAtDone shows whether the text was
  // complete by then. It captures the fixture itself, which therefore has to outlive any effect
  // still running.
  zero::FunctionRef callback() {
    return counter(done, [this] {
      doneAt = frame();
      textAtDone = label->string();
    });
  }
  // The text on each frame where it changed, and the frame of the finish.
  std::map<std::int64_t, std::string> runToEnd(int maxFrames = 200) {
    // The loop ends on the first frame after which done is nonzero. A caller that reuses the
    // fixture has to set done back to 0 first, or the loop ends before it steps at all.
    std::map<std::int64_t, std::string> changes;
    std::string last = label->string();
    for (int f = 0; f < maxFrames && done == 0; ++f) {
      step();
      if (label->string() != last) changes[frame()] = last = label->string();
    }
    return changes;
  }
  // Both dereferences are unchecked, so flashText must have stored a record on the label before
  // this is called.
  const zero::Table& record() { return *label->value(kFlashText)->asTable(); }
};

const std::string kZhong = "\xe4\xb8\xad";  // one three-byte character

// The text grows by one whole UTF-8 character a tick, and the finish takes one more tick. With the
// default tick of 12 frames, three characters appear at 12, 24 and 36 and the callback runs at 48.
// An empty text has just the finishing tick, at 12. Bytes of a sequence cut short at the end
// appear together as one last character.
TEST_F(Typewriter, OneCharacterATickAndTheFinishATickLater) {
  struct Case {
    const char* what;
    std::string txt;
    std::optional<double> t;
    std::map<std::int64_t, std::string> changes;
    std::int64_t finish;
  };
  const std::string cut = "a\xe4\xb8";  // a sequence cut short at the end
  const std::vector<Case> cases = {
      {"default t", "ab" + kZhong, {}, {{12, "a"}, {24, "ab"}, {36, "ab" + kZhong}}, 48},
      {"t 0.01: every frame", "ab" + kZhong, 0.01, {{1, "a"}, {2, "ab"}, {3, "ab" + kZhong}}, 4},
      {"t 0.5: every 30 frames", "ab", 0.5, {{30, "a"}, {60, "ab"}}, 90},
      {"empty text", "", {}, {}, 12},
      {"cut short", cut, {}, {{12, "a"}, {24, cut}}, 36},
      {"lone lead byte", "\xf0", {}, {{12, "\xf0"}}, 24},
      {"four and two bytes",
       "\xf0\x9f\x98\x80\xc3\xa9",
       0.01,
       {{1, "\xf0\x9f\x98\x80"}, {2, "\xf0\x9f\x98\x80\xc3\xa9"}},
       3},
      {"t 0 ticks every frame", "ab", 0.0, {{1, "a"}, {2, "ab"}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the label makes the first typed character count as a change. Without it the
    // previous case's text would be the starting point.
    label->setString("");
    done = 0;
    const std::int64_t start = frame();
    flashText(label, c.txt, c.t, callback());
    auto changes = runToEnd();
    std::map<std::int64_t, std::string> relative;
    // Frames become relative to the start of the case, because the scene is not restarted between
    // cases.
    for (auto& [f, s] : changes) relative[f - start] = s;
    EXPECT_EQ(relative, c.changes);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doneAt - start, c.finish);
    EXPECT_EQ(textAtDone, c.txt);  // the whole text shows before the callback
    EXPECT_EQ(record().get(Value("idOver")), Value(true));
    EXPECT_EQ(record().get(Value("left")), Value(0));
    EXPECT_TRUE(record().get(Value("upFu")).isNil());
    EXPECT_FALSE(label->isUpdateScheduled());
    // A further second of frames shows that the finished typewriter does not call back again.
    step(60);
    EXPECT_EQ(done, 1);
  }
}

// The record's id follows the frames stepped, while left counts the characters still to show:
// after 13 frames of "abc" they are 13 and 2.
TEST_F(Typewriter, TheRecordOnTheLabelAndFlashTextEd) {
  flashText(label, "abc", {}, callback());
  EXPECT_EQ(label->updatePriority(), 0);
  EXPECT_EQ(record().get(Value("id")), Value(0));
  EXPECT_EQ(record().get(Value("left")), Value(3));
  EXPECT_EQ(record().get(Value("idOver")), Value(false));
  EXPECT_TRUE(record().get(Value("upFu")).asFunction());
  step(13);
  EXPECT_EQ(label->string(), "a");
  EXPECT_EQ(record().get(Value("id")), Value(13));
  EXPECT_EQ(record().get(Value("left")), Value(2));

  // The call comes at frame 13, one past the first tick, so the label must stay at "a" through
  // frame 23 and complete at 24. This shows that flashTextEd waits for the running tick instead of
  // finishing at once.
  flashTextEd(label);  // the next tick shows all and finishes
  step(10);
  EXPECT_EQ(label->string(), "a");
  step(1);
  EXPECT_EQ(label->string(), "abc");
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doneAt, 24);

  // A second typewriter replaces the first one's record and update.
  flashText(label, "xy", {}, callback());
  // The value is copied here so that it can be compared after the second call has replaced the one
  // on the label. The first callback must not run either, which is why done is still 1 below.
  const Value first = *label->value(kFlashText);
  flashText(label, "zw", 0.01, nullptr);
  EXPECT_NE(*label->value(kFlashText), first);
  step(3);
  EXPECT_EQ(label->string(), "zw");
  EXPECT_EQ(done, 1);

  flashTextEd(add(e::Text::create()));  // no record: nothing
  flashTextEd(nullptr);
  flashText(nullptr, "a", {}, nullptr);
}

TEST_F(Typewriter, TheRecordHoldsTheLabelWeakly) {
  std::weak_ptr<e::Text> weak = label;
  flashText(label, "abc", {}, nullptr);
  // Twelve frames type the first character, so the label is dropped while its typewriter is still
  // under way.
  step(12);
  label->removeFromParent();
  label.reset();
  EXPECT_TRUE(weak.expired());  // no cycle through the record's step
}

// The callback owns a shared pointer to the label that holds the typewriter, which forms a cycle.
// It must be broken both after the callback has run and when the screen goes before that.
TEST_F(Typewriter, ACallbackMayHoldItsLabel) {
  // The label is freed once its screen goes, after the typing (48 frames)
  // and during it.
  for (const int frames : {60, 12}) {
    SCOPED_TRACE(frames);
    auto screen = add(e::Node::create());
    auto held = e::Text::create();
    screen->addChild(held);
    const std::weak_ptr<e::Text> weak = held;
    int calls = 0;
    flashText(held, "abc", {}, counter(calls, [held] { held->setString("typed"); }));
    step(frames);
    EXPECT_EQ(calls, frames > 48 ? 1 : 0);
    // This drops the test's own reference; the copy captured by the callback is a separate one,
    // and the weak pointer expires only if that is released too.
    held.reset();
    screen->removeFromParent();
    screen.reset();
    step(1);
    EXPECT_TRUE(weak.expired());
  }
}

TEST_F(Typewriter, OtherTextNodesAndNodesWithoutText) {
  auto bm = add(e::Label::createWithBMFont("f.fnt", ""));
  flashText(bm, "hi", 0.01, nullptr);
  // At 0.01 seconds a tick every frame types a character, so two frames are enough for "hi".
  step(2);
  EXPECT_EQ(bm->string(), "hi");
  // A node without text must be left untouched, with neither an update scheduled nor a record
  // stored.
  auto plain = add(e::Node::create());
  flashText(plain, "hi", {}, nullptr);
  EXPECT_FALSE(plain->isUpdateScheduled());
  EXPECT_FALSE(plain->hasValue(kFlashText));
}

// --- counting number -------------------------------------------------------

TEST_F(Typewriter, CountingNumberEndsOnOldPlusCount) {
  struct Case {
    double old, count;
    std::map<int, std::string> at;  // frame -> text
  };
  // Each frame adds count / 50 rounded down, and frame 50 writes old + count exactly. For 120 the
  // step is 2, giving 98 at frame 49 and then 120. For 49 the step is 0, so the text stands still
  // until the end. For -120 the step is -3, which overshoots to -147 before the last frame
  // corrects it.
  const Case cases[] = {
      {0, 120, {{1, "2"}, {2, "4"}, {49, "98"}, {50, "120"}}},
      {5, 49, {{1, "5"}, {25, "5"}, {49, "5"}, {50, "54"}}},
      {0, -120, {{1, "-3"}, {2, "-6"}, {49, "-147"}, {50, "-120"}}},
      {100, 50, {{1, "101"}, {50, "150"}}},
      {1.5, 100, {{1, "3.5"}, {50, "101.5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    done = 0;
    label->setString("start");
    const std::int64_t start = frame();
    addNumEffect(label, c.old, c.count, callback());
    for (int f = 1; f <= 50; ++f) {
      step();
      if (auto it = c.at.find(f); it != c.at.end()) {
        EXPECT_EQ(label->string(), it->second) << f;
      }
      // Checking on each frame catches a callback that comes early as well as one that is repeated
      // within the run.
      EXPECT_EQ(done, f == 50 ? 1 : 0) << f;
    }
    EXPECT_EQ(doneAt - start, 50);
    EXPECT_EQ(textAtDone, c.at.at(50));
    EXPECT_FALSE(label->isUpdateScheduled());
  }
  addNumEffect(nullptr, 0, 10, nullptr);
}

// --- rising numbers and the hit -------------------------------------------

TEST_F(Typewriter, DamageNumberRisesIsRemovedThenCalls) {
  auto box = add(e::Node::create());
  box->setContentSize({100, 40});
  int calls = 0;
  // The start value differs from the expected 0, so a callback that never ran cannot pass for one
  // that saw an empty box.
  std::size_t childrenAtCall = 99;
  damageUp(box, "250", Value(), counter(calls, [&] { childrenAtCall = box->children().size(); }));
  ASSERT_EQ(box->children().size(), 1u);
  auto label = std::dynamic_pointer_cast<e::Label>(box->children()[0]);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->string(), "-250");
  EXPECT_EQ(label->fontType(), e::LabelFont::Bitmap);
  EXPECT_EQ(label->fontFile(), kDamageFont);
  // The number starts at the centre of the 100 by 40 box.
  EXPECT_EQ(label->position(), (e::Vec2{50, 20}));
  step(59);
  // The rise is 150 over 60 frames, so one frame before the end y is 20 + 147.5 = 167.5.
  EXPECT_NEAR(label->position().y, 20 + 150 * 59 / 60.0, 1e-9);
  EXPECT_EQ(label->opacity(), 255);  // no fade
  EXPECT_EQ(calls, 0);
  step(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(childrenAtCall, 0u);
  // The local pointer keeps the label alive after its removal, so its final position can still be
  // read.
  EXPECT_AT(label, 50, 20);
}

TEST_F(Typewriter, RisingTextFadesAndGoes) {
  auto box = add(e::Node::create());
  box->setContentSize({80, 60});
  // The effect lasts 0.5 seconds, or 30 frames, and rises by 30 at scale 2. The font passed here
  // has no influence: the label is expected to use kRisingFont.
  textEffect(box, "+5", 0.5, 30, Value("x.ttf"), 2);
  ASSERT_EQ(box->children().size(), 1u);
  auto label = std::dynamic_pointer_cast<e::Label>(box->children()[0]);
  EXPECT_EQ(label->fontFile(), kRisingFont);
  EXPECT_EQ(label->localZOrder(), 100);
  EXPECT_EQ(label->scaleX(), 2);
  EXPECT_EQ(label->position(), (e::Vec2{40, 30}));
  step(15);
  EXPECT_NEAR(label->position().y, 45, 1e-9);
  // Halfway through, the opacity is 127.5, so the tolerance of 1 accepts rounding either way.
  EXPECT_NEAR(label->opacity(), 128, 1);
  step(14);
  EXPECT_EQ(box->children().size(), 1u);
  step(1);
  EXPECT_TRUE(box->children().empty());

  // Without a scale argument the label keeps scale 1.
  textEffect(box, "x", 0.2, 10, Value(), {});
  EXPECT_EQ(box->children()[0]->scaleX(), 1);
}

TEST_F(Typewriter, HitSequenceInOrder) {
  auto servant = add(e::Node::create());
  auto boss = add(e::Node::create());
  boss->setPosition({300, 400});
  boss->setContentSize({100, 100});
  ctx().armatures().addArmatureData("hit", {{"boom", 4, true}});
  auto fx = e::Armature::create(ctx().armatures(), "hit");
  // One list for both callbacks records their order as well as their frames.
  std::vector<std::pair<std::string, std::int64_t>> events;
  int c1 = 0, c2 = 0;
  startHitEffect(servant, boss, fx, {200, 300}, "77",
                 counter(c1, [&] { events.emplace_back("callBack1", frame()); }),
                 counter(c2, [&] { events.emplace_back("callBack2", frame()); }));
  step(9);
  EXPECT_NEAR(servant->scaleX(), 1.1, 1e-9);
  step(9);
  EXPECT_NEAR(servant->position().y, -100, 1e-9);  // the wind-up
  // This reaches frame 35, the last one before the strike, where the servant still shows and the
  // armature has not begun to play.
  step(17);
  EXPECT_TRUE(servant->isVisible());
  EXPECT_FALSE(fx->animation().isPlaying());
  step(1);  // frame 36: the strike
  EXPECT_AT(servant, 200, 300);
  EXPECT_NEAR(servant->scaleX(), 0.7, 1e-9);
  EXPECT_FALSE(servant->isVisible());
  EXPECT_TRUE(fx->animation().isPlaying());
  EXPECT_EQ(fx->animation().currentMovementID(), "boom");
  EXPECT_EQ(fx->animation().loop(), 0);
  EXPECT_EQ(fx->animation().durationTo(), 4);
  // At frame 45 the boss is at the far point of its recoil, 20 above where it started, and it must
  // be back by frame 54.
  step(9);
  EXPECT_NEAR(boss->position().y, 420, 1e-9);
  step(9);  // frame 54: the recoil is over
  EXPECT_NEAR(boss->position().y, 400, 1e-9);
  // The first callback and the damage number come as the recoil ends. The number then takes its
  // own 60 frames, which puts the second callback at 54 + 60 = 114.
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(boss->children().size(), 1u);
  EXPECT_EQ(std::static_pointer_cast<e::Label>(boss->children()[0])->string(), "-77");
  step(60);  // frame 114: the number is gone
  EXPECT_TRUE(boss->children().empty());
  EXPECT_EQ(events, (std::vector<std::pair<std::string, std::int64_t>>{{"callBack1", 54},
                                                                       {"callBack2", 114}}));
  EXPECT_FALSE(servant->isVisible());  // showing it again is the caller's

  // A missing node does nothing.
  auto other = add(e::Node::create());
  startHitEffect(other, nullptr, fx, {}, "1", nullptr, nullptr);
  startHitEffect(other, boss, nullptr, {}, "1", nullptr, nullptr);
  EXPECT_EQ(other->numberOfRunningActions(), 0u);
}

TEST(EffectsThroughTheTool, TypewriterCountingAndTheFont) {
  auto o = testing::uiCall(R"({"fn": "flashText", "args": ["$t", "ab", 0.1, "$done"],
      "env": {"nodes": {"t": {"kind": "text"}}, "callbacks": ["done"], "advance_frames": 18}})");
  // Index i of the frames array is the state after frame i + 1. With a tick of 6 frames, "a" is at
  // index 5, "ab" at 11 and the callback at 17.
  ASSERT_EQ(o["frames"].size(), 18u);
  EXPECT_EQ(o["frames"][5]["texts"]["t"], "a");
  EXPECT_EQ(o["frames"][11]["texts"]["t"], "ab");
  EXPECT_EQ(o["frames"][16]["calls"]["done"], 0);
  EXPECT_EQ(o["frames"][17]["calls"]["done"], 1);
  EXPECT_EQ(o["nodes"]["t"]["values"]["__flashText"]["idOver"], true);

  o = testing::uiCall(R"({"fn": "addNumEffect", "args": ["$t", 10, 100],
      "env": {"nodes": {"t": {"kind": "text"}}, "advance_frames": 50}})");
  EXPECT_EQ(o["frames"][0]["texts"]["t"], "12");
  EXPECT_EQ(o["frames"][49]["texts"]["t"], "110");

  o = testing::uiCall(R"({"fn": "getTTFName", "args": []})");
  EXPECT_EQ(o["returns"], Json::parse(R"(["assetsRes/xtzt.ttf"])"));

  o = testing::uiCall(R"({"fn": "startHitEffect",
      "args": ["$s", "$b", "$fx", {"x": 5, "y": 6}, 9, "$one", "$two"],
      "env": {"nodes": {"s": {}, "b": {}, "fx": {"kind": "armature"}},
              "callbacks": ["one", "two"], "advance_frames": 114}})");
  // These are the totals after the whole run of 114 frames, while the snapshots below narrow down
  // when each call was made.
  EXPECT_EQ(o["calls"], Json::parse(R"({"one": 1, "two": 1})"));
  EXPECT_EQ(o["frames"][52]["calls"]["one"], 0);
  EXPECT_EQ(o["frames"][53]["calls"]["one"], 1);
  EXPECT_EQ(o["frames"][112]["calls"]["two"], 0);

  // The number rises for a second and is removed, then the callback runs.
  o = testing::uiCall(R"({"fn": "damageUp", "args": ["$b", "12", null, "$cb"],
      "env": {"nodes": {"b": {}}, "callbacks": ["cb"], "advance_frames": 70}})");
  EXPECT_EQ(o["calls"]["cb"], 1);
  EXPECT_FALSE(o["nodes"]["b"].contains("children")) << o["nodes"];

  // A label without a typewriter keeps its text.
  o = testing::uiCall(R"({"fn": "flashTextEd", "args": ["$t"],
      "env": {"nodes": {"t": {"kind": "text", "text": "x"}}}})");
  EXPECT_TRUE(o["returns"].empty());
  EXPECT_EQ(o["nodes"]["t"]["props"]["string"], "x");

  // The rising text is gone after its time.
  o = testing::uiCall(R"({"fn": "textEffect", "args": ["$b", "hi", 0.5, 40, null, 2],
      "env": {"nodes": {"b": {}}, "advance_frames": 40}})");
  EXPECT_FALSE(o["nodes"]["b"].contains("children")) << o["nodes"];

  testing::expectEveryHelperOf("effects",
                               {"flashText", "addNumEffect", "getTTFName", "startHitEffect",
                                "damageUp", "flashTextEd", "textEffect"},
                               "this test");
}

}  // namespace
}  // namespace quorin::gameui
