/*
 * Builds the chat library layout afresh in each test and checks the tree, its lookup keys, its
 * timelines and its touch behaviour. Many names repeat in this layout, so the tests reach a node
 * either by walking down from the root with child(), or through the keyed lookup, which gives the
 * last node of that name. The result holds the tree, and the raw pointers and references taken
 * from it are used while it is in scope. Tests that tap a node first move it into a scene of its
 * own.
 */
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/button.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/slider.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/tree_json.hpp>

#include "helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::TimelineKind;
using testing::child;

constexpr const char* kModule = "chat.library";

// Works on the world box, so the point already includes the placement of the parents. Take it
// after a node has been moved to another scene, not before.
engine::Vec2 centreOf(const Node& n) {
  const engine::Rect b = n.worldBoundingBox();
  return {b.minX() + b.size.width / 2, b.minY() + b.size.height / 2};
}

// The rank row's medal image of that name, under items/box_0/rankImg.
Node::Ptr medal(const LayoutResult& r, const std::string& name) {
  // The walk has to start at "items": a lookup of "box_0" by key gives the loose template instead,
  // and "img1" and "img2" are also names of other nodes.
  return child(child(child(child(r.root(), "items"), "box_0"), "rankImg"), name);
}

TEST(Library, TreeShapeAndGroups) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.root()->subtreeSize(), 226u);
  EXPECT_EQ(testing::greatestDepth(*r.root()), 5);
  ASSERT_EQ(r.root()->children().size(), 24u);
  EXPECT_EQ(child(r.root(), "buttons")->subtreeSize(), 33u);
  EXPECT_EQ(child(r.root(), "items")->subtreeSize(), 74u);
  EXPECT_EQ(child(r.root(), "UI")->subtreeSize(), 69u);
  EXPECT_EQ(child(r.root(), "UI")->children().size(), 27u);
  for (const char* group : {"buttons", "items", "UI"}) {
    // The cast is unchecked and relies on the three groups being panels in the layout.
    auto& p = static_cast<engine::Panel&>(*child(r.root(), group));
    EXPECT_EQ(p.contentSize(), (engine::Size{500, 500})) << group;
    EXPECT_TRUE(p.drawsBackground()) << group;
    EXPECT_EQ(p.backgroundColor(), (engine::Color3{150, 200, 255})) << group;
    EXPECT_EQ(p.backgroundColorOpacity(), 102) << group;
    EXPECT_TRUE(p.isTouchEnabled()) << group;
  }
  std::set<std::string> names;
  r.root()->visitPreOrder([&](Node& n, int) { names.insert(n.name()); });
  // The set folds repeated names together, which is why it holds 167 entries for a tree of 226
  // nodes. The keyed lookup has the same number of keys.
  EXPECT_EQ(names.size(), 167u);
}

TEST(Library, KeysHoldTheLastNodeOfEachName) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  EXPECT_EQ(r.node("Node"), r.root());
  // One key for each distinct name, so a repeated name takes no second key.
  EXPECT_EQ(r.nodeKeys().size(), 167u);
  const auto ui = child(r.root(), "UI");
  // The last argument picks among siblings of the same name, counted from 0.
  const auto firstTop = child(ui, "top", 0), secondTop = child(ui, "top", 1);
  EXPECT_EQ(r.node("btnClose"), child(secondTop, "btnClose"));
  EXPECT_NE(child(firstTop, "btnClose"), r.node("btnClose"));  // still in the tree
  EXPECT_EQ(r.node("top"), secondTop);
  // box_0: the loose template, not the rank row inside items.
  const auto looseBox = r.node("box_0");
  // Both boxes are called "box_0", so the parent and the size are what show which of them the key
  // holds.
  EXPECT_EQ(looseBox->parent(), r.root().get());
  EXPECT_EQ(looseBox->contentSize(), (engine::Size{580, 130}));
  EXPECT_NE(looseBox->getChildByName("imgHeadBg"), nullptr);
  EXPECT_EQ(child(child(r.root(), "items"), "box_0")->parent()->name(), "items");
  // Image_1: the background in box_0; the loose one is a child of root.
  EXPECT_EQ(r.node("Image_1")->parent(), looseBox.get());
  EXPECT_EQ(r.node("Image_1")->contentSize(), (engine::Size{608, 148}));
  EXPECT_EQ(child(r.root(), "Image_1")->contentSize(), (engine::Size{750, 335}));
  // A few more keys of repeated names, by where the last one lies.
  EXPECT_EQ(r.node("title")->parent(), child(r.root(), "btn1").get());
  // The parent identifies the node in these checks, since the name alone fits several.
  EXPECT_EQ(r.node("content")->parent(), child(ui, "chatPanel").get());
  EXPECT_EQ(r.node("Image_3")->parent(), r.root().get());
  EXPECT_EQ(r.node("btn")->parent(), child(r.root(), "buttons").get());
  EXPECT_EQ(r.node("img2")->parent(), child(secondTop, "img2")->parent());
}

TEST(Library, TimelineKeysAreTheLastThreeAndBoundToTheMedals) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& all = r.animation()->timelines();
  ASSERT_EQ(all.size(), 9u);
  // Timelines are keyed by kind, and the later one replaces the earlier. Nine timelines come in
  // three groups of three, so the last group, indices 6 to 8, keeps the keys.
  EXPECT_EQ(r.timeline(TimelineKind::Position), all[6]);
  EXPECT_EQ(r.timeline(TimelineKind::Scale), all[7]);
  EXPECT_EQ(r.timeline(TimelineKind::RotationSkew), all[8]);
  // The medals in the order their groups come, with img3 before img2. The index splits into i / 3
  // for the medal and i % 3 for the kind: i = 5 is img3 with kind 2. This ties the test to the
  // order of the TimelineKind values.
  const char* order[] = {"img1", "img3", "img2"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->target(), medal(r, order[i / 3])) << i;
    EXPECT_EQ(all[i]->kind(), static_cast<TimelineKind>(i % 3)) << i;
    ASSERT_EQ(all[i]->frames().size(), 1u);
  }
  // The keyed img2 is another node (in the second top bar); the timeline is not on it.
  EXPECT_NE(r.node("img2"), medal(r, "img2"));
  EXPECT_NE(r.node("img1"), medal(r, "img1"));
}

TEST(Library, PlayingTheAnimationChangesNothingElse) {
  const LayoutResult r = create(shipped(), kModule);
  // The positions are noted before anything is disturbed, and the medals themselves are the keys
  // so that the later walk can skip them.
  std::map<Node*, engine::Vec2> medals;
  for (const char* m : {"img1", "img2", "img3"})
    medals[medal(r, m).get()] = medal(r, m)->position();
  for (auto& [n, _] : medals) {
    n->setScale(3);  // moved away so the timelines visibly restore it
    n->setRotationSkew(10, 10);
  }
  // Taken after the medals were scaled and skewed but before playing. The dump of a medal's parent
  // therefore still shows the disturbed values among its children, and these are left out of the
  // comparison below.
  std::vector<std::pair<Node*, std::string>> before;
  r.root()->visitPreOrder([&](Node& n, int) {
    if (!medals.count(&n)) before.emplace_back(&n, treeToJson(n).dump());
  });
  // No clock is stepped in this test, so the call itself has to apply frame 0.
  r.animation()->gotoFrameAndPlay(0);
  for (auto& [n, pos] : medals) {
    // The positions were not moved above. This checks that the frame's position agrees with the
    // one the layout gave the medal.
    EXPECT_NEAR(n->position().x, pos.x, 1e-3);
    EXPECT_NEAR(n->position().y, pos.y, 1e-3);
    EXPECT_EQ(n->scaleX(), 1);
    EXPECT_EQ(n->scaleY(), 1);
    EXPECT_EQ(n->rotationSkew(), (engine::Vec2{0, 0}));
  }
  // Every other node keeps its own properties (its children may be medals).
  for (auto& [n, dump] : before) {
    auto own = nlohmann::json::parse(treeToJson(*n).dump());
    auto old = nlohmann::json::parse(dump);
    own.erase("children");
    old.erase("children");
    EXPECT_EQ(own, old) << n->name();
  }
}

TEST(Library, TheAnimationRunsOnTheContextsFramesOnceRunOnItsRoot) {
  engine::Context ctx;
  const LayoutResult r = create(shipped(), kModule, {}, &ctx);
  // The root has to be in the context's scene for the stepped frames to reach the animation. After
  // that, runOn ties the animation to the root, and only then is it played.
  ctx.scene()->addChild(r.root());
  EXPECT_EQ(r.root()->numberOfRunningActions(), 0u);  // built attached to nothing
  r.animation()->runOn(*r.root());
  r.animation()->gotoFrameAndPlay(0);
  EXPECT_TRUE(r.animation()->isPlaying());
  const auto img2 = medal(r, "img2");
  // gotoFrameAndPlay has already applied frame 0 by now, so a scale of 1 after the step can come
  // only from the stepped frame.
  img2->setScale(3);  // moved away after play: the next frame puts it back
  ctx.clock().stepFrames(1);
  EXPECT_EQ(img2->scaleX(), 1);
  EXPECT_FALSE(r.animation()->isPlaying());  // duration 0: done on its first frame
  r.root()->removeFromParent();
  EXPECT_EQ(r.animation()->host(), nullptr);  // stopped with its node
}

TEST(Library, ProviderAskedNineTimesInCreationOrder) {
  testing::RecordingProvider rec;
  const LayoutResult r = create(shipped(), kModule, rec.provider());
  // "close" comes twice because each of the two "top" bars has its own close button.
  EXPECT_EQ(rec.callbackNames(),
            (std::vector<std::string>{"prerank", "close", "close", "blackEvent", "chatEvent",
                                      "rewardEvent", "goldBuy", "tiEvent1", "showPlayerView"}));
  const auto ui = child(r.root(), "UI");
  // Same order as the names above, so entry i is the node that asked for callback i. For the two
  // close requests, only the node tells them apart.
  const Node* expected[] = {child(child(child(r.root(), "buttons"), "btnBg"), "btn").get(),
                            child(child(ui, "top", 0), "btnClose").get(),
                            child(child(ui, "top", 1), "btnClose").get(),
                            child(ui, "blackBtn").get(),
                            child(ui, "chatPanel").get(),
                            child(r.root(), "btnTip").get(),
                            child(child(r.root(), "goldBox"), "btnGold").get(),
                            child(r.root(), "tiBtn").get(),
                            child(child(r.root(), "box_0"), "imgHeadBg").get()};
  for (std::size_t i = 0; i < rec.requests.size(); ++i) {
    SCOPED_TRACE(rec.requests[i].callback);
    EXPECT_EQ(rec.requests[i].file, "library.json");
    EXPECT_EQ(rec.requests[i].node, expected[i]);
    // The provider is asked before the node joins its parent and before its own children exist. A
    // provider can use the node itself at that moment, but not its surroundings.
    EXPECT_FALSE(rec.requests[i].hadParent);
    EXPECT_EQ(rec.requests[i].children, 0u);
    // Read from the finished tree: a node with a callback takes touches, whichever widget kind it
    // is.
    EXPECT_TRUE(static_cast<const engine::Widget*>(expected[i])->isTouchEnabled());
  }
  // Callbacks are not limited to buttons; here a panel and an image view carry one.
  EXPECT_EQ(expected[4]->kind(), engine::NodeKind::Panel);
  EXPECT_EQ(expected[8]->kind(), engine::NodeKind::ImageView);
}

TEST(Library, TapsRunHandlersOnlyWhenWired) {
  for (bool wired : {false, true}) {
    SCOPED_TRACE(wired);
    testing::RecordingProvider rec;
    const LayoutResult r =
        wired ? create(shipped(), kModule, rec.provider()) : create(shipped(), kModule);
    // Each template tapped alone, as a screen would show it.
    for (const char* name : {"btnTip", "tiBtn"}) {
      // This pointer keeps the node alive between leaving the old parent and joining the new
      // scene.
      const auto n = child(r.root(), name);
      auto scene = Node::create();
      n->removeFromParent();
      scene->addChild(n);
      // The tap finds the node whether or not a handler is wired. The difference shows only in the
      // list of recorded taps below. The centre is computed here, after the move, so it fits the
      // new scene.
      EXPECT_EQ(engine::tap(*scene, centreOf(*n)), n.get()) << name;
    }
    const std::vector<std::string> expected =
        wired ? std::vector<std::string>{"rewardEvent", "tiEvent1"} : std::vector<std::string>{};
    EXPECT_EQ(rec.taps, expected);
  }
}

TEST(Library, TouchOffButtonInsideAButtonPassesTheTapToTheOuterOne) {
  const LayoutResult r = create(shipped(), kModule);
  const auto buttons = child(r.root(), "buttons");
  // There is more than one "btnEnter" under "buttons"; this takes the first.
  const auto outer = child(buttons, "btnEnter", 0);
  const auto inner = child(outer, "title");
  EXPECT_FALSE(static_cast<engine::Widget&>(*inner).isTouchEnabled());
  auto scene = Node::create();
  outer->removeFromParent();
  scene->addChild(outer);
  // The point is the centre of the inner button, not of the outer one. With touch off, the inner
  // one is passed over and the button around it is hit.
  EXPECT_EQ(engine::hitTest(*scene, centreOf(*inner)), outer.get());
}

TEST(Library, KindSpecificTemplates) {
  const LayoutResult r = create(shipped(), kModule);
  const auto ui = child(r.root(), "UI");
  // blackBtn has only a disabled image: nothing drawn while enabled.
  auto& black = static_cast<engine::Button&>(*child(ui, "blackBtn"));
  EXPECT_TRUE(black.normalTexture().empty());
  EXPECT_FALSE(black.disabledTexture().empty());
  EXPECT_EQ(black.displayedTexture(), "");
  // faceBg: an image view with a direct image-view child "face".
  const auto face = child(r.root(), "faceBg")->getChildByName("face");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->kind(), engine::NodeKind::ImageView);
  // The scroll view takes no touches and has nothing to scroll.
  auto& scroll = static_cast<engine::ScrollView&>(*child(child(r.root(), "box"), "scrollView"));
  EXPECT_FALSE(scroll.isTouchEnabled());
  // Equal sizes leave no distance to scroll.
  EXPECT_EQ(scroll.innerContainerSize(), scroll.contentSize());
  // The message field: hint, limit and wrapping.
  auto& mes = static_cast<engine::TextField&>(*r.node("mes"));
  EXPECT_EQ(mes.placeholder(), "点击这里输入信息");
  // The field holds no text yet, so it displays the hint.
  EXPECT_EQ(mes.displayedString(), "点击这里输入信息");
  EXPECT_TRUE(mes.isMaxLengthEnabled());
  EXPECT_EQ(mes.maxLength(), 40);
  EXPECT_TRUE(mes.isLineBreakWithoutSpace());
  // Sprites blend premultiplied.
  int sprites = 0;
  r.root()->visitPreOrder([&](Node& n, int) {
    // Returning here only skips this node; the walk goes on.
    if (n.kind() != engine::NodeKind::Sprite) return;
    ++sprites;
    EXPECT_EQ(static_cast<engine::Sprite&>(n).blendFunc(), engine::kBlendPremultiplied);
  });
  // The count also makes sure that the blend check above really ran.
  EXPECT_EQ(sprites, 6);
}

TEST(Library, PercentPlacedNodesFollowTheirParents) {
  const LayoutResult r = create(shipped(), kModule);
  const auto slider = r.node("Slider");
  EXPECT_EQ(slider->kind(), engine::NodeKind::Slider);
  EXPECT_EQ(static_cast<engine::Slider&>(*slider).percent(), 100);
  auto track = r.node("Image_sliderBg");
  const engine::Size ts = track->contentSize();
  // A copy taken before the resize, because the slider moves as soon as the track changes size.
  const engine::Vec2 p = slider->position();
  // Different factors for the two axes show that x follows the width and y the height. With equal
  // factors, a mix-up of the axes would go unnoticed.
  track->setContentSize({ts.width * 2, ts.height * 3});
  EXPECT_NEAR(slider->position().x, p.x * 2, 1e-9);
  EXPECT_NEAR(slider->position().y, p.y * 3, 1e-9);

  const auto dateImg = r.node("dateImg");
  const auto box = r.node("box");
  // The image sits at half the width of the box, so a width of 1000 puts it at 500.
  EXPECT_NEAR(dateImg->position().x, box->contentSize().width / 2, 1e-9);
  const double y = dateImg->position().y;
  box->setContentSize({1000, 500});
  EXPECT_NEAR(dateImg->position().x, 500, 1e-9);
  EXPECT_EQ(dateImg->position().y, y);  // only x follows

  const auto slText = r.node("slText");
  const engine::Vec2 s = slText->position();
  // Shrinking the parent to half must bring both coordinates down to half.
  slText->parent()->setContentSize(
      {0.5 * slText->parent()->contentSize().width, 0.5 * slText->parent()->contentSize().height});
  EXPECT_NEAR(slText->position().x, s.x / 2, 1e-9);
  EXPECT_NEAR(slText->position().y, s.y / 2, 1e-9);
}

TEST(Library, TwoCallsGiveSeparateTemplatesAndTimelines) {
  const LayoutResult a = create(shipped(), kModule);
  const LayoutResult b = create(shipped(), kModule);
  EXPECT_NE(a.node("btnClose"), b.node("btnClose"));
  for (const auto& t : b.animation()->timelines()) {
    // Climbs from the timeline's target to the topmost node. That must be the root of b, which
    // shows that the second call did not bind its timelines to nodes of the first.
    const Node* n = t->target().get();
    while (n->parent()) n = n->parent();
    EXPECT_EQ(n, b.root().get());
  }
}

}  // namespace
}  // namespace quorin::stu
