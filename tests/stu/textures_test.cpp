// The catalogue scene stu/courtyard/textures: one flat row of image views and
// sprites under Node, their files and sizes, and the blend and anchor
// departures.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_library.hpp>

#include "catalogue_helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using engine::NodeKind;
using testing::endsWith;
using testing::fourPlaces;

// Each test builds its own result from this module name and reads the flat child list of the root.
// The tests support one another: files and names each occur once, so later tests can use either to
// identify a node.
constexpr const char* kModule = "courtyard/textures";
const std::string kHead = "assetsRes/res/courtyard/";

// The picture below the courtyard folder, of a sprite or an image view.
std::string fileOf(const Node& n) {
  const std::string path = testing::pictureOf(n);
  // A non-fatal check, because the fatal gtest macros can only be used in functions that return
  // void. The function therefore goes on after a failure and has to cope with a wrong path.
  EXPECT_EQ(path.rfind(kHead, 0), 0u) << path;
  // substr throws if its start lies beyond the end, so the start is capped at the path's length,
  // and a path that is too short gives an empty string. For a good path,
  // "assetsRes/res/courtyard/bag/1.png" becomes "bag/1.png".
  return path.substr(std::min(kHead.size(), path.size()));
}

// Cuts at the last slash, so "fish/diaoyu/2000.png" belongs to "fish/diaoyu" and not to "fish". A
// file directly in the courtyard folder, such as "tab1_1.png", gives an empty string.
std::string folderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

// Both ends are included: 22 to 27 gives six names. If from is greater than to, the result is
// empty.
std::vector<std::string> range(const std::string& head, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(head + std::to_string(i));
  return out;
}

TEST(Textures, CountsByKindFolderAndFile) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  ASSERT_EQ(kids.size(), 224u);
  // 224 children and the root itself. Since the subtree holds no more than that, none of the
  // children can have children.
  EXPECT_EQ(r.root()->subtreeSize(), 225u);  // no groups, no deeper levels
  std::map<NodeKind, int> kinds;
  std::map<std::string, int> folders;
  std::set<std::string> files;
  std::vector<std::string> jpg;
  for (const auto& c : kids) {
    ++kinds[c->kind()];
    EXPECT_TRUE(c->children().empty()) << c->name();
    const std::string file = fileOf(*c);
    // The set drops repeats, so its size of 224, the same as the number of children, proves that
    // no picture is used twice.
    files.insert(file);
    ++folders[folderOf(file)];
    if (endsWith(file, ".jpg")) {
      jpg.push_back(file);
      // All .jpg files belong to image views, so every sprite shows a .png. The blend test below
      // asserts this again before it applies its rule.
      EXPECT_EQ(c->kind(), NodeKind::ImageView) << file;
    } else {
      EXPECT_TRUE(endsWith(file, ".png")) << file;
    }
  }
  EXPECT_EQ(kinds, (std::map<NodeKind, int>{{NodeKind::Sprite, 68}, {NodeKind::ImageView, 156}}));
  EXPECT_EQ(files.size(), 224u);  // a picture is known by its whole path
  // The counts add up to the 224 children. The empty key stands for the four files that lie
  // directly in the courtyard folder: three tabs and a title.
  EXPECT_EQ(folders, (std::map<std::string, int>{{"bag", 149},
                                                 {"food", 19},
                                                 {"dongliyuan", 17},
                                                 {"fish/diaoyu", 11},
                                                 {"fish", 9},
                                                 {"hunt", 8},
                                                 {"kitchen", 7},
                                                 {"", 4}}));
  // The files were collected in child order, where fish/b1.jpg comes last of all and hunt/5.jpg
  // before hunt/4.jpg, so they must be sorted before comparing.
  std::sort(jpg.begin(), jpg.end());
  EXPECT_EQ(jpg, (std::vector<std::string>{"fish/b1.jpg", "fish/b2.jpg", "hunt/1.jpg", "hunt/2.jpg",
                                           "hunt/3.jpg", "hunt/4.jpg", "hunt/5.jpg"}));
  // File names shared across folders are pictures of their own.
  for (const char* file :
       {"bag/1.png", "kitchen/1.png", "fish/1.png", "bag/36.png", "dongliyuan/36.png", "bag/81.png",
        "hunt/81.png", "bag/111.png", "hunt/111.png", "bag/2000.png", "fish/diaoyu/2000.png",
        "bag/1304.png", "food/1304.png"})
    EXPECT_TRUE(files.count(file)) << file;
}

// The sprites by folder, and the 51 bag sprites in their five runs.
TEST(Textures, WhichPicturesAreSprites) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<int> bagSprites;
  std::vector<std::string> foodViews, otherSprites;
  for (const auto& c : r.root()->children()) {
    const std::string file = fileOf(*c);
    const std::string folder = folderOf(file);
    const bool isSprite = c->kind() == NodeKind::Sprite;
    // Skips the folder and its slash, and leaves out five characters in all: that slash and the
    // four of the extension. For "bag/413.png" it starts at 4 and takes 11 - 3 - 5 = 3 characters,
    // "413". It is meant for files inside a folder, and is read only for bag and food.
    const std::string stem = file.substr(folder.size() + 1, file.size() - folder.size() - 5);
    // stoi throws on a stem that doesn't start with a number, so it is called for bag sprites only
    // and not for names such as kitchen/fire.png.
    if (folder == "bag" && isSprite) bagSprites.push_back(std::stoi(stem));
    if (folder == "food" && !isSprite) foodViews.push_back(stem);
    if (folder != "bag" && folder != "food" && isSprite) otherSprites.push_back(file);
  }
  std::vector<int> want;
  // The runs hold 12, 15, 12, 9 and 3 numbers, 51 in all. With the 16 food sprites (19 files less
  // 3 image views) and the fire this gives the 68 sprites counted above.
  for (const auto& [from, to] :
       {std::pair{413, 424}, {613, 627}, {813, 824}, {1207, 1215}, {1304, 1306}})
    for (int i = from; i <= to; ++i) want.push_back(i);
  std::sort(bagSprites.begin(), bagSprites.end());
  EXPECT_EQ(bagSprites, want);
  // Not sorted first, so this also fixes the child order of the three food pictures that are image
  // views.
  EXPECT_EQ(foodViews, (std::vector<std::string>{"204", "410", "601"}));
  EXPECT_EQ(otherSprites, (std::vector<std::string>{"kitchen/fire.png"}));
}

TEST(Textures, RootResultAndTimeline) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Keyed);
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  // "root" can be looked up like a key, although the key list checked in NamesAndKeys doesn't
  // contain it.
  EXPECT_EQ(r.node("root"), r.root());
  EXPECT_EQ(r.root()->position(), (engine::Vec2{0, 0}));
  for (const auto& c : r.root()->children()) {
    SCOPED_TRACE(c->name());
    testing::expectMadeBelowRoot(*c);
    EXPECT_EQ(c->rotationSkew(), (engine::Vec2{0, 0}));
    EXPECT_EQ(c->opacity(), 255);
  }
}

// Image views: drawn at their layout size from a plain file, component on.
TEST(Textures, ImageViewsKeepTheirLayoutSize) {
  const LayoutResult r = create(shipped(), kModule);
  for (const auto& c : r.root()->children()) {
    // The cast below has no run-time check and is valid only for image views, so the 68 sprites
    // must be skipped first.
    if (c->kind() != NodeKind::ImageView) continue;
    SCOPED_TRACE(c->name());
    const auto& view = static_cast<const engine::ImageView&>(*c);
    EXPECT_FALSE(view.isContentAdaptEnabled());
    EXPECT_TRUE(view.isLayoutComponentEnabled());
    EXPECT_EQ(view.textureSource(), engine::TextureSource::File);
    EXPECT_FALSE(view.isTouchEnabled());
    EXPECT_FALSE(view.isScale9Enabled());
  }
}

TEST(Textures, NamesAndKeys) {
  const LayoutResult r = create(shipped(), kModule);
  std::set<std::string> images, sprites;
  for (const auto& c : r.root()->children())
    (c->kind() == NodeKind::Sprite ? sprites : images).insert(c->name());
  // A set drops a name repeated within its kind, which would lower the sum. A name shared between
  // the two kinds would show up below, where the expected names of images and sprites have nothing
  // in common.
  EXPECT_EQ(images.size() + sprites.size(), 224u);  // every name once
  // Image_1 to Image_181 without the gaps.
  std::set<std::string> wantImages;
  for (int i = 1; i <= 181; ++i) {
    // The gaps take out 3, 12, 2 and 8 numbers. 181 - 25 leaves the 156 image views.
    const bool gap = (i >= 128 && i <= 130) || (i >= 132 && i <= 143) || i == 146 || i == 147 ||
                     (i >= 173 && i <= 180);
    if (!gap) wantImages.insert("Image_" + std::to_string(i));
  }
  EXPECT_EQ(images, wantImages);
  // 67 numbered sprites and the fire make 68. The sprite numbers have no gaps.
  auto wantSprites = range("Sprite_", 1, 67);
  wantSprites.push_back("fire");
  EXPECT_EQ(sprites, std::set<std::string>(wantSprites.begin(), wantSprites.end()));
  // Node, the 224 names; root and animation are members of their own.
  EXPECT_EQ(r.nodeKeys().size(), 225u);
  for (const std::string& key : r.nodeKeys()) {
    EXPECT_TRUE(key != "root" && key != "animation");
    // With every name used once, no key is taken over by a later node, so looking up a key must
    // return a node of that very name.
    EXPECT_EQ(r.node(key)->name(), key);
  }
  // Takes the edges of the gaps and the numbers just outside both series. holds() is used because
  // these names must be absent, while Image_131, which stands between two gaps, must be found.
  for (const char* gap :
       {"Image_128", "Image_130", "Image_132", "Image_143", "Image_146", "Image_147", "Image_173",
        "Image_180", "Image_0", "Image_182", "Sprite_68", "Sprite_0"})
    EXPECT_FALSE(r.holds(gap)) << gap;
  EXPECT_TRUE(r.holds("Image_131"));
  EXPECT_EQ(fileOf(*r.node("fire")), "kitchen/fire.png");
  // Sprite_7 is out of step with its neighbours by number: Sprite_6 and Sprite_8 are food, while
  // this one starts the bag run at 413.
  EXPECT_EQ(fileOf(*r.node("Sprite_7")), "bag/413.png");
}

// Children in creation order: the first, last and a middle node of each row
// of the creation table (1-based places among Node's children).
TEST(Textures, ChildrenInCreationOrder) {
  // The place counts from 1, so the child index is place - 1.
  struct Case {
    std::size_t place;
    const char* name;
    const char* file;
  };
  // The number in a name is not its place: Image_37 stands at 20 and Image_20 at 32. A node
  // inserted into the scene shifts the place of every row after it.
  const Case cases[] = {
      {1, "Image_1", "dongliyuan/open.png"},
      {2, "Image_2", "bag/121.png"},
      {10, "Image_10", "bag/129.png"},
      {11, "Image_11", "dongliyuan/21.png"},
      {19, "Image_19", "dongliyuan/29.png"},
      {20, "Image_37", "bag/130.png"},
      {21, "Image_38", "bag/132.png"},
      {22, "Image_39", "bag/131.png"},
      {25, "Image_42", "bag/135.png"},
      {26, "Image_44", "dongliyuan/30.png"},
      {31, "Image_49", "dongliyuan/35.png"},
      {32, "Image_20", "kitchen/1.png"},
      {35, "Image_23", "kitchen/eva2.png"},
      {37, "Image_25", "kitchen/eva1.png"},
      {38, "Image_26", "bag/201.png"},
      {40, "Image_28", "bag/203.png"},
      {41, "Image_29", "bag/207.png"},
      {46, "Image_34", "bag/212.png"},
      {47, "Image_35", "bag/401.png"},
      {48, "Image_36", "bag/402.png"},
      {49, "Image_43", "bag/403.png"},
      {50, "Image_50", "bag/404.png"},
      {55, "Image_55", "bag/409.png"},
      {56, "Image_56", "bag/604.png"},
      {64, "Image_64", "bag/612.png"},
      {65, "Image_65", "bag/801.png"},
      {76, "Image_76", "bag/812.png"},
      {77, "Image_77", "bag/1201.png"},
      {79, "Image_79", "bag/1203.png"},
      {80, "Image_80", "bag/1301.png"},
      {82, "Image_82", "bag/1303.png"},
      {83, "Sprite_1", "food/201.png"},
      {88, "Sprite_6", "food/407.png"},
      {89, "Sprite_8", "food/604.png"},
      {97, "Sprite_16", "food/1301.png"},
      {98, "Image_83", "bag/204.png"},
      {100, "Image_85", "bag/206.png"},
      {101, "Image_86", "bag/410.png"},
      {104, "Image_89", "bag/601.png"},
      {107, "Image_92", "bag/101.png"},
      {108, "Image_93", "bag/102.png"},
      {109, "Image_94", "bag/1204.png"},
      {111, "Image_96", "bag/1206.png"},
      {112, "Image_97", "food/204.png"},
      {114, "Image_99", "food/601.png"},
      {115, "Image_100", "bag/1.png"},
      {117, "Image_102", "bag/3.png"},
      {118, "Image_103", "tab1_1.png"},
      {120, "Image_105", "tab3_1.png"},
      {121, "Image_115", "title4.png"},
      {122, "fire", "kitchen/fire.png"},
      {123, "Image_106", "hunt/1.jpg"},
      {126, "Image_109", "hunt/5.jpg"},
      {127, "Image_110", "hunt/4.jpg"},
      {128, "Image_111", "hunt/81.png"},
      {129, "Image_112", "hunt/111.png"},
      {130, "Image_113", "bag/81.png"},
      {131, "Image_114", "bag/111.png"},
      {132, "Image_116", "bag/181.png"},
      {135, "Image_119", "bag/184.png"},
      {136, "Image_131", "hunt/gj.png"},
      {137, "Image_120", "fish/1.png"},
      {140, "Image_123", "fish/p2.png"},
      {141, "Image_144", "fish/cancle.png"},
      {142, "Image_145", "fish/b2.jpg"},
      {143, "Image_155", "bag/2000.png"},
      {153, "Image_165", "bag/2010.png"},
      {154, "Image_166", "bag/82.png"},
      {155, "Image_167", "bag/83.png"},
      {156, "Image_168", "fish/yuer82.png"},
      {157, "Image_169", "fish/yuer83.png"},
      {158, "Image_124", "fish/diaoyu/2000.png"},
      {159, "Image_148", "fish/diaoyu/2001.png"},
      {165, "Image_154", "fish/diaoyu/2007.png"},
      {166, "Image_170", "fish/diaoyu/2008.png"},
      {168, "Image_172", "fish/diaoyu/2010.png"},
      {169, "Image_125", "bag/36.png"},
      {170, "Image_126", "bag/136.png"},
      {171, "Image_127", "dongliyuan/36.png"},
      {172, "Sprite_7", "bag/413.png"},
      {173, "Sprite_17", "bag/414.png"},
      {183, "Sprite_27", "bag/424.png"},
      {184, "Sprite_28", "bag/613.png"},
      {198, "Sprite_42", "bag/627.png"},
      {199, "Sprite_43", "bag/813.png"},
      {210, "Sprite_54", "bag/824.png"},
      {211, "Sprite_55", "bag/1207.png"},
      {219, "Sprite_63", "bag/1215.png"},
      {220, "Sprite_64", "food/1304.png"},
      {221, "Sprite_65", "bag/1304.png"},
      {223, "Sprite_67", "bag/1306.png"},
      {224, "Image_181", "fish/b1.jpg"},
  };
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  // Fatal, because the table indexes up to place 224 and the loop after it reads neighbouring
  // children without a range check.
  ASSERT_EQ(kids.size(), 224u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const auto& n = kids[c.place - 1];
    EXPECT_EQ(n->name(), c.name);
    EXPECT_EQ(fileOf(*n), c.file);
    // Compares the pointers, so the key must lead to the very node at this place and not merely to
    // one with the same name.
    EXPECT_EQ(r.node(c.name), n);
  }
  // The food sprites run in rising food number; the bag sprite runs in rising
  // bag number, without a break between Sprite_7 and Sprite_17.
  for (std::size_t place = 172; place < 219; ++place) {
    const std::string a = fileOf(*kids[place - 1]), b = fileOf(*kids[place]);
    // Places 183, 198 and 210 are the last of their runs, where the number jumps: 424 to 613, 627
    // to 813 and 824 to 1207. These three pairs are left out.
    if (place == 183 || place == 198 || place == 210) continue;  // next run
    // substr(4) drops "bag/". At place 172 this compares 413 with 414, which is the step from
    // Sprite_7 to Sprite_17.
    EXPECT_EQ(std::stoi(b.substr(4)), std::stoi(a.substr(4)) + 1) << place;
  }
}

TEST(Textures, SizesByFolderAndSingledOut) {
  struct Case {
    const char* file;
    double w, h;
  };
  // Lists only sizes that the folder rules in the loop don't cover. Those rules settle 149 bag, 11
  // fish/diaoyu and 16 dongliyuan pictures, 176 in all, and 32 of the remaining 48 are listed
  // here.
  const Case cases[] = {
      {"food/201.png", 102, 67},
      {"food/204.png", 105, 75},
      {"food/407.png", 104, 92},
      {"food/410.png", 114, 64},
      {"food/601.png", 90, 62},
      {"food/610.png", 98, 82},
      {"food/801.png", 91, 80},
      {"food/1201.png", 98, 63},
      {"food/1301.png", 102, 74},
      {"food/1304.png", 115, 115},
      {"dongliyuan/open.png", 232, 151},
      {"fish/1.png", 112, 104},
      {"fish/p1.png", 482, 106},
      {"fish/cancle.png", 108, 99},
      {"fish/yuer82.png", 82, 115},
      {"fish/yuer83.png", 99, 114},
      {"fish/b1.jpg", 750, 1334},
      {"fish/b2.jpg", 750, 1334},
      {"hunt/3.jpg", 696, 376},
      {"hunt/81.png", 51, 51},
      {"hunt/gj.png", 46, 53},
      {"kitchen/1.png", 36, 66},
      {"kitchen/2.png", 53, 59},
      {"kitchen/3.png", 42, 73},
      {"kitchen/eva1.png", 235, 83},
      {"kitchen/eva2.png", 226, 101},
      {"kitchen/eva3.png", 211, 115},
      {"kitchen/fire.png", 63, 124},
      {"tab1_1.png", 79, 39},
      {"tab2_1.png", 80, 38},
      {"tab3_1.png", 78, 39},
      {"title4.png", 144, 41},
  };
  const LayoutResult r = create(shipped(), kModule);
  std::map<std::string, engine::Size> sizes;
  for (const auto& c : r.root()->children()) {
    const std::string file = fileOf(*c);
    // The file can serve as the key because each picture is used by one node; a second user would
    // overwrite the first one's size.
    sizes[file] = c->contentSize();
    // The size is stored in the node and in its layout component, and the two have to agree for
    // every child.
    EXPECT_EQ(c->layoutComponent()->size(), c->contentSize()) << file;
    const std::string folder = folderOf(file);
    if (folder == "bag") {
      EXPECT_EQ(c->contentSize(), (engine::Size{115, 115})) << file;
    } else if (folder == "fish/diaoyu") {
      // open.png is the one picture of dongliyuan with a size of its own, so the next branch
      // excludes it and the table above gives its 232 x 151.
      EXPECT_EQ(c->contentSize(), (engine::Size{78, 82})) << file;
    } else if (folder == "dongliyuan" && file != "dongliyuan/open.png") {
      EXPECT_EQ(c->contentSize(), (engine::Size{246, 280})) << file;
    }
  }
  // at() throws for a file that isn't in the scene, so a mistyped row fails the test instead of
  // comparing with a made-up size.
  for (const Case& c : cases) EXPECT_EQ(sizes.at(c.file), (engine::Size{c.w, c.h})) << c.file;
}

TEST(Textures, BlendByExtensionButTwentyFourBagSprites) {
  const LayoutResult r = create(shipped(), kModule);
  std::vector<std::string> departures;
  int premultiplied = 0;
  for (const auto& c : r.root()->children()) {
    if (c->kind() != NodeKind::Sprite) continue;
    const auto& s = static_cast<const engine::Sprite&>(*c);
    // As every sprite is a .png, the rule by extension comes down to a single blend,
    // kBlendPremultiplied, and anything else counts as a departure.
    ASSERT_TRUE(endsWith(s.texture(), ".png")) << c->name();
    if (s.blendFunc() == engine::kBlendPremultiplied) {
      ++premultiplied;
      continue;
    }
    EXPECT_EQ(s.blendFunc(), engine::kBlendAlpha) << c->name();
    departures.push_back(c->name());
  }
  // 44 sprites keep the rule and 24 depart from it, which makes up the 68.
  EXPECT_EQ(premultiplied, 44);
  std::vector<std::string> want;
  // The runs are 6, 6, 3, 3 and 6 sprites long. They can be compared unsorted because within this
  // stretch the sprite numbers rise with the child order.
  for (const auto& [from, to] : {std::pair{22, 27}, {37, 42}, {46, 48}, {52, 54}, {58, 63}})
    for (const auto& n : range("Sprite_", from, to)) want.push_back(n);
  EXPECT_EQ(departures, want);
  // Each departing run fills whole rows of three of the bag sheet.
  const auto blendOf = [&](const char* name) {
    return static_cast<const engine::Sprite&>(*r.node(name)).blendFunc();
  };
  // Looks at neighbours on both sides of a change, so a run that shifts by one is reported by
  // name: Sprite_21 keeps the rule and Sprite_22 departs from it.
  const std::pair<const char*, engine::BlendFunc> edges[] = {
      {"Sprite_21", engine::kBlendPremultiplied}, {"Sprite_22", engine::kBlendAlpha},
      {"Sprite_36", engine::kBlendPremultiplied}, {"Sprite_37", engine::kBlendAlpha},
      {"Sprite_45", engine::kBlendPremultiplied}, {"Sprite_46", engine::kBlendAlpha},
      {"Sprite_48", engine::kBlendAlpha},         {"Sprite_49", engine::kBlendPremultiplied},
      {"Sprite_51", engine::kBlendPremultiplied}, {"Sprite_52", engine::kBlendAlpha},
      {"Sprite_57", engine::kBlendPremultiplied}, {"Sprite_58", engine::kBlendAlpha},
      {"Sprite_63", engine::kBlendAlpha},         {"Sprite_64", engine::kBlendPremultiplied},
      {"fire", engine::kBlendPremultiplied},
  };
  for (const auto& [name, blend] : edges) EXPECT_EQ(blendOf(name), blend) << name;
  // Ties the sprite numbers to the bag numbers. Sprite_17 shows 414, so Sprite_22 shows 419;
  // Sprite_55 shows 1207, so Sprite_58 shows 1210.
  EXPECT_EQ(fileOf(*r.node("Sprite_22")), "bag/419.png");
  EXPECT_EQ(fileOf(*r.node("Sprite_58")), "bag/1210.png");
}

// Every parent is the 0 x 0 root: no percentages, margins by the rule, and
// with the anchor where a node has its own.
TEST(Textures, MarginsFollowTheRuleAndTwoAnchors) {
  const LayoutResult r = create(shipped(), kModule);
  for (const auto& c : r.root()->children()) {
    SCOPED_TRACE(c->name());
    const engine::LayoutComponent& l = *c->layoutComponent();
    const engine::Vec2 p = c->position(), a = c->anchorPoint();
    const engine::Size s = c->contentSize();
    // These two nodes have anchors of their own, checked after the loop. Every other child is
    // anchored at its centre.
    if (c->name() != "Image_114" && c->name() != "Image_167") {
      EXPECT_EQ(a, (engine::Vec2{0.5, 0.5}));
    }
    const engine::Margins m = l.margins();
    const engine::Margins rule = testing::ruleMargins(*c);
    // Only left and bottom are compared with the rule. Right and top follow from the two sums
    // below, so all four sides are covered.
    EXPECT_DOUBLE_EQ(m.left, rule.left);
    EXPECT_DOUBLE_EQ(m.bottom, rule.bottom);
    // In a parent of width 0 the left margin, the width and the right margin must cancel out. A
    // node 115 wide and centred at x = 100 has left 42.5 and right -157.5, and 42.5 + 115 - 157.5
    // = 0. The tolerance allows for rounding in the sum.
    EXPECT_NEAR(m.left + s.width + m.right, 0, 1e-9);
    EXPECT_NEAR(m.bottom + s.height + m.top, 0, 1e-9);
    EXPECT_EQ(l.percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(l.percentSize(), (engine::Size{0, 0}));
    // Only the dress catalogue has nodes at the origin or zero margins.
    EXPECT_NE(p, (engine::Vec2{0, 0}));
    EXPECT_TRUE(m.left != 0 && m.right != 0 && m.top != 0 && m.bottom != 0);
  }
  const auto i114 = r.node("Image_114"), i167 = r.node("Image_167");
  EXPECT_EQ(i114->anchorPoint(), (engine::Vec2{0.3547, 0.4637}));
  EXPECT_EQ(i167->anchorPoint(), (engine::Vec2{0.5363, 0.3910}));
  const engine::Vec2 p = i114->position();
  const engine::Margins& m = i114->layoutComponent()->margins();
  // The distance from the left edge to the anchor is the anchor's share of the width: 0.3547 * 115
  // = 40.7905, and 0.4637 * 115 = 53.3255 for the height. The rest lies on the other side: 115 -
  // 40.7905 = 74.2095 and 115 - 53.3255 = 61.6745. Rounding to four places removes the noise of
  // the subtraction.
  EXPECT_DOUBLE_EQ(fourPlaces(p.x - m.left), 40.7905);
  EXPECT_DOUBLE_EQ(fourPlaces(p.y - m.bottom), 53.3255);
  EXPECT_DOUBLE_EQ(fourPlaces(-m.right - p.x), 74.2095);
  EXPECT_DOUBLE_EQ(fourPlaces(-m.top - p.y), 61.6745);
  const engine::Margins& m167 = i167->layoutComponent()->margins();
  // The same sum for the second anchor: 0.5363 * 115 = 61.6745 and 0.3910 * 115 = 44.965.
  EXPECT_DOUBLE_EQ(fourPlaces(i167->position().x - m167.left), 61.6745);
  EXPECT_DOUBLE_EQ(fourPlaces(i167->position().y - m167.bottom), 44.965);
}

// The stated parts of the sheet: the hunt pictures on one spot, the food in
// one row, the ponds side by side at the right edge.
TEST(Textures, ArrangementOfTheSheet) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  std::vector<engine::Vec2> hunt, food;
  // Starts far below any position on the sheet, so that the first node measured replaces it.
  double rightmostOther = -1e9;
  for (const auto& c : kids) {
    const std::string file = fileOf(*c);
    // The extension matters, because the hunt folder also holds three .png files that are not part
    // of the stack.
    if (folderOf(file) == "hunt" && endsWith(file, ".jpg")) hunt.push_back(c->position());
    if (folderOf(file) == "food") food.push_back(c->position());
    // The two ponds are left out, since the value is compared with their own left edge at the end.
    // Half the width is added to get from a node's centre to its right edge.
    if (file != "fish/b1.jpg" && file != "fish/b2.jpg")
      rightmostOther = std::max(rightmostOther, c->position().x + c->contentSize().width / 2);
  }
  // Fatal, as the loop compares with hunt[0], which an empty list doesn't have. The check on food
  // below does the same for food[0].
  ASSERT_EQ(hunt.size(), 5u);
  for (const auto& p : hunt) EXPECT_EQ(p, hunt[0]);
  // Image_110 (hunt/4.jpg) comes last of the five and so lies on top.
  EXPECT_EQ(kids[126]->name(), "Image_110");
  ASSERT_EQ(food.size(), 19u);
  std::set<double> foodX;
  for (const auto& p : food) {
    EXPECT_EQ(p.y, food[0].y);
    foodX.insert(p.x);
  }
  // All 19 have the same y, so 19 different x values mean that no two food pictures share a spot.
  EXPECT_EQ(foodX.size(), 19u);
  const auto b1 = r.node("Image_181"), b2 = r.node("Image_145");
  EXPECT_EQ(b1->position().y, b2->position().y);
  // Each pond is 750 wide, so centres at least 750 apart keep the two from overlapping.
  EXPECT_GE(std::abs(b1->position().x - b2->position().x), 750);
  // 375 is half a pond's width. It turns the centre of the left-hand pond into its left edge,
  // which must lie beyond the right edge of everything else.
  EXPECT_GT(std::min(b1->position().x, b2->position().x) - 375, rightmostOther);
}

TEST(Textures, OnlyTheStatedTags) {
  const LayoutResult r = create(shipped(), kModule);
  std::map<std::string, int> tagged;
  for (const auto& c : r.root()->children())
    if (c->tag()) tagged[c->name()] = *c->tag();
  // Comparing the whole map makes any further tagged node fail the test. The tags 199 and 289 are
  // carried by two nodes each, so a tag doesn't identify a node here.
  EXPECT_EQ(tagged,
            (std::map<std::string, int>{
                {"Image_20", 199}, {"Image_119", 199}, {"Image_74", 289}, {"Image_124", 289}}));
  EXPECT_EQ(fileOf(*r.node("Image_74")), "bag/810.png");
  EXPECT_EQ(fileOf(*r.node("Image_124")), "fish/diaoyu/2000.png");
}

TEST(Textures, EachCallBuildsItsOwnTreeAndNeverAsksTheProvider) {
  const LayoutResult a = testing::createAskingNoCallback(kModule);
  const LayoutResult b = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(a, b);
  // The node is removed from one tree only. If the trees shared nodes or the child list, b would
  // drop to 223 children or its fire would lose its parent.
  a.node("fire")->removeFromParent();
  EXPECT_EQ(b.root()->children().size(), 224u);
  EXPECT_EQ(b.node("fire")->parent(), b.root().get());
}

}  // namespace
}  // namespace quorin::stu
