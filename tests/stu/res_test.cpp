// The main asset catalogue res: a keyed layout of folder groups and sprites.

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
using testing::kPlaceholder;
using testing::preOrder;

// Here the path is written out with its leading stu/.
constexpr const char* kModule = "stu/res/res";

std::string image(const Node::Ptr& n) { return testing::spriteImage(*n); }

// The failed expectation does not leave the function, so the kind is tested again before the cast;
// another kind of node yields a zero pair.
engine::BlendFunc blendOf(const Node::Ptr& n) {
  EXPECT_EQ(n->kind(), NodeKind::Sprite) << n->name();
  return n->kind() == NodeKind::Sprite ? static_cast<const Sprite&>(*n).blendFunc()
                                       : engine::BlendFunc{0, 0};
}

bool isJpg(const std::string& path) { return path.ends_with(".jpg"); }

std::vector<std::string> fileNames(const Node::Ptr& group) { return testing::fileNames(*group); }

TEST(Res, CountsByKindFileAndName) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  const auto all = preOrder(r);
  // The list includes the root: 1 + 76 groups + 745 sprites.
  ASSERT_EQ(all.size(), 822u);
  EXPECT_EQ(testing::greatestDepth(*r.root()), 4);
  int groups = 0, png = 0, jpg = 0, placeholders = 0;
  std::set<std::string> names, files, folders;
  for (Node* n : all) {
    names.insert(n->name());
    // The root's name is counted, but the root is no folder group, so it is left out of the
    // tallies that follow.
    if (n == r.root().get()) continue;
    if (n->kind() == NodeKind::Node) {
      ++groups;
      continue;
    }
    ASSERT_EQ(n->kind(), NodeKind::Sprite) << n->name();
    const std::string path = static_cast<Sprite&>(*n).texture();
    (isJpg(path) ? jpg : png)++;
    // The placeholder is used by six sprites, so it must skip the test for doubles below. It has
    // already been counted by extension, which is why 712 + 33 is 745 sprites but only 739
    // different files.
    if (path == kPlaceholder) {
      ++placeholders;
      continue;
    }
    EXPECT_TRUE(path.starts_with("assetsRes/res/")) << path;
    EXPECT_TRUE(files.insert(path).second) << "listed twice: " << path;
    // Cuts at the last slash, leaving the folder that holds the image.
    folders.insert(path.substr(0, path.rfind('/')));
  }
  EXPECT_EQ(groups, 76);
  EXPECT_EQ(png, 712);
  EXPECT_EQ(jpg, 33);
  EXPECT_EQ(placeholders, 6);
  EXPECT_EQ(files.size(), 739u);
  EXPECT_EQ(folders.size(), 62u);
  // Eight fewer than the 822 nodes: five names occur twice and one four times. The keys are
  // equally many, one for each name, with the root's among them.
  EXPECT_EQ(names.size(), 814u);
  EXPECT_EQ(r.nodeKeys().size(), 814u);  // with root and animation: 816 members
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  // Sprite_1 to Sprite_694, each once; the other 51 images are named stem_number.
  std::set<int> numbers;
  // Numbered and stem-named sprites together make 694 + 51 = 745.
  int stemNamed = 0;
  for (Node* n : all) {
    if (n->kind() != NodeKind::Sprite) continue;
    if (n->name().starts_with("Sprite_"))
      EXPECT_TRUE(numbers.insert(std::stoi(n->name().substr(7))).second) << n->name();
    else
      ++stemNamed;
  }
  // Inserting reports a repeated number. 694 different numbers from 1 to 694 then leave no gap.
  EXPECT_EQ(numbers.size(), 694u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 694);
  EXPECT_EQ(stemNamed, 51);
}

TEST(Res, ChildrenOfTheRootInOrder) {
  // The two counts cover the whole subtree without the node itself. Over the table the groups add
  // up to 57, which with the 19 top groups gives the 76 of the first test; the images add up to
  // 744, and the loose Sprite_694 makes 745.
  struct Top {
    const char* name;
    int tag, groups, images;  // below it
  };
  const Top expected[] = {
      {"beijing", 917, 1, 6},     {"ep", 925, 0, 4},           {"btn", 930, 0, 3},
      {"child", 934, 11, 46},     {"dwelling", 1047, 1, 5},    {"plat", 1059, 7, 75},
      {"figure", 1141, 1, 10},    {"government", 1153, 3, 54}, {"extra", 296, 0, 11},
      {"extraHuman", 297, 6, 20}, {"package", 335, 5, 134},    {"resIcon", 463, 0, 9},
      {"hint", 600, 0, 7},        {"headline", 618, 0, 2},     {"player", 621, 4, 28},
      {"vip", 654, 1, 21},        {"beauty", 677, 5, 83},      {"disciple", 473, 7, 135},
      {"look", 992, 5, 91},       {"Sprite_694", 1204, 0, 0},
  };
  const LayoutResult r = create(shipped(), kModule);
  const auto& top = r.root()->children();
  // Fatal, since the loop indexes both lists with the same i.
  ASSERT_EQ(top.size(), std::size(expected));
  for (std::size_t i = 0; i < top.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(top[i]->name(), expected[i].name);
    EXPECT_EQ(top[i]->tag(), expected[i].tag);
    // The last child is the exception: a sprite standing directly under the root.
    EXPECT_EQ(top[i]->kind(), i + 1 < top.size() ? NodeKind::Node : NodeKind::Sprite);
    const testing::KindsBelow below = testing::kindsBelow(*top[i]);
    EXPECT_EQ(below.groups, expected[i].groups);
    EXPECT_EQ(below.others, expected[i].images);
  }
  // The loose icon takes its image from the folder package/itemicon, yet it hangs outside that
  // group.
  EXPECT_EQ(image(top.back()), "assetsRes/res/package/itemicon/287.png");
  EXPECT_TRUE(top.back()->children().empty());
}

TEST(Res, RootGroupsAndResultMembers) {
  const LayoutResult r = create(shipped(), kModule);
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  for (const auto& [n, depth] : testing::nodesBelowRoot(r)) {
    SCOPED_TRACE(n->name());
    // A fatal failure inside a helper leaves just the helper. This wrapper passes it on and ends
    // the test at the first badly made node.
    ASSERT_NO_FATAL_FAILURE(testing::expectMadeBelowRoot(*n));
    if (n->kind() == NodeKind::Node) {  // a group: no size, no position, no margins
      EXPECT_EQ(n->contentSize(), (engine::Size{0, 0}));
      EXPECT_EQ(n->position(), (engine::Vec2{0, 0}));
      EXPECT_EQ(n->layoutComponent()->margins(), engine::Margins{});
      EXPECT_TRUE(n->tag());
    }
  }
}

// Every key holds the last node of its name in creation order; the six
// shared names keep all their groups in the tree.
TEST(Res, SharedKeysEndOnTheLastNodeMade) {
  const LayoutResult r = create(shipped(), kModule);
  // The helper checks the keys and hands back how many nodes carry each name, which the table
  // below is compared with.
  std::map<std::string, int> count = testing::expectKeysOnTheLastOfEachName(r);

  // The tag and the parent's name together identify the node that the key must hold. In two rows
  // the parent has the same name as the node, because the inner plat and the inner incoming sit in
  // groups called the same.
  struct Shared {
    const char* key;
    int nodes, lastTag;
    const char* lastParent;
  };
  const Shared shared[] = {{"boy", 2, 975, "weichengnian"},  {"girl", 2, 976, "weichengnian"},
                           {"plat", 2, 1060, "plat"},        {"extra", 2, 337, "package"},
                           {"incoming", 2, 334, "incoming"}, {"headline", 4, 655, "vip"}};
  int sharedNames = 0;
  // Adds 1 for each name carried by more than one node.
  for (const auto& [name, n] : count) sharedNames += n > 1;
  EXPECT_EQ(sharedNames, 6);
  for (const Shared& s : shared) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(count[s.key], s.nodes);
    EXPECT_EQ(r.node(s.key)->tag(), s.lastTag);
    EXPECT_EQ(r.node(s.key)->parent()->name(), s.lastParent);
  }
  // The groups the keys moved away from stay in place with their images.
  const auto child_ = child(r.root(), "child");
  // Groups with shared names are reached from the root step by step, because r.node("boy") would
  // give the later one under weichengnian.
  const auto chengnian = child(child_, "chengnian");
  ASSERT_EQ(chengnian->children().size(), 2u);
  EXPECT_EQ(chengnian->children()[0]->tag(), 942);
  EXPECT_EQ(chengnian->children()[1]->tag(), 943);
  EXPECT_EQ(chengnian->children()[0]->children().size(), 7u);
  EXPECT_EQ(chengnian->children()[1]->children().size(), 7u);
  EXPECT_EQ(r.node("Sprite_14")->parent(), chengnian->children()[0].get());
  // The key's boy has five images and the one under chengnian seven, so the two cannot be mistaken
  // for each other.
  EXPECT_EQ(r.node("boy")->children().size(), 5u);
  const auto outerPlat = child(r.root(), "plat");
  // The key leads to the inner plat, whose parent is the outer one found from the root.
  EXPECT_EQ(r.node("plat")->parent(), outerPlat.get());
  EXPECT_EQ(outerPlat->children().size(), 7u);
  const auto topExtra = child(r.root(), "extra");
  EXPECT_EQ(topExtra->tag(), 296);
  ASSERT_EQ(topExtra->children().size(), 11u);
  EXPECT_EQ(topExtra->children().front()->name(), "extra62_1");
  EXPECT_EQ(topExtra->children().back()->name(), "extra91_7");
  // This is the extra under package, tag 337, with ten children; the one under the root has
  // eleven.
  EXPECT_EQ(r.node("extra")->children().size(), 10u);
  const auto outerIncoming = child(child(r.root(), "extraHuman"), "incoming");
  EXPECT_EQ(outerIncoming->tag(), 310);
  ASSERT_EQ(outerIncoming->children().size(), 1u);
  // The outer group holds nothing but the inner one, and the key points at the inner one.
  EXPECT_EQ(outerIncoming->children()[0], r.node("incoming"));
  EXPECT_EQ(fileNames(r.node("incoming")).front(), "monster1.png");
  EXPECT_EQ(fileNames(r.node("incoming")).back(), "monster7.png");
  const auto player = child(r.root(), "player");
  EXPECT_EQ(child(r.root(), "headline")->tag(), 618);
  // The four headline groups are told apart by path, tag and size: two children under the root,
  // seven under player and seven under its court, and ten under vip, where the key ends.
  EXPECT_EQ(child(r.root(), "headline")->children().size(), 2u);
  EXPECT_EQ(child(child(player, "court"), "headline")->tag(), 624);
  EXPECT_EQ(child(child(player, "court"), "headline")->children().size(), 7u);
  EXPECT_EQ(child(player, "headline")->tag(), 623);
  EXPECT_EQ(child(player, "headline")->children().size(), 7u);
  EXPECT_EQ(r.node("headline")->children().size(), 10u);
  // Letter case tells npcName (under dwelling) from npcname (under look).
  EXPECT_EQ(r.node("npcName")->parent()->name(), "dwelling");
  EXPECT_EQ(r.node("npcName")->tag(), 1048);
  EXPECT_EQ(r.node("npcname")->parent()->name(), "look");
  EXPECT_EQ(r.node("npcname")->children().size(), 41u);
  for (const char* name : {"Sprite_1", "Sprite_2", "Sprite_11"})
    EXPECT_EQ(r.node(name)->parent(), r.node("npcname").get()) << name;
}

TEST(Res, PositionedRotatedAndPlaceholderNodes) {
  // The margins follow from a parent of no size. For Sprite_693, at (13, -10) and 512 x 512, left
  // is 13 - 256 = -243, right is -13 - 256 = -269, top is 10 - 256 = -246 and bottom is -10 - 256
  // = -266.
  struct Case {
    const char* name;
    const char* image;
    engine::Size size;
    engine::Vec2 position;
    engine::Margins margins;  // left, right, top, bottom
  };
  const Case cases[] = {
      {"Sprite_693",
       "assetsRes/res/plat/npcwhole/16.png",
       {512, 512},
       {13, -10},
       {-243, -269, -246, -266}},
      {"Sprite_694",
       "assetsRes/res/package/itemicon/287.png",
       {115, 115},
       {-0.0009, -23.5622},
       {-57.5009, -57.4992, -33.9378, -81.0622}},
      {"Sprite_582",
       "assetsRes/res/package/itemicon/133.png",
       {115, 115},
       {0, 0},
       {-57.5, -57.5, -57.5, -57.5}},
      {"beijing162_1",
       "assetsRes/res/beijing/beijing162.png",
       {104, 114},
       {0, 0},
       {-52, -52, -57, -57}},
      {"Sprite_490",
       "assetsRes/res/disciple/part/35.png",
       {224, 219},
       {0, 0},
       {-112, -112, -109.5, -109.5}},
      {"Sprite_584",
       "assetsRes/res/disciple/compellation2/50.png",
       {41, 121},
       {0, 0},
       {-20.5, -20.5, -60.5, -60.5}},
      {"Sprite_396",
       "assetsRes/res/disciple/skill/1.png",
       {163, 156},
       {0, 0},
       {-81.5, -81.5, -78, -78}},
      {"Sprite_403",
       "assetsRes/res/disciple/skill/8.png",
       {167, 157},
       {0, 0},
       {-83.5, -83.5, -78.5, -78.5}},
      {"Sprite_262",
       "assetsRes/res/look/npcName/17.png",
       {38, 129},
       {0, 0},
       {-19, -19, -64.5, -64.5}},
      {"Sprite_111", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
      {"Sprite_147", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
      {"Sprite_186", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
      {"Sprite_538", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
      {"Sprite_539", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
      {"Sprite_86", kPlaceholder, {46, 46}, {0, 0}, {-23, -23, -23, -23}},
  };
  const LayoutResult r = create(shipped(), kModule);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node::Ptr n = r.node(c.name);
    // A name that leads nowhere must stop the test here, as the lines below read through the
    // pointer.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(image(n), c.image);
    EXPECT_EQ(n->contentSize(), c.size);
    EXPECT_EQ(n->position(), c.position);
    EXPECT_EQ(n->anchorPoint(), (engine::Vec2{0.5, 0.5}));
    EXPECT_EQ(n->layoutComponent()->margins(), c.margins);
    // One pair fits the whole table, because no row shows a jpg.
    EXPECT_EQ(blendOf(n), (engine::BlendFunc{1, 771}));
  }
  // The two angles differ slightly, so each axis has to keep its own value.
  EXPECT_EQ(r.node("Sprite_582")->rotationSkew(), (engine::Vec2{2.4032, 2.4018}));

  // Everything else: at the origin, unrotated, margins by the rule against a
  // zero-size parent; the loose icon keeps its stored margins, within 0.0001.
  int placeholders = 0, positioned = 0, rotated = 0;
  for (Node* n : testing::nodesOfKind(r, NodeKind::Sprite)) {
    SCOPED_TRACE(n->name());
    const engine::Vec2 p = n->position();
    const engine::Size s = n->contentSize();
    // A comparison adds 1 when true, so these three lines count the exceptions, and the totals
    // after the loop pin them down: two moved nodes, one rotated, six placeholders.
    positioned += p != engine::Vec2{0, 0};
    rotated += n->rotationSkew() != engine::Vec2{0, 0};
    placeholders += static_cast<Sprite&>(*n).texture() == kPlaceholder;
    const engine::Margins& m = n->layoutComponent()->margins();
    const engine::Margins rule = testing::centredMargins(*n);
    if (n->name() == "Sprite_694") {
      // The rule gives 0.0009 - 57.5 = -57.4991 and the stored margin is -57.4992. The limit lies
      // just above that step of 0.0001 to leave room for floating-point noise.
      EXPECT_NEAR(m.right, rule.right, 0.00011);
      EXPECT_NE(m, rule);  // the stored right margin is one step off the rule
    } else {
      // An exact comparison works here: sizes and positions of these sprites are whole numbers, so
      // the margins are whole or end in .5, which floating point holds exactly.
      EXPECT_EQ(m, rule);
    }
    EXPECT_GT(s.width, 0);
    EXPECT_EQ(s.width, std::floor(s.width));
    EXPECT_EQ(s.height, std::floor(s.height));
  }
  EXPECT_EQ(positioned, 2);
  EXPECT_EQ(rotated, 1);
  EXPECT_EQ(placeholders, 6);
}

TEST(Res, BlendFollowsTheExtension) {
  const LayoutResult r = create(shipped(), kModule);
  std::set<std::string> jpgGroups;
  for (Node* n : testing::nodesOfKind(r, NodeKind::Sprite)) {
    const auto& s = static_cast<Sprite&>(*n);
    const bool jpg = isJpg(s.texture());
    EXPECT_EQ(s.blendFunc(), (engine::BlendFunc{jpg ? 770u : 1u, 771u})) << n->name();
    // Two steps up are possible because the jpg sprites lie at least two groups deep; a sprite
    // directly under the root, such as Sprite_694, is a png and does not get here. The outer name
    // is kept since plat alone would fit two groups.
    if (jpg) jpgGroups.insert(n->parent()->parent()->name() + "/" + n->parent()->name());
  }
  // The set shows that jpg images occur in no other group, and the loop after it that these four
  // hold nothing else.
  EXPECT_EQ(jpgGroups, (std::set<std::string>{"plat/plat", "plat/strongholdplat", "beauty/backdrop",
                                              "look/for"}));
  for (const char* key : {"plat", "strongholdplat", "backdrop", "for"})
    for (const auto& c : r.node(key)->children()) EXPECT_TRUE(isJpg(image(c))) << key;
}

TEST(Res, OrderWithinGroupsFollowsTheDocument) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(image(child(r.root(), "beijing")->children()[0]),
            "assetsRes/res/beijing/beijing162.png");
  ASSERT_EQ(child(r.root(), "beijing")->children().size(), 3u);
  EXPECT_EQ(child(r.root(), "beijing")->children()[2]->name(), "shiye");

  const auto itemicon = r.node("itemicon");
  ASSERT_EQ(itemicon->children().size(), 111u);
  // The index counts from 0, so index 95 is the 96th image of the group.
  struct At {
    std::size_t index;
    const char* file;
    const char* name;
    int tag;
  };
  // These places show that the order is the document's own and follows neither file nor node
  // number: 138.png as Sprite_587 stands between 91.png as Sprite_374 and 92.png as Sprite_375.
  for (const At& a :
       {At{0, "1.png", "Sprite_279", 355}, At{95, "91.png", "Sprite_374", 450},
        At{96, "138.png", "Sprite_587", 3712}, At{97, "92.png", "Sprite_375", 451},
        At{100, "133.png", "Sprite_582", 1090}, At{101, "850.png", "Sprite_594", 851},
        At{109, "858.png", "Sprite_602", 859}, At{110, "152.png", "Sprite_690", 1349}}) {
    const auto& c = itemicon->children()[a.index];
    EXPECT_EQ(fileNames(itemicon)[a.index], a.file) << a.index;
    EXPECT_EQ(c->name(), a.name) << a.index;
    EXPECT_EQ(c->tag(), a.tag) << a.index;
  }
  // That image belongs to the loose Sprite_694 under the root, not to this group.
  for (const auto& f : fileNames(itemicon)) EXPECT_NE(f, "287.png");
  const auto package = r.node("package");
  ASSERT_EQ(package->children().size(), 6u);
  EXPECT_EQ(package->children().back()->name(), "light_mask_265");
  EXPECT_EQ(package->children().back()->contentSize(), (engine::Size{101, 87}));

  // npcwhole: the placeholder eighth, 16.png last.
  const auto npcwhole = r.node("npcwhole");
  ASSERT_EQ(npcwhole->children().size(), 18u);
  // Index 7 is the eighth child. Pointers are compared, so it must be the very node the key holds.
  EXPECT_EQ(npcwhole->children()[7], r.node("Sprite_147"));
  EXPECT_EQ(npcwhole->children().back(), r.node("Sprite_693"));
  // The placeholders take no fixed place: last here, second in npcName and first in houseName.
  EXPECT_EQ(r.node("dramawhole")->children().back(), r.node("Sprite_186"));
  EXPECT_EQ(r.node("npcName")->children()[1], r.node("Sprite_111"));
  EXPECT_EQ(r.node("houseName")->children().front(), r.node("Sprite_86"));

  // title: the servant name image from another folder is the 24th.
  const auto title = r.node("title");
  ASSERT_EQ(title->children().size(), 28u);
  // Sprite_584 shows 50.png from compellation2 and sits between 9.png and 27.png of the group's
  // own run.
  EXPECT_EQ(title->children()[23], r.node("Sprite_584"));
  EXPECT_EQ(fileNames(title)[22], "9.png");
  EXPECT_EQ(fileNames(title)[24], "27.png");
  EXPECT_EQ(r.node("nodress")->children().size(), 23u);
  EXPECT_EQ(r.node("headIcon")->children().size(), 1u);
  // The four groups end in the same uneven order, 27, 30, 29, 31; just the extension differs for
  // backdrop.
  for (const char* key : {"backdrop", "dress", "nodress", "title"}) {
    const auto files = fileNames(r.node(key));
    // Stepping back four from the end requires a group of at least four files.
    const std::vector<std::string> tail(files.end() - 4, files.end());
    const char* ext = std::string(key) == "backdrop" ? ".jpg" : ".png";
    EXPECT_EQ(tail, (std::vector<std::string>{std::string("27") + ext, std::string("30") + ext,
                                              std::string("29") + ext, std::string("31") + ext}))
        << key;
  }

  // whole and part: the same 51 servant ids, none for 48 and 49.
  const auto whole = fileNames(r.node("whole"));
  // The lists are compared with their order, so the checks on whole below hold for part too.
  EXPECT_EQ(whole, fileNames(r.node("part")));
  ASSERT_EQ(whole.size(), 51u);
  EXPECT_EQ(std::vector<std::string>(whole.end() - 4, whole.end()),
            (std::vector<std::string>{"50.png", "52.png", "51.png", "53.png"}));
  for (const auto& f : whole) EXPECT_TRUE(f != "48.png" && f != "49.png") << f;
  int wide = 0;
  for (const auto& c : r.node("part")->children()) wide += c->contentSize().width == 224;
  // The one picture 224 wide is 35.png, shown by Sprite_490 in the table of an earlier test.
  EXPECT_EQ(wide, 1);

  const auto skill = r.node("skill");
  ASSERT_EQ(skill->children().size(), 14u);
  // 14.png comes before 13.png, so the last two files are not in number order.
  EXPECT_EQ(skill->children()[12], r.node("Sprite_692"));
  EXPECT_EQ(fileNames(skill)[12], "14.png");
  EXPECT_EQ(fileNames(skill)[13], "13.png");
  EXPECT_EQ(skill->children()[13]->tag(), 1366);
  EXPECT_EQ(fileNames(r.node("duty")).front(), "2.png");

  EXPECT_EQ(testing::childNames(*r.node("disciple")),
            (std::vector<std::string>{"aptitude", "statusBg", "whole", "part", "duty", "skill",
                                      "compellation2"}));
  // The folder's 50.png is missing from this list because it hangs in title, as Sprite_584.
  EXPECT_EQ(fileNames(r.node("compellation2")), (std::vector<std::string>{"51.png", "53.png"}));

  const auto vip = child(r.root(), "vip");
  ASSERT_EQ(vip->children().size(), 12u);
  // The key headline ends on the group under vip, so no walk from the root is needed for it here.
  EXPECT_EQ(vip->children()[0], r.node("headline"));
  EXPECT_EQ(vip->children()[3]->name(), "vip10_573");
  EXPECT_EQ(fileNames(r.node("headline"))[1], "10.png");
  const auto jobbt = fileNames(r.node("jobbt"));
  EXPECT_EQ(jobbt.front(), "1.png");
  // The d file directly follows the plain one of the same number at the start of the list.
  EXPECT_EQ(jobbt[1], "1d.png");
  EXPECT_EQ(jobbt.back(), "7d.png");
}

TEST(Res, TagsAreNoKeys) {
  const LayoutResult r = create(shipped(), kModule);
  // Nodes are gathered in tree order, so the names under one tag come out in that order too. Nodes
  // without a tag are left out, as there would be no value to read.
  std::map<int, std::vector<Node*>> byTag;
  for (Node* n : preOrder(r))
    if (n->tag()) byTag[*n->tag()].push_back(n);
  std::vector<std::string> carriers;
  for (Node* n : byTag[1090]) carriers.push_back(n->name());
  // Two sprites carry this tag, so looking up by tag would be ambiguous where the name is not.
  EXPECT_EQ(carriers, (std::vector<std::string>{"Sprite_142", "Sprite_582"}));
  EXPECT_EQ(byTag[1204].size(), 2u);  // Sprite_250 and the loose icon
  for (Node* n : preOrder(r)) {
    if (n->kind() == NodeKind::Node && n->tag()) {
      // Doubles occur among sprites alone: a group's tag is found on no other node.
      EXPECT_EQ(byTag[*n->tag()].size(), 1u) << n->name();
    }
  }
  for (const auto& [tag, nodes] : byTag) {
    // No tag is on more than two nodes, and the tags lie between 296 and 3934, with gaps.
    EXPECT_LE(nodes.size(), 2u) << tag;
    EXPECT_GE(tag, 296);
    EXPECT_LE(tag, 3934);
  }
}

TEST(Res, EveryCreateIsFreshAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), kModule);
  // Compared before the move below, which makes the two trees differ.
  testing::expectSameTreeSharingNothing(a, b);
  a.node("Sprite_1")->setPosition({5, 5});
  // Moving a sprite in one tree leaves its counterpart at the origin, so positions are not shared
  // between results.
  EXPECT_EQ(b.node("Sprite_1")->position(), (engine::Vec2{0, 0}));
}

}  // namespace
}  // namespace quorin::stu
