/*
 * Checks the helpers that block touches, fade in a mask, give press feedback, switch a button and
 * set a blur shader. The touch tests send simulated touches to the context's dispatcher and count
 * what reaches a button lying beneath everything else; timed effects are advanced by stepping
 * frames. The blur is checked twice: by the uniforms set on a sprite and, where the GLSL compiler
 * is available, by compiling both stages. The last two tests look at how the motion helpers are
 * registered and how the touch helpers behave through the JSON tool.
 */
#include <quorin/gameui/touch.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/animations.hpp>
#include <quorin/gameui/helper_table.hpp>

#include "motion_support.hpp"
#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

namespace e = engine;
using testing::Scene;
using Json = nlohmann::ordered_json;

// The button below is the probe of this fixture: a touch that a blocker or mask lets through
// raises clicks. It is added first, so nodes that a test adds later lie above it.
struct Touch : Scene {
  // A button under everything else, its box from (0, -200) to (200, 0).
  e::Button::Ptr below = add(e::Button::create());
  int clicks = 0;
  Touch() {
    below->setContentSize({200, 200});
    below->setPosition({100, -100});
    // The listener captures this and the button belongs to the fixture, so the counter is there
    // for as long as the button is used in a test.
    below->addClickEventListener([this](e::Widget&) { ++clicks; });
  }
  e::TouchDispatcher& touch() { return ctx().touch(); }
};

// Points such as (50, -50) and (5, -5) lie inside the button, so clicks staying at 0 shows that
// the touch was withheld and did not simply miss. closeHd runs once for each touch that ends or is
// cancelled, wherever that happens, and does not run on a move.
TEST_F(Touch, BlockerClaimsEveryTouchAndClosesOnEndOrCancel) {
  auto blocker = add(e::Node::create());  // no size: it claims wherever the touch lies
  int closes = 0;
  setNodeSwallowTouches(blocker, counter(closes));
  ASSERT_EQ(blocker->touchListeners().size(), 1u);
  EXPECT_TRUE(blocker->touchListeners()[0]->swallowsTouches());

  // touchDown returns the listener that claimed the touch, so this shows directly who took it.
  EXPECT_EQ(touch().touchDown({50, -50}), blocker->touchListeners()[0].get());
  touch().touchUp({50, -50});  // inside the button: still withheld from it
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(closes, 1);
  touch().touchDown({1000, 1000});
  touch().touchUp({-500, 3});  // ends far outside: closes too
  EXPECT_EQ(closes, 2);
  touch().touchDown({5, -5});
  touch().touchCancel({5, -5});
  EXPECT_EQ(closes, 3);
  touch().touchDown({5, -5});
  touch().touchMove({6, -6});
  EXPECT_EQ(closes, 3);
  touch().touchUp({6, -6});
  EXPECT_EQ(closes, 4);

  blocker->setVisible(false);  // a hidden blocker lets touches through
  touch().tap({50, -50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closes, 4);

  // The first blocker is still hidden, so this node alone holds the tap back. A null closeHd means
  // there is nothing to run, but the touch is swallowed all the same.
  auto quiet = add(e::Node::create());  // without closeHd
  setNodeSwallowTouches(quiet, nullptr);
  touch().tap({50, -50});
  EXPECT_EQ(clicks, 1);
  setNodeSwallowTouches(nullptr, nullptr);
}

// The handler destroys the closures that hold it while it is still running, so the helper and the
// dispatcher must not depend on them after the callback returns. The second touch is then
// cancelled, with no handler left to run, and the count stays at 1.
TEST_F(Touch, ABlockerMayCloseOnceByClearingItsOwnHandlers) {
  auto blocker = add(e::Node::create());
  int closes = 0;
  setNodeSwallowTouches(blocker, counter(closes, [&] {
                          // Frees the closures that are running this very call.
                          const auto& l = blocker->touchListeners()[0];
                          // Both handlers have to go: with the cancel handler left in place, the
                          // cancelled touch below would close a second time.
                          l->onTouchEnded = nullptr;
                          l->onTouchCancelled = nullptr;
                        }));
  touch().touchDown({5, -5});
  touch().touchUp({5, -5});
  touch().touchDown({5, -5});
  touch().touchCancel({5, -5});
  EXPECT_EQ(closes, 1);
}

// The fade lasts 72 frames: 36 to the half, 35 more with the callback still waiting, and one last
// frame that removes the mask and runs the callback. Until then the mask takes the touches meant
// for what lies under it.
TEST_F(Touch, BlackMaskFadesInOverTheScreenBlocksAndGoes) {
  ctx().setVisibleSize({640, 960});
  auto screen = add(e::Node::create());
  // A child at order 5 shows that the mask goes above existing content: with order 100 it is
  // sorted behind this one in the list and is found at index 1.
  screen->addChild(e::Node::create(), 5);
  int done = 0;
  // 99 cannot be a real child count here, so a callback that never ran would not pass for one that
  // saw the mask removed.
  std::size_t childrenAtDone = 99;
  maskBlackAction(screen, counter(done, [&] { childrenAtDone = screen->children().size(); }));
  ASSERT_EQ(screen->children().size(), 2u);
  auto mask = std::dynamic_pointer_cast<e::ImageView>(screen->children()[1]);
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->localZOrder(), 100);
  EXPECT_EQ(mask->texture(), kMaskImage);
  EXPECT_EQ(mask->color(), e::kBlack);
  EXPECT_EQ(mask->contentSize(), (e::Size{640, 960}));
  // Anchor (0, 1) at the origin makes the mask reach right and down, x from 0 to 640 and y from
  // -960 to 0, so the tap at (50, -50) falls on it.
  EXPECT_EQ(mask->anchorPoint(), (e::Vec2{0, 1}));
  EXPECT_EQ(mask->position(), (e::Vec2{0, 0}));
  EXPECT_EQ(mask->opacity(), 0);
  EXPECT_TRUE(mask->isTouchEnabled());

  touch().tap({50, -50});  // under the mask
  EXPECT_EQ(clicks, 0);
  step(36);
  // Half of the fade gives half of 255, which is 127.5; the tolerance of 1 allows rounding either
  // way.
  EXPECT_NEAR(mask->opacity(), 128, 1);
  step(35);
  EXPECT_EQ(done, 0);
  EXPECT_NE(mask->parent(), nullptr);
  step(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(childrenAtDone, 1u);  // removed before cf runs
  EXPECT_EQ(mask->parent(), nullptr);
  // The same tap as before now reaches the button, so the mask leaves no block behind.
  touch().tap({50, -50});
  EXPECT_EQ(clicks, 1);

  maskBlackAction(screen, nullptr);  // without cf
  step(72);
  EXPECT_EQ(screen->children().size(), 1u);
}

// Covers the default scale 0.95, a given scale of 0.8 and a press that slides off. Each ends at
// scale 1 again, but the cancelled press must not count as a click.
TEST_F(Touch, PressFeedbackScalesWhilePressed) {
  struct Case {
    std::optional<double> scale;
    bool cancel;
  };
  for (const Case c : {Case{{}, false}, Case{0.8, false}, Case{{}, true}}) {
    auto img = add(e::ImageView::create());
    img->setContentSize({100, 100});
    img->setPosition({500, 500});
    img->setTouchEnabled(true);
    int clicked = 0;
    img->addClickEventListener([&](e::Widget&) { ++clicked; });
    // Starts a repeating scale action first. The helper has to stop it, or it would go on changing
    // the scale that the press sets; the count of running actions below checks this.
    repeatScale(img);
    imageViewClickAction(img, c.scale);
    EXPECT_EQ(img->numberOfRunningActions(), 0u);
    EXPECT_TRUE(img->hasTouchEventHandler());
    touch().touchDown({500, 500});
    // The press scale is read after one step, and so is the return to 1 after the release.
    step();
    EXPECT_NEAR(img->scaleX(), c.scale.value_or(0.95), 1e-12);
    if (c.cancel) {
      touch().touchMove({900, 900});  // slides off
      touch().touchCancel({900, 900});
    } else {
      touch().touchUp({500, 500});
    }
    step();
    EXPECT_EQ(img->scaleX(), 1);
    EXPECT_EQ(clicked, c.cancel ? 0 : 1);  // the click handler is kept
    // The next case puts its image at the same place, so this one has to leave the scene or both
    // would lie under the touch.
    img->removeFromParent();
  }
}

// A wrong kind of value is an error, but nil or a null pointer is accepted quietly. The table is
// used for values that the typed function could not take, such as 5 or "img"; the typed call with
// a Text shows that being a widget is not enough.
TEST_F(Touch, PressFeedbackRefusesWhatIsNoImageWidget) {
  const auto& ui = HelperTable::get();
  for (const Value& v :
       {Value(e::Button::create()), Value(e::Node::create()), Value(5), Value("img")}) {
    try {
      ui->call("imageViewClickAction", {v});
      // Reached when the call did not throw. It records the failure and lets the loop go on with
      // the other values.
      ADD_FAILURE() << "no error";
    } catch (const Error& err) {
      EXPECT_NE(std::string(err.what()).find("the first parameter must be an image widget"),
                std::string::npos)
          << err.what();
    }
  }
  EXPECT_THROW(imageViewClickAction(e::Text::create(), {}), Error);
  EXPECT_NO_THROW(ui->call("imageViewClickAction", {Value()}));
  EXPECT_NO_THROW(imageViewClickAction(nullptr, 0.5));
}

// isAble is judged by truth: nil counts as false and 1 as true. The cases share one button, so the
// later ones also show that a greyed button can be switched back.
TEST_F(Touch, ButtonSwitchGreysAndRefusesTouches) {
  struct Case {
    Value isAble;
    int state;
    bool touch;
  };
  const Case cases[] = {
      {Value(true), 0, true}, {Value(false), 1, false}, {Value(), 1, false}, {Value(1), 0, true}};
  const auto& ui = HelperTable::get();
  for (const Case& c : cases) {
    ui->call("buttonClickEnabled", {Value(below), c.isAble});
    EXPECT_EQ(below->rendererState(), c.state);
    EXPECT_EQ(below->isTouchEnabled(), c.touch);
    // clicks keeps growing over the cases, so each case compares with the count from just before
    // its own tap.
    const int before = clicks;
    touch().tap({50, -50});
    EXPECT_EQ(clicks - before, c.touch ? 1 : 0);
  }
  auto text = e::Text::create();  // no grey state: only its touch changes
  buttonClickEnabled(text, true);
  EXPECT_TRUE(text->isTouchEnabled());
  EXPECT_EQ(text->rendererState(), 0);
  buttonClickEnabled(nullptr, true);
}

// The resolution comes from a size the context knows for the texture, or else from the image file,
// here 64 by 32. If neither gives a size, no program state is set. The sprite comes first in the
// call because setShader is registered as a method.
TEST_F(Touch, BlurSetsANewProgramStateWithItsUniforms) {
  env.files().addFile("assetsRes/res/a.png", {"", e::Size{64, 32}});
  auto spr = e::Sprite::create("assetsRes/res/a.png");
  const auto& ui = HelperTable::get();
  ui->callMethod("setShader", {Value(spr), Value(6)});
  const auto first = spr->programState();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->program()->vertexSource(), vertSource);
  EXPECT_EQ(first->program()->fragmentSource(), fragSource);
  // std::get throws when the uniform holds another type, so these lines check the type as well as
  // the value.
  EXPECT_EQ(std::get<e::Vec2>(*first->uniform("resolution")), (e::Vec2{64, 32}));
  EXPECT_EQ(std::get<double>(*first->uniform("blurRadius")), 6);
  EXPECT_EQ(std::get<double>(*first->uniform("sampleNum")), 1.5);
  EXPECT_EQ(first->uniforms().size(), 3u);

  setShader(spr, 0);  // a new program on every call; radius 0 shows it unblurred
  // first still holds the old state and its program, so a new object cannot reuse their addresses
  // and look unchanged.
  EXPECT_NE(spr->programState(), first);
  EXPECT_NE(spr->programState()->program(), first->program());
  EXPECT_EQ(std::get<double>(*spr->programState()->uniform("blurRadius")), 0);

  // The size of a texture the context knows (an atlas image) comes first.
  ctx().textures().setPixelSize("atlas.png", {256, 128});
  // No file of this name is registered, so 256 by 128 can come from the context alone.
  auto framed = e::Sprite::create("atlas.png");
  setShader(framed, 2);
  EXPECT_EQ(std::get<e::Vec2>(*framed->programState()->uniform("resolution")), (e::Vec2{256, 128}));

  auto unknown = e::Sprite::create("none.png");
  setShader(unknown, 3);
  // A sprite of unknown size gets no program state at all, rather than one with a resolution of
  // zero.
  EXPECT_FALSE(unknown->programState());
  setShader(nullptr, 3);

  // The uniforms are set by name, so the fragment source has to declare these exact names and
  // types. Renaming one means changing the shader and the helper together.
  for (const char* uniform :
       {"uniform vec2 resolution;", "uniform float blurRadius;", "uniform float sampleNum;"})
    EXPECT_NE(fragSource.find(uniform), std::string_view::npos) << uniform;
}

#ifdef QUORIN_GLSLANG
// True when the compiler accepts `source` as a stage (".vert" or ".frag") of
// the given version line ("" for none: desktop GLSL 1.10).
bool compiles(std::string_view source, const std::string& stage, const std::string& version) {
  // The process id in the name keeps test processes that run side by side from overwriting each
  // other's files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("quorin-blur-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The compiler tells the stage from the file extension, so it has to be part of the name.
  const auto file = dir / ("blur" + stage);
  // The stream is a temporary that closes at the end of this statement, so the whole source is on
  // disk before the compiler starts. The version line goes first because GLSL allows nothing but
  // blanks and comments before it.
  std::ofstream(file) << version << source;
  const std::string cmd =
      std::string(QUORIN_GLSLANG) + " " + file.string() + " > " + (dir / "log").string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  // Clears the source and the log whatever the outcome; the exit status is already kept in rc.
  std::filesystem::remove_all(dir);
  return rc == 0;
}
#endif

TEST(Blur, TheStagesCompileAsGlslEs100AndDesktop110) {
#ifndef QUORIN_GLSLANG
  // The compiler's path is set at build time. Without it the test is reported as skipped, not as
  // passed.
  GTEST_SKIP() << "glslangValidator is not installed";
#else
  for (const char* version : {"#version 100\n", ""}) {
    EXPECT_TRUE(compiles(vertSource, ".vert", version)) << version;
    EXPECT_TRUE(compiles(fragSource, ".frag", version)) << version;
  }
  // The check can fail: a stage with an undeclared name does not compile.
  EXPECT_FALSE(compiles(std::string(fragSource) + "float broken() { return nowhere; }\n", ".frag",
                        "#version 100\n"));
#endif
}

// Fixes the order in which the motion helpers are registered and that setShader alone among them
// takes the method form. A helper moved, renamed, dropped or listed twice makes the comparison
// fail.
TEST(MotionTable, TheThirtyThreeHelpersInOrderSetShaderInMethodForm) {
  const std::vector<std::string> names = {"repeatUpAndDown",
                                          "repeatScale",
                                          "repeatScale2",
                                          "repeatScale3",
                                          "repeScale",
                                          "repeatRotateCircle",
                                          "repeatShake",
                                          "repeatTintToGray",
                                          "repeatFadeOutAndIn",
                                          "stopTintAction",
                                          "moveDownAndFadeIn",
                                          "stampAction",
                                          "moveUpAndFadeOut",
                                          "delayAndFadeOut",
                                          "loadingTo",
                                          "openDialogAction",
                                          "closeDialogAction",
                                          "createLoopArmature",
                                          "createImage",
                                          "nodeGray",
                                          "ctrlNodeAnimateChildPause",
                                          "startHitEffect",
                                          "damageUp",
                                          "getTTFName",
                                          "flashText",
                                          "flashTextEd",
                                          "addNumEffect",
                                          "textEffect",
                                          "setNodeSwallowTouches",
                                          "maskBlackAction",
                                          "imageViewClickAction",
                                          "buttonClickEnabled",
                                          "setShader"};
  const auto entries = HelperTable::get()->entries();
  std::vector<std::string> found;
  for (const HelperDef& d : entries) {
    // Helpers from other groups are passed over, so they may stand anywhere in the table without
    // disturbing this test.
    if (std::find(names.begin(), names.end(), d.name) == names.end()) continue;
    found.emplace_back(d.name);
    EXPECT_EQ(d.method, d.name == "setShader") << d.name;
  }
  EXPECT_EQ(found, names);
}

// Calls each touch helper through the JSON tool, where nodes and callbacks are described under env
// and their state comes back in the result.
TEST(TouchThroughTheTool, SwitchMaskAndBlur) {
  auto o = testing::uiCall(R"({"fn": "buttonClickEnabled", "args": ["$b", false],
      "env": {"nodes": {"b": {"kind": "button"}}}})");
  EXPECT_EQ(o["nodes"]["b"]["props"]["touch"], false);

  o = testing::uiCall(R"({"fn": "maskBlackAction", "args": ["$p", "$cf"],
      "env": {"nodes": {"p": {}}, "callbacks": ["cf"], "advance_frames": 72}})");
  // The same timing as in the mask test: the callback has not run at entry 70 and has run once
  // when all 72 frames are done. The parent then has no children entry, because the mask was its
  // only child.
  EXPECT_EQ(o["frames"][70]["calls"]["cf"], 0);
  EXPECT_EQ(o["calls"]["cf"], 1);
  EXPECT_FALSE(o["nodes"]["p"].contains("children"));

  o = testing::uiCall(R"({"fn": "setShader", "method": true, "args": ["$s", 4],
      "env": {"files": [{"path": "s.png", "size": [8, 8]}],
              "nodes": {"s": {"kind": "sprite"}}}})");
  EXPECT_TRUE(o["returns"].empty());

  // The refusal that throws in C++ comes back here as an error field in the result, with the same
  // message.
  o = tools::runUiCall(R"({"fn": "imageViewClickAction", "args": ["$b"],
      "env": {"nodes": {"b": {"kind": "button"}}}})");
  ASSERT_TRUE(o.contains("error"));
  EXPECT_NE(o["error"].get<std::string>().find("must be an image widget"), std::string::npos);

  o = testing::uiCall(R"({"fn": "setNodeSwallowTouches", "args": ["$n", "$close"],
      "env": {"nodes": {"n": {}}, "callbacks": ["close"]}})");
  EXPECT_TRUE(o["returns"].empty());
  EXPECT_EQ(o["calls"]["close"], 0);  // no touch yet

  // This list is written by hand, so a helper added to the touch group needs a call above as well
  // as its name here.
  testing::expectEveryHelperOf("touch",
                               {"buttonClickEnabled", "maskBlackAction", "setShader",
                                "imageViewClickAction", "setNodeSwallowTouches"},
                               "this test");
}

}  // namespace
}  // namespace quorin::gameui
