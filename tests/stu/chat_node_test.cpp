// The chat catalogue scene stu/chat/Node: a plain layout with the chat box
// panel, the clip panel and two runs of loose images.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/panel.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/stu/layout_library.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::NodeKind;
using testing::child;
using testing::childNames;
using testing::imageOf;
using testing::kPlaceholder;
using testing::nodesBelowRoot;

// Checks one shipped scene against fixed facts. The tests build their own trees from this module
// name, so a change made to a tree in one test cannot reach another. They find nodes by name, by
// child index or by walking the tree, then compare kinds, files, tags, sizes, margins and
// positions with tables. The numbers depend on one another: the 182 nodes below the root are its
// 166 children, the 15 children of box and the one child of Panel_9, so adding or removing a node
// shifts counts, indices and places in several tests at once.
constexpr const char* kModule = "chat/Node";

// The kind check does not stop the function: a wrong kind is reported and the cast still runs. The
// reference owns nothing, so the caller must keep the node or its tree alive while using it.
const engine::Panel& panel(const Node::Ptr& n) {
  EXPECT_EQ(n->kind(), NodeKind::Panel) << n->name();
  return static_cast<const engine::Panel&>(*n);
}

TEST(ChatNode, CountsByKindFilesAndTags) {
  const LayoutResult r = create(shipped(), kModule);
  // The root is counted here, 1 + 182. The kind table below adds up to 182 because its walk leaves
  // the root out.
  EXPECT_EQ(r.root()->subtreeSize(), 183u);
  std::map<NodeKind, int> kinds;
  std::map<std::string, int> files;
  std::map<int, int> tags;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    ++kinds[n->kind()];
    // imageOf gives an empty string for the panels and the texts, so they add no file. The 176
    // sprites and 2 image views leave 178 pictures to count.
    if (const std::string f = imageOf(*n); !f.empty()) ++files[f];
    // Fatal, because the next line reads the optional tag.
    ASSERT_TRUE(n->tag()) << n->name();
    ++tags[*n->tag()];
  }
  EXPECT_EQ(kinds, (std::map<NodeKind, int>{{NodeKind::Panel, 2},
                                            {NodeKind::Text, 2},
                                            {NodeKind::Sprite, 176},
                                            {NodeKind::ImageView, 2}}));
  // The 178 pictures come from 169 files: the placeholder 4 times, six files twice and 162 files
  // once. The size is checked before the next line, whose operator[] would add a missing key.
  EXPECT_EQ(files.size(), 169u);
  EXPECT_EQ(files[kPlaceholder], 4);
  std::set<std::string> twice;
  for (const auto& [f, count] : files) {
    EXPECT_LE(count, f == kPlaceholder ? 4 : 2) << f;
    // Drops the 14 characters of the folder so that the set below can list short names. The
    // placeholder stays out because its count is 4.
    if (count == 2) twice.insert(f.substr(std::string("assetsRes/res/").size()));
  }
  // Two of the six are the rank pictures that a sprite and an image view both show.
  EXPECT_EQ(twice, (std::set<std::string>{"rank/13-4.png", "rank/13-2-.png", "lover/5.png",
                                          "lover/5_1.png", "lover/6.png", "lover/6_1.png"}));
  // Tags from 68 to 2118; 25 values on two nodes each, none on three; no 616.
  EXPECT_EQ(tags.begin()->first, 68);
  EXPECT_EQ(tags.rbegin()->first, 2118);
  std::vector<int> repeated;
  for (const auto& [tag, count] : tags) {
    EXPECT_LE(count, 2) << tag;
    if (count == 2) repeated.push_back(tag);
  }
  // These 13 values and the 12 from 193 to 204 make the 25. The map yields the repeated tags in
  // ascending order and the run belongs between 188 and 218, so the list must be sorted before the
  // two vectors can be equal.
  std::vector<int> want = {73, 77, 143, 144, 159, 188, 218, 240, 252, 290, 291, 292, 293};
  for (int t = 193; t <= 204; ++t) want.push_back(t);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(repeated, want);
  EXPECT_FALSE(tags.count(616));
}

// A plain result holds the root and the animation as keys but no node names, yet node still finds
// the nodes by name. The loop over holds and the lookups after it show the two sides of this with
// the same names.
TEST(ChatNode, PlainResultReachesNodesThroughTheLookup) {
  const LayoutResult r = testing::createAskingNoCallback(kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Plain);
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  EXPECT_TRUE(r.nodeKeys().empty());
  for (const char* name : {"Node", "box", "Panel_9", "Sprite_33", "Text_1", "h23_2"})
    EXPECT_FALSE(r.holds(name)) << name;
  EXPECT_EQ(r.node("box"), child(r.root(), "box"));
  // Sprite_33 is two levels down, so the lookup has to go below the root's own children.
  EXPECT_EQ(r.node("Sprite_33"), child(child(r.root(), "Panel_9"), "Sprite_33"));
  EXPECT_EQ(r.node("Text_2")->parent(), r.node("box").get());
  EXPECT_EQ(r.node("Sprite_7")->parent(), r.root().get());
  EXPECT_EQ(r.node("nothing"), nullptr);
  // The top node and the timeline.
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    // A fatal failure inside the helper ends just the helper. This wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(testing::expectMadeBelowRoot(*n));
    if (n->isWidget()) {
      EXPECT_FALSE(static_cast<engine::Widget&>(*n).hasClickHandler()) << n->name();
    }
  }
  // A second call shares no node with the first.
  const LayoutResult again = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(r, again);  // the same tree without a provider
  // Changes the first tree and looks at the second, where Panel_9 must still have its child. This
  // comes last because the comparison above needs both trees whole.
  r.node("Sprite_33")->removeFromParent();
  EXPECT_EQ(again.node("Panel_9")->children().size(), 1u);
}

TEST(ChatNode, TopNodeChildrenInCreationOrder) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  // Fatal, since the fixed places below reach up to kids[165].
  ASSERT_EQ(kids.size(), 166u);
  // (1-based child number, name, image below "assetsRes/res/" or the placeholder)
  struct Case {
    std::size_t place;
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {3, "headline172_1", "headline/headline172.png"},
      {4, "Sprite_7", "look/houseName/9_1.png"},
      {17, "vip10_1_3", "vip/vip10_1.png"},
      {26, "vip9_1_12", "vip/vip9_1.png"},
      {27, "Sprite_10", ""},
      {28, "Sprite_12", ""},
      {46, "Sprite_26", "lover/5_2.png"},
      {65, "type32_1_1", "activity/type32_1.png"},
      {81, "Sprite_56", "hint/duty/1_1.png"},
      {92, "Sprite_67", "hint/duty/2_1.png"},
      {101, "Sprite_76", "hint/duty/9_1.png"},
      {102, "act44_1", ""},
      {103, "type44_2", ""},
      {132, "act44_2", "activity/act44.png"},
      {136, "role1_1", "rebel/half/role1.png"},
      {148, "Sprite_94", "package/itemicon/187.png"},
      {165, "h22_1", "palaceA/hname/h22.png"},
      {166, "h23_2", "palaceA/hname/h23.png"},
  };
  EXPECT_EQ(kids[0]->name(), "box");
  EXPECT_EQ(kids[1]->name(), "Panel_9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table counts from 1 and the vector from 0: place 3 is kids[2], the first child after the
    // two panels.
    const Node& n = *kids[c.place - 1];
    EXPECT_EQ(n.name(), c.name);
    EXPECT_EQ(n.kind(), NodeKind::Sprite);
    // The folder is built as a std::string so that both branches of the choice convert to one type
    // and text is compared, not pointers.
    EXPECT_EQ(imageOf(n), *c.file ? std::string("assetsRes/res/") + c.file : kPlaceholder);
  }
  // All 164 loose images are sprites without children.
  for (std::size_t i = 2; i < kids.size(); ++i) {
    EXPECT_EQ(kids[i]->kind(), NodeKind::Sprite) << i;
    EXPECT_TRUE(kids[i]->children().empty()) << i;
  }
  EXPECT_EQ(
      childNames(*kids[0]),
      (std::vector<std::string>{"extra144_1", "Text_1", "Sprite_1", "Text_2", "Image_51",
                                "Image_51_1_0", "Sprite_2", "Sprite_3", "Sprite_4", "Sprite_5",
                                "act19_1", "type19_2", "act20_1", "Sprite_6", "Sprite_8"}));
  EXPECT_EQ(childNames(*kids[1]), (std::vector<std::string>{"Sprite_33"}));
  // Sprite_1 to Sprite_110 each name exactly one node.
  for (int i = 1; i <= 110; ++i) {
    // Names are compared whole, so Sprite_10 does not count towards Sprite_1. The walk covers the
    // panels as well as the loose images, since some of these sprites, such as Sprite_33, are
    // inside them.
    int count = 0;
    r.root()->visitPreOrder(
        [&](Node& n, int) { count += n.name() == "Sprite_" + std::to_string(i); });
    EXPECT_EQ(count, 1) << i;
  }
}

TEST(ChatNode, PanelsTheirBackgroundsAndClipping) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* name;
    bool clipping;
    int opacity;
    double w, h;
  };
  for (const Case c : {Case{"box", false, 102, 200, 200}, Case{"Panel_9", true, 0, 690, 400}}) {
    SCOPED_TRACE(c.name);
    // Kept in a variable because p below refers into this node.
    const auto node = child(r.root(), c.name);
    const engine::Panel& p = panel(node);
    EXPECT_EQ(p.isClippingEnabled(), c.clipping);
    EXPECT_EQ(p.backgroundColorType(), engine::BackgroundColorType::Solid);
    EXPECT_EQ(p.backgroundColor(), (engine::Color3{150, 200, 255}));
    EXPECT_EQ(p.backgroundColorOpacity(), c.opacity);
    EXPECT_TRUE(p.isTouchEnabled());
    EXPECT_FALSE(p.hasClickHandler());
    EXPECT_FALSE(p.isContentAdaptEnabled());
    EXPECT_EQ(p.anchorPoint(), (engine::Vec2{0, 0}));
    EXPECT_EQ(p.contentSize(), (engine::Size{c.w, c.h}));
    // With the anchor at (0, 0) and the parent taken as 0 x 0, box at (x, y) must have left x,
    // bottom y, right -x - 200 and top -y - 200.
    testing::expectMargins(p.layoutComponent()->margins(), testing::ruleMargins(p));
    EXPECT_EQ(p.layoutComponent()->percentPosition(), (engine::Vec2{0, 0}));
  }
}

// Inside a panel every child carries all four percentages against the panel's
// size; no loose image carries any.
TEST(ChatNode, PanelChildrenCarryAllFourPercentages) {
  struct Case {
    const char* name;
    double px, py, pw, ph;
  };
  // Percentages are fractions of the panel's size, rounded to four places. For extra144_1 in the
  // 200 x 200 panel, 0.5750 gives a width of 115 and -2.5020 an x of about -500.40. Half the width
  // less is the left margin of about -557.90, and 200 + 557.90 - 115 is the right one of about
  // 642.90.
  const Case cases[] = {
      {"extra144_1", -2.5020, 0.4119, 0.5750, 0.5750},
      {"Text_1", -2.5697, 0.9032, 0.2800, 0.1400},
      {"Sprite_1", -1.6372, 0.4259, 0.5750, 0.5750},
      {"Text_2", -1.6332, 0.9262, 0.4150, 0.1000},
      {"Image_51", -1.4895, -0.1023, 0.5600, 0.1500},
      {"Image_51_1_0", -1.4738, -0.2497, 0.5750, 0.1500},
      {"Sprite_2", -2.4669, -0.0876, 0.7100, 0.1950},
      {"Sprite_5", -2.4669, -0.0876, 0.7100, 0.1950},
      {"act19_1", -0.8519, 0.5221, 0.5300, 0.4700},
      {"type19_2", -0.7887, 0.2979, 0.5700, 0.1550},
      {"act20_1", -0.2704, 0.5521, 0.3750, 0.3700},
      {"Sprite_6", -2.3666, 1.4593, 0.5750, 0.5750},
      {"Sprite_8", -1.6744, 1.4653, 0.5750, 0.5750},
      {"Sprite_33", 0.4665, 0.6396, 0.9971, 1.3725},
  };
  const LayoutResult r = create(shipped(), kModule);
  using testing::fourPlaces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::LayoutComponent& l = *r.node(c.name)->layoutComponent();
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().x), c.px);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().y), c.py);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentSize().width), c.pw);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentSize().height), c.ph);
  }
  // Goes over the children of both panels, so Sprite_3 and Sprite_4, which the table leaves out,
  // are checked here too.
  for (const char* name : {"box", "Panel_9"}) {
    const auto p = r.node(name);
    for (const auto& c : p->children()) {
      SCOPED_TRACE(c->name());
      const engine::LayoutComponent& l = *c->layoutComponent();
      EXPECT_NE(l.percentPosition().x, 0);
      EXPECT_NE(l.percentPosition().y, 0);
      EXPECT_NE(l.percentSize().width, 0);
      EXPECT_NE(l.percentSize().height, 0);
      // A text sizes itself to its string; its margins come from its layout size.
      const engine::Size own = c->name() == "Text_1"   ? engine::Size{56, 28}
                               : c->name() == "Text_2" ? engine::Size{83, 20}
                                                       : c->contentSize();
      // The size passed in replaces the node's content size in the rule. For the texts it agrees
      // with the table: 0.28 and 0.14 of 200 are 56 x 28, and 0.415 and 0.1 of 200 are 83 x 20.
      testing::expectMargins(l.margins(), testing::ruleMargins(*c, p->contentSize(), own));
    }
  }
  // The stated margins of extra144_1 against the 200 x 200 panel.
  testing::expectMargins(r.node("extra144_1")->layoutComponent()->margins(),
                         {-557.9019, 642.9019, 60.1195, 24.8805});
  // Starts after the two panels. The rule gets no parent size here and so uses 0 x 0, where left
  // and right add up to minus the node's width.
  for (std::size_t i = 2; i < r.root()->children().size(); ++i) {
    const Node& n = *r.root()->children()[i];
    SCOPED_TRACE(n.name());
    EXPECT_EQ(n.layoutComponent()->percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(n.layoutComponent()->percentSize(), (engine::Size{0, 0}));
    testing::expectMargins(n.layoutComponent()->margins(), testing::ruleMargins(n));
    EXPECT_EQ(n.anchorPoint(), (engine::Vec2{0.5, 0.5}));
  }
  // From the position (542.7173, -482.6812) and a size of 195 x 42: left is 542.7173 - 97.5, right
  // is -(542.7173 + 97.5), top is 482.6812 - 21 and bottom is -482.6812 - 21.
  testing::expectMargins(r.node("headline172_1")->layoutComponent()->margins(),
                         {445.2173, -640.2173, 461.6812, -503.6812});
}

TEST(ChatNode, TextsInTheDefaultFontAndTheFontFile) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* name;
    const char* font;
    double size;
    const char* string;
    double pw, ph;
  };
  for (const Case c : {Case{"Text_1", "", 28, "聊天", 0.28, 0.14},
                       Case{"Text_2", "assetsRes/xtzt.ttf", 20, "新增道具", 0.415, 0.1}}) {
    SCOPED_TRACE(c.name);
    const auto n = r.node(c.name);
    // Fatal, so that the cast below is not made on a node of another kind.
    ASSERT_EQ(n->kind(), NodeKind::Text);
    const auto& t = static_cast<const engine::Text&>(*n);
    EXPECT_EQ(t.fontName(), c.font);
    EXPECT_EQ(t.fontSize(), c.size);
    EXPECT_EQ(t.string(), c.string);
    EXPECT_TRUE(t.isContentAdaptEnabled());
    EXPECT_TRUE(t.isAutoSized());
    EXPECT_FALSE(t.textAreaSize());
    EXPECT_EQ(t.textColor(), (engine::Color3{255, 255, 255}));
    EXPECT_FALSE(t.outline());
    EXPECT_EQ(t.hAlign(), engine::HAlign::Left);
    // The layout's own size is read through the percentages. The content size is not compared,
    // because it follows the string.
    EXPECT_DOUBLE_EQ(testing::fourPlaces(t.layoutComponent()->percentSize().width), c.pw);
    EXPECT_DOUBLE_EQ(testing::fourPlaces(t.layoutComponent()->percentSize().height), c.ph);
  }
}

// Two rank images shown as image views at a size other than their 142 x 39.
TEST(ChatNode, ImageViewsDrawnAtTheirLayoutSize) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* view;
    const char* sprite;
    double w, h;
  };
  // Each view is paired with a sprite that must name the same file. The view is not the picture
  // scaled evenly: for Image_51, 112 of 142 is about 0.79 across and 30 of 39 about 0.77 up.
  for (const Case c :
       {Case{"Image_51", "Sprite_4", 112, 30}, Case{"Image_51_1_0", "Sprite_3", 115, 30}}) {
    SCOPED_TRACE(c.view);
    const auto n = r.node(c.view);
    ASSERT_EQ(n->kind(), NodeKind::ImageView);
    const auto& v = static_cast<const engine::ImageView&>(*n);
    EXPECT_FALSE(v.isContentAdaptEnabled());
    EXPECT_TRUE(v.isLayoutComponentEnabled());
    EXPECT_EQ(v.textureSource(), engine::TextureSource::File);
    EXPECT_EQ(v.contentSize(), (engine::Size{c.w, c.h}));
    EXPECT_EQ(v.texture(), imageOf(*r.node(c.sprite)));
    EXPECT_EQ(r.node(c.sprite)->contentSize(), (engine::Size{142, 39}));
  }
}

TEST(ChatNode, BlendByExtensionAndThePlaceholders) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<std::string> jpg, placeholders;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    if (n->kind() != NodeKind::Sprite) continue;
    const auto& s = static_cast<const engine::Sprite&>(*n);
    const bool isJpg = testing::endsWith(s.texture(), ".jpg");
    // The extension alone decides the expected blend, and the match is case-sensitive. The
    // placeholders end in .png and so belong with the premultiplied ones.
    EXPECT_EQ(s.blendFunc(), isJpg ? engine::kBlendAlpha : engine::kBlendPremultiplied)
        << n->name();
    if (isJpg) jpg.push_back(n->name());
    if (s.texture() == kPlaceholder) {
      placeholders.push_back(n->name());
      EXPECT_EQ(n->contentSize(), (engine::Size{46, 46}));
    }
  }
  // The walk fills both lists in creation order, so a change of order fails here as well as a
  // change of names.
  EXPECT_EQ(jpg, (std::vector<std::string>{"Sprite_35", "BG1_1", "BG2_2"}));
  EXPECT_EQ(placeholders,
            (std::vector<std::string>{"Sprite_10", "Sprite_12", "act44_1", "type44_2"}));
  // The event 44 images themselves follow later, at their own sizes.
  EXPECT_EQ(r.node("act44_2")->contentSize(), (engine::Size{76, 73}));
  EXPECT_EQ(r.node("type44_3")->contentSize(), (engine::Size{114, 31}));
  EXPECT_EQ(r.node("role1_2")->contentSize(), (engine::Size{173, 173}));
  EXPECT_EQ(r.node("role7_7")->contentSize(), (engine::Size{137, 137}));
}

// What the clip panel cuts off and where the chat box children lie.
TEST(ChatNode, GeometryOfThePanels) {
  const LayoutResult r = create(shipped(), kModule);
  const auto s33 = r.node("Sprite_33");
  // The box is in the coordinates of Panel_9, which spans 0 to 690 across and 0 to 400 up.
  const engine::Rect b = s33->boundingBox();
  using testing::fourPlaces;
  // A positive value means an overhang at the left, top and bottom, but free space at the right.
  // The four agree with the sprite's size: 690 + 22.0876 - 24.0876 = 688 across and 400 + 130.3398
  // + 18.6602 = 549 up.
  EXPECT_DOUBLE_EQ(fourPlaces(-b.minX()), 22.0876);
  EXPECT_DOUBLE_EQ(fourPlaces(b.maxY() - 400), 130.3398);
  EXPECT_DOUBLE_EQ(fourPlaces(-b.minY()), 18.6602);
  EXPECT_DOUBLE_EQ(fourPlaces(690 - b.maxX()), 24.0876);
  // No child of box lies inside its square; act20_1 comes nearest.
  double nearest = -1e9;
  std::string nearestName;
  for (const auto& c : r.node("box")->children()) {
    // The right edge of a node centred on its position. For act20_1, half of its width of 75 added
    // to an x of about -54.09 gives about -16.59, still left of the panel's edge at 0.
    const double right = c->position().x + c->contentSize().width / 2;
    EXPECT_LT(right, 0) << c->name();
    // The comma joins the two assignments into one statement, so both depend on the if.
    if (right > nearest) nearest = right, nearestName = c->name();
  }
  EXPECT_EQ(nearestName, "act20_1");
  EXPECT_DOUBLE_EQ(fourPlaces(-nearest), 16.5891);
  // The four rank sprites share one spot; Sprite_5 is drawn last.
  const auto& kids = r.node("box")->children();
  // Indices 6 to 9 are Sprite_2 to Sprite_5, so a child put in before them would move this range.
  // The positions must be equal exactly, without a tolerance.
  for (int i = 6; i <= 9; ++i) EXPECT_EQ(kids[i]->position(), kids[6]->position());
  EXPECT_EQ(kids[9]->name(), "Sprite_5");
}

// The loose positions are chosen: only their ranges and stacks are checked.
TEST(ChatNode, LoosePositionsKeepTheirRangesAndStacks) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  // Child index 2 is place 19; run one is places 19 to 117, run two 118 to 182.
  const auto at = [&](int place) { return kids[place - 17]->position(); };
  struct Range {
    int first, last;
    double x0, x1, y0, y1;
  };
  for (const Range g : {Range{19, 117, -1475.2480, 1114.6390, -493.1055, 271.0468},
                        Range{118, 182, -3753.2370, 969.6387, -600.4743, 2111.5830}}) {
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int p = g.first; p <= g.last; ++p) {
      x0 = std::min(x0, at(p).x), x1 = std::max(x1, at(p).x);
      y0 = std::min(y0, at(p).y), y1 = std::max(y1, at(p).y);
    }
    // Just the outer limits are tested, so positions may move inside them without a failure here.
    EXPECT_GE(x0, g.x0);
    EXPECT_LE(x1, g.x1);
    EXPECT_GE(y0, g.y0);
    EXPECT_LE(y1, g.y1);
  }
  const std::vector<std::pair<int, int>> stacks = {
      {31, 42},   {43, 49},   {56, 59},   {60, 65},   {70, 71},   {73, 75},
      {77, 78},   {85, 90},   {94, 96},   {97, 117},  {126, 127}, {129, 131},
      {132, 137}, {138, 143}, {150, 151}, {154, 155}, {156, 157}, {160, 163},
      {167, 168}, {169, 170}, {171, 176}, {177, 180}, {181, 182}};
  // Maps each stacked place to the first place of its stack, which serves as the stack's number:
  // 31 to 42 all map to 31.
  std::map<int, int> stackOf;
  for (const auto& [a, b] : stacks)
    for (int p = a; p <= b; ++p) stackOf[p] = a;
  // A place outside the stacks stands for itself, so it matches no other place.
  const auto spot = [&](int p) { return stackOf.count(p) ? stackOf[p] : p; };
  for (int p = 19; p <= 182; ++p)
    for (int q = p + 1; q <= 182; ++q) {
      // Two places count as one spot when both axes differ by at most 0.02.
      const bool same = std::abs(at(p).x - at(q).x) <= 0.02 && std::abs(at(p).y - at(q).y) <= 0.02;
      // Tests both directions for each pair: places of one stack must coincide and others must
      // not. So 31 and 42 must be the same spot, while 42 and 43, in stacks 31 and 43, must
      // differ.
      EXPECT_EQ(same, spot(p) == spot(q)) << p << " " << q;
    }
  // The given position of headline172_1; boss 1's figure and icon about 1.25 apart.
  EXPECT_EQ(at(19), (engine::Vec2{542.7173, -482.6812}));
  // Places 152 and 153 are in no stack, and a distance of 1.25 is well beyond the 0.02 that would
  // make them one.
  EXPECT_NEAR(std::abs(at(153).x - at(152).x), 1.25, 0.05);
  EXPECT_NEAR(std::abs(at(153).y - at(152).y), 1.25, 0.05);
  // The backgrounds and the half figures of bosses 2 to 7 stand up and left of the rest.
  double farX = -1e9, farY = 1e9, restX = 1e9, restY = -1e9;
  for (int p = 118; p <= 182; ++p) {
    // Places 120, 121 and 132 to 137 form one group, and what is left of the second run forms the
    // other. The first run takes no part.
    const bool far = p == 120 || p == 121 || (p >= 132 && p <= 137);
    if (far)
      farX = std::max(farX, at(p).x), farY = std::min(farY, at(p).y);
    else
      restX = std::min(restX, at(p).x), restY = std::max(restY, at(p).y);
  }
  // Compares extremes: the rightmost of the far group is still left of the leftmost of the rest,
  // and its lowest is above their highest. One image out of line in either group fails the test.
  EXPECT_LT(farX, restX);
  EXPECT_GT(farY, restY);
}

}  // namespace
}  // namespace quorin::stu
