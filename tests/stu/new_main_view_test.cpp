/*
 * Builds the activity main view afresh in each test and checks its layers, start states, touch
 * handling and callbacks. Its result is of the plain style: it holds only the root and the
 * animation, and other names are searched for in the tree, where the first match in pre-order
 * wins. Several panels start hidden, which keeps their buttons out of hit tests although callbacks
 * are wired to them. Most tests change the built tree or read it directly, so none shares a result
 * with another.
 */
#include <gtest/gtest.h>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/list_view.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/stu/layout_library.hpp>

#include "helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using testing::child;

constexpr const char* kModule = "activity/newAnniversary/newMainView";

// Computed anew on each call, and usable for a node under a hidden panel too, as the hit tests on
// "cost" do.
engine::Vec2 centreOf(const Node& n) {
  const engine::Rect b = n.worldBoundingBox();
  return {b.minX() + b.size.width / 2, b.minY() + b.size.height / 2};
}

TEST(NewMainView, TreeShapeAndLayers) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.root()->name(), "Node");
  EXPECT_EQ(r.root()->kind(), engine::NodeKind::Node);
  EXPECT_EQ(r.root()->subtreeSize(), 169u);
  EXPECT_EQ(testing::greatestDepth(*r.root()), 5);
  std::vector<std::string> layers;
  for (const auto& c : r.root()->children()) layers.push_back(c->name());
  // Compares the names together with their order, so a layer that changes place fails just like
  // one that is absent.
  EXPECT_EQ(layers,
            (std::vector<std::string>{
                "sky",       "tian",    "fbg",     "dbg",      "back",    "Image_44", "Image_45",
                "titleName", "info585", "info533", "info581",  "info583", "info584",  "info667",
                "info72",    "human",   "close",   "listView", "img_r",   "img_l",    "time"}));
  for (const char* hidden :
       {"fbg", "info585", "info533", "info581", "info583", "info584", "info667", "info72"})
    EXPECT_FALSE(child(r.root(), hidden)->isVisible()) << hidden;
  // "dbg" is the visible one beside the hidden "fbg".
  EXPECT_TRUE(child(r.root(), "dbg")->isVisible());
  // The panel sizes: 45 and 62 nodes.
  EXPECT_EQ(child(r.root(), "info585")->subtreeSize(), 45u);
  EXPECT_EQ(child(r.root(), "info533")->subtreeSize(), 62u);
}

TEST(NewMainView, PlainResultHoldsRootAndAnimationOnly) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Plain);
  // holds() tells what the result itself carries. Nodes such as "close" are not held, yet node()
  // below still finds them.
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  for (const char* name : {"Node", "close", "human", "PositionTimeline"})
    EXPECT_FALSE(r.holds(name)) << name;
  EXPECT_EQ(r.animation()->duration(), 0);
  EXPECT_EQ(r.animation()->timeSpeed(), 1.0);
  // No timelines and duration 0: the animation object exists all the same, so callers get one from
  // this layout too.
  EXPECT_TRUE(r.animation()->timelines().empty());
  EXPECT_FALSE(r.animation()->isPlaying());
  // Names go to the lookup: the first in pre-order.
  EXPECT_EQ(r.node("close"), child(r.root(), "close"));
  // "info585" is child 8 of the root and the other "human" is child 15, so the search enters the
  // panel first. A keyed result would give the last one instead.
  EXPECT_EQ(r.node("human"), child(child(r.root(), "info585"), "human"));  // before the frame's
  EXPECT_EQ(r.node("bg"), child(child(r.root(), "back"), "bg"));
}

TEST(NewMainView, ProviderAskedFiveTimesInCreationOrder) {
  testing::RecordingProvider rec;
  const LayoutResult r = create(shipped(), kModule, rec.provider());
  EXPECT_EQ(rec.callbackNames(),
            (std::vector<std::string>{"charge", "get", "oldPlayer", "loginGift", "close"}));
  const auto info585 = child(r.root(), "info585");
  const auto fourIcon = child(child(r.root(), "info533"), "n_fourIcon");
  // Entry i belongs to callback i above. The first four lie inside hidden panels, so being hidden
  // does not keep a button from being offered to the provider.
  const Node* expected[] = {child(info585, "cost").get(), child(info585, "getBt").get(),
                            child(fourIcon, "btn_old").get(), child(fourIcon, "btn_else").get(),
                            child(r.root(), "close").get()};
  for (std::size_t i = 0; i < rec.requests.size(); ++i) {
    SCOPED_TRACE(rec.requests[i].callback);
    EXPECT_EQ(rec.requests[i].file, "newMainView.json");
    EXPECT_EQ(rec.requests[i].node, expected[i]);
    // Asked before the button is attached to its parent.
    EXPECT_FALSE(rec.requests[i].hadParent);
    EXPECT_EQ(rec.requests[i].node->kind(), engine::NodeKind::Button);
  }
  EXPECT_FALSE(child(info585, "getBt")->isVisible());  // hidden, and wired all the same
  // A tap on close runs its handler.
  engine::tap(*r.root(), centreOf(*child(r.root(), "close")));
  // Building the tree runs no handler; the one entry comes from the tap above.
  EXPECT_EQ(rec.taps, (std::vector<std::string>{"close"}));
}

TEST(NewMainView, WithoutProviderCloseTakesTheTapAndNothingRuns) {
  const LayoutResult r = create(shipped(), kModule);
  const auto close = child(r.root(), "close");
  // The tap is still taken by the button, so it does not fall through to what lies beneath.
  EXPECT_EQ(engine::tap(*r.root(), centreOf(*close)), close.get());
  EXPECT_FALSE(static_cast<engine::Widget&>(*close).hasClickHandler());
  // The hidden panels take no taps: their buttons lie under hidden slots.
  const auto cost = child(child(r.root(), "info585"), "cost");
  EXPECT_NE(engine::hitTest(*r.root(), centreOf(*cost)), cost.get());
  // Showing the panel is enough: the button itself was not hidden, only its parent.
  child(r.root(), "info585")->setVisible(true);
  EXPECT_EQ(engine::hitTest(*r.root(), centreOf(*cost)), cost.get());
}

TEST(NewMainView, TimeTextGrowsToTheRightFromItsLeftEdge) {
  const LayoutResult r = create(shipped(), kModule);
  auto& time = static_cast<engine::Text&>(*child(r.root(), "time"));
  EXPECT_TRUE(time.isAutoSized());
  // An anchor at x = 0 fixes the left edge, so added width goes to the right. With an anchor of
  // 0.5, the text would grow to both sides.
  EXPECT_EQ(time.anchorPoint().x, 0);
  // A copy of the box, kept to compare with the one after the text changes.
  const engine::Rect before = time.worldBoundingBox();
  EXPECT_NEAR(before.minX(), 272.8, 0.05);
  // Changing the string resizes an auto-sized text at once; no frame has to pass before the box is
  // read again.
  time.setString(time.string() + " - 2008-10-10");
  const engine::Rect after = time.worldBoundingBox();
  EXPECT_DOUBLE_EQ(after.minX(), before.minX());
  EXPECT_GT(after.maxX(), before.maxX());
}

TEST(NewMainView, ArmaturesPlayLoopingAndParticleBlends) {
  // Declared before the result, so it is destroyed after the tree that was built with it.
  engine::Context ctx;
  const LayoutResult r = create(shipped(), kModule, {}, &ctx);
  int armatures = 0;
  r.root()->visitPreOrder([&](Node& n, int) {
    if (n.kind() != engine::NodeKind::Armature) return;
    ++armatures;
    auto& a = static_cast<engine::Armature&>(n);
    SCOPED_TRACE(a.name());
    // The data file must be known to the context's store, since this is the context that was
    // handed to create().
    EXPECT_TRUE(ctx.armatures().isRegistered(a.dataFile()));
    EXPECT_FALSE(a.armatureName().empty());
    // Already playing right after the build, with no play call and no stepped frame.
    EXPECT_TRUE(a.animation().isPlaying());
    EXPECT_TRUE(a.animation().isLooping());
    EXPECT_EQ(a.animation().durationTo(), -1);
  });
  // Shows that the checks in the walk ran, and on how many nodes.
  EXPECT_EQ(armatures, 9);
  const auto info585 = child(r.root(), "info585");
  EXPECT_EQ(static_cast<engine::Armature&>(*child(child(info585, "cost"), "sg"))
                .animation()
                .currentMovementID(),
            "chongzhianniu_sg");
  auto& guang = static_cast<engine::ParticleSystem&>(*child(info585, "guang"));
  EXPECT_EQ(guang.file(), "assetsRes/res/activity/happyNewyear/effect/lizi_jinsediandian.plist");
  EXPECT_EQ(guang.blendFunc(), (engine::BlendFunc{774, 1}));
  // Equal skew on both axes amounts to a plain rotation, here by 90 degrees.
  EXPECT_EQ(guang.rotationSkew(), (engine::Vec2{90, 90}));
  EXPECT_TRUE(guang.isActive());
}

TEST(NewMainView, StartStatesOfTheFrame) {
  const LayoutResult r = create(shipped(), kModule);
  // Of the two side images, only the left one is mirrored.
  EXPECT_TRUE(static_cast<engine::ImageView&>(*child(r.root(), "img_l")).isFlippedX());
  EXPECT_FALSE(static_cast<engine::ImageView&>(*child(r.root(), "img_r")).isFlippedX());
  auto& list = static_cast<engine::ListView&>(*child(r.root(), "listView"));
  EXPECT_EQ(list.direction(), engine::ScrollDirection::Horizontal);
  EXPECT_EQ(list.gravity(), engine::ListGravity::CenterVertical);
  EXPECT_TRUE(list.isClippingEnabled());
  EXPECT_FALSE(list.drawsBackground());
  // The list starts empty and has a fixed size, so its width does not come from its items.
  EXPECT_TRUE(list.children().empty());
  EXPECT_EQ(list.contentSize(), (engine::Size{696, 190}));
  auto& close = static_cast<engine::Button&>(*child(r.root(), "close"));
  EXPECT_EQ(close.titleText(), "");
  EXPECT_EQ(close.titleFontSize(), 14);
  EXPECT_EQ(close.titleColor(), (engine::Color3{65, 65, 70}));
  close.setTitleText("X");  // a later title shows in the layout's style
  EXPECT_EQ(close.titleFontSize(), 14);
  auto& day = static_cast<engine::BitmapText&>(
      *child(child(child(r.root(), "info533"), "loginNode"), "img_day"));
  EXPECT_EQ(day.fntFile(), "assetsRes/font/yellow9.fnt");
  // Measured before the string changes. Two digits come out at exactly twice the width because the
  // digits of this font take equal room.
  const double oneDigit = day.contentSize().width;
  day.setString("15");
  EXPECT_DOUBLE_EQ(day.contentSize().width, 2 * oneDigit);
  // The tint of hua, the opacity of deng.
  EXPECT_EQ(child(child(r.root(), "back"), "hua")->color(), (engine::Color3{241, 50, 50}));
  EXPECT_EQ(child(child(r.root(), "tian"), "deng")->opacity(), 153);
}

TEST(NewMainView, CascadesPassThroughPanelsButNotFromTheTop) {
  const LayoutResult r = create(shipped(), kModule);
  const auto info585 = child(r.root(), "info585");
  const auto human = child(info585, "human");
  // If the root's opacity reached the panels, "human" would show about 10 * 102 / 255 = 4 below.
  // It shows 102, so the cascade starts at the panel and not at the root.
  r.root()->setOpacity(10);
  EXPECT_EQ(info585->displayedOpacity(), 255);
  // Set on the panel only. The child must pick up both the opacity and the colour.
  info585->setOpacity(102);
  info585->setColor({255, 0, 0});
  EXPECT_EQ(human->displayedOpacity(), 102);
  EXPECT_EQ(human->displayedColor(), (engine::Color3{255, 0, 0}));
  EXPECT_FALSE(human->isVisibleInTree());  // under the hidden slot
}

TEST(NewMainView, TwoCallsGiveIndependentTrees) {
  testing::RecordingProvider rec;
  const LayoutResult a = create(shipped(), kModule, rec.provider());
  const LayoutResult b = create(shipped(), kModule, rec.provider());
  // Five requests for each call: the second build asks again and does not reuse the handlers of
  // the first.
  EXPECT_EQ(rec.requests.size(), 10u);
  child(a.root(), "info585")->setVisible(true);
  // The two trees are changed in different ways, one by visibility and one by removal. Tree b
  // keeps its 21 children while a drops to 20.
  child(a.root(), "close")->removeFromParent();
  EXPECT_FALSE(child(b.root(), "info585")->isVisible());
  EXPECT_EQ(b.root()->children().size(), 21u);
  EXPECT_EQ(a.root()->children().size(), 20u);
}

}  // namespace
}  // namespace quorin::stu
