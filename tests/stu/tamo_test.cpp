// The catalogue scene stu/res/tamo: tree, keys, placement against the design
// size, and the blend and margin departures.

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
using testing::endsWith;
using testing::fourPlaces;
using testing::nodesBelowRoot;

// Each test calls create with this name, or has a helper do so, and inspects the tree it gets
// back. No LayoutResult is kept between tests, so they can run in any order. Counts recur from
// test to test and have to agree: a node added to the scene changes the totals here, the per-group
// tables and the key count together.
constexpr const char* kModule = "res/tamo";
// Only nodes directly under the root are measured against this size. Deeper nodes are measured
// against a parent of 0 x 0, so these constants must not be used for them.
constexpr double kDesignW = 960, kDesignH = 640;

// Takes the shared pointer that LayoutResult and children() hand out and dereferences it for the
// helper. The testing:: qualifier is needed, since this function has the same name as the helper
// it calls. The pointer must not be null.
const engine::Sprite& sprite(const Node::Ptr& n) { return testing::sprite(*n); }

std::vector<std::string> childNames(const Node::Ptr& n) { return testing::childNames(*n); }

TEST(Tamo, CountsByKindAndFiles) {
  // The totals check one another: 427 nodes are the root, 38 groups and 388 images, and the 388
  // images are 339 .png and 49 .jpg files.
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.root()->subtreeSize(), 427u);
  int groups = 0, images = 0, png = 0, jpg = 0;
  std::map<std::string, int> files;
  std::set<std::string> folders;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    if (n->kind() == NodeKind::Node) {
      ++groups;
      continue;
    }
    // Stops the test before the cast below, which has no run-time check and is valid only for a
    // Sprite.
    ASSERT_EQ(n->kind(), NodeKind::Sprite) << n->name();
    ++images;
    const std::string& file = static_cast<const engine::Sprite&>(*n).texture();
    // Searching backwards from position 0 can match only at position 0, so this is a "starts with"
    // check that doesn't scan the rest of the path.
    ASSERT_EQ(file.rfind("assetsRes/res/", 0), 0u) << file;
    // The bool counts as 0 or 1, so each image raises at most one of the two counters. A third
    // extension would show up as png and jpg no longer adding up to images.
    png += endsWith(file, ".png");
    jpg += endsWith(file, ".jpg");
    ++files[file];
    folders.insert(file.substr(0, file.rfind('/')));
  }
  EXPECT_EQ(groups, 38);
  EXPECT_EQ(images, 388);
  EXPECT_EQ(png, 339);
  EXPECT_EQ(jpg, 49);
  // 388 images show 381 files because seven files have a second user: 381 + 7 = 388.
  EXPECT_EQ(files.size(), 381u);
  EXPECT_EQ(folders.size(), 27u);
  // Seven files are shown twice: the stage hint and the item icons 365 to 370.
  std::vector<std::string> twice;
  // The map yields its keys in sorted order, so twice comes out sorted without a sort of its own.
  for (const auto& [file, count] : files) {
    EXPECT_LE(count, 2) << file;
    if (count == 2) twice.push_back(file);
  }
  std::vector<std::string> want = {"assetsRes/res/stage/backdrop/hint/6.png"};
  for (int id = 365; id <= 370; ++id)
    want.push_back("assetsRes/res/package/itemicon/" + std::to_string(id) + ".png");
  // The hint path is put in first, but "stage" sorts after "package", so the list must be sorted
  // to match the order in which the map was read.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(twice, want);
  // Ties the doubled backdrop picture to its two nodes: one sits directly under the root, the
  // other in the hint group below backdrop.
  EXPECT_EQ(sprite(r.node("Sprite_11")).texture(), sprite(r.node("Sprite_12")).texture());
}

TEST(Tamo, RootResultAndTimeline) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  testing::expectBareRootAndEmptyTimeline(r, "Scene");
  // Every other node: cascades on, a layout component, no tag (none is given).
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    testing::expectMadeBelowRoot(*n);
    // Tests that a tag is present, not what it is, so even a tag of 0 would fail here.
    EXPECT_FALSE(n->tag()) << n->name();
  }
}

// Compares the names as a list and not as a set, because "disciple" and "headline" each occur
// twice among the root's children and only their place tells them apart.
TEST(Tamo, RootChildrenInOrder) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(
      childNames(r.root()),
      (std::vector<std::string>{"actnew", "activity", "headline", "hint", "disciple", "Sprite_11",
                                "stage", "package", "player", "disciple", "beauty", "headline",
                                "drama", "academy", "look", "homeSkin", "vip", "crossshili"}));
  // Groups and image nodes below each root child (Sprite_11 has none).
  const std::pair<std::size_t, std::size_t> below[] = {
      {0, 25}, {3, 89}, {0, 2}, {1, 4}, {1, 6}, {0, 0}, {3, 1},  {1, 137}, {4, 50},
      {1, 6},  {4, 35}, {0, 1}, {1, 4}, {1, 4}, {1, 5}, {0, 14}, {0, 2},   {0, 2}};
  // The pairs in below count whole subtrees, not direct children. For activity, 89 images are its
  // own 73 plus 4, 10 and 2 in its three groups. Summed over the table, 21 groups and 387 images
  // lie below the root's children; adding the 17 groups and one sprite directly under the root
  // gives 38 and 388.
  const auto& kids = r.root()->children();
  // Must be fatal: the loop runs over kids but indexes below with the same i, so a longer child
  // list would read past the table.
  ASSERT_EQ(kids.size(), std::size(below));
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const testing::KindsBelow k = testing::kindsBelow(*kids[i]);
    EXPECT_EQ(static_cast<std::size_t>(k.groups), below[i].first) << i << " " << kids[i]->name();
    EXPECT_EQ(static_cast<std::size_t>(k.others), below[i].second) << i << " " << kids[i]->name();
    // Index 5 is Sprite_11, the one image placed directly under the root.
    EXPECT_EQ(kids[i]->kind(), i == 5 ? NodeKind::Sprite : NodeKind::Node) << i;
  }
}

// Checks each group in turn with its parent's name and its direct child counts. The name alone
// would not do, as "headline" occurs four times: under Scene, court, player and Scene again.
TEST(Tamo, GroupTreeInCreationOrder) {
  struct Group {
    const char* name;
    const char* parent;
    std::size_t images;
    std::size_t groups;
  };
  // A parent comes before its children, and a group's whole subtree before its next sibling. The
  // counts cover direct children only, so activity has 73 images here but 89 in the subtree table
  // above.
  const Group want[] = {
      {"actnew", "Scene", 25, 0},     {"activity", "Scene", 73, 3},
      {"itemicon", "activity", 4, 0}, {"actnpc", "activity", 10, 0},
      {"guanqun", "activity", 2, 0},  {"headline", "Scene", 2, 0},
      {"hint", "Scene", 3, 1},        {"duty", "hint", 1, 0},
      {"disciple", "Scene", 0, 1},    {"compellation", "disciple", 6, 0},
      {"stage", "Scene", 0, 2},       {"backdrop", "stage", 0, 1},
      {"hint", "backdrop", 1, 0},     {"union", "stage", 0, 0},
      {"package", "Scene", 0, 1},     {"itemicon", "package", 137, 0},
      {"player", "Scene", 0, 2},      {"court", "player", 0, 2},
      {"headline", "court", 8, 0},    {"jobbt", "court", 14, 0},
      {"headline", "player", 28, 0},  {"disciple", "Scene", 0, 1},
      {"info", "disciple", 6, 0},     {"beauty", "Scene", 0, 4},
      {"backdrop", "beauty", 25, 0},  {"nodress", "beauty", 6, 0},
      {"dress", "beauty", 2, 0},      {"title", "beauty", 2, 0},
      {"headline", "Scene", 1, 0},    {"drama", "Scene", 0, 1},
      {"stage", "drama", 4, 0},       {"academy", "Scene", 0, 1},
      {"box", "academy", 4, 0},       {"look", "Scene", 0, 1},
      {"npcName", "look", 5, 0},      {"homeSkin", "Scene", 14, 0},
      {"vip", "Scene", 2, 0},         {"crossshili", "Scene", 2, 0},
  };
  const LayoutResult r = create(shipped(), kModule);
  std::vector<Node*> groups = testing::nodesOfKind(r, NodeKind::Node);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), r.root().get());
  // The root is itself of kind Node and comes first in the list. Dropping it makes groups[i] line
  // up with want[i], which leaves the root out.
  groups.erase(groups.begin());
  ASSERT_EQ(groups.size(), std::size(want));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE("group " + std::to_string(i + 1));
    const Node& g = *groups[i];
    EXPECT_EQ(g.name(), want[i].name);
    EXPECT_EQ(g.parent()->name(), want[i].parent);
    std::size_t images = 0, subgroups = 0;
    // Both counters have the same type, so the conditional yields the variable itself and the
    // increment changes whichever one was picked.
    for (const auto& c : g.children()) (c->kind() == NodeKind::Node ? subgroups : images)++;
    EXPECT_EQ(images, want[i].images);
    EXPECT_EQ(subgroups, want[i].groups);
  }
}

TEST(Tamo, KeysHoldTheLastNodeOfEachName) {
  const LayoutResult r = create(shipped(), kModule);
  // 38 groups share 30 names: headline occurs four times, and itemicon, hint, disciple, stage and
  // backdrop twice each, which makes 3 + 5 = 8 repeats. Each repeat takes over an existing key
  // instead of adding one, so the keys are 1 + 30 + 388 = 419.
  EXPECT_EQ(r.nodeKeys().size(), 419u);  // Scene, 30 group names, 388 image names
  std::set<std::string> imageNames, groupNames;
  for (const auto& [n, depth] : nodesBelowRoot(r))
    (n->kind() == NodeKind::Node ? groupNames : imageNames).insert(n->name());
  EXPECT_EQ(imageNames.size(), 388u);
  EXPECT_EQ(groupNames.size(), 30u);
  // An image named like a group would share its key and break the sum above, so the two sets must
  // not overlap.
  for (const std::string& name : imageNames) EXPECT_FALSE(groupNames.count(name)) << name;
  // With root and animation, 421 members: no node takes a fixed member's name.
  for (const std::string& key : r.nodeKeys()) EXPECT_TRUE(key != "root" && key != "animation");
  // "root" is not among the listed node keys, as the loop above has just checked, yet looking it
  // up still gives the root node.
  EXPECT_EQ(r.node("root"), r.root());

  const auto root = r.root();
  // Reached by walking down from the root, because the key "stage" leads to a different group, the
  // one under drama.
  const auto stage1 = child(root, "stage"), player = child(root, "player");
  const auto court = child(player, "court");
  // Repeated group names: the key is the last group, the others stay in the tree.
  EXPECT_EQ(r.node("itemicon"), child(child(root, "package"), "itemicon"));
  EXPECT_EQ(r.node("itemicon")->children().size(), 137u);
  EXPECT_EQ(child(child(root, "activity"), "itemicon")->children().size(), 4u);
  // The last argument of child picks among siblings of one name, counting from 0. The four
  // headline groups hold 2, 8, 28 and 1 images in creation order, so the single child below proves
  // that the key moved on to the last of them.
  EXPECT_EQ(r.node("headline"), child(root, "headline", 1));
  EXPECT_EQ(childNames(r.node("headline")), (std::vector<std::string>{"headline170_75"}));
  EXPECT_EQ(child(root, "headline", 0)->children().size(), 2u);
  EXPECT_EQ(child(court, "headline")->children().size(), 8u);
  EXPECT_EQ(child(player, "headline")->children().size(), 28u);
  EXPECT_EQ(r.node("hint"), child(child(stage1, "backdrop"), "hint"));
  EXPECT_EQ(childNames(r.node("hint")), (std::vector<std::string>{"Sprite_12"}));
  EXPECT_EQ(childNames(child(root, "hint")),
            (std::vector<std::string>{"hint49_1_1", "hint159_5", "hint78_1", "duty"}));
  EXPECT_EQ(r.node("disciple"), child(root, "disciple", 1));
  EXPECT_EQ(childNames(r.node("disciple")), (std::vector<std::string>{"info"}));
  EXPECT_EQ(childNames(child(root, "disciple", 0)), (std::vector<std::string>{"compellation"}));
  EXPECT_EQ(r.node("stage"), child(child(root, "drama"), "stage"));
  EXPECT_EQ(childNames(r.node("stage")),
            (std::vector<std::string>{"Sprite_53", "Sprite_54", "Sprite_55", "Sprite_56"}));
  EXPECT_EQ(childNames(stage1), (std::vector<std::string>{"backdrop", "union"}));
  EXPECT_EQ(r.node("backdrop"), child(child(root, "beauty"), "backdrop"));
  EXPECT_EQ(r.node("backdrop")->children().size(), 25u);
  // A group without children is still created, and stays in the tree as a node of its own.
  EXPECT_TRUE(child(stage1, "union")->children().empty());
  // Every image-node key is the one node of its name.
  for (const std::string& name : imageNames) {
    // Fatal on null, because the next line dereferences the node.
    const auto n = r.node(name);
    ASSERT_NE(n, nullptr) << name;
    EXPECT_EQ(n->name(), name);
  }
  // parent() is compared as a plain pointer, hence the get() on the shared pointers here and
  // below.
  EXPECT_EQ(r.node("Sprite_11")->parent(), root.get());
  EXPECT_EQ(r.node("Sprite_12")->parent(), r.node("hint").get());
  EXPECT_EQ(r.node("duty")->parent(), child(root, "hint").get());
}

// Direct children of the root are placed against the 960 x 640 design size.
TEST(Tamo, RootChildrenFollowTheDesignSize) {
  const LayoutResult r = create(shipped(), kModule);
  for (const auto& c : r.root()->children()) {
    SCOPED_TRACE(c->name());
    const engine::LayoutComponent& l = *c->layoutComponent();
    const engine::Vec2 p = c->position();
    const engine::Size s = c->contentSize();
    EXPECT_EQ(l.margins(), testing::ruleMargins(*c, {kDesignW, kDesignH}));
    // Both sides are rounded to four decimals before they are compared, so differences beyond the
    // fourth place don't count.
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().x), fourPlaces(p.x / kDesignW));
    EXPECT_DOUBLE_EQ(fourPlaces(l.percentPosition().y), fourPlaces(p.y / kDesignH));
    // Sprite_11 is the only root child with a size. The others are groups of 0 x 0, so their
    // percent size is zero too.
    if (c->name() != "Sprite_11") {
      EXPECT_EQ(l.percentSize(), (engine::Size{0, 0}));
      EXPECT_EQ(s, (engine::Size{0, 0}));
    }
    if (c->name() != "activity") {
      EXPECT_NE(p, (engine::Vec2{0, 0}));  // every other root child is positioned
      EXPECT_NE(l.percentPosition().x, 0);
      EXPECT_NE(l.percentPosition().y, 0);
    }
  }
  const auto activity = r.node("activity");
  EXPECT_EQ(activity->position(), (engine::Vec2{0, 0}));
  // A node of size 0 x 0 at the origin touches the left and bottom edges, which leaves the full
  // 960 to its right and 640 above it.
  EXPECT_EQ(activity->layoutComponent()->margins(), (engine::Margins{0, 960, 640, 0}));
  EXPECT_EQ(activity->layoutComponent()->percentPosition(), (engine::Vec2{0, 0}));
  const auto s11 = r.node("Sprite_11");
  EXPECT_EQ(s11->contentSize(), (engine::Size{425, 39}));
  // 425 / 960 = 0.44270... and 39 / 640 = 0.0609375, which round to the two values given here.
  EXPECT_DOUBLE_EQ(fourPlaces(s11->layoutComponent()->percentSize().width), 0.4427);
  EXPECT_DOUBLE_EQ(fourPlaces(s11->layoutComponent()->percentSize().height), 0.0609);
}

// Below the root every parent counts as 0 x 0; Sprite_291 keeps -23 all round.
TEST(Tamo, NestedNodesFollowTheMarginRuleButSprite291) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<std::string> atOrigin;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    // Collected before the depth check below, so that root children are included. That is how
    // activity, at depth 1, gets into the list next to the nested Sprite_291.
    if (n->position() == engine::Vec2{0, 0}) atOrigin.push_back(n->name());
    if (depth == 1) continue;
    SCOPED_TRACE(n->name());
    const engine::LayoutComponent& l = *n->layoutComponent();
    EXPECT_EQ(l.percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(l.percentSize(), (engine::Size{0, 0}));
    // Skipped only after the percentage checks, which this sprite does meet. Just its margins
    // depart from the rule.
    if (n->name() == "Sprite_291") continue;
    EXPECT_EQ(l.margins(), testing::centredMargins(*n));
  }
  EXPECT_EQ(atOrigin, (std::vector<std::string>{"activity", "Sprite_291"}));
  const auto s291 = r.node("Sprite_291");
  EXPECT_EQ(s291->contentSize(), (engine::Size{38, 142}));
  // A centred node of 38 x 142 at the origin would have margins of -19 left and right and -71
  // above and below. The margins here are the same on all four sides, so they can't be derived
  // from the size and are checked as literal values.
  EXPECT_EQ(s291->layoutComponent()->margins(), (engine::Margins{-23, -23, -23, -23}));
  EXPECT_EQ(s291->parent(), r.node("npcName").get());
}

TEST(Tamo, BlendByExtensionButTheFourActivityItemIcons) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<std::string> departures;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    if (n->kind() != NodeKind::Sprite) continue;
    const auto& s = static_cast<const engine::Sprite&>(*n);
    const engine::BlendFunc rule =
        endsWith(s.texture(), ".jpg") ? engine::kBlendAlpha : engine::kBlendPremultiplied;
    // Departures are gathered by name and compared as a whole further down, so a new departure
    // fails the test just as a lost one does.
    if (s.blendFunc() != rule) {
      departures.push_back(n->name());
      // A departing .png must use kBlendAlpha and no third blend. A departing .jpg would fail here
      // as well, since kBlendAlpha is already its rule.
      EXPECT_EQ(s.blendFunc(), engine::kBlendAlpha) << n->name();
    }
  }
  EXPECT_EQ(departures, (std::vector<std::string>{"Sprite_1", "Sprite_2", "Sprite_3", "Sprite_4"}));
  // Found through activity, because the key "itemicon" belongs to the later group under package.
  // The four icons are files 260 to 263, in that order.
  const auto icons = child(r.node("activity"), "itemicon");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(sprite(icons->children()[i]).texture(),
              "assetsRes/res/package/itemicon/" + std::to_string(260 + i) + ".png");
  // The same folder under package keeps the ".png" blend.
  for (const auto& icon : r.node("itemicon")->children())
    EXPECT_EQ(sprite(icon).blendFunc(), engine::kBlendPremultiplied) << icon->name();
}

// Images whose size or file departs from the run around them.
TEST(Tamo, SizesAndFilesOfSingledOutNodes) {
  // Keys are image names, which occur once each in this scene, so every key leads to exactly one
  // node. The file leaves out the "assetsRes/res/" head, which is put back for the comparison.
  struct Case {
    const char* key;
    const char* file;
    double w, h;
  };
  // Neighbouring names can differ slightly: title_315.png is 214 x 33 and title315.png is 227 x
  // 38. Likewise box/3.png and box/4.png have width and height exchanged.
  const Case cases[] = {
      {"Sprite_82", "actnew/43.jpg", 396, 166},
      {"Sprite_185", "actnew/1-5.png", 700, 490},
      {"type340_289", "activityNew/type340.png", 114, 31},
      {"act11", "activity/act11.png", 81, 68},
      {"type17_2", "activity/type17.png", 107, 27},
      {"type21_2", "activity/type21.png", 108, 28},
      {"type25_2", "activity/type25.png", 109, 26},
      {"type35_2", "activity/type35.png", 110, 28},
      {"type101_168", "activity/type101.png", 110, 27},
      {"type32_2_4", "activity/type32_2.png", 114, 31},
      {"bg315_1", "activity/3/bg315.jpg", 722, 378},
      {"title_312_2", "activity/3/title_312.png", 310, 43},
      {"title_315_2", "activity/3/title_315.png", 214, 33},
      {"title312_3", "activity/3/title312.png", 234, 45},
      {"title311_196", "activity/3/title311.png", 161, 45},
      {"title315_3", "activity/3/title315.png", 227, 38},
      {"title225_1", "activity/2/title225.png", 236, 31},
      {"title_227_1", "activity/2/title_227.png", 203, 30},
      {"Sprite_39", "activity/actnpc/280beated3.png", 649, 820},
      {"Sprite_46", "activity/actnpc/282normal2.png", 274, 870},
      {"Sprite_68", "activity/guanqun/1.png", 409, 71},
      {"Sprite_6", "disciple/compellation/2.png", 52, 177},
      {"Sprite_266", "package/itemicon/127.png", 254, 254},
      {"Sprite_290", "package/itemicon/807.png", 115, 115},
      {"Sprite_35", "disciple/info/5.png", 73, 46},
      {"Sprite_156", "beauty/backdrop/28.jpg", 190, 580},
      {"Sprite_60", "academy/box/4.png", 136, 134},
      {"Sprite_59", "academy/box/3.png", 134, 136},
      {"Sprite_54", "drama/stage/11.jpg", 750, 1334},
      {"Sprite_198", "look/npcName/38.png", 45, 130},
      {"Sprite_277", "homeSkin/206.jpg", 706, 520},
      {"vip12_1_1", "vip/vip12_1.png", 158, 52},
      {"Sprite_265", "crossshili/3.jpg", 628, 317},
  };
  const LayoutResult r = create(shipped(), kModule);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto n = r.node(c.key);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(sprite(n).texture(), std::string("assetsRes/res/") + c.file);
    EXPECT_EQ(n->contentSize(), (engine::Size{c.w, c.h}));
  }
}

TEST(Tamo, ChildOrderFollowsCreationNotNumbers) {
  const LayoutResult r = create(shipped(), kModule);
  const auto files = [](const Node::Ptr& group) { return testing::fileNames(*group); };
  const auto activity = r.node("activity");
  // 73 images and 3 groups. This must be fatal, as the loop and the checks below index up to 75.
  ASSERT_EQ(activity->children().size(), 76u);
  // Places are counted from 1, so the groups at places 6, 7 and 16 are children 5, 6 and 15.
  std::vector<std::size_t> groupPlaces;
  for (std::size_t i = 0; i < 76; ++i)
    if (activity->children()[i]->kind() == NodeKind::Node) groupPlaces.push_back(i + 1);
  EXPECT_EQ(groupPlaces, (std::vector<std::size_t>{6, 7, 16}));
  EXPECT_EQ(activity->children()[75]->name(), "type45_4");
  EXPECT_EQ(files(r.node("actnpc"))[2], "280beated3.png");
  EXPECT_EQ(files(r.node("actnpc"))[3], "280normal1.png");

  const auto icons = r.node("itemicon")->children();
  // Gives the place counted from 1, or 0 if no icon has the name. As no expected place is 0, a
  // missing icon fails the comparison.
  const auto place = [&](const char* name) {
    for (std::size_t i = 0; i < icons.size(); ++i)
      if (icons[i]->name() == name) return i + 1;
    return std::size_t{0};
  };
  // Sprite_153 comes before Sprite_152, and Sprite_286 before Sprite_280, so sorting by the number
  // in the name would break the order.
  EXPECT_EQ(place("Sprite_153"), 60u);
  EXPECT_EQ(place("Sprite_152"), 61u);
  EXPECT_EQ(place("Sprite_266"), 124u);
  EXPECT_EQ(place("Sprite_365"), 125u);
  EXPECT_EQ(place("Sprite_279"), 128u);
  EXPECT_EQ(place("Sprite_286"), 129u);
  EXPECT_EQ(place("Sprite_280"), 130u);
  // The index is one less than the place: children 111 and 117 are places 112 and 118. Both show
  // 365.png, one of the files used twice.
  EXPECT_EQ(files(r.node("itemicon"))[111], "365.png");  // Sprite_252
  EXPECT_EQ(files(r.node("itemicon"))[117], "365.png");  // Sprite_259

  const auto jobbt = files(r.node("jobbt"));
  ASSERT_EQ(jobbt.size(), 14u);
  // Files come in pairs, a number and then the same number with "d" added, so the step is two. The
  // size of 14 checked above keeps i + 1 in range, and cutting four characters removes ".png".
  for (std::size_t i = 0; i < jobbt.size(); i += 2) {
    const std::string number = jobbt[i].substr(0, jobbt[i].size() - 4);
    EXPECT_EQ(jobbt[i + 1], number + "d.png");
    EXPECT_NE(number, "9");
  }
  // Needs the walk through player, since the key "headline" gives the root's second group of that
  // name.
  const auto titles = files(child(r.node("player"), "headline"));
  ASSERT_EQ(titles.size(), 28u);
  EXPECT_EQ(titles[7], "17.png");
  EXPECT_EQ(titles[8], "1_1.png");
  EXPECT_EQ(titles[27], "20_1.png");

  const auto backdrops = files(r.node("backdrop"));
  ASSERT_EQ(backdrops.size(), 25u);
  // 10 before 2 before 9 looks like text order, but 26 and 28 follow 9, so neither sorting by text
  // nor by number gives this order.
  EXPECT_EQ(backdrops[1], "10.jpg");
  EXPECT_EQ(backdrops[11], "2.jpg");
  EXPECT_EQ(backdrops[22], "9.jpg");
  EXPECT_EQ(backdrops[23], "26.jpg");
  EXPECT_EQ(backdrops[24], "28.jpg");
  EXPECT_EQ(files(r.node("stage")),
            (std::vector<std::string>{"10.jpg", "11.jpg", "12.jpg", "9.jpg"}));
  EXPECT_EQ(files(r.node("npcName")),
            (std::vector<std::string>{"40.png", "42.png", "38.png", "39.png", "48.png"}));
  EXPECT_EQ(files(r.node("homeSkin")),
            (std::vector<std::string>{"1.png", "2.png", "3.png", "4.png", "5.png", "200.jpg",
                                      "201.jpg", "202.jpg", "203.jpg", "204.jpg", "205.jpg",
                                      "206.jpg", "6.png", "7.png"}));
}

TEST(Tamo, EachCallBuildsItsOwnTreeAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(a, b);
  // Changes one tree and then looks at the other. With a shared node or child list, npcName in b
  // would be left with four children instead of five.
  a.node("Sprite_291")->removeFromParent();
  EXPECT_EQ(b.node("npcName")->children().size(), 5u);
}

}  // namespace
}  // namespace quorin::stu
