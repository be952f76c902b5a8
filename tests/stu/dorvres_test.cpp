// The catalogue scene stu/res/dorvres: a keyed layout of folder groups and
// loose images, with one anchor point whose stored margins differ from the rule.

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/stu/layout_library.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::NodeKind;
using testing::childNames;
using testing::fileNames;
using testing::imageOf;
using testing::nodesBelowRoot;

constexpr const char* kModule = "res/dorvres";
// These are heights of lower edges, not of node positions. LoosePositionsOnTheirBottomLines
// compares them with testing::bottomEdge, so images of different heights can stand on one line.
constexpr double kIconLine = -561.08, kFigureLine = -1607.94, kBackgroundLine = -2795.01,
                 kPlateLine = -2965.2;

// Looks at direct children only and returns the first match, so of two children with the same name
// the earlier one counts.
std::size_t childIndex(const Node& parent, const std::string& name) {
  const auto& kids = parent.children();
  for (std::size_t i = 0; i < kids.size(); ++i)
    if (kids[i]->name() == name) return i;
  // A missing name yields the child count, one past the last valid index. In the EXPECT_LT checks
  // below, a missing left-hand name therefore fails, because no result can be greater.
  return kids.size();
}

TEST(Dorvres, CountsByKindFilesAndTags) {
  const LayoutResult r = create(shipped(), kModule);
  // The subtree size includes the top node itself: 1 + 8 groups + 213 sprites = 222.
  EXPECT_EQ(r.root()->subtreeSize(), 222u);
  int groups = 0, sprites = 0, jpg = 0, placeholders = 0;
  std::set<std::string> files;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    // A tag is optional on a node, and later tests dereference it directly, so a node without one
    // stops this test at once.
    ASSERT_TRUE(n->tag()) << n->name();
    if (n->kind() == NodeKind::Node) {
      ++groups;
      continue;
    }
    ASSERT_EQ(n->kind(), NodeKind::Sprite) << n->name();
    ++sprites;
    const std::string f = imageOf(*n);
    files.insert(f);
    jpg += testing::endsWith(f, ".jpg");
    // The comparison binds tighter than +=, so this adds 1 for a match and 0 otherwise, like the
    // line before it.
    placeholders += f == testing::kPlaceholder;
    // Blend by extension, without exception.
    EXPECT_EQ(static_cast<const engine::Sprite&>(*n).blendFunc(),
              testing::endsWith(f, ".jpg") ? engine::kBlendAlpha : engine::kBlendPremultiplied)
        << n->name();
  }
  EXPECT_EQ(groups, 8);
  EXPECT_EQ(sprites, 213);
  // As many distinct paths as sprites means that no image is used twice. The placeholder path is
  // in the set too, and counts once because just one sprite carries it.
  EXPECT_EQ(files.size(), 213u);
  EXPECT_EQ(jpg, 31);
  EXPECT_EQ(placeholders, 1);
  std::size_t loose = 0;
  for (const auto& c : r.root()->children()) loose += c->kind() == NodeKind::Sprite;
  // With the three groups directly below the top node (res, activityNew, houseHold) this gives the
  // 82 children that GroupTreeAndTopNodeChildren expects.
  EXPECT_EQ(loose, 79u);
  const testing::NamesByTag tags = testing::namesByTag(r);
  // The map is ordered by tag, so its two ends are the smallest and the greatest tag in the
  // layout.
  EXPECT_EQ(tags.begin()->first, 71);
  EXPECT_EQ(tags.rbegin()->first, 2510);
  // In creation order: the earlier node first.
  EXPECT_EQ(testing::sharedTags(tags), (testing::NamesByTag{{191, {"Sprite_7", "activityNew"}},
                                                            {263, {"Sprite_19", "Sprite_48"}},
                                                            {265, {"btn153_21", "Sprite_50"}},
                                                            {266, {"btn153_p_22", "Sprite_51"}},
                                                            {269, {"Sprite_25", "Sprite_54"}},
                                                            {270, {"Sprite_26", "Sprite_55"}}}));
  // These fourteen tags are a gap inside the late entries of activityNew, whose tags run up to
  // 1219 and go on at 1234.
  for (int t = 1220; t <= 1233; ++t) EXPECT_FALSE(tags.count(t)) << t;
}

TEST(Dorvres, KeyedResultHoldsEveryNodeUnderItsName) {
  const LayoutResult r = testing::createAskingNoCallback(kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  // 222 node keys; with root and animation, 224 members.
  ASSERT_EQ(r.nodeKeys().size(), 222u);
  EXPECT_EQ(r.nodeKeys().front(), "Node");
  EXPECT_EQ(r.nodeKeys().back(), "vip15_1_4");
  EXPECT_EQ(r.node("Node"), r.root());
  EXPECT_TRUE(r.holds("root") && r.holds("animation"));
  std::set<Node*> seen;
  const auto all = nodesBelowRoot(r);
  for (std::size_t i = 0; i < all.size(); ++i) {
    Node* n = all[i].first;
    // The key list starts with the top node, which nodesBelowRoot leaves out. Hence the offset:
    // the first node below the root belongs to key 1.
    EXPECT_EQ(r.nodeKeys()[i + 1], n->name());  // stored as made
    // This also proves the names unique: if two nodes shared a name, the single node stored under
    // it could not equal both pointers.
    EXPECT_EQ(r.node(n->name()).get(), n) << n->name();
    EXPECT_TRUE(seen.insert(n).second);
  }
  // The image path does not decide the parent. This file lies in the photo folder, yet Sprite_7 is
  // a loose child of the top node, and the photo group does not list 16.jpg.
  EXPECT_EQ(imageOf(*r.node("Sprite_7")), "assetsRes/res/activity/noble/photo/16.jpg");
  EXPECT_EQ(r.node("photo")->parent(), r.node("noble").get());
  // The title plates are numbered in character order of their files, 1, 10, 11, 12, 2 and so on,
  // which is why 12.png belongs to Sprite_62. Their tags are the number plus 567: 59 + 567 = 626
  // and 70 + 567 = 637.
  EXPECT_EQ(imageOf(*r.node("Sprite_59")), "assetsRes/res/activity/houseHold/title/1.png");
  EXPECT_EQ(*r.node("Sprite_59")->tag(), 626);
  EXPECT_EQ(imageOf(*r.node("Sprite_62")), "assetsRes/res/activity/houseHold/title/12.png");
  EXPECT_EQ(*r.node("Sprite_62")->tag(), 629);
  EXPECT_EQ(*r.node("Sprite_70")->tag(), 637);
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  // Two calls share no node.
  const LayoutResult again = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(r, again);  // the same tree without a provider
  EXPECT_NE(again.node("res"), r.node("res"));
  // Changing the first result must come after the comparison above, which needs both trees whole.
  // The second result then has to keep its full 25 children.
  r.node("map_80")->removeFromParent();
  EXPECT_EQ(again.node("houseHold")->children().size(), 25u);
}

TEST(Dorvres, GroupTreeAndTopNodeChildren) {
  const LayoutResult r = create(shipped(), kModule);
  const Node& root = *r.root();
  // Stops the test on a wrong count, so that the fixed indexes below stay in range.
  ASSERT_EQ(root.children().size(), 82u);
  EXPECT_EQ(root.children()[0]->name(), "res");
  EXPECT_EQ(root.children()[1]->name(), "material_light_2");
  // Indexes 1 to 43 are the opening loose images, 44 and 45 are groups, and the closing loose
  // images start at 46. LoosePositionsOnTheirBottomLines relies on these limits for its loops.
  EXPECT_EQ(root.children()[43]->name(), "Sprite_34");
  EXPECT_EQ(root.children()[44]->name(), "activityNew");
  EXPECT_EQ(root.children()[45]->name(), "houseHold");
  EXPECT_EQ(root.children()[46]->name(), "Sprite_47");
  EXPECT_EQ(root.children().back()->name(), "vip15_1_4");
  EXPECT_EQ(childNames(*r.node("res")), (std::vector<std::string>{"activity", "package"}));
  EXPECT_EQ(childNames(*r.node("activity")),
            (std::vector<std::string>{"noble", "act39_97", "act40_98", "type39_99", "type40_100"}));
  EXPECT_EQ(childNames(*r.node("noble")), (std::vector<std::string>{"photo"}));
  EXPECT_EQ(childNames(*r.node("package")), (std::vector<std::string>{"itemicon"}));
  EXPECT_EQ(childNames(*r.node("itemicon")), (std::vector<std::string>{"Sprite_101"}));
  // Files stand in character order: 10.jpg comes before 2.jpg, and 9.jpg before 9.png.
  EXPECT_EQ(fileNames(*r.node("photo")),
            (std::vector<std::string>{"1.jpg", "10.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg",
                                      "6.jpg", "7.jpg", "8.jpg", "9.jpg", "9.png"}));
  EXPECT_EQ(r.node("Sprite_95")->contentSize(), r.node("Sprite_96")->contentSize());
  EXPECT_EQ(r.node("img_get_1")->parent(), &root);
  // houseHold: place plates, title plates (made from the highest number down), the map.
  const Node& hh = *r.node("houseHold");
  ASSERT_EQ(hh.children().size(), 25u);
  EXPECT_EQ(fileNames(hh), (std::vector<std::string>{
                               "1.png",  "10.png", "11.png", "12.png", "2.png", "3.png", "4.png",
                               "5.png",  "6.png",  "7.png",  "8.png",  "9.png", "9.png", "8.png",
                               "7.png",  "6.png",  "5.png",  "4.png",  "3.png", "2.png", "12.png",
                               "11.png", "10.png", "1.png",  "map.jpg"}));
  EXPECT_EQ(hh.children()[0]->name(), "Sprite_35");
  EXPECT_EQ(hh.children()[12]->name(), "Sprite_70");
  EXPECT_EQ(hh.children()[23]->name(), "Sprite_59");
  // Pairs the first twelve children with the next twelve. Each block is stacked on one spot of its
  // own, and the map at index 24 stays outside the loop.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(hh.children()[i]->position(), (engine::Vec2{-3341.9490, -3431.5650}));
    EXPECT_EQ(hh.children()[12 + i]->position(), (engine::Vec2{-3189.2880, -3434.2650}));
  }
  // A search of the top node's children by tag finds the earlier node first.
  EXPECT_LT(childIndex(root, "Sprite_7"), childIndex(root, "activityNew"));
  EXPECT_LT(childIndex(root, "Sprite_19"), childIndex(root, "Sprite_48"));
}

TEST(Dorvres, FolderGroupsAndTheirMargins) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* name;
    double x, y;
  };
  const Case cases[] = {
      {"res", -22.0366, 1637.1270},
      {"houseHold", -22.0366, 1637.1270},
      {"activityNew", -1859.2860, 1334.3170},
      {"activity", 0, 0},
      {"noble", 0, 0},
      {"photo", 0, 0},
      {"package", 0, 0},
      {"itemicon", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = r.node(c.name);
    ASSERT_EQ(g->kind(), NodeKind::Node);
    EXPECT_EQ(g->position(), (engine::Vec2{c.x, c.y}));
    EXPECT_EQ(g->contentSize(), (engine::Size{0, 0}));
    // With neither the group nor its parent having a size, the margins are just the signed
    // position. For res that is left -22.0366, right 22.0366, top -1637.1270 and bottom 1637.1270.
    // Where the position is 0, the negated value still compares equal to 0.
    EXPECT_EQ(g->layoutComponent()->margins(), (engine::Margins{c.x, -c.x, -c.y, c.y}));
  }
}

// headline10012_57 keeps its four-place anchor; the layout stores the bottom
// and top margins that the unshortened anchor gave. Every other node follows the rule.
TEST(Dorvres, MarginsFollowTheRuleButTheAnchorException) {
  const LayoutResult r = create(shipped(), kModule);
  const auto h = r.node("headline10012_57");
  EXPECT_EQ(h->anchorPoint(), (engine::Vec2{0.6642, 0.5582}));
  EXPECT_EQ(h->position(), (engine::Vec2{-776.4651, -2913.8410}));
  const engine::Margins stored = h->layoutComponent()->margins();
  EXPECT_DOUBLE_EQ(stored.bottom, -2965.1930);
  EXPECT_DOUBLE_EQ(stored.top, 2873.1930);
  // The stored bottom and top add up to -92, so the image is 92 high. The rule takes 0.5582 * 92 =
  // 51.3544 from the position: -2913.8410 - 51.3544 = -2965.1954, which is 0.0024 below the stored
  // value. The top differs by the same amount.
  const engine::Margins rule = testing::ruleMargins(*h);
  EXPECT_DOUBLE_EQ(testing::fourPlaces(rule.bottom), -2965.1954);
  EXPECT_DOUBLE_EQ(testing::fourPlaces(rule.top), 2873.1954);
  EXPECT_DOUBLE_EQ(testing::fourPlaces(stored.left), testing::fourPlaces(rule.left));
  EXPECT_DOUBLE_EQ(testing::fourPlaces(stored.right), testing::fourPlaces(rule.right));
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    SCOPED_TRACE(n->name());
    EXPECT_EQ(n->layoutComponent()->percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(n->layoutComponent()->percentSize(), (engine::Size{0, 0}));
    // The exception leaves the loop only after its percent values are checked; its anchor and
    // margins were checked above and would fail the tests that follow.
    if (n == h.get()) continue;
    if (n->kind() == NodeKind::Sprite) {
      EXPECT_EQ(n->anchorPoint(), (engine::Vec2{0.5, 0.5}));
    }
    testing::expectMargins(n->layoutComponent()->margins(), testing::ruleMargins(*n));
  }
}

TEST(Dorvres, ActivityNewBlocksInCharacterOrder) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.node("activityNew")->children();
  // Two blocks of 40, icons and titles, and then 13 late entries.
  ASSERT_EQ(kids.size(), 93u);
  EXPECT_EQ(kids[0]->name(), "act0_45");
  EXPECT_EQ(kids[40]->name(), "type0_85");
  EXPECT_EQ(kids[80]->name(), "type271_126");
  EXPECT_EQ(kids[92]->name(), "act331_1");
  std::vector<std::string> icons, titles;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const std::string icon = imageOf(*kids[i]), title = imageOf(*kids[40 + i]);
    // The search must run from the end: the folder name in "/activityNew/act2800.png" also begins
    // with "/act", and a forward search would stop there. What remains is "2800.png".
    icons.push_back(icon.substr(icon.rfind("/act") + 4));
    titles.push_back(title.substr(title.rfind("/type") + 5));
    // The two blocks have consecutive tag runs: 1132 to 1171 for the icons and 1172 to 1211 for
    // the titles.
    EXPECT_EQ(*kids[i]->tag(), 1132 + i);
    EXPECT_EQ(*kids[40 + i]->tag(), 1172 + i);
    // One spot for both blocks.
    for (const auto* n : {kids[i].get(), kids[40 + i].get()}) {
      // The stored positions scatter by less than 0.004 around one spot, so a narrow range is
      // checked and not a single value.
      EXPECT_GE(n->position().x, -672.7085);
      EXPECT_LE(n->position().x, -672.7046);
      EXPECT_GE(n->position().y, -207.8267);
      EXPECT_LE(n->position().y, -207.8240);
    }
  }
  // Equal lists mean that the icon at index i and the title at 40 + i carry the same id.
  EXPECT_EQ(icons, titles);
  // The order is by character, not by number: a dot sorts before a digit, so 280.png precedes
  // 2800.png, and the third character then puts both before 281.png.
  EXPECT_TRUE(std::is_sorted(icons.begin(), icons.end()));  // "280.png" < "2800.png" < "281.png"
  EXPECT_EQ(icons[9], "2800.png");
  EXPECT_EQ(icons[25], "2971.png");
  // The late entries: titles first, tags as given; no icon of id 7.
  struct Late {
    const char* name;
    int tag;
  };
  const Late late[] = {{"type271_126", 1213}, {"act271_125", 1212},  {"type287_128", 1215},
                       {"act287_127", 1214},  {"type295_132", 1219}, {"type294_131", 1218},
                       {"act295_130", 1217},  {"act294_129", 1216},  {"type333_134", 1235},
                       {"act333_133", 1234},  {"type331_2", 988},    {"type7_1", 558},
                       {"act331_1", 987}};
  // The 13 rows cover indexes 80 to 92, the end of the group.
  for (std::size_t i = 0; i < std::size(late); ++i) {
    EXPECT_EQ(kids[80 + i]->name(), late[i].name);
    EXPECT_EQ(*kids[80 + i]->tag(), late[i].tag);
  }
  for (const auto& c : kids) EXPECT_NE(imageOf(*c), "assetsRes/res/activityNew/act7.png");
  EXPECT_EQ(imageOf(*r.node("type7_1")), "assetsRes/res/activityNew/type7.png");
}

// Positions the layout leaves open: only the stated lines, ranges and pairs bind.
TEST(Dorvres, LoosePositionsOnTheirBottomLines) {
  const LayoutResult r = create(shipped(), kModule);
  // Gives the expected bottom line for an image, or 0 for the two that stand on none. Zero can
  // serve as that mark because the four lines are far below it. The two names must be tested
  // before the folders, or the plate line would be returned by default.
  const auto line = [](const std::string& file, const std::string& name) -> double {
    if (name == "Sprite_50" || name == "img_get_1") return 0;
    // The slashes on both sides make this match a whole folder name, not a part of one.
    for (const char* f : {"/backdrop/", "/headIcon/", "/part/"})
      if (file.find(f) != std::string::npos) return kIconLine;
    for (const char* f : {"/dress/", "/nodress/", "/whole/"})
      if (file.find(f) != std::string::npos) return kFigureLine;
    if (file.find("/beijing/") != std::string::npos) return kBackgroundLine;
    return kPlateLine;
  };
  const auto& kids = r.root()->children();
  // The closing loose images: children 47 to 82.
  double x0 = 1e9, x1 = -1e9;
  std::set<std::pair<double, double>> spots;
  for (std::size_t i = 46; i < kids.size(); ++i) {
    const Node& n = *kids[i];
    SCOPED_TRACE(n.name());
    const double want = line(imageOf(n), n.name());
    if (want != 0) {
      EXPECT_NEAR(testing::bottomEdge(n), want, 0.05);
    }
    x0 = std::min(x0, n.position().x);
    x1 = std::max(x1, n.position().x);
    // The insert fails on an exact repeat, so no two closing images may share a position.
    EXPECT_TRUE(spots.insert({n.position().x, n.position().y}).second);
  }
  EXPECT_EQ(x0, r.node("Sprite_816")->position().x);
  EXPECT_EQ(x0, -3224.1350);
  EXPECT_EQ(x1, r.node("Sprite_824")->position().x);
  EXPECT_EQ(x1, 1704.3850);
  EXPECT_DOUBLE_EQ(testing::fourPlaces(testing::bottomEdge(*r.node("Sprite_50"))), -2395.511);
  EXPECT_EQ(r.node("img_get_1")->position(), (engine::Vec2{452.1042, -1418.7860}));
  // Wife 33 of the opening images on the same lines; the others on none.
  const std::map<std::string, double> wife33 = {{"Sprite_20", kIconLine},
                                                {"Sprite_18", kIconLine},
                                                {"Sprite_21", kFigureLine},
                                                {"Sprite_22", kFigureLine}};
  for (std::size_t i = 1; i <= 43; ++i) {
    const Node& n = *kids[i];
    SCOPED_TRACE(n.name());
    const double bottom = testing::bottomEdge(n);
    // The named images must lie within 0.005 of their line, while the rest must stay more than
    // 0.05 from all four lines. The band between the two limits is allowed to neither.
    if (const auto it = wife33.find(n.name()); it != wife33.end()) {
      EXPECT_NEAR(bottom, it->second, 0.005);
      continue;
    }
    for (double l : {kIconLine, kFigureLine, kBackgroundLine, kPlateLine})
      EXPECT_GT(std::abs(bottom - l), 0.05);
  }
  // Shared runs stand together, apart entries each on their own.
  const std::vector<std::vector<std::string>> shared = {
      {"Sprite_2", "Sprite_3", "Sprite_4", "Sprite_5", "Sprite_6", "Sprite_7", "Sprite_8",
       "Sprite_9", "Sprite_10", "Sprite_11", "Sprite_12", "Sprite_13", "Sprite_14"},
      {"btn153_21", "btn153_p_22"},
      {"Sprite_24", "Sprite_27"},
      {"Sprite_28", "Sprite_29"},
      {"Sprite_32", "Sprite_33"}};
  // Listed names get run numbers 1 to 5. An unlisted image gets 100 plus its index below, a number
  // that no other image has, so it can equal neither a run nor another unlisted image.
  std::map<std::string, std::size_t> runOf;
  for (std::size_t k = 0; k < shared.size(); ++k)
    for (const auto& name : shared[k]) runOf[name] = k + 1;
  for (std::size_t i = 1; i <= 43; ++i)
    for (std::size_t j = i + 1; j <= 43; ++j) {
      // The count check comes first because operator[] would insert 0 for an unlisted name and put
      // such images into one run.
      const auto a = runOf.count(kids[i]->name()) ? runOf[kids[i]->name()] : 100 + i;
      const auto b = runOf.count(kids[j]->name()) ? runOf[kids[j]->name()] : 100 + j;
      const engine::Vec2 p = kids[i]->position(), q = kids[j]->position();
      // Compares two truth values, so it fails both when images of one run stand apart and when
      // images of different runs coincide.
      EXPECT_EQ(std::abs(p.x - q.x) <= 0.001 && std::abs(p.y - q.y) <= 0.001, a == b)
          << kids[i]->name() << " " << kids[j]->name();
    }
  const auto photos = r.node("photo")->children();
  for (const auto& p : photos) EXPECT_EQ(p->position(), photos[0]->position());
  // These two are level and only 0.001 apart in x, and they belong to no shared run, so their
  // positions are pinned one by one.
  EXPECT_EQ(r.node("Sprite_30")->position(), (engine::Vec2{-3318.6880, 591.7371}));
  EXPECT_EQ(r.node("Sprite_31")->position(), (engine::Vec2{-3318.6870, 591.7371}));
}

}  // namespace
}  // namespace quorin::stu
