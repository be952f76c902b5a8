// The catalogue drask: a keyed layout of folder groups and sprites, placed
// against a 960 x 640 design size.

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_library.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::NodeKind;
using engine::Sprite;
using testing::child;
using testing::childNames;
using testing::kPlaceholder;
using testing::preOrder;

constexpr const char* kModule = "stu/res/drask";

std::string image(const Node& n) { return testing::spriteImage(n); }

// Keeps what follows the last slash: "assetsRes/res/activity/act23.png" gives "act23.png". A path
// without a slash comes back whole, since npos + 1 wraps to 0.
std::string fileName(const Node& n) {
  const std::string path = image(n);
  return path.substr(path.rfind('/') + 1);
}

// Centred on its position inside a zero-sized group.
engine::Margins rule(const Node& n) { return testing::centredMargins(n); }

// The greatest difference on any of the four sides, so a single bound on the result limits all of
// them.
double deviation(const engine::Margins& a, const engine::Margins& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.right - b.right), std::abs(a.top - b.top),
                   std::abs(a.bottom - b.bottom)});
}

// Tallies the whole tree in one walk. The counts have to close: 1 top node + 64 groups + 435
// sprites = 500 nodes, and 402 png + 27 jpg + 6 placeholders = 435 sprites.
TEST(Drask, CountsByKindFileAndName) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  const auto all = preOrder(r);
  ASSERT_EQ(all.size(), 500u);
  EXPECT_EQ(testing::greatestDepth(*r.root()), 5);  // Scene/stage/union/hint/dedicate/hint1_311
  int groups = 0, emptyGroups = 0, imageless = 0, png = 0, jpg = 0, placeholders = 0;
  std::map<std::string, int> files;
  std::set<std::string> names, spriteNames, folders;
  for (Node* n : all) {
    names.insert(n->name());
    // The walk includes the top node. Its name belongs in the name count, but it must not be
    // counted as a group.
    if (n == r.root().get()) continue;
    if (n->kind() == NodeKind::Node) {
      ++groups;
      emptyGroups += n->children().empty();
      bool ownImage = false;
      for (const auto& c : n->children()) ownImage |= c->kind() == NodeKind::Sprite;
      // Looks at direct children only, so a group whose images all sit in inner groups counts as
      // imageless. The three empty groups are part of the 17 as well.
      imageless += !ownImage;
      continue;
    }
    ASSERT_EQ(n->kind(), NodeKind::Sprite) << n->name();
    EXPECT_TRUE(n->children().empty()) << n->name();
    // Only groups may share a name here, so an image can be fetched by its key without regard to
    // order.
    EXPECT_TRUE(spriteNames.insert(n->name()).second) << "image name twice: " << n->name();
    const std::string path = image(*n);
    // Placeholders leave the loop before the path, extension and folder checks, which apply to
    // real images alone.
    if (path == kPlaceholder) {
      ++placeholders;
      continue;
    }
    EXPECT_TRUE(path.starts_with("assetsRes/res/")) << path;
    (path.ends_with(".jpg") ? jpg : png)++;
    ++files[path];
    folders.insert(path.substr(0, path.rfind('/')));
  }
  EXPECT_EQ(groups, 64);
  EXPECT_EQ(emptyGroups, 3);
  EXPECT_EQ(imageless, 17);
  EXPECT_EQ(spriteNames.size(), 435u);
  EXPECT_EQ(placeholders, 6);
  EXPECT_EQ(png, 402);
  EXPECT_EQ(jpg, 27);
  // One fewer than the 429 sprites with a real image, because beijing130.png is used by two of
  // them.
  EXPECT_EQ(files.size(), 428u);
  EXPECT_EQ(folders.size(), 45u);
  for (const auto& [path, n] : files)
    EXPECT_EQ(n, path == "assetsRes/res/beijing/beijing130.png" ? 2 : 1) << path;
  // headline six times, hint, stage and backdrop twice: 8 names fewer.
  EXPECT_EQ(names.size(), 492u);
  // A repeated name takes one key, so there are as many keys as distinct names, the top node's
  // included, and not one for each of the 500 nodes.
  EXPECT_EQ(r.nodeKeys().size(), 492u);
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  EXPECT_TRUE(r.holds("scene"));
  EXPECT_TRUE(r.holds("Scene"));
  EXPECT_NE(r.node("scene"), r.node("Scene"));  // keys are case-sensitive
}

TEST(Drask, ChildrenOfTheTopNodeInOrder) {
  struct Top {
    const char* name;
    int tag, groups, images;  // groups and images in its whole subtree
  };
  // The columns add up to the totals of the first test: the 19 groups listed plus the 45 below
  // them make 64, and the images make 435. A node added to the layout changes its row here and the
  // totals there.
  const Top expected[] = {
      {"res", 1283, 0, 2},
      {"headline", 166, 0, 2},
      {"figure", 1445, 2, 25},
      {"hint", 540, 2, 26},
      {"map", 576, 3, 36},
      {"bg", 647, 0, 1},
      {"find", 519, 1, 12},
      {"sudoku", 1441, 0, 1},
      {"stage", 1445, 9, 27},
      {"beijing", 1456, 0, 1},
      {"drama", 1477, 2, 8},
      {"extra", 2326, 1, 5},
      {"imperrialCollege", 1324, 4, 34},
      {"player", 1302, 4, 5},
      {"package", 672, 3, 15},
      {"sevenDays", 1124, 0, 38},
      {"disciple", 1529, 1, 48},
      {"activity", 348, 7, 132},
      {"dress", 1830, 6, 17},
  };
  const LayoutResult r = create(shipped(), kModule);
  const auto& top = r.root()->children();
  // The sizes must agree before the loop, which indexes the table with positions taken from the
  // tree.
  ASSERT_EQ(top.size(), std::size(expected));
  for (std::size_t i = 0; i < top.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(top[i]->name(), expected[i].name);
    EXPECT_EQ(top[i]->tag(), expected[i].tag);
    EXPECT_EQ(top[i]->kind(), NodeKind::Node);
    // The counts cover everything below the group but not the group itself, so res with its two
    // images has 0 groups.
    const testing::KindsBelow below = testing::kindsBelow(*top[i]);
    EXPECT_EQ(below.groups, expected[i].groups);
    EXPECT_EQ(below.others, expected[i].images);
  }
}

// The top node bare; top-level groups at right 960 and top 640 of the design
// size; inner groups with nothing set; nothing positioned but images.
TEST(Drask, TopNodeAndGroupPlacement) {
  const LayoutResult r = create(shipped(), kModule);
  testing::expectBareRootAndEmptyTimeline(r, "Scene");
  for (const auto& [n, depth] : testing::nodesBelowRoot(r)) {
    SCOPED_TRACE(n->name());
    // A fatal assertion inside a helper only leaves the helper. The wrapper makes it end this test
    // too, before the layout component is dereferenced below.
    ASSERT_NO_FATAL_FAILURE(testing::expectMadeBelowRoot(*n));
    EXPECT_TRUE(n->tag());
    EXPECT_EQ(n->rotationSkew(), (engine::Vec2{0, 0}));
    // Sprites stop here; their positions, sizes and margins are checked in
    // PositionedNodesKeepTheirStoredMargins.
    if (n->kind() != NodeKind::Node) continue;
    const engine::LayoutComponent& layout = *n->layoutComponent();
    EXPECT_EQ(n->contentSize(), (engine::Size{0, 0}));
    EXPECT_EQ(n->position(), (engine::Vec2{0, 0}));
    EXPECT_EQ(layout.percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(layout.percentSize(), (engine::Size{0, 0}));
    const bool topLevel = n->parent() == r.root().get();
    // In the order left, right, top, bottom. A group without size at the origin of a 960 x 640
    // area is 0 from the left and bottom, 960 from the right and 640 from the top. An inner group
    // lies in a parent without size, so its four margins are 0.
    EXPECT_EQ(layout.margins(), topLevel ? (engine::Margins{0, 960, 640, 0}) : engine::Margins{});
  }
}

// Each key holds the last node of its name; parents are never looked up by
// name, so the earlier groups keep their places.
TEST(Drask, SharedGroupNamesAndTheKeysTheyEndOn) {
  const LayoutResult r = create(shipped(), kModule);
  // The helper returns how often each name occurs, and the loop below keeps those that occur more
  // than once.
  const std::map<std::string, int> count = testing::expectKeysOnTheLastOfEachName(r);
  std::map<std::string, int> shared;
  for (const auto& [name, n] : count)
    if (n > 1) shared[name] = n;
  EXPECT_EQ(shared, (std::map<std::string, int>{
                        {"backdrop", 2}, {"headline", 6}, {"hint", 2}, {"stage", 2}}));

  // The node a key is expected to end on, told apart from its namesakes by tag, parent name and
  // children.
  struct Key {
    const char* key;
    int tag;
    const char* parent;
    std::vector<std::string> children;
  };
  // Later nodes win: drama comes after the top-level stage, so the key "stage" holds the group
  // inside drama, and "hint" holds the one inside union. The "backdrop" row names a parent that is
  // itself called backdrop.
  const Key keys[] = {{"headline", 1309, "player", {"Sprite_913", "Sprite_914"}},
                      {"hint", 1459, "union", {"dedicate"}},
                      {"stage",
                       1479,
                       "drama",
                       {"Sprite_327", "Sprite_328", "Sprite_329", "Sprite_330", "Sprite_331",
                        "Sprite_332", "Sprite_333"}},
                      {"backdrop", 1453, "backdrop", {"bd1u_308", "bd2u_309"}}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(r.node(k.key)->tag(), k.tag);
    EXPECT_EQ(r.node(k.key)->parent()->name(), k.parent);
    EXPECT_EQ(childNames(*r.node(k.key)), k.children);
  }
  EXPECT_EQ(fileName(*r.node("stage")->children().back()), "8.jpg");

  // backdrop 21 is the third child of backdrop 18, which carries figure5's tag.
  const auto stage17 = child(r.root(), "stage");
  // The top-level stage has to be found among the children of the root, because the key "stage"
  // leads to its namesake inside drama.
  EXPECT_EQ(childNames(*stage17),
            (std::vector<std::string>{"backdrop", "union", "unionboss", "headline"}));
  // Taken by index for the same reason: the key "backdrop" leads to the inner group, which is a
  // child of this one.
  const auto backdrop18 = stage17->children()[0];
  EXPECT_EQ(backdrop18->tag(), 1446);
  EXPECT_EQ(childNames(*backdrop18), (std::vector<std::string>{"table", "headline", "backdrop"}));
  // Ties the two ways together: the third child reached through the tree is the very node that the
  // key holds.
  EXPECT_EQ(backdrop18->children()[2], r.node("backdrop"));
  EXPECT_EQ(backdrop18->children()[1]->tag(), 1447);
  EXPECT_EQ(image(*r.node("bd1u_308")), "assetsRes/res/stage/backdrop/backdrop/bd1u.jpg");
  EXPECT_EQ(stage17->children()[3]->tag(), 1488);
  EXPECT_EQ(r.node("unionboss")->parent(), stage17.get());

  // The four earlier headline groups and the top-level hint.
  const auto headline2 = r.root()->children()[1];
  // Reached by index 1, as the key "headline" holds the group with tag 1309 under player.
  EXPECT_EQ(headline2->tag(), 166);
  EXPECT_EQ(childNames(*headline2),
            (std::vector<std::string>{"headline53_166", "headline146_165"}));
  const auto court = r.node("court");
  ASSERT_EQ(court->children().size(), 2u);
  EXPECT_EQ(court->children()[0]->tag(), 1304);
  EXPECT_EQ(childNames(*court->children()[0]), (std::vector<std::string>{"Sprite_910"}));
  EXPECT_EQ(court->children()[1]->tag(), 1306);
  EXPECT_EQ(childNames(*court->children()[1]),
            (std::vector<std::string>{"Sprite_911", "Sprite_912"}));
  EXPECT_EQ(childNames(*r.node("player")), (std::vector<std::string>{"court", "headline"}));
  // The two court titles named 13.png are different pictures.
  EXPECT_EQ(r.node("Sprite_910")->contentSize(), (engine::Size{49, 169}));
  EXPECT_EQ(r.node("Sprite_913")->contentSize(), (engine::Size{155, 45}));
  EXPECT_EQ(image(*r.node("Sprite_911")), "assetsRes/res/player/court/jobbt/9.png");
  const auto hint6 = child(r.root(), "hint");
  // Tag 540 identifies the top-level hint; the one under the key "hint" has tag 1459.
  EXPECT_EQ(hint6->tag(), 540);
  EXPECT_EQ(r.node("mission")->parent(), hint6.get());
  EXPECT_EQ(childNames(*hint6), (std::vector<std::string>{"mission", "miracle"}));

  // Every node is reachable from root, and none is its own ancestor.
  for (Node* n : preOrder(r)) {
    int steps = 0;
    // The bound turns a cycle into a failure, where the loop would otherwise never end. The
    // deepest node needs 5 steps to the root, so fewer than 7 leaves a little room.
    for (const Node* p = n->parent(); p; p = p->parent()) ASSERT_LT(++steps, 7) << n->name();
    if (n != r.root().get()) {
      // This climb has no bound of its own and depends on the check above having passed for the
      // same node.
      Node* top = n;
      while (top->parent()) top = top->parent();
      EXPECT_EQ(top, r.root().get()) << n->name();
    }
  }
}

TEST(Drask, MixedAndEmptyGroupsKeepTheirOrder) {
  const LayoutResult r = create(shipped(), kModule);
  for (const char* empty : {"rewardcase", "folder1", "folder4"}) {
    ASSERT_NE(r.node(empty), nullptr) << empty;
    EXPECT_TRUE(r.node(empty)->children().empty()) << empty;
  }
  EXPECT_EQ(r.node("folder4")->tag(), 415);
  // Groups and images may be mixed under one parent, and child order is part of the layout: here a
  // group follows five images, while in imperrialCollege four groups come first.
  EXPECT_EQ(childNames(*r.node("extra")),
            (std::vector<std::string>{"extra_zhe5_1", "extra_zhe6_2", "extra_zhe7_3",
                                      "extra_zhe8_4", "extra_zhe9_5", "rewardcase"}));
  EXPECT_EQ(childNames(*r.node("imperrialCollege")),
            (std::vector<std::string>{"box", "boy", "girl", "child", "npc3_27", "npc2_26",
                                      "npc1_25", "cb2_1"}));
  EXPECT_EQ(childNames(*r.node("figure")), (std::vector<std::string>{"figure5", "figure23"}));
  EXPECT_EQ(childNames(*r.node("map")),
            (std::vector<std::string>{"npcpart", "npccompellation", "naccompellation1"}));
  EXPECT_EQ(childNames(*r.node("package")),
            (std::vector<std::string>{"tribunalskill", "icon", "itemicon"}));
  EXPECT_EQ(childNames(*r.node("disciple")), (std::vector<std::string>{"compellation2"}));
  EXPECT_EQ(childNames(*r.node("dress")),
            (std::vector<std::string>{"servantfull", "servanthead", "ui", "wifefull", "wifehead",
                                      "wifenodress"}));

  const auto activity = r.node("activity");
  const auto kids = childNames(*activity);
  // 40 loose images and 7 groups. The exact size also keeps the first eight, the last six and the
  // fixed indexes below in range.
  ASSERT_EQ(kids.size(), 47u);
  const std::vector<std::string> head(kids.begin(), kids.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"folder1", "folder2", "folder3", "folder4", "folder5",
                                            "act1_122", "act2_123", "act3_124"}));
  const std::vector<std::string> tail(kids.end() - 6, kids.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"type34_71", "act34_70", "folder12", "type38_2",
                                            "act38_2", "qingMing"}));
  EXPECT_EQ(kids[18], "act9__133");
  EXPECT_EQ(kids[19], "act23");  // the bare stem, between the two large act9 pictures
  EXPECT_EQ(kids[20], "act9_over_134");
  EXPECT_EQ(image(*r.node("act23")), "assetsRes/res/activity/act23.png");
  // The double underscore is no slip: the file stem is "act3_", and the rule then adds "_125". The
  // name act9__133 is built the same way.
  EXPECT_EQ(image(*r.node("act3__125")), "assetsRes/res/activity/act3_.png");
  int loose = 0;
  for (const auto& c : activity->children()) {
    if (c->kind() != NodeKind::Sprite) continue;
    ++loose;
    // Rebuilding the path from folder and file name fails if a loose image comes from a subfolder
    // of activity.
    EXPECT_EQ(image(*c), "assetsRes/res/activity/" + fileName(*c)) << c->name();
  }
  EXPECT_EQ(loose, 40);
  const auto& f12 = r.node("folder12")->children();
  ASSERT_EQ(f12.size(), 8u);
  // The number that ends a name gives no hint of the child order: the image ending in 2 stands
  // before the one ending in 1.
  EXPECT_EQ(f12[4]->name(), "btn138_p_2");
  EXPECT_EQ(f12[5]->name(), "btn138_1");
  EXPECT_EQ(fileName(*f12[4]), "btn138_p.png");
  // The last node made under activity, and the last node of all.
  const auto all = preOrder(r);
  const auto qingMing = r.node("qingMing");
  EXPECT_EQ(qingMing->children().back(), r.node("Sprite_1"));
  EXPECT_EQ(image(*r.node("Sprite_1")), "assetsRes/res/activity/qingMing/9.png");
  EXPECT_EQ(all[all.size() - 25], r.node("Sprite_1").get());  // then dress and its 6 + 17 nodes
  // In a walk of 500 nodes Sprite_1 has index 475, dress 476, and its 23 descendants fill 477 to
  // 499. Adding anything below dress shifts both offsets.
  EXPECT_EQ(all[all.size() - 24], r.node("dress").get());
  EXPECT_EQ(all.back(), r.node("Sprite_72").get());
}

// Names and tags made by rule, at the start, middle and end of each run.
TEST(Drask, RuleMadeNamesTagsAndSizes) {
  // One expected child, addressed by its group and its place in it. Because the group is looked up
  // by key, a row for a shared name would reach only the last group of that name.
  struct At {
    const char* group;  // a key that holds the group
    std::size_t index;
    const char* file;
    const char* name;
    int tag;
    engine::Size size;
  };
  // The indexes follow the character order of the files: in compellation2, 10.png is at 1, 2.png
  // at 11 and 9.png at 46. An image placed after such a run breaks the pattern, as 52.png does at
  // 47 with the name Sprite_917.
  const At cases[] = {
      {"res", 0, "18.png", "Sprite_164", 1304, {115, 115}},
      {"res", 1, "17.png", "Sprite_163", 1303, {115, 115}},
      {"figure5", 0, "0.png", "Sprite_167", 1307, {26, 37}},
      {"figure5", 9, "9.png", "Sprite_176", 1316, {24, 37}},
      {"figure5", 10, "add.png", "add_177", 1317, {29, 37}},
      {"figure5", 14, "y.png", "y_181", 1321, {39, 37}},
      {"figure23", 1, "10.png", "Sprite_183", 1323, {48, 39}},
      {"figure23", 9, "9.png", "Sprite_191", 1331, {48, 39}},
      {"mission", 0, "1.png", "Sprite_192", 1332, {57, 76}},
      {"mission", 11, "2.png", "Sprite_203", 1343, {58, 77}},
      {"mission", 12, "20.png", "Sprite_204", 1344, {62, 76}},
      {"mission", 19, "9.png", "Sprite_211", 1351, {59, 72}},
      {"miracle", 5, "6.png", "Sprite_217", 1357, {179, 60}},
      {"npcpart", 9, "2.png", "Sprite_227", 1367, {200, 200}},
      {"npcpart", 16, "9.png", "Sprite_234", 1374, {200, 200}},
      {"npccompellation", 3, "4.png", "Sprite_238", 1378, {371, 65}},
      {"npccompellation", 4, "5.png", "Sprite_239", 1379, {411, 64}},
      {"naccompellation1", 9, "9.png", "Sprite_253", 1393, {217, 63}},
      {"scene", 0, "1.jpg", "Sprite_89", 521, {706, 670}},
      {"scene", 1, "10.jpg", "Sprite_90", 522, {706, 670}},
      {"scene", 4, "2.jpg", "Sprite_153", 525, {706, 670}},
      {"scene", 11, "9.jpg", "Sprite_160", 532, {706, 670}},
      {"dedicate", 4, "hint5.png", "hint5_315", 1465, {170, 30}},
      {"unionboss", 4, "boss5.png", "boss5_320", 1471, {605, 679}},
      {"unionboss", 5, "boss10.png", "boss10_1", 2195, {605, 679}},
      {"unionboss", 10, "boss15.png", "boss15_6", 2200, {605, 679}},
      {"unionboss", 14, "boss9.png", "boss9_10", 2204, {605, 679}},
      {"box", 0, "case0_default.png", "case0_default_1", 494, {99, 75}},
      {"box", 8, "case2_open.png", "case2_open_9", 502, {99, 75}},
      {"boy", 6, "7.png", "Sprite_10", 1334, {147, 147}},
      {"girl", 0, "1.png", "Sprite_18", 1342, {147, 151}},
      {"child", 6, "7.png", "Sprite_17", 1341, {37, 76}},
      {"tribunalskill", 8, "3_3.png", "Sprite_39", 1300, {115, 115}},
      {"itemicon", 4, "371.png", "Sprite_3", 3357, {115, 115}},
      {"sevenDays", 0, "a1.png", "a1_32", 1538, {36, 8}},
      {"sevenDays", 9, "b3.png", "b3_41", 1547, {91, 196}},
      {"sevenDays", 10, "c1.png", "c1_42", 1548, {163, 43}},
      {"sevenDays", 18, "d2.png", "d2_50", 1556, {353, 404}},
      {"sevenDays", 30, "e7.png", "e7_62", 1568, {407, 295}},
      {"sevenDays", 37, "f7.png", "f7_69", 1575, {86, 85}},
      {"compellation2", 1, "10.png", "Sprite_255", 1395, {40, 117}},
      {"compellation2", 11, "2.png", "Sprite_265", 1405, {40, 117}},
      {"compellation2", 34, "40.png", "Sprite_288", 1428, {40, 117}},
      {"compellation2", 46, "9.png", "Sprite_300", 1440, {40, 117}},
      {"compellation2", 47, "52.png", "Sprite_917", 1331, {40, 117}},
      {"folder2", 0, "title_201.png", "title_201_1", 1003, {203, 30}},
      {"folder2", 32, "title_233.png", "title_233_33", 1035, {203, 30}},
      {"folder2", 33, "title201.png", "title201_201", 1504, {236, 31}},
      {"folder2", 56, "title224.png", "title224_224", 1527, {236, 31}},
      {"folder3", 0, "bg250.jpg", "cbbg250_190", 440, {733, 388}},
      {"folder3", 3, "bg253.jpg", "cbbg253_193", 443, {722, 378}},
      {"folder3", 5, "title250.png", "title250_195", 445, {234, 45}},
      {"folder3", 6, "title251.png", "title251_196", 446, {161, 45}},
      {"folder3", 14, "title_254.png", "title_254_5", 701, {207, 43}},
      {"folder3", 17, "cbcon674.png", "cbcon674_2", 1196, {699, 47}},
      {"folder5", 3, "title_41.png", "title_41_4", 5032, {335, 87}},
      {"folder12", 7, "btn152_p.png", "btn152_p_2", 2004, {147, 173}},
      {"activity", 5, "act1.png", "act1_122", 390, {106, 94}},
      {"activity", 10, "act_add1.png", "act_add1_2", 5075, {77, 75}},
      {"activity", 11, "type_add1.png", "type_add1_1", 5074, {114, 31}},
      {"activity", 21, "act24.png", "act24_1", 2083, {64, 72}},
      {"activity", 22, "type1.png", "type1_135", 403, {114, 31}},
      {"activity", 30, "type9.png", "type9_143", 411, {114, 31}},
      {"activity", 44, "type38.png", "type38_2", 1656, {114, 31}},
      {"activity", 45, "act38.png", "act38_2", 3356, {107, 78}},
      {"qingMing", 1, "7.png", "Sprite_29", 3390, {159, 159}},
  };
  const LayoutResult r = create(shipped(), kModule);
  for (const At& a : cases) {
    SCOPED_TRACE(std::string(a.group) + "[" + std::to_string(a.index) + "]");
    const auto& kids = r.node(a.group)->children();
    // Checked before the access, so a group that is too short ends the test with its trace and is
    // not read past its end.
    ASSERT_LT(a.index, kids.size());
    const Node& n = *kids[a.index];
    EXPECT_EQ(fileName(n), a.file);
    EXPECT_EQ(n.name(), a.name);
    EXPECT_EQ(n.tag(), a.tag);
    EXPECT_EQ(n.contentSize(), a.size);
    // Closes the circle: the key of that name must give this very node, not another one with equal
    // properties.
    EXPECT_EQ(r.node(a.name).get(), &n);
  }

  // The first five top-level groups: tag = the number ending the name + 1140,
  // and the numbers run 164, 163, 166, 165, then 167 to 253 without a gap.
  std::vector<int> numbers;
  for (std::size_t i = 0; i < 5; ++i)
    r.root()->children()[i]->visitPreOrder([&](Node& n, int) {
      if (n.kind() != NodeKind::Sprite) return;
      // Searches from the end because a stem may contain underscores too. "headline53_166" gives
      // 166, and the tag expected for it is 166 + 1140 = 1306.
      const int number = std::stoi(n.name().substr(n.name().rfind('_') + 1));
      EXPECT_EQ(n.tag(), number + 1140) << n.name();
      numbers.push_back(number);
    });
  // The first five rows of the table of top-level groups give the same sum: 2 + 2 + 25 + 26 + 36 =
  // 91 images.
  ASSERT_EQ(numbers.size(), 91u);
  EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 4),
            (std::vector<int>{164, 163, 166, 165}));
  // From index 4 on the number is the index plus 163: index 4 gives 167 and the last, index 90,
  // gives 253.
  for (std::size_t i = 4; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], 163 + int(i));

  // Runs named "stem_place": folder2's first run, box, extra, folder5.
  for (const char* key : {"folder2", "box", "extra", "folder5"}) {
    int place = 0;
    for (const auto& c : r.node(key)->children()) {
      // Only sprites raise the place, since the left side is tested first; a group such as
      // rewardcase in extra ends the run. The limit of 33 is for folder2, where the image at index
      // 33 starts a second run, named by another count (title201_201).
      if (c->kind() != NodeKind::Sprite || ++place > 33) break;
      const std::string stem = fileName(*c).substr(0, fileName(*c).rfind('.'));
      // For the first image of folder2, title_201.png, the stem is "title_201" and the place 1,
      // which makes "title_201_1".
      EXPECT_EQ(c->name(), stem + "_" + std::to_string(place)) << key;
    }
  }
}

// Positions and the margins the layout stores; six keep values a step or
// three off the rule in the last digit.
TEST(Drask, PositionedNodesKeepTheirStoredMargins) {
  // One positioned image. A null image stands for the placeholder, and offRule marks margins that
  // must be matched exactly because the rule does not reproduce them.
  struct Case {
    const char* name;
    const char* image;
    engine::Vec2 position;
    engine::Margins margins;  // left, right, top, bottom
    bool offRule;
  };
  const std::string a3 = "assetsRes/res/activity/3/", d = "assetsRes/res/dress/";
  // For title_674_3, left and right add up to -207, so the image is 207 wide: 770.3946 - 103.5 =
  // 666.8946 on the left and -(770.3946 + 103.5) = -873.8946 on the right. For title674_4 the same
  // sum gives 937.5720 on the left, but 937.5717 is stored, three steps off in the last digit.
  const Case cases[] = {
      {"title674_4",
       "title674.png",
       {1018.0720, 210.1859},
       {937.5717, -1098.5720, -232.6859, 187.6859},
       true},
      {"title_674_3",
       "title_674.png",
       {770.3946, 69.7123},
       {666.8946, -873.8946, -91.2123, 48.2123},
       false},
      {"cbcon674_2",
       "cbcon674.png",
       {663.1910, 191.7025},
       {313.6910, -1012.6910, -215.2025, 168.2025},
       false},
      {"bg674_1",
       "bg674.jpg",
       {831.3897, 141.7974},
       {464.8897, -1197.8900, -335.7974, -52.2026},
       true},
      {"Sprite_2",
       "servantfull/1.png",
       {-676.2936, 342.5377},
       {-906.2936, 446.2936, -589.5377, 95.5377},
       false},
      {"Sprite_27",
       "servantfull/2.png",
       {1133.0110, -199.0823},
       {903.0111, -1363.0110, -47.9177, -446.0823},
       true},
      {"Sprite_46",
       "servanthead/1.png",
       {-11.7106, -485.9945},
       {-116.2106, -92.7894, 376.4945, -595.4945},
       false},
      {"Sprite_47",
       "servanthead/2.png",
       {-324.9723, -661.6553},
       {-429.4723, 220.4723, 552.1553, -771.1553},
       false},
      {"q1_1",
       "ui/q1.png",
       {-458.8073, -183.5218},
       {-501.3073, 416.3073, 141.0218, -226.0218},
       false},
      {"q4_4",
       "ui/q4.png",
       {-458.8073, -183.5218},
       {-501.3073, 416.3073, 141.0218, -226.0218},
       false},
      {"Sprite_54",
       "wifefull/1.png",
       {-764.1241, -439.1519},
       {-1207.6240, 320.6241, -46.3481, -924.6519},
       true},
      {"Sprite_55",
       nullptr,
       {439.1519, -603.1017},
       {416.1519, -462.1519, 580.1017, -626.1017},
       false},
      {"Sprite_56",
       nullptr,
       {-711.4263, -322.0449},
       {-734.4263, 688.4263, 299.0449, -345.0449},
       false},
      {"Sprite_62",
       "wifehead/1.png",
       {907.5802, -846.0988},
       {793.5802, -1021.5800, 732.0988, -960.0988},
       true},
      {"Sprite_63",
       nullptr,
       {-406.9476, -755.3410},
       {-429.9476, 383.9476, 732.3410, -778.3410},
       false},
      {"Sprite_64",
       nullptr,
       {105.3962, -688.0044},
       {82.3962, -128.3962, 665.0044, -711.0044},
       false},
      {"Sprite_70",
       "wifenodress/1.png",
       {1358.4430, -512.3444},
       {914.9432, -1801.9430, 26.8444, -997.8444},
       true},
      {"Sprite_71",
       nullptr,
       {-667.5107, -128.8180},
       {-690.5107, 644.5107, 105.8180, -151.8180},
       false},
      {"Sprite_72",
       nullptr,
       {623.5951, -228.3589},
       {600.5951, -646.5951, 205.3589, -251.3589},
       false},
  };
  const LayoutResult r = create(shipped(), kModule);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node::Ptr n = r.node(c.name);
    ASSERT_NE(n, nullptr);
    // Rows with 674 in the name take their files from the activity folder, and the others from
    // dress.
    const std::string folder = std::string(c.name).find("674") != std::string::npos ? a3 : d;
    EXPECT_EQ(image(*n), c.image ? folder + c.image : kPlaceholder);
    if (!c.image) {
      EXPECT_EQ(n->contentSize(), (engine::Size{46, 46}));
    }
    EXPECT_EQ(n->position(), c.position);
    const engine::Margins& m = n->layoutComponent()->margins();
    // Half a step of the fourth decimal: values that agree when written with four places pass, and
    // a difference of one whole step fails.
    EXPECT_LT(deviation(m, c.margins), 0.5e-4);
    if (c.offRule) {
      EXPECT_EQ(m, c.margins);  // exactly as stored
      // An off-rule row must differ from the rule by at least one step, so a layout that computed
      // these margins would fail here. The bound on the next line admits three steps and no more.
      EXPECT_GT(deviation(rule(*n), c.margins), 0.5e-4);
      EXPECT_LT(deviation(rule(*n), c.margins), 3.5e-4);
    } else {
      EXPECT_LT(deviation(rule(*n), c.margins), 0.5e-4);
    }
  }

  // Only those 21 have a position; all others sit on their group's origin,
  // centred by the rule.
  int positioned = 0, placeholders = 0;
  // Goes over all sprites, not just the rows above. The table lists 19 of the 21 positioned
  // images; for the other two only the group they sit in is checked here.
  for (Node* n : testing::nodesOfKind(r, NodeKind::Sprite)) {
    SCOPED_TRACE(n->name());
    EXPECT_EQ(n->anchorPoint(), (engine::Vec2{0.5, 0.5}));
    placeholders += image(*n) == kPlaceholder;
    if (n->position() != engine::Vec2{0, 0}) {
      ++positioned;
      // Asking for the grandparent works for each image because none lies directly below the top
      // node, so its group has a parent.
      EXPECT_TRUE(n->parent()->name() == "folder3" || n->parent()->parent()->name() == "dress");
      continue;
    }
    // Exact equality is possible here: at the origin the margins are minus half the size, and
    // halves of whole numbers have no rounding error. A size of 407 x 295 gives -203.5 and -147.5.
    EXPECT_EQ(n->layoutComponent()->margins(), rule(*n));
    // An image that lost its size would have four zero margins and still satisfy the rule, so the
    // size needs its own check.
    EXPECT_GT(n->contentSize().width, 0);
    EXPECT_GT(n->contentSize().height, 0);
  }
  EXPECT_EQ(positioned, 21);
  EXPECT_EQ(placeholders, 6);
  EXPECT_EQ(r.node("bg227_1")->layoutComponent()->margins(),
            (engine::Margins{-0.5, -0.5, -0.5, -0.5}));
  EXPECT_EQ(r.node("e7_62")->layoutComponent()->margins(),
            (engine::Margins{-203.5, -203.5, -147.5, -147.5}));
}

// Checks the blend setting of each sprite against its file extension, and where the jpg images
// are.
TEST(Drask, BlendFollowsTheExtension) {
  const LayoutResult r = create(shipped(), kModule);
  std::map<std::string, int> jpgByGroup;
  for (Node* n : testing::nodesOfKind(r, NodeKind::Sprite)) {
    const auto& s = static_cast<Sprite&>(*n);
    const bool jpg = s.texture().ends_with(".jpg");
    // The extension decides the first factor only, 770 for .jpg and 1 for the rest; the second is
    // 771 for both.
    EXPECT_EQ(s.blendFunc(), (engine::BlendFunc{jpg ? 770u : 1u, 771u})) << n->name();
    // The parent's name alone would be ambiguous, as stage and backdrop each name two groups. With
    // the grandparent in front, the entry "drama/stage" cannot be confused with the top-level
    // stage.
    if (jpg) ++jpgByGroup[n->parent()->parent()->name() + "/" + n->parent()->name()];
  }
  // The four counts add up to the 27 jpg files of the first test.
  EXPECT_EQ(jpgByGroup, (std::map<std::string, int>{{"activity/folder3", 6},
                                                    {"backdrop/backdrop", 2},
                                                    {"drama/stage", 7},
                                                    {"find/scene", 12}}));
}

TEST(Drask, TagsRepeatAndAreNoKeys) {
  const LayoutResult r = create(shipped(), kModule);
  // Not const, because the lookup by operator[] at the end needs a map it may change. A tag that
  // nobody carries then yields an empty list and fails the comparison.
  testing::NamesByTag byTag = testing::namesByTag(r);
  EXPECT_EQ(byTag.begin()->first, 151);
  EXPECT_EQ(byTag.rbegin()->first, 5075);
  int shared = 0;
  for (const auto& [tag, names] : byTag) {
    // Adds 1 for each tag with more than one carrier, so the 47 counts tags and not nodes.
    shared += names.size() > 1;
    EXPECT_LE(names.size(), 3u) << tag;
  }
  EXPECT_EQ(shared, 47);
  // Number runs with different offsets meet on one tag: Sprite_191 gets 1331 by adding 1140, while
  // Sprite_917 carries 1331 outside that rule. A search by tag therefore cannot identify a node in
  // this layout.
  const std::pair<int, std::vector<std::string>> carriers[] = {
      {1331, {"Sprite_191", "Sprite_7", "Sprite_917"}},
      {1428, {"Sprite_288", "act23"}},
      {1445, {"figure", "stage"}},
      {1446, {"figure5", "backdrop"}},
      {1302, {"player", "Sprite_162"}},
      {1374, {"Sprite_234", "Sprite_1"}},
      {400, {"act9_132", "act30_1"}},
      {401, {"act9__133", "type30_2"}},
  };
  for (const auto& [tag, names] : carriers) EXPECT_EQ(byTag[tag], names) << tag;
}

// Builds the layout twice, by two spellings of its name, and requires equal trees that have no
// node in common.
TEST(Drask, EveryCreateIsFreshAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), "res.drask");
  testing::expectSameTreeSharingNothing(a, b);
  // The changes come after the comparison, which they would break. A moved image and a child added
  // to an empty group would both show up in the second result if the two shared those nodes.
  a.node("Sprite_72")->setPosition({5, 5});
  a.node("folder1")->addChild(engine::Node::create());
  EXPECT_EQ(b.node("Sprite_72")->position(), (engine::Vec2{623.5951, -228.3589}));
  EXPECT_TRUE(b.node("folder1")->children().empty());
}

}  // namespace
}  // namespace quorin::stu
