// The catalogue scene stu/res/pesk: the group trade with the name plates in
// text order, the pictures under Scene, and placement against the design size.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_library.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::NodeKind;
using testing::child;
using testing::childNames;
using testing::fourPlaces;
using testing::nodesBelowRoot;

// The tests below each build a fresh tree from this module and read it back by node name, so the
// expected numbers describe the module's layout data. The path stands here without a leading stu/.
constexpr const char* kModule = "res/pesk";
constexpr double kDesignW = 960, kDesignH = 640;
const std::string kHead = "assetsRes/res/trade/";

// Returns the image path below the common folder, such as "name/98.png". A path outside that
// folder is reported but does not end the test, so the caller's own comparison still runs and
// shows the odd value.
std::string fileOf(const Node::Ptr& n) {
  const std::string path = testing::spriteImage(*n);
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a prefix test.
  EXPECT_EQ(path.rfind(kHead, 0), 0u) << path;
  // substr throws when the start lies past the end, so the cut is limited to the length of the
  // path; a path that is too short gives an empty string.
  return path.substr(std::min(kHead.size(), path.size()));
}

// Both ends are included and the direction follows the arguments: sprites(201, 207) gives seven
// names upwards, sprites(200, 1) gives 200 names downwards. Equal ends give one name, so the
// result is not empty for any pair.
std::vector<std::string> sprites(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
    out.push_back("Sprite_" + std::to_string(i));
  return out;
}

// The plate that node Sprite_N shows: the N-th of 1..200 in text order.
int plateOfNode(int n) {
  // Sorting the numbers as strings puts 1, 10, 100, 101 first, so node 2 shows plate 10 and node 4
  // shows plate 101. A number outside 1 to 200 makes at() throw: for 0 the index wraps to a huge
  // unsigned value.
  std::vector<std::string> texts;
  for (int i = 1; i <= 200; ++i) texts.push_back(std::to_string(i));
  std::sort(texts.begin(), texts.end());
  return std::stoi(texts.at(n - 1));
}

TEST(Pesk, CountsKindsAndKeys) {
  const LayoutResult r = create(shipped(), kModule);
  // The root, one group and 210 sprites. The sprites are 200 plates, box5_1, bg1_1, Sprite_210 and
  // seven buildings.
  EXPECT_EQ(r.root()->subtreeSize(), 212u);
  int groups = 0, spritesSeen = 0;
  std::set<std::string> names, files;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    names.insert(n->name());
    if (n->kind() == NodeKind::Node) {
      ++groups;
      continue;
    }
    // Being fatal, this check ends the test before a node of another kind is asked for its sprite
    // image.
    ASSERT_EQ(n->kind(), NodeKind::Sprite) << n->name();
    ++spritesSeen;
    files.insert(testing::spriteImage(*n));
  }
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(spritesSeen, 210);
  // As many names as nodes below the root, so no two nodes share one and a key can lead to a
  // single node. The same holds for the 210 image files.
  EXPECT_EQ(names.size(), 211u);
  EXPECT_EQ(files.size(), 210u);
  // One more than the names below the root, because the root's own name is a key as well. The
  // members root and animation answer to holds() but are not listed here.
  EXPECT_EQ(r.nodeKeys().size(), 212u);  // with root and animation, 214 members
  for (const std::string& key : r.nodeKeys()) {
    EXPECT_TRUE(key != "root" && key != "animation");
    EXPECT_EQ(r.node(key)->name(), key);
  }
  // The numbering has gaps: after 207 comes 210, and nothing lies beyond it.
  for (const char* absent : {"Sprite_0", "Sprite_208", "Sprite_209", "Sprite_211"})
    EXPECT_FALSE(r.holds(absent)) << absent;
}

TEST(Pesk, RootResultAndTimeline) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  testing::expectBareRootAndEmptyTimeline(r, "Scene");
  EXPECT_EQ(r.node("root"), r.root());
  // The root itself reports no size, although its children's margins and fractions are measured
  // against 960 x 640 in a later test.
  EXPECT_EQ(r.root()->contentSize(), (engine::Size{0, 0}));
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    testing::expectMadeBelowRoot(*n);
    // This asks whether a tag is set at all; its value is checked in the tests on plates and
    // buildings.
    EXPECT_TRUE(n->tag()) << n->name();
    // Sprites are anchored at their centre, so their edges lie half a size either side of the
    // position. The margin arithmetic further down rests on that.
    const engine::Vec2 anchor =
        n->kind() == NodeKind::Node ? engine::Vec2{0, 0} : engine::Vec2{0.5, 0.5};
    EXPECT_EQ(n->anchorPoint(), anchor) << n->name();
  }
  EXPECT_EQ(r.node("trade")->contentSize(), (engine::Size{0, 0}));
}

TEST(Pesk, ChildrenOfSceneAndTradeInOrder) {
  const LayoutResult r = create(shipped(), kModule);
  // The whole list is compared, so order and number are checked together: ten children here, 201
  // below trade.
  std::vector<std::string> scene = {"trade", "bg1_1", "Sprite_210"};
  for (const auto& n : sprites(201, 207)) scene.push_back(n);
  EXPECT_EQ(childNames(*r.root()), scene);
  std::vector<std::string> trade = {"box5_1"};
  // The plates hang in falling order, Sprite_200 first and Sprite_1 last.
  for (const auto& n : sprites(200, 1)) trade.push_back(n);
  EXPECT_EQ(childNames(*r.node("trade")), trade);
  EXPECT_EQ(r.node("trade")->kind(), NodeKind::Node);
  EXPECT_EQ(r.node("Sprite_210")->parent(), r.root().get());
  EXPECT_EQ(r.node("Sprite_1")->parent(), r.node("trade").get());
}

// Every plate node by the rule; the tag is 208 + the node's number.
TEST(Pesk, NamePlatesInTextOrder) {
  const LayoutResult r = create(shipped(), kModule);
  std::set<int> plates;
  for (int n = 1; n <= 200; ++n) {
    const auto node = r.node("Sprite_" + std::to_string(n));
    ASSERT_NE(node, nullptr) << n;
    EXPECT_EQ(fileOf(node), "name/" + std::to_string(plateOfNode(n)) + ".png") << n;
    // Sprite_1 has tag 209 and Sprite_200 has 408. Some of these tags turn up again on nodes
    // outside the run, as the next test shows.
    EXPECT_EQ(node->tag(), 208 + n) << n;
    plates.insert(plateOfNode(n));
  }
  // 200 different plates with 1 as the least and 200 as the greatest leave no room for a gap, so
  // each plate is shown once.
  EXPECT_EQ(plates.size(), 200u);
  EXPECT_EQ(*plates.begin(), 1);
  EXPECT_EQ(*plates.rbegin(), 200);
  // The runs as listed: start, middle and end of each.
  const std::pair<int, int> cases[] = {
      {200, 99},  {191, 90},  {190, 9},  {189, 89},  {180, 80}, {179, 8},   {147, 50}, {146, 5},
      {135, 4},   {124, 3},   {123, 29}, {119, 25},  {115, 21}, {114, 200}, {113, 20}, {112, 2},
      {111, 199}, {102, 190}, {101, 19}, {100, 189}, {57, 15},  {46, 14},   {35, 13},  {24, 12},
      {23, 119},  {14, 110},  {13, 11},  {12, 109},  {11, 108}, {3, 100},   {2, 10},   {1, 1},
  };
  // The loop above gets its answer from plateOfNode; these pairs are written out, so an error in
  // that sort would show here. Node 24 is plate 12 because 1, 10 and 100 to 109 take the first
  // twelve places, and 11 and 110 to 119 the next eleven.
  for (const auto& [n, plate] : cases)
    EXPECT_EQ(fileOf(r.node("Sprite_" + std::to_string(n))),
              "name/" + std::to_string(plate) + ".png")
        << n;
  // Plate 201 stands outside the run, under Scene.
  EXPECT_EQ(fileOf(r.node("Sprite_210")), "name/201.png");
  // The tag rule of the run does not reach this node: 208 + 210 would be 418.
  EXPECT_EQ(r.node("Sprite_210")->tag(), 744);
  EXPECT_EQ(fileOf(r.node("box5_1")), "box/box5.png");
  EXPECT_EQ(r.node("box5_1")->tag(), 396);
}

TEST(Pesk, BuildingsBackgroundAndTheirTags) {
  const LayoutResult r = create(shipped(), kModule);
  // The file numbers skip 6, so the node number gives no direct rule: Sprite_204 shows 5.png and
  // Sprite_205 shows 7.png.
  const int builds[] = {2, 3, 4, 5, 7, 8, 9};
  for (int i = 0; i < 7; ++i) {
    const auto n = r.node("Sprite_" + std::to_string(201 + i));
    EXPECT_EQ(fileOf(n), "build/" + std::to_string(builds[i]) + ".png");
    EXPECT_EQ(n->tag(), 278 + i);
    EXPECT_EQ(n->contentSize(), (engine::Size{234, 150}));
  }
  EXPECT_EQ(fileOf(r.node("bg1_1")), "bg/bg1.jpg");
  EXPECT_EQ(r.node("bg1_1")->tag(), 931);
  EXPECT_EQ(r.node("bg1_1")->contentSize(), (engine::Size{2250, 1001}));
  EXPECT_EQ(r.node("trade")->tag(), 219);

  // Nine tags on two nodes each, the others once.
  for (const auto& [n, depth] : nodesBelowRoot(r)) ASSERT_TRUE(n->tag()) << n->name();
  const testing::NamesByTag byTag = testing::namesByTag(r);
  // The lowest tag belongs to Sprite_1, 208 + 1; the highest is that of bg1_1.
  EXPECT_EQ(byTag.begin()->first, 209);
  EXPECT_EQ(byTag.rbegin()->first, 931);
  // The doubles come from the plate rule running into tags used elsewhere: 208 + 11 is trade's
  // 219, 208 + 188 is box5_1's 396, and 208 + 70 to 208 + 76 are the buildings' 278 to 284. A tag
  // therefore does not identify a node; a name does.
  testing::NamesByTag want = {{219, {"trade", "Sprite_11"}}, {396, {"box5_1", "Sprite_188"}}};
  for (int i = 0; i < 7; ++i)
    want[278 + i] = {"Sprite_" + std::to_string(70 + i), "Sprite_" + std::to_string(201 + i)};
  EXPECT_EQ(testing::sharedTags(byTag), want);
  EXPECT_EQ(fileOf(r.node("Sprite_188")), "name/88.png");
  EXPECT_EQ(fileOf(r.node("Sprite_70")), "name/161.png");
  EXPECT_EQ(fileOf(r.node("Sprite_76")), "name/167.png");
}

TEST(Pesk, BlendByExtensionWithoutException) {
  const LayoutResult r = create(shipped(), kModule);
  int alpha = 0;
  // The blend is expected from the file extension for each sprite, and the count afterwards makes
  // sure the jpg branch was met exactly once, by bg1_1.
  for (Node* n : testing::nodesOfKind(r, NodeKind::Sprite)) {
    const auto& s = static_cast<const engine::Sprite&>(*n);
    const bool jpg = s.texture().ends_with(".jpg");
    EXPECT_EQ(s.blendFunc(), jpg ? engine::kBlendAlpha : engine::kBlendPremultiplied) << n->name();
    alpha += jpg;
  }
  EXPECT_EQ(alpha, 1);
  EXPECT_EQ(testing::sprite(*r.node("bg1_1")).blendFunc(), engine::kBlendAlpha);
}

TEST(Pesk, PositionsAsStated) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.node("trade")->position(), (engine::Vec2{101.1729, 238.1051}));
  EXPECT_EQ(r.node("box5_1")->position(), (engine::Vec2{189.2537, 76.6804}));
  EXPECT_EQ(r.node("bg1_1")->position(), (engine::Vec2{-301.7924, -141.8424}));
  EXPECT_EQ(r.node("Sprite_210")->position(), (engine::Vec2{105.3896, 62.6641}));
  // The seven buildings lie on one spot, and so do the 200 plates in the next loop.
  for (const auto& n : sprites(201, 207))
    EXPECT_EQ(r.node(n)->position(), (engine::Vec2{-1565.4810, -560.0150})) << n;
  for (const auto& n : sprites(1, 200))
    EXPECT_EQ(r.node(n)->position(), (engine::Vec2{-147.1223, -22.6342})) << n;
  // The plate pile in scene coordinates, just left of the scene: no plate
  // reaches into it.
  const engine::Vec2 t = r.node("trade")->position();
  // Positions below trade are relative to it, so the two are added: 101.1729 - 147.1223 is
  // -45.9494. Rounding to four places removes the noise of the floating-point sum.
  EXPECT_DOUBLE_EQ(fourPlaces(t.x - 147.1223), -45.9494);
  EXPECT_DOUBLE_EQ(fourPlaces(t.y - 22.6342), 215.4709);
  // The right edge is the centre plus half the width. The widest plate, 48, ends at -45.9494 + 24
  // = -21.9494, still left of 0.
  for (const auto& n : sprites(1, 200))
    EXPECT_LT(t.x + r.node(n)->position().x + r.node(n)->contentSize().width / 2, 0) << n;
}

// The direct children of Scene against 960 x 640, four decimals as stated.
TEST(Pesk, SceneChildrenAgainstTheDesignSize) {
  // The four numbers are fractions of the design size, not hundredths: trade's x of 101.1729 over
  // 960 gives 0.1054, and bg1_1's width of 2250 over 960 gives 2.3438.
  struct Case {
    const char* name;
    double px, py, pw, ph;
  };
  // Three buildings stand for the seven, which share one position and one size.
  const Case cases[] = {
      {"trade", 0.1054, 0.3720, 0, 0},
      {"bg1_1", -0.3144, -0.2216, 2.3438, 1.5641},
      {"Sprite_210", 0.1098, 0.0979, 0.0448, 0.1969},
      {"Sprite_201", -1.6307, -0.8750, 0.2438, 0.2344},
      {"Sprite_204", -1.6307, -0.8750, 0.2438, 0.2344},
      {"Sprite_207", -1.6307, -0.8750, 0.2438, 0.2344},
  };
  const LayoutResult r = create(shipped(), kModule);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const engine::LayoutComponent& l = *r.node(c.name)->layoutComponent();
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().x), c.px);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().y), c.py);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentSize().width), c.pw);
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentSize().height), c.ph);
  }
  for (const auto& c : r.root()->children()) {
    SCOPED_TRACE(c->name());
    const engine::Margins& m = c->layoutComponent()->margins();
    const engine::Size s = c->contentSize();
    // bg1_1's stored left margin is 0.0004 off the rule.
    EXPECT_NEAR(m.left + s.width + m.right, kDesignW, c->name() == "bg1_1" ? 5e-4 : 1e-9);
    EXPECT_NEAR(m.bottom + s.height + m.top, kDesignH, 1e-9);
  }
  const engine::Margins& trade = r.node("trade")->layoutComponent()->margins();
  EXPECT_DOUBLE_EQ(fourPlaces(trade.left), 101.1729);
  // With no width of its own, trade has the rest of the scene as its right margin: 960 - 101.1729.
  EXPECT_DOUBLE_EQ(fourPlaces(trade.right), 858.8271);
  EXPECT_DOUBLE_EQ(fourPlaces(trade.top), 401.8949);
  EXPECT_DOUBLE_EQ(fourPlaces(trade.bottom), 238.1051);
  const engine::Margins& s210 = r.node("Sprite_210")->layoutComponent()->margins();
  // Half the height of 126 is taken from y: 62.6641 - 63.
  EXPECT_DOUBLE_EQ(fourPlaces(s210.bottom), -0.3359);  // on the scene's bottom edge
  EXPECT_DOUBLE_EQ(fourPlaces(s210.left), 83.8896);
}

// bg1_1 keeps its stored left margin, four ten-thousandths off the rule.
TEST(Pesk, StoredMarginOfTheBackground) {
  const LayoutResult r = create(shipped(), kModule);
  const auto bg = r.node("bg1_1");
  const engine::Margins& m = bg->layoutComponent()->margins();
  // Compared without rounding to four places, because the value must be the stored one and not one
  // worked out from the position.
  EXPECT_DOUBLE_EQ(m.left, -1426.7920);
  EXPECT_DOUBLE_EQ(fourPlaces(m.right), 136.7924);
  EXPECT_DOUBLE_EQ(fourPlaces(m.top), 281.3424);
  EXPECT_DOUBLE_EQ(fourPlaces(m.bottom), -642.3424);
  // The rule puts the left edge half a width left of the centre: -301.7924 - 1125 is -1426.7924.
  const double rule = bg->position().x - bg->contentSize().width / 2;
  EXPECT_DOUBLE_EQ(fourPlaces(rule), -1426.7924);
  EXPECT_NE(m.left, rule);
  // Reaches up to x 823.2076 and y 358.6576 of the scene.
  EXPECT_DOUBLE_EQ(fourPlaces(kDesignW - m.right), 823.2076);
  // The top margin is measured down from the upper edge, so the picture's top lies at 640 -
  // 281.3424.
  EXPECT_DOUBLE_EQ(fourPlaces(kDesignH - m.top), 358.6576);
}

// Below trade the parent counts as 0 x 0: no percentages, margins by the rule.
TEST(Pesk, TradeChildrenAgainstNoSize) {
  const LayoutResult r = create(shipped(), kModule);
  for (const auto& c : r.node("trade")->children()) {
    SCOPED_TRACE(c->name());
    const engine::LayoutComponent& l = *c->layoutComponent();
    // With a parent of no size the margins still follow from position and size, while a fraction
    // of 0 would have no meaning and stays 0.
    testing::expectMarginsNear(*c, testing::centredMargins(*c));
    EXPECT_EQ(l.percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(l.percentSize(), (engine::Size{0, 0}));
  }
  const engine::Margins& box = r.node("box5_1")->layoutComponent()->margins();
  EXPECT_DOUBLE_EQ(fourPlaces(box.left), 137.7537);
  // From a parent height of 0, y and half the height are taken away: 0 - 76.6804 - 51.5.
  EXPECT_DOUBLE_EQ(fourPlaces(box.top), -128.1804);
}

// Plate sizes: the stated ones, and every plate inside the stated bounds.
TEST(Pesk, PlateSizesWithinTheStatedBands) {
  const LayoutResult r = create(shipped(), kModule);
  std::map<int, engine::Size> size;
  for (int n = 1; n <= 200; ++n) {
    const auto node = r.node("Sprite_" + std::to_string(n));
    // Sizes are filed under the plate number, not the node number, so size[98] is the picture
    // 98.png.
    size[plateOfNode(n)] = node->contentSize();
  }
  size[201] = r.node("Sprite_210")->contentSize();
  // This must hold before the lookups below, since operator[] on a map would quietly add an empty
  // size for a plate that is not there.
  ASSERT_EQ(size.size(), 201u);
  EXPECT_EQ(size[98], (engine::Size{37, 220}));
  EXPECT_EQ(size[95], (engine::Size{34, 221}));
  EXPECT_EQ(size[105], (engine::Size{36, 221}));
  EXPECT_EQ(size[201], (engine::Size{43, 126}));
  // Height ranges with both ends included. They do not overlap, so a height falls into at most
  // one.
  const std::pair<double, double> bands[] = {{119, 126}, {141, 149}, {180, 197}, {220, 221}};
  int inBand[4] = {0, 0, 0, 0};
  std::vector<int> narrowest, widest, lowest;
  for (const auto& [plate, s] : size) {
    SCOPED_TRACE(plate);
    EXPECT_GE(s.width, 33);
    EXPECT_LE(s.width, 48);
    EXPECT_EQ(s.width, std::floor(s.width));
    EXPECT_EQ(s.height, std::floor(s.height));
    int band = -1;
    for (int b = 0; b < 4; ++b)
      if (s.height >= bands[b].first && s.height <= bands[b].second) band = b;
    // Fatal, because a band of -1 would index in front of inBand in the next line.
    ASSERT_NE(band, -1) << s.height;
    ++inBand[band];
    if (s.width == 33) narrowest.push_back(plate);
    if (s.width == 48) widest.push_back(plate);
    if (s.height == 119) lowest.push_back(plate);
  }
  // The four counts add up to the 201 plates.
  EXPECT_EQ(std::vector<int>(inBand, inBand + 4), (std::vector<int>{91, 64, 43, 3}));
  // The map is walked in rising plate order, so these lists come out sorted. That they are not
  // empty shows the bounds 33, 48 and 119 are really reached.
  EXPECT_EQ(narrowest, (std::vector<int>{49, 104}));
  EXPECT_EQ(widest, (std::vector<int>{18, 73, 135, 179}));
  EXPECT_EQ(lowest, (std::vector<int>{29, 101, 125, 192}));
  EXPECT_EQ(r.node("box5_1")->contentSize(), (engine::Size{103, 103}));
}

TEST(Pesk, EachCallBuildsItsOwnTreeAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), kModule);
  // The comparison has to come before a is changed below, as the trees differ from then on.
  testing::expectSameTreeSharingNothing(a, b);
  EXPECT_NE(a.node("Sprite_1"), b.node("Sprite_1"));
  a.node("trade")->removeAllChildren();
  // Emptying trade in one tree leaves box5_1 and the 200 plates in the other.
  EXPECT_EQ(b.node("trade")->children().size(), 201u);
  EXPECT_EQ(child(b.root(), "trade"), b.node("trade"));
}

}  // namespace
}  // namespace quorin::stu
