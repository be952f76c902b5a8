// The dress skin catalogue skinRes: a keyed layout of outfit rows, scene
// background groups, per-skin groups and loose image nodes under "Node".

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/tree_json.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::ImageView;
using engine::Margins;
using engine::Node;
using engine::NodeKind;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using testing::child;
using testing::kPlaceholder;
using testing::preOrder;

// Builds the skin layout with create(shipped(), kModule) in each test and checks the resulting
// tree against literal numbers: counts, order, keys, pictures, tags, sizes, blends and margins.
// Nodes are reached in two ways, by key through r.node() or by place through children(), because a
// key holds just one node while 31 names stand on several. Expected places are therefore part of
// the contract, and a node added to the layout shifts counts, places and sometimes a key. No test
// changes state that another test reads.
constexpr const char* kModule = "stu/dress/skinRes";
// Ends in a slash, so a folder such as "wifehead" or a path such as "wifehead/4.png" is appended
// to it as it stands.
const std::string kDress = "assetsRes/res/dress/";

// Two overloads, because tree walks hand out plain Node pointers while keys and child lists hand
// out Node::Ptr.
std::string image(const Node& n) { return testing::pictureOf(n); }
std::string image(const Node::Ptr& n) { return testing::pictureOf(*n); }

std::vector<std::string> childNames(const Node::Ptr& n) { return testing::childNames(*n); }
// Gives the last part of each picture path with its extension, in child order, such as "401.png".
std::vector<std::string> fileNames(const Node::Ptr& group) { return testing::fileNames(*group); }

// A group by its key; "#401" is the per-skin group of skin 401, found by
// place (the ninth to eleventh child of the top node) and the id its name ends in.
Node::Ptr group(const LayoutResult& r, const std::string& key) {
  // Anything without the leading "#" is an ordinary key, so "Node" gives the top node itself.
  if (!key.starts_with("#")) return r.node(key);
  const auto& top = r.root()->children();
  // Indexes 8 to 10 are zero-based, and the size test keeps the search inside a shorter child
  // list. The suffix match lets the tests use the skin id alone, as the full group name carries
  // more text in front of it.
  for (std::size_t i = 8; i <= 10 && i < top.size(); ++i)
    if (top[i]->name().ends_with(key.substr(1))) return top[i];
  // ADD_FAILURE does not stop the test. The fresh, empty node returned next means a caller can
  // still dereference the result, and its own comparison of parent or child count then fails as
  // well.
  ADD_FAILURE() << "no per-skin group " << key;
  return Node::create();
}

// Margins by the rule against a 0 x 0 parent.
Margins rule(const Node& n) { return testing::ruleMargins(n); }

// Local short name for the shared margin comparison; pass the expected margins in the order left,
// right, top, bottom.
void expectMargins(const Node& n, const Margins& m) { testing::expectMarginsNear(n, m); }

// The totals check one another: 319 nodes are the top node, 16 groups and 302 pictures, and the
// 302 pictures are 291 sprites and 11 image views. Adding one picture to the layout changes
// several of these numbers at once.
TEST(SkinRes, CountsByKindPictureAndName) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  const auto all = preOrder(r);
  // Fatal, because none of the tallies below would mean anything for a tree of another size.
  ASSERT_EQ(all.size(), 319u);
  // The top node counts as depth 0, so the four steps down to a picture inside s3 give 4.
  EXPECT_EQ(testing::greatestDepth(*r.root()), 4);  // Node/scenceBg/servant/s3/picture
  int groups = 0, spritePng = 0, spriteJpg = 0, views = 0, placeholders = 0;
  std::map<std::string, int> names;
  std::set<std::string> pictures;
  std::map<std::string, int> folders;
  for (Node* n : all) {
    ++names[n->name()];
    // The top node's name is already counted at this point, but the node itself is left out of the
    // groups; it would otherwise make them 17.
    if (n == r.root().get()) continue;
    if (n->kind() == NodeKind::Node) {
      ++groups;
      continue;
    }
    // Reached by picture nodes alone, since the top node and the groups have already gone on to
    // the next turn.
    const std::string path = image(*n);
    // Image views are counted without regard to extension, so the .jpg and .png totals below speak
    // of sprites only.
    if (n->kind() == NodeKind::ImageView)
      ++views;
    else
      (path.ends_with(".jpg") ? spriteJpg : spritePng)++;
    // The placeholder picture is shared by 16 nodes, so it has to leave the loop before the check
    // that no picture is listed twice.
    if (path == kPlaceholder) {
      ++placeholders;
      continue;
    }
    // insert() reports false in second when the path is already in the set, which names the
    // duplicate in the failure text.
    EXPECT_TRUE(pictures.insert(path).second) << "listed twice: " << path;
    // Cuts at the last slash, so "assetsRes/res/dress/wifehead/4.png" is counted under
    // "assetsRes/res/dress/wifehead".
    ++folders[path.substr(0, path.rfind('/'))];
  }
  EXPECT_EQ(groups, 16);
  // 291 splits into 208 .png and 83 .jpg sprites; adding the 11 views gives the 302 pictures.
  EXPECT_EQ(spritePng + spriteJpg, 291);
  EXPECT_EQ(spritePng, 208);  // the 16 placeholders included
  EXPECT_EQ(spriteJpg, 83);
  EXPECT_EQ(views, 11);
  EXPECT_EQ(placeholders, 16);
  // 302 pictures less the 16 placeholders leaves 286 different paths. The eleven folder counts
  // below add up to the same 286.
  EXPECT_EQ(pictures.size(), 286u);
  // Each outfit folder: its row, the per-skin sets, the loose sets.
  for (const char* f : {"wifehead", "wifebackdrop", "wifefull", "wifenodress"})
    EXPECT_EQ(folders[kDress + f], 39) << f;
  // 27 pictures in the servant row, one in the group of skin 602 and ten loose ones make 38. The
  // groups of 401 and 420 hold no servant figure.
  EXPECT_EQ(folders[kDress + "servantfull"], 38);
  EXPECT_EQ(folders[kDress + "servanthead"], 38);
  // The folder does not follow the group a node sits in: one of these 19 pictures, skinBg406.jpg,
  // hangs in s3 among the servant backgrounds.
  EXPECT_EQ(folders[kDress + "scenceBg/wife/3"], 19);
  EXPECT_EQ(folders[kDress + "scenceBg/wife/4"], 9);
  EXPECT_EQ(folders[kDress + "scenceBg/servant/3"], 17);
  EXPECT_EQ(folders[kDress + "scenceBg/servant/4"], 8);
  EXPECT_EQ(folders["assetsRes/res/disciple/skill"], 1);
  // All eleven folders have been looked up by now, so a size of eleven means that no picture lies
  // in any other folder.
  EXPECT_EQ(folders.size(), 11u);

  // Taken before the lookups below, because operator[] on a map adds an entry for a name it does
  // not find.
  EXPECT_EQ(names.size(), 253u);
  int repeated = 0, onNodes = 0;
  for (const auto& [name, count] : names)
    if (count > 1) ++repeated, onNodes += count;
  // 253 names less these 31 leaves 222 used once; 222 and the 97 nodes with a shared name make the
  // 319 nodes again.
  EXPECT_EQ(repeated, 31);
  EXPECT_EQ(onNodes, 97);
  EXPECT_EQ(names["Sprite_605"], 7);
  EXPECT_EQ(names["Sprite_20"], 5);
  // One key for each different name, the top node's included, which is why this equals
  // names.size() and not the node count.
  EXPECT_EQ(r.nodeKeys().size(), 253u);  // with root and animation: 255 members
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  // Gaps in the numbering of the loose sprites. The numbers 123 and 124 do occur, but at the end
  // of skinBg608_123 and skinBg608_124.
  for (const char* absent : {"Sprite_118", "Sprite_123", "Sprite_124", "Sprite_125", "Sprite_126"})
    EXPECT_FALSE(r.holds(absent)) << absent;
}

// The order of children is checked as well as their presence, since a later node of the same name
// takes over the key and other tests find nodes by place.
TEST(SkinRes, ChildrenOfTheTopNodeInOrder) {
  struct Group {
    const char* name;
    int tag;
    Vec2 position;
    // children counts direct children and pictures counts at any depth. They differ for scenceBg
    // alone: 2 inner groups, but 11 + 3 + 2 = 16 pictures.
    std::size_t children, pictures;
  };
  const Group groups[] = {
      {"wifehead", 2822, {0, -600}, 20, 20},
      {"wifebackdrop", 2823, {0, -100}, 20, 20},
      {"wifefull", 2824, {0, 800}, 20, 20},
      {"wifenodress", 2825, {0, 2000}, 20, 20},
      {"servantfull", 2826, {0, 2800.77}, 27, 27},
      {"servanthead", 2827, {0, 3200.77}, 27, 27},
      {"servant_scence", 276, {-264.2358, -1641.597}, 2, 2},
      {"wife_scence", 278, {-468.4957, -2422.98}, 2, 2},
      {"401", 130, {0, 0}, 6, 6},  // per-skin groups: a name ending in the skin id
      {"420", 185, {0, 0}, 6, 6},
      {"602", 252, {0, 0}, 12, 12},
      {"scenceBg", 136, {4336.964, -2158.088}, 2, 16},
  };
  const LayoutResult r = create(shipped(), kModule);
  const auto& top = r.root()->children();
  // 12 groups and 124 loose nodes. Fatal, because the loop below indexes top without a bounds
  // check.
  ASSERT_EQ(top.size(), 136u);
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    const Group& g = groups[i];
    SCOPED_TRACE(g.name);
    // These three are compared by suffix, and the second condition demands that something stands
    // before the skin id.
    if (i >= 8 && i <= 10) {
      EXPECT_TRUE(top[i]->name().ends_with(g.name) && top[i]->name() != g.name);
    } else {
      EXPECT_EQ(top[i]->name(), g.name);
    }
    EXPECT_EQ(top[i]->kind(), NodeKind::Node);
    EXPECT_EQ(top[i]->tag(), g.tag);
    EXPECT_EQ(top[i]->position(), g.position);
    EXPECT_EQ(top[i]->children().size(), g.children);
    std::size_t pictures = 0;
    // Adds 1 for each node that is not a plain group node, so inner groups such as s3 are walked
    // through without being counted.
    top[i]->visitPreOrder([&](Node& n, int) { pictures += n.kind() != NodeKind::Node; });
    EXPECT_EQ(pictures, g.pictures);
    EXPECT_EQ(r.node(top[i]->name()), top[i]);  // no group name repeats
  }
  // Then the loose nodes, each a picture with no children.
  std::vector<std::string> loose;
  // Starts right behind the twelfth group, so a group placed among the loose nodes fails the kind
  // check here.
  for (std::size_t i = std::size(groups); i < top.size(); ++i) {
    EXPECT_NE(top[i]->kind(), NodeKind::Node) << top[i]->name();
    EXPECT_TRUE(top[i]->children().empty()) << top[i]->name();
    loose.push_back(top[i]->name());
  }
  // The expected names are put together in child order: runs of consecutive numbers come from
  // loops, everything irregular is spelled out. 2 + 14 + 76 + 14 + 18 names give 124.
  std::vector<std::string> expected = {"skinBg606_144", "skinBg606_145"};
  for (int n = 146; n <= 159; ++n) expected.push_back("Sprite_" + std::to_string(n));
  // The order is not purely numeric, so do not sort this list: Sprite_92 stands before Sprite_91,
  // for example.
  for (const char* name :
       {"skinBg442_163", "Sprite_164",   "Sprite_165",    "skinBg459_168", "skinBg402_169",
        "Sprite_170",    "Sprite_171",   "Sprite_172",    "Sprite_173",    "Sprite_174",
        "Sprite_175",    "Sprite_179",   "Sprite_180",    "Sprite_181",    "Sprite_182",
        "Sprite_183",    "Sprite_184",   "skinBg448_185", "skinBg424_186", "skinBg412_1",
        "Sprite_8",      "Sprite_53",    "Sprite_58",     "Sprite_59",     "skinBg406_195",
        "Sprite_196",    "Sprite_197",   "skinBg607_1",   "skinBg607_2",   "skinBg408_3",
        "Sprite_60",     "Sprite_61",    "Sprite_63",     "Sprite_64",     "Sprite_65",
        "Sprite_66",     "Sprite_67",    "Sprite_68",     "Sprite_69",     "Sprite_70",
        "Sprite_71",     "Sprite_72",    "Sprite_73",     "Sprite_74",     "Sprite_75",
        "Sprite_76",     "skinBg447_78", "Image_2",       "Sprite_77",     "Sprite_78",
        "Sprite_79",     "Sprite_80",    "Sprite_81",     "Sprite_82",     "Sprite_83",
        "Sprite_84",     "skinBg416_85", "skinBg423_86",  "Image_3",       "Image_4",
        "Image_5",       "Image_6",      "Image_7",       "Image_8",       "Image_9",
        "Image_20",      "Sprite_89",    "Sprite_90",     "Sprite_92",     "Sprite_91",
        "Sprite_93",     "Sprite_94",    "Sprite_95",     "skinBg419_96",  "Sprite_96",
        "Sprite_97"})
    expected.push_back(name);
  // Starts at 99 because there is no loose Sprite_98; that name belongs to a picture in s4.
  for (int n = 99; n <= 112; ++n) expected.push_back("Sprite_" + std::to_string(n));
  for (const char* name :
       {"skinBg415_1", "Sprite_113", "Sprite_114", "Sprite_115", "Sprite_116", "Sprite_117",
        "Sprite_119", "Sprite_120", "Sprite_121", "Sprite_122", "skinBg608_123", "skinBg608_124",
        "Sprite_127", "skinBg410_281", "Sprite_282", "Sprite_283", "Sprite_284", "Sprite_285"})
    expected.push_back(name);
  // Compares the whole sequence, so a missing, extra or swapped node fails even when the count is
  // right.
  EXPECT_EQ(loose, expected);

  // The inner groups of scenceBg.
  const auto scenceBg = r.node("scenceBg");
  EXPECT_EQ(childNames(scenceBg), (std::vector<std::string>{"servant", "wife"}));
  EXPECT_EQ(childNames(r.node("servant")), (std::vector<std::string>{"s3", "s4"}));
  EXPECT_EQ(r.node("servant")->tag(), 137);
  EXPECT_EQ(r.node("s3")->tag(), 305);
  EXPECT_EQ(r.node("s4")->tag(), 138);
  EXPECT_EQ(r.node("wife")->tag(), 1699);
  EXPECT_EQ(r.node("s4")->position(), (Vec2{10, -10.0001}));
  EXPECT_EQ(r.node("s3")->position(), (Vec2{0, 0}));
  // The 11 pictures of s3 and the 3 of s4 sit one level deeper than the 2 of wife, which has no
  // inner groups.
  EXPECT_EQ(r.node("s3")->children().size(), 11u);
  EXPECT_EQ(r.node("s4")->children().size(), 3u);
  for (const auto& c : r.node("wife")->children()) EXPECT_NE(c->kind(), NodeKind::Node);
  EXPECT_EQ(r.node("wife")->children().size(), 2u);
}

// Checks what the nodes have in common, leaving individual values to the tests further down.
TEST(SkinRes, TopNodeGroupsAndResultMembers) {
  const LayoutResult r = create(shipped(), kModule);
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  for (const auto& [n, depth] : testing::nodesBelowRoot(r)) {
    SCOPED_TRACE(n->name());
    // Ends the test when the helper fails fatally, so the layout component is not dereferenced for
    // a node that was not made as expected.
    ASSERT_NO_FATAL_FAILURE(testing::expectMadeBelowRoot(*n));
    EXPECT_EQ(n->layoutComponent()->percentPosition(), (Vec2{0, 0}));
    if (n->kind() == NodeKind::Node) {
      // Groups have no size of their own. That is why margins elsewhere are worked out against a
      // parent of 0 x 0.
      EXPECT_EQ(n->contentSize(), (Size{0, 0}));
      // Each group carries a tag other than 0, whereas 72 pictures have none stated.
      EXPECT_TRUE(n->tag());
    }
  }
}

// Every key holds the last node of its name; earlier nodes keep their places.
TEST(SkinRes, KeysEndOnTheLastNodeOfTheirName) {
  // Which node is last follows from tree order: rows come first, then the scene and per-skin
  // groups, then scenceBg, then the loose nodes. Moving a group can therefore move keys without
  // any name changing.
  const LayoutResult r = create(shipped(), kModule);
  testing::expectKeysOnTheLastOfEachName(r);

  // parent is a key for group(), so it may be a "#" form or "Node"; picture is the full path.
  struct Key {
    const char* name;
    const char* parent;
    std::string picture;
  };
  // Sprite_20 shows the rule: five nodes bear the name, among them the ninth of wifenodress, and
  // the key ends on the one in the group of skin 401, which comes after the rows. Sprite_8 goes
  // further still, to a loose node directly under the top node.
  const Key keys[] = {
      {"Sprite_20", "#401", kDress + "wifefull/401.png"},
      {"Sprite_21", "#401", kDress + "wifehead/401.png"},
      {"Sprite_605", "s4", kDress + "scenceBg/servant/4/skinBg605.jpg"},
      {"Sprite_98_0", "s4", kDress + "scenceBg/servant/4/skinBg604.jpg"},
      {"Sprite_98", "s4", kDress + "scenceBg/servant/4/skinBg603.jpg"},
      {"Sprite_406", "s3", kDress + "scenceBg/wife/3/skinBg406.jpg"},
      {"Sprite_433", "s3", kDress + "scenceBg/servant/3/skinBg433.jpg"},
      {"Sprite_46", "servanthead", kDress + "servanthead/46.png"},
      {"Sprite_7_1", "servanthead", kDress + "servanthead/4.png"},
      {"Sprite_13", "servantfull", kDress + "servantfull/1.png"},
      {"Sprite_5", "servanthead", kDress + "servanthead/5.png"},
      {"Sprite_21_0", "wifefull", kDress + "wifefull/2.png"},
      {"Sprite_409", "wifenodress", kDress + "wifenodress/409.png"},
      {"Sprite_8", "Node", kDress + "wifebackdrop/412.jpg"},
      {"skinBg602_1_0", "#602", kDress + "scenceBg/wife/4/skinBg603.jpg"},
      {"skinBg404", "#602", kDress + "scenceBg/wife/3/skinBg404.jpg"},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // Fatal, so a missing key is reported by name before the lookups below use the node.
    ASSERT_TRUE(r.holds(k.name));
    EXPECT_EQ(r.node(k.name)->parent(), group(r, k.parent).get());
    EXPECT_EQ(image(r.node(k.name)), k.picture);
  }
  // The head of wife 4 keeps its place in wifehead under the taken-over name.
  const auto head4 = r.node("wifehead")->children()[2];
  // Third in the row, where skin 4 stands. Its name leads elsewhere, so this picture can be
  // reached by place but not by key.
  EXPECT_EQ(head4->name(), "Sprite_8");
  EXPECT_EQ(image(head4), kDress + "wifehead/4.png");
  EXPECT_NE(head4, r.node("Sprite_8"));
  // s3 comes before s4, and s4 has a Sprite_98_0 of its own, so the key lies there and this first
  // child of s3 is found by place.
  EXPECT_EQ(r.node("s3")->children()[0]->name(), "Sprite_98_0");
  EXPECT_EQ(image(r.node("s3")->children()[0]), kDress + "scenceBg/servant/3/skinBg436.jpg");

  // Of the 80 wife row nodes exactly these 41 keep their key.
  const std::map<std::string, std::vector<std::string>> own = {
      {"wifehead", {"Sprite_9", "Sprite_44", "Sprite_45", "Sprite_46_0", "Sprite_87"}},
      {"wifebackdrop",
       {"Sprite_1", "Sprite_3", "Sprite_2", "Sprite_54", "Sprite_55", "Sprite_56", "Sprite_57",
        "Sprite_57_0", "Sprite_404_0", "Sprite_85"}},
      {"wifefull",
       {"Sprite_4", "Sprite_6", "Sprite_39", "Sprite_40", "Sprite_41", "Sprite_42", "Sprite_42_0",
        "Sprite_21_0", "Sprite_21_1", "Sprite_21_2", "Sprite_21_3", "Sprite_86"}},
      {"wifenodress",
       {"Sprite_10", "Sprite_12", "Sprite_11", "Sprite_48", "Sprite_49", "Sprite_50", "Sprite_50_0",
        "Sprite_10_0", "Sprite_10_1", "Sprite_10_2", "Sprite_10_3", "Sprite_404", "Sprite_409",
        "Sprite_88"}},
  };
  // A node keeps its key when looking up its name gives back the very same node. The kept names
  // are gathered in child order, so the lists above must stay in that order; a row that keeps one
  // key more fails too.
  for (const auto& [row, names] : own) {
    std::vector<std::string> kept;
    for (const auto& c : r.node(row)->children())
      if (r.node(c->name()) == c) kept.push_back(c->name());
    EXPECT_EQ(kept, names) << row;
  }
  // servantfull keeps no key from its ninth picture on; its first eight
  // names and those of servanthead occur once.
  const auto full = r.node("servantfull")->children();
  // Both rows use the same names from the ninth place on, and servanthead comes later in the tree,
  // so it takes the keys from servantfull.
  const auto head = r.node("servanthead")->children();
  for (std::size_t i = 0; i < full.size(); ++i) {
    // Tests both directions at once: the first eight must hold their key and the others must not.
    EXPECT_EQ(r.node(full[i]->name()) == full[i], i < 8) << full[i]->name();
    // The rest of servanthead is left out because some of its keys move on again: Sprite_445 ends
    // in s3.
    if (i < 8) {
      EXPECT_EQ(r.node(head[i]->name()), head[i]) << head[i]->name();
    }
  }
}

// Pictures follow the skin order, but node names do not reliably do so. Place 16 is skin 604 in
// every wife row, yet the node is called Sprite_404_0 in wifehead and Sprite_604 in wifefull.
TEST(SkinRes, OutfitRowsByRule) {
  const LayoutResult r = create(shipped(), kModule);
  // The skin at each place of a wife row. The order is not numeric and is shared by the four rows,
  // apart from one swap in wifebackdrop.
  const std::vector<int> skins = {1, 601, 4, 11, 18,  19,  6,   603, 20,  21,
                                  2, 3,   5, 7,  404, 604, 406, 605, 409, 413};
  for (const char* row : {"wifehead", "wifebackdrop", "wifefull", "wifenodress"}) {
    SCOPED_TRACE(row);
    const auto group = r.node(row);
    ASSERT_EQ(group->children().size(), 20u);
    // The backdrop row differs twice: its pictures are .jpg, and places 13 and 14 are exchanged.
    const bool backdrop = std::string(row) == "wifebackdrop";
    std::vector<int> order = skins;
    if (backdrop) std::swap(order[12], order[13]);  // 7 before 5
    for (std::size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(image(group->children()[i]),
                kDress + row + "/" + std::to_string(order[i]) + (backdrop ? ".jpg" : ".png"));
  }
  // Names and tags at the start, middle and end of each row.
  struct At {
    // Found by row and place because most of these names occur in more than one row, so a key
    // could give another row's node.
    const char* row;
    std::size_t place;  // 1-based
    const char* name;
    int tag;
  };
  for (const At& a :
       {At{"wifehead", 1, "Sprite_7", 2816},        At{"wifehead", 8, "Sprite_46_0", 3233},
        At{"wifehead", 11, "Sprite_21_0", 428},     At{"wifehead", 16, "Sprite_404_0", 2063},
        At{"wifehead", 19, "Sprite_409", 361},      At{"wifehead", 20, "Sprite_87", 443},
        At{"wifebackdrop", 13, "Sprite_21_2", 414}, At{"wifebackdrop", 16, "Sprite_404_0", 2062},
        At{"wifefull", 4, "Sprite_39", 359},        At{"wifefull", 16, "Sprite_604", 2061},
        At{"wifenodress", 11, "Sprite_10_0", 420},  At{"wifenodress", 14, "Sprite_10_3", 423},
        At{"wifenodress", 9, "Sprite_20", 367},     At{"wifenodress", 20, "Sprite_88", 444},
        At{"servantfull", 1, "Sprite_16_0", 455},   At{"servantfull", 9, "Sprite_46", 125},
        At{"servantfull", 11, "Sprite_47_0", 3237}, At{"servantfull", 21, "Sprite_7_0", 1575},
        At{"servantfull", 27, "Sprite_445", 2023},  At{"servanthead", 1, "Sprite_16", 2831},
        At{"servanthead", 8, "Sprite_16_1", 456},   At{"servanthead", 22, "Sprite_7_1", 1578},
        At{"servanthead", 27, "Sprite_445", 2022}}) {
    // place counts from 1 and the child list from 0.
    const auto& c = r.node(a.row)->children()[a.place - 1];
    EXPECT_EQ(c->name(), a.name) << a.row << " " << a.place;
    EXPECT_EQ(c->tag(), a.tag) << a.row << " " << a.place;
  }
  // Place 13 is index 12. The other three wife rows have skin 5 there.
  EXPECT_EQ(image(r.node("wifebackdrop")->children()[12]), kDress + "wifebackdrop/7.jpg");

  // Servant rows: the same 27 skins, 401 first in servantfull and eighth in servanthead.
  auto full = fileNames(r.node("servantfull"));
  auto head = fileNames(r.node("servanthead"));
  // Both sizes are settled before front(), back() and head[7] are read.
  ASSERT_EQ(full.size(), 27u);
  ASSERT_EQ(head.size(), 27u);
  EXPECT_EQ(full.front(), "401.png");
  EXPECT_EQ(head[7], "401.png");
  EXPECT_EQ(full.back(), "445.png");
  // Takes the eighth head out and puts it in front. If the result equals the servantfull list, the
  // other 26 skins stand in the same order in both rows.
  std::vector<std::string> moved = head;
  moved.erase(moved.begin() + 7);
  moved.insert(moved.begin(), "401.png");
  EXPECT_EQ(moved, full);
  // From the ninth picture on both rows name a node "Sprite_" and its stem,
  // but for 603, 3 and 4.
  const std::map<std::string, std::string> renamed = {
      {"603", "Sprite_47_0"}, {"3", "Sprite_7_0"}, {"4", "Sprite_7_1"}};
  for (const char* row : {"servantfull", "servanthead"}) {
    const auto& kids = r.node(row)->children();
    for (std::size_t i = 8; i < kids.size(); ++i) {
      const std::string file = fileNames(r.node(row))[i];
      // Drops the four characters of ".png": "445.png" gives the stem "445" and so the expected
      // name "Sprite_445".
      const std::string stem = file.substr(0, file.size() - 4);
      const auto it = renamed.find(stem);
      EXPECT_EQ(kids[i]->name(), it == renamed.end() ? "Sprite_" + stem : it->second) << row;
      // Ties the two rows together place by place, so both must give skins 603, 3 and 4 the same
      // irregular names.
      EXPECT_EQ(kids[i]->name(), r.node("servantfull")->children()[i]->name());
    }
  }
}

// A group's name does not limit what it holds: the group of skin 602 also carries backgrounds of
// 603, 404, 604 and 605.
TEST(SkinRes, PerSkinSetsAndSceneGroups) {
  const LayoutResult r = create(shipped(), kModule);
  // files and tags run in parallel and are read with one index, so each entry needs as many tags
  // as files.
  struct Set {
    std::string group;
    std::vector<std::string> files;  // below assetsRes/res/dress/
    std::vector<int> tags;
  };
  // The order inside a group is its own: 401 and 602 list outfit pictures first, 420 starts with
  // its scene background.
  const Set sets[] = {
      {"#401",
       {"wifebackdrop/401.jpg", "wifefull/401.png", "wifehead/401.png", "wifenodress/401.png",
        "scenceBg/wife/3/skinBg401.jpg", "scenceBg/wife/3/skinBg401_front.png"},
       {131, 132, 133, 134, 158, 159}},
      {"#420",
       {"scenceBg/wife/3/skinBg420.jpg", "scenceBg/wife/3/skinBg420_front.png",
        "wifebackdrop/420.jpg", "wifefull/420.png", "wifehead/420.png", "wifenodress/420.png"},
       {179, 180, 181, 182, 183, 184}},
      {"#602",
       {"servantfull/602.png", "servanthead/602.png", "wifebackdrop/602.jpg", "wifefull/602.png",
        "wifehead/602.png", "wifenodress/602.png", "scenceBg/wife/4/skinBg602.jpg",
        "scenceBg/servant/4/skinBg602.jpg", "scenceBg/wife/4/skinBg603.jpg",
        "scenceBg/wife/3/skinBg404.jpg", "scenceBg/wife/4/skinBg604.jpg",
        "scenceBg/wife/4/skinBg605.jpg"},
       {246, 247, 248, 249, 250, 251, 278, 162, 146, 223, 2057, 499}},
      {"s3",
       {"scenceBg/servant/3/skinBg436.jpg", "scenceBg/servant/3/skinBg439.jpg",
        "scenceBg/servant/3/skinBg402.jpg", "scenceBg/servant/3/skinBg433.jpg",
        "scenceBg/servant/3/skinBg440.jpg", "scenceBg/wife/3/skinBg406.jpg",
        "scenceBg/servant/3/skinBg435.jpg", "scenceBg/servant/3/skinBg441.jpg",
        "scenceBg/servant/3/skinBg434.jpg", "scenceBg/servant/3/skinBg445.jpg",
        "scenceBg/servant/3/skinBg444.jpg"},
       {306, 307, 1034, 1281, 1282, 1236, 270, 271, 709, 2024, 439}},
      {"s4",
       {"scenceBg/servant/4/skinBg603.jpg", "scenceBg/servant/4/skinBg604.jpg",
        "scenceBg/servant/4/skinBg605.jpg"},
       {139, 2056, 498}},
      {"wife", {"scenceBg/wife/3/skinBg409.jpg", "scenceBg/wife/3/skinBg413.jpg"}, {366, 440}},
      {"wife_scence",
       {"scenceBg/wife/4/skinBg601.jpg", "scenceBg/wife/4/skinBg601_front.png"},
       {280, 281}},
      {"servant_scence",
       {"scenceBg/servant/4/skinBg601.jpg", "scenceBg/servant/3/skinBg401.jpg"},
       {277, 494}},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(s.group);
    const auto g = group(r, s.group);
    // Fatal, because the loop below indexes the children by the expected length.
    ASSERT_EQ(g->children().size(), s.files.size());
    for (std::size_t i = 0; i < s.files.size(); ++i) {
      EXPECT_EQ(image(g->children()[i]), kDress + s.files[i]) << i;
      EXPECT_EQ(g->children()[i]->tag(), s.tags[i]) << i;
    }
  }
  // Names may differ from the picture shown: skinBg602_1_0 displays the background of 603.
  EXPECT_EQ(childNames(group(r, "#602")),
            (std::vector<std::string>{"Sprite_27", "Sprite_28", "Sprite_29", "Sprite_30",
                                      "Sprite_51", "Sprite_52", "skinBg602_79", "skinBg602_1",
                                      "skinBg602_1_0", "skinBg404", "skinBg604", "skinBg605"}));
  EXPECT_EQ(childNames(r.node("s3")),
            (std::vector<std::string>{"Sprite_98_0", "Sprite_98_0_0", "Sprite_98_0_0_0",
                                      "Sprite_433", "Sprite_440", "Sprite_406", "Sprite_435",
                                      "Sprite_441", "Sprite_434", "Sprite_445", "skinBg444_1"}));
  EXPECT_EQ(childNames(r.node("wife_scence")),
            (std::vector<std::string>{"skinBg601_1", "skinBg601_front_2"}));

  // The outfit pictures of each per-skin group stand on one bottom line.
  struct Line {
    std::string group;
    std::size_t first, count;
    double low, high;
  };
  // For 401 and 602 just the leading outfit pictures are measured, as their scene backgrounds
  // follow; for 420 all six share the line.
  for (const Line& l :
       {Line{"#401", 0, 4, 3584.499, 3584.5}, Line{"#420", 0, 6, 4674.753, 4674.754},
        Line{"#602", 0, 6, -4671.201, -4671.201}}) {
    const auto& kids = group(r, l.group)->children();
    for (std::size_t i = l.first; i < l.first + l.count; ++i) {
      // The stored values may differ in the last decimal, hence a range. The extra 1e-9 absorbs
      // floating-point error, which is the whole leeway for 602, where low equals high.
      const double bottom = kids[i]->layoutComponent()->margins().bottom;
      EXPECT_GE(bottom, l.low - 1e-9) << l.group << " " << i;
      EXPECT_LE(bottom, l.high + 1e-9) << l.group << " " << i;
    }
  }
}

// Loose sets: the picture of each node by its kind and dress id.
TEST(SkinRes, LooseSetsFollowThePictureKinds) {
  const LayoutResult r = create(shipped(), kModule);
  // picture is written below kDress. A tag of 0 means the case makes no claim about the tag.
  struct Loose {
    const char* name;
    std::string picture;
    int tag;  // 0: not stated
  };
  // The number in a node name is often not the dress id: Sprite_146 shows servantfull/606.png. The
  // picture path is what ties a node to its skin.
  const Loose cases[] = {
      {"skinBg606_144", "scenceBg/servant/4/skinBg606.jpg", 278},
      {"skinBg606_145", "scenceBg/wife/4/skinBg606.jpg", 279},
      {"Sprite_146", "servantfull/606.png", 280},
      {"Sprite_152", "wifenodress/47.png", 286},
      {"Sprite_159", "wifebackdrop/48.jpg", 293},
      {"skinBg442_163", "scenceBg/servant/3/skinBg442.jpg", 787},
      {"Sprite_164", "servantfull/442.png", 788},
      {"Sprite_165", "servanthead/442.png", 0},
      {"skinBg459_168", "scenceBg/servant/3/skinBg459.jpg", 1647},
      {"skinBg402_169", "scenceBg/wife/3/skinBg402.jpg", 1648},
      {"Sprite_175", "wifenodress/402.png", 1654},
      {"Sprite_184", "wifenodress/424.png", 0},
      {"skinBg424_186", "scenceBg/wife/3/skinBg424.jpg", 0},
      {"Sprite_8", "wifebackdrop/412.jpg", 0},
      {"Sprite_59", "wifenodress/412.png", 0},
      {"skinBg406_195", "scenceBg/servant/3/skinBg406.jpg", 0},
      {"Sprite_196", "servantfull/406.png", 455},
      {"Sprite_197", "servanthead/406.png", 456},
      {"skinBg607_1", "scenceBg/wife/4/skinBg607.jpg", 0},
      {"skinBg607_2", "scenceBg/servant/4/skinBg607.jpg", 0},
      {"Sprite_63", "wifefull/607.png", 0},
      {"Sprite_64", "wifebackdrop/607.jpg", 0},
      {"Sprite_67", "wifebackdrop/408.jpg", 0},
      {"Image_2", "scenceBg/wife/3/skinBg421.jpg", 0},
      {"Image_3", "scenceBg/wife/3/skinBg422.jpg", 0},
      {"Image_7", "wifenodress/422.png", 0},
      {"Image_9", "servanthead/446.png", 270},
      {"Image_20", "scenceBg/servant/3/skinBg446.jpg", 0},
      {"Sprite_89", "servanthead/444.png", 445},
      {"Sprite_90", "servantfull/444.png", 446},
      {"Sprite_91", "wifefull/419.png", 0},
      {"Sprite_93", "wifebackdrop/419.jpg", 0},
      {"skinBg415_1", "scenceBg/wife/3/skinBg415.jpg", 445},
      {"Sprite_113", "wifebackdrop/415.jpg", 446},
      {"Sprite_117", "servantfull/608.png", 0},
      {"Sprite_122", "wifenodress/608.png", 0},
      {"skinBg608_123", "scenceBg/wife/4/skinBg608.jpg", 0},
      {"skinBg608_124", "scenceBg/servant/4/skinBg608.jpg", 0},
      {"Sprite_127", "servanthead/608.png", 0},
      {"Sprite_282", "wifebackdrop/410.jpg", 0},
      {"Sprite_284", "wifehead/410.png", 787},
      {"Sprite_285", "wifenodress/410.png", 788},
  };
  for (const Loose& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = r.node(c.name);
    ASSERT_NE(n, nullptr);
    // Also proves that the key was not taken by a node of the same name inside a group.
    EXPECT_EQ(n->parent(), r.root().get());
    EXPECT_EQ(image(n), kDress + c.picture);
    if (c.tag) {
      EXPECT_EQ(n->tag(), c.tag);
    }
  }
  // Checked apart from the table because its picture lies outside the dress folder, which the loop
  // puts in front of each path.
  EXPECT_EQ(image(r.node("Sprite_92")), "assetsRes/res/disciple/skill/1144.png");
  EXPECT_EQ(r.node("Sprite_92")->tag(), 281);
  // Tags of the first sixteen loose nodes: the number in the name plus 134.
  for (int n = 146; n <= 159; ++n)
    EXPECT_EQ(r.node("Sprite_" + std::to_string(n))->tag(), n + 134) << n;
  // The 16 placeholders: tags 998 to 1013 in creation order, no Sprite_98.
  std::vector<Node*> placeholders;
  // The kind is tested first, so groups are never asked for a picture.
  for (Node* n : preOrder(r))
    if (n->kind() != NodeKind::Node && n != r.root().get() && image(*n) == kPlaceholder)
      placeholders.push_back(n);
  ASSERT_EQ(placeholders.size(), 16u);
  for (std::size_t i = 0; i < placeholders.size(); ++i) {
    // The first placeholder has 998 and the sixteenth 998 + 15 = 1013.
    EXPECT_EQ(placeholders[i]->tag(), 998 + static_cast<int>(i));
    EXPECT_EQ(placeholders[i]->parent(), r.root().get());
    EXPECT_EQ(placeholders[i]->contentSize(), (Size{46, 46}));
  }
  EXPECT_EQ(placeholders.front()->name(), "Sprite_96");
  // Sprite_96 and Sprite_97 take indexes 0 and 1. With 98 skipped, index 2 is Sprite_99 and index
  // 15 is Sprite_112.
  EXPECT_EQ(placeholders[2]->name(), "Sprite_99");
  EXPECT_EQ(placeholders.back()->name(), "Sprite_112");
}

// Sizes are stated by key, so they describe the last node of each name. Sprite_5 is 209 x 219 as a
// servant head, while the Sprite_5 in wifefull is 750 wide.
TEST(SkinRes, SizeAndAnchorExceptions) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* name;
    Size size;
  };
  for (const Case& c :
       {Case{"Sprite_5", {209, 219}},  // the servant head holds the key
        Case{"Sprite_13", {460, 494}}, Case{"Sprite_14", {460, 494}}, Case{"Sprite_15", {590, 494}},
        Case{"Sprite_16", {209, 219}}, Case{"skinBg601_1", {750, 1062}},
        Case{"skinBg601_front_2", {750, 1062}}, Case{"Image_1", {750, 1334}},
        Case{"skinBg401_67", {750, 1060}}, Case{"skinBg401_front_68", {750, 1334}},
        Case{"skinBg608_124", {750, 984}}, Case{"skinBg608_123", {750, 1334}},
        Case{"Sprite_92", {167, 157}}, Case{"Sprite_115", {228, 228}}, Case{"Image_4", {190, 580}},
        Case{"Sprite_20", {887, 971}}})
    EXPECT_EQ(r.node(c.name)->contentSize(), c.size) << c.name;
  // Full and no-dress figures of skins 4 and 6 are 750 wide, the rest 887.
  for (const char* row : {"wifefull", "wifenodress"}) {
    // File names and children come in the same order, so one index pairs a figure with its size.
    const auto files = fileNames(r.node(row));
    const auto& kids = r.node(row)->children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const bool narrow = files[i] == "4.png" || files[i] == "6.png";
      EXPECT_EQ(kids[i]->contentSize(), (Size{narrow ? 750.0 : 887.0, 971}))
          << row << " " << files[i];
    }
  }
  // Only Sprite_115 sets an anchor.
  const auto s115 = r.node("Sprite_115");
  // An anchor outside 0 to 1 is intended here: the x value puts the anchor to the right of the
  // picture's own box.
  EXPECT_EQ(s115->anchorPoint(), (Vec2{1.4211, 0.4123}));
  const Margins& m = s115->layoutComponent()->margins();
  // The left edge lies anchor times width from the position: 1.4211 * 228 = 324.0108. Likewise
  // 0.4123 * 228 = 94.0044 for the bottom edge.
  EXPECT_NEAR(m.left, s115->position().x - 324.0108, 1e-9);
  EXPECT_NEAR(m.bottom, s115->position().y - 94.0044, 1e-9);
  // Margins and size must add up to the parent's width, which is 0; the next check does the same
  // for the height.
  EXPECT_NEAR(m.left + 228 + m.right, 0, 1e-9);
  EXPECT_NEAR(m.bottom + 228 + m.top, 0, 1e-9);
  for (Node* n : preOrder(r)) {
    if (n->kind() != NodeKind::Node && n != s115.get()) {
      // Centred anchors are what let the margin figures elsewhere subtract exactly half the size
      // on each side.
      EXPECT_EQ(n->anchorPoint(), (Vec2{0.5, 0.5})) << n->name();
    }
  }
}

TEST(SkinRes, BlendByExtensionAndImageViews) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<std::string> exceptions, views;
  for (Node* n : preOrder(r)) {
    // Image views are dealt with first and leave the loop, as the blend rule below concerns
    // sprites. The kind check is also what makes the cast valid.
    if (n->kind() == NodeKind::ImageView) {
      const auto& v = static_cast<const ImageView&>(*n);
      views.push_back(n->name());
      EXPECT_FALSE(v.isContentAdaptEnabled()) << n->name();
      EXPECT_TRUE(v.isLayoutComponentEnabled()) << n->name();
      EXPECT_EQ(v.textureSource(), engine::TextureSource::File);
      continue;
    }
    if (n->kind() != NodeKind::Sprite) continue;
    const auto& s = static_cast<const Sprite&>(*n);
    // The expected blend comes from the extension alone: 770 and 771 for a .jpg, 1 and 771 for
    // anything else.
    const engine::BlendFunc byExtension{s.texture().ends_with(".jpg") ? 770u : 1u, 771u};
    // Sprites that break the rule are collected, not failed at once, so the full list can be
    // compared below. Each must be a placeholder with the blend otherwise used for .jpg.
    if (s.blendFunc() != byExtension) {
      exceptions.push_back(n->name());
      EXPECT_EQ(s.texture(), kPlaceholder);
      EXPECT_EQ(s.blendFunc(), (engine::BlendFunc{770, 771}));
    }
  }
  // Two of the 16 placeholders; the other fourteen follow the extension rule.
  EXPECT_EQ(exceptions, (std::vector<std::string>{"Sprite_103", "Sprite_104"}));
  EXPECT_EQ(views, (std::vector<std::string>{"Image_1", "Image_1_0", "Image_2", "Image_3",
                                             "Image_4", "Image_5", "Image_6", "Image_7", "Image_8",
                                             "Image_9", "Image_20"}));
  // Shows that the kind does not follow the extension, as Image_2 and others are views of .jpg
  // pictures.
  EXPECT_EQ(image(r.node("Image_8")), kDress + "servantfull/446.png");  // a ".png" view
  // The dump of an image view writes no blend.
  const auto dumped = treeToJson(*r.node("Image_3"));
  EXPECT_FALSE(dumped["props"].contains("blend"));
}

// With a centred anchor and a parent of 0 x 0, left is x minus half the width and right is minus x
// minus half the width; bottom and top do the same with y. Sprite_87 at (-6991.309, -3984.636),
// 228 square: left -7105.309, right 6877.309, top 3870.636, bottom -4098.636.
TEST(SkinRes, StatedPositionsAndMargins) {
  const LayoutResult r = create(shipped(), kModule);
  struct Case {
    const char* name;
    // The place counts from 1 and is needed wherever the key has passed to another node, as for
    // Sprite_21 in wifehead.
    std::size_t nth;  // 0: the keyed node; k: the k-th child of `group`
    const char* group;
    Vec2 position;
    Margins margins;  // left, right, top, bottom
  };
  const Case cases[] = {
      {"wifehead", 0, nullptr, {0, -600}, {0, 0, 600, -600}},
      {"servanthead", 0, nullptr, {0, 3200.77}, {0, 0, -3200.77, 3200.77}},
      {"servant_scence",
       0,
       nullptr,
       {-264.2358, -1641.597},
       {-264.2358, 264.2358, 1641.597, -1641.597}},
      {"scenceBg", 0, nullptr, {4336.964, -2158.088}, {4336.964, -4336.964, 2158.088, -2158.088}},
      {"s4", 0, nullptr, {10, -10.0001}, {10, -10, 10.0001, -10.0001}},
      {"Sprite_7", 1, "wifehead", {0, 0}, {-114, -114, -114, -114}},
      {"Sprite_21",
       10,
       "wifehead",
       {3820.854, -23.5367},
       {3706.854, -3934.854, -90.4633, -137.5367}},
      {"Sprite_21_3",
       14,
       "wifehead",
       {3820.854, -23.5367},
       {3706.854, -3934.854, -90.4633, -137.5367}},
      {"Sprite_87",
       20,
       "wifehead",
       {-6991.309, -3984.636},
       {-7105.309, 6877.309, 3870.636, -4098.636}},
      {"Sprite_4", 0, nullptr, {0, 0}, {-443.5, -443.5, -485.5, -485.5}},
      {"Sprite_11", 0, nullptr, {-68.5007, -0.0002}, {-443.5007, -306.4993, -485.4998, -485.5002}},
      {"Sprite_5", 3, "wifefull", {5936.165, 37.3359}, {5561.165, -6311.165, -522.8359, -448.1641}},
      {"Sprite_409",
       19,
       "wifefull",
       {10931.08, -125.7126},
       {10487.58, -11374.58, -359.7874, -611.2126}},
      {"Sprite_16", 0, nullptr, {0, 0}, {-104.5, -104.5, -109.5, -109.5}},
      {"Sprite_14", 0, nullptr, {-0.0001, 0}, {-230.0001, -229.9999, -247, -247}},
      {"Sprite_16_0",
       0,
       nullptr,
       {-595.7805, -47.9774},
       {-890.7805, 300.7805, -199.0226, -294.9774}},
      {"Image_1", 0, nullptr, {0, 0}, {-375, -375, -667, -667}},
      {"Image_1_0", 0, nullptr, {10, -10}, {-365, -385, -657, -677}},
      {"skinBg606_144",
       0,
       nullptr,
       {995.1372, -1650.244},
       {620.1372, -1370.1372, 983.244, -2317.244}},
      {"Sprite_146", 0, nullptr, {12882.36, 2807.131}, {12587.36, -13177.36, -3054.131, 2560.131}},
      // Stored margins: the top margin departs from the rule's 978.94.
      {"skinBg442_163",
       0,
       nullptr,
       {4294.946, -1645.94},
       {3919.946, -4669.946, 978.9402, -2312.94}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A place of 0 never reaches group(), so the null group of those entries is not turned into a
    // string.
    const Node::Ptr n = c.nth ? group(r, c.group)->children()[c.nth - 1] : r.node(c.name);
    // Confirms that the place still leads to the intended node before its numbers are compared.
    EXPECT_EQ(n->name(), c.name);
    EXPECT_EQ(n->position(), c.position);
    expectMargins(*n, c.margins);
  }
  // Only three sprites and one image view stand at their parent's origin; every
  // other picture has a position, and every margin but skinBg442_163's follows
  // the rule against a 0 x 0 parent.
  std::vector<std::string> atOrigin;
  for (Node* n : preOrder(r)) {
    if (n->kind() == NodeKind::Node) continue;
    // Near the origin is not enough: Sprite_14 at (-0.0001, 0) stays out of the list.
    if (n->position() == Vec2{0, 0}) atOrigin.push_back(n->name());
    if (n->name() == "skinBg442_163") {
      // The rule gives 1645.94 - 667 = 978.94 and the stored margin is 978.9402, a gap of 0.0002.
      // The check fails if the stored value is ever replaced by the computed one.
      EXPECT_GT(std::abs(n->layoutComponent()->margins().top - rule(*n).top), 0.0001);
      continue;
    }
    expectMargins(*n, rule(*n));
  }
  // Listed in tree order: one picture each from wifehead, wifefull and servanthead, then the image
  // view.
  EXPECT_EQ(atOrigin, (std::vector<std::string>{"Sprite_7", "Sprite_4", "Sprite_16", "Image_1"}));
  // Groups: margins from the position alone.
  for (Node* n : preOrder(r))
    if (n->kind() == NodeKind::Node && n != r.root().get())
      expectMargins(*n, {n->position().x, -n->position().x, -n->position().y, n->position().y});
}

// Tags cannot serve for lookup, since they repeat across groups and even among siblings.
TEST(SkinRes, TagsRepeatAndAreNoKeys) {
  const LayoutResult r = create(shipped(), kModule);
  testing::NamesByTag byTag = testing::namesByTag(r);
  std::size_t tagged = 0;
  for (const auto& [tag, names] : byTag) tagged += names.size();
  // 318 nodes lie below the top node, and 318 - 246 = 72.
  EXPECT_EQ(tagged, 246u);  // 72 tags of the second half are not stated
  const testing::NamesByTag shared = testing::sharedTags(byTag);
  int onNodes = 0;
  for (const auto& [tag, names] : shared) onNodes += static_cast<int>(names.size());
  // 22 tags are shared by 51 nodes, so the other 195 tagged nodes have a tag to themselves.
  EXPECT_EQ(shared.size(), 22u);
  EXPECT_EQ(onNodes, 51);
  EXPECT_EQ(byTag.begin()->first, 125);
  EXPECT_EQ(byTag.rbegin()->first, 3238);
  using V = std::vector<std::string>;
  // Carriers are listed in tree order. Tag 136 shows that a group and a picture can share one.
  const std::pair<int, V> carriers[] = {
      {278, {"wife_scence", "skinBg602_79", "skinBg606_144"}},
      {455, {"Sprite_16_0", "Sprite_196"}},
      {456, {"Sprite_16_1", "Sprite_197"}},
      {787, {"skinBg442_163", "Sprite_284"}},
      {445, {"Sprite_89", "skinBg415_1"}},
      {270, {"Sprite_435", "Image_9"}},
      {136, {"Sprite_404", "scenceBg"}},
  };
  for (const auto& [tag, names] : carriers) EXPECT_EQ(byTag[tag], names) << tag;
  // Two nodes of the same row share tag 361, so knowing the parent does not make a tag unique
  // either.
  std::vector<std::string> in361;
  for (const auto& c : r.node("wifehead")->children())
    if (c->tag() == 361) in361.push_back(c->name());
  EXPECT_EQ(in361, (V{"Sprite_20", "Sprite_409"}));
}

// Builds the layout twice, once through the helper and once as the other tests do, then compares
// the two trees.
TEST(SkinRes, EveryCreateIsFreshAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(a, b);
  // Changing one tree must leave the other alone; shared nodes would show the new position in
  // both.
  a.node("Sprite_115")->setPosition({5, 5});
  EXPECT_NE(b.node("Sprite_115")->position(), (Vec2{5, 5}));
  // The library accepts the name with a slash or a dot, here without the "stu/" that kModule
  // begins with.
  EXPECT_TRUE(shipped().exists("dress/skinRes"));
  EXPECT_TRUE(shipped().exists("dress.skinRes"));
}

}  // namespace
}  // namespace quorin::stu
