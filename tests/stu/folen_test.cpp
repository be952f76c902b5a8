// The catalogue scene stu/res/folen: a plain layout whose image-view sample
// sets and item-icon sprite rows are made interleaved.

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
using testing::imageOf;
using testing::nodesBelowRoot;

constexpr const char* kModule = "res/folen";
// The trailing slash matters: tests append a bare file name to this prefix, and the sheet test
// cuts exactly this many characters off a path to get the file name back.
const std::string kIcons = "assetsRes/res/package/itemicon/";

std::string sprite(int n) { return "Sprite_" + std::to_string(n); }

// The totals fit together: 4 plain nodes, 88 sprites and 87 image views make 179 nodes, and the
// top node makes 180. A change to the layout therefore has to move several of these numbers at
// once.
TEST(Folen, CountsByKindFilesAndTags) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(r.root()->subtreeSize(), 180u);
  std::map<NodeKind, int> kinds;
  std::set<std::string> files;
  int jpgViews = 0;
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    ++kinds[n->kind()];
    // A node without a tag ends the test here, because the tag totals further down only mean
    // something when every node below the root carries one.
    ASSERT_TRUE(n->tag()) << n->name();
    const std::string f = imageOf(*n);
    // Nodes that show no image stop here, so the checks below may cast: what is not an ImageView
    // is treated as a Sprite, which the kind totals after the loop bear out.
    if (f.empty()) continue;
    EXPECT_TRUE(files.insert(f).second) << f;  // no path twice
    if (n->kind() == NodeKind::ImageView) {
      // The bool counts as 0 or 1, so this adds one for each image view whose path ends in .jpg.
      jpgViews += testing::endsWith(f, ".jpg");
      EXPECT_FALSE(static_cast<const engine::ImageView&>(*n).isContentAdaptEnabled());
      EXPECT_EQ(static_cast<const engine::ImageView&>(*n).textureSource(),
                engine::TextureSource::File);
    } else {
      EXPECT_EQ(static_cast<const engine::Sprite&>(*n).blendFunc(), engine::kBlendPremultiplied);
    }
  }
  // Comparing the whole map also rules out any further kind, since an extra key would make the
  // maps unequal.
  EXPECT_EQ(kinds, (std::map<NodeKind, int>{
                       {NodeKind::Node, 4}, {NodeKind::Sprite, 88}, {NodeKind::ImageView, 87}}));
  // One path per image node: 88 sprites plus 87 image views.
  EXPECT_EQ(files.size(), 175u);
  EXPECT_EQ(jpgViews, 8);
  std::size_t loose = 0;
  // Counts the root's direct children that are not groups: 88 sprites and 76 image views. The
  // other 11 image views sit inside the groups.
  for (const auto& c : r.root()->children()) loose += c->kind() != NodeKind::Node;
  EXPECT_EQ(loose, 164u);
  const testing::NamesByTag tags = testing::namesByTag(r);
  EXPECT_EQ(tags.begin()->first, 76);
  EXPECT_EQ(tags.rbegin()->first, 1930);
  // The complete list of tags held by more than one node; a new clash or a resolved one both fail.
  // Tag 526 is where the sprite numbering meets an image view: Sprite_60 gets 466 + 60.
  EXPECT_EQ(testing::sharedTags(tags), (testing::NamesByTag{{112, {"Image_1", "Image_67"}},
                                                            {113, {"Image_2", "Image_68"}},
                                                            {114, {"Image_3", "Image_69"}},
                                                            {115, {"Image_4", "Image_70"}},
                                                            {526, {"Image_53", "Sprite_60"}}}));
}

TEST(Folen, PlainResultAndTheLookup) {
  const LayoutResult r = testing::createAskingNoCallback(kModule);
  EXPECT_EQ(r.style(), LayoutStyle::Plain);
  EXPECT_TRUE(r.nodeKeys().empty());
  EXPECT_TRUE(r.holds("root") && r.holds("animation"));
  for (int n = 1; n <= 88; ++n) {
    // The result does not hold the sprites by name, yet node() further down still finds them in
    // the tree, so the two lookups must not be treated as one.
    EXPECT_FALSE(r.holds(sprite(n))) << n;
  }
  EXPECT_FALSE(r.holds("Node"));
  EXPECT_FALSE(r.holds("manDuel"));
  // These three spot checks agree with the sheet test: Sprite_54 is entry 25 of the second run,
  // Sprite_29 is entry 0, and Sprite_16 shows 182 + 16 = 198 with the _1 suffix.
  EXPECT_EQ(imageOf(*r.node("Sprite_54")), kIcons + "535.png");
  EXPECT_EQ(imageOf(*r.node("Sprite_29")), kIcons + "543.png");
  EXPECT_EQ(imageOf(*r.node("Sprite_16")), kIcons + "198_1.png");
  // Compares addresses, so Image_5 must hang under this very manDuel node and not merely under one
  // of the same name.
  EXPECT_EQ(r.node("Image_5")->parent(), r.node("manDuel").get());
  testing::expectBareRootAndEmptyTimeline(r, "Node");
  // Without a provider: the same tree, and no node shared.
  const LayoutResult again = create(shipped(), kModule);
  testing::expectSameTreeSharingNothing(r, again);
  EXPECT_NE(again.node("Sprite_1"), r.node("Sprite_1"));
}

// Item icons stand between the stretches of image views, in creation order.
TEST(Folen, InterleavedCreationOrder) {
  const LayoutResult r = create(shipped(), kModule);
  const auto& kids = r.root()->children();
  // Must stop the test on failure, because the fixed indexes below reach up to 166. The 167
  // children are 3 groups, 88 sprites and 76 image views.
  ASSERT_EQ(kids.size(), 167u);
  const std::vector<std::string> all = childNames(*r.root());
  EXPECT_EQ(
      std::vector<std::string>(all.begin(), all.begin() + 5),
      (std::vector<std::string>{"funcPreview", "activityNew", "activity", "Image_6", "Image_7"}));
  for (int n = 1; n <= 28; ++n) {
    // The three groups and two image views fill indexes 0 to 4, so Sprite_1 is at 5 and Sprite_28
    // at 32.
    EXPECT_EQ(kids[4 + n]->name(), sprite(n));
  }
  EXPECT_EQ(kids[33]->name(), "Image_8");
  EXPECT_EQ(kids[101]->name(), "Image_76");
  for (int n = 29; n <= 88; ++n) {
    // The 69 image views at 33 to 101 push the second run back: Sprite_29 lands at 73 + 29 = 102
    // and Sprite_88 at 161.
    EXPECT_EQ(kids[73 + n]->name(), sprite(n));
  }
  EXPECT_EQ(kids[162]->name(), "Image_77");
  EXPECT_EQ(kids[166]->name(), "Image_81");
  // Kinds by stretch: image views, sprites, image views, sprites, image views.
  for (std::size_t i = 3; i < kids.size(); ++i) {
    // The two index ranges are the sprite runs, 28 and 60 long. The loop starts at 3 to pass over
    // the groups, which are neither sprites nor image views.
    const bool sheet = (i >= 5 && i <= 32) || (i >= 102 && i <= 161);
    EXPECT_EQ(kids[i]->kind(), sheet ? NodeKind::Sprite : NodeKind::ImageView) << i;
  }
  // Places in the creation order (top node 0).
  std::map<std::string, int> place;
  int p = 0;
  // Numbers nodes parent first. Reading a missing name through place[] would insert 0, the top
  // node's own number, so a misspelt name shows up as a wrong place and not as a lookup error.
  r.root()->visitPreOrder([&](Node& n, int) { place[n.name()] = p++; });
  // From index 3 on, a root child's place is its index plus 13: the top node, the three groups and
  // the 12 nodes inside them come first. Image_7 has index 4, hence 17, and Image_81 has index
  // 166, hence 179.
  EXPECT_EQ(place["Image_7"], 17);
  EXPECT_EQ(place["Sprite_1"], 18);
  EXPECT_EQ(place["Sprite_28"], 45);
  EXPECT_EQ(place["Image_8"], 46);
  EXPECT_EQ(place["Image_76"], 114);
  EXPECT_EQ(place["Sprite_29"], 115);
  EXPECT_EQ(place["Sprite_88"], 174);
  EXPECT_EQ(place["Image_77"], 175);
  EXPECT_EQ(place["Image_81"], 179);
  // Name numbers do not follow the creation order.
  const auto at = [&](const char* name) { return place[name]; };
  // Each pair must be direct neighbours. The checks on the ends of the stretch, Image_8 and
  // Image_76, would not notice a reordering between them.
  EXPECT_EQ(at("Image_25"), at("Image_12") + 1);
  EXPECT_EQ(at("Image_13"), at("Image_37") + 1);
  EXPECT_EQ(at("Image_38"), at("Image_24") + 1);
  EXPECT_EQ(at("Image_54"), at("Image_52") + 1);
}

TEST(Folen, FolderGroupsAndAnchoredEntries) {
  const LayoutResult r = create(shipped(), kModule);
  EXPECT_EQ(childNames(*r.node("funcPreview")), (std::vector<std::string>{"ibg_24", "f24"}));
  // Order counts here as well: type342_2 is created before type342_1.
  EXPECT_EQ(childNames(*r.node("activityNew")),
            (std::vector<std::string>{"act342_1", "act342_2", "type342_2", "type342_1"}));
  EXPECT_EQ(childNames(*r.node("activity")),
            (std::vector<std::string>{"Image_1", "Image_2", "Image_3", "Image_4", "manDuel"}));
  EXPECT_EQ(childNames(*r.node("manDuel")), (std::vector<std::string>{"Image_5"}));
  for (const char* g : {"funcPreview", "activityNew", "activity"}) {
    EXPECT_EQ(r.node(g)->position(), (engine::Vec2{0, 0})) << g;
    EXPECT_EQ(r.node(g)->layoutComponent()->margins(), (engine::Margins{})) << g;
  }
  const auto manDuel = r.node("manDuel");
  EXPECT_EQ(manDuel->position(), (engine::Vec2{-103.5284, -6.3710}));
  // The first two margins are x and -x, the last two -y and y, so moving the node changes all
  // four.
  EXPECT_EQ(manDuel->layoutComponent()->margins(),
            (engine::Margins{-103.5284, 103.5284, 6.3710, -6.3710}));
  // f24 has no position: its margins come from its size alone.
  const auto f24 = r.node("f24");
  EXPECT_EQ(f24->position(), (engine::Vec2{0, 0}));
  EXPECT_EQ(f24->contentSize(), (engine::Size{138, 38}));
  // With a centre anchor at position zero, each side reaches half the size past the parent's
  // point: 138 / 2 = 69 and 38 / 2 = 19, both negative.
  EXPECT_EQ(f24->layoutComponent()->margins(), (engine::Margins{-69, -69, -19, -19}));
  // Three entries keep an anchor of their own; every other the centre.
  const std::map<std::string, engine::Vec2> anchors = {{"Image_18", {0.3814, 0.6287}},
                                                       {"Image_21", {0.5667, 0.4863}},
                                                       {"Image_74", {0.4585, 0.6120}}};
  for (const auto& [n, depth] : nodesBelowRoot(r)) {
    SCOPED_TRACE(n->name());
    EXPECT_EQ(n->layoutComponent()->percentPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(n->layoutComponent()->percentSize(), (engine::Size{0, 0}));
    // The expected margins are worked out from the node itself, so a changed position, size or
    // anchor without matching margins fails here for whichever node it is.
    testing::expectMargins(n->layoutComponent()->margins(), testing::ruleMargins(*n));
    // Plain group nodes take part in the margin checks but not in the anchor check below.
    if (n->kind() == NodeKind::Node) continue;
    const auto it = anchors.find(n->name());
    const engine::Vec2 want = it == anchors.end() ? engine::Vec2{0.5, 0.5} : it->second;
    EXPECT_EQ(n->anchorPoint(), want);
  }
  EXPECT_EQ(r.node("Image_18")->position(), (engine::Vec2{2543.5340, -650.7701}));
  EXPECT_EQ(r.node("Image_21")->position(), (engine::Vec2{-2891.5350, -783.7318}));
  EXPECT_EQ(r.node("Image_74")->position(), (engine::Vec2{1890.6830, -2672.1050}));
}

TEST(Folen, SampleSets) {
  const LayoutResult r = create(shipped(), kModule);
  // The plate of each wife set shows the wife id plus 14.
  const std::map<std::string, int> plates = {{"Image_25", 38}, {"Image_31", 39}, {"Image_37", 40},
                                             {"Image_18", 41}, {"Image_21", 45}, {"Image_45", 46}};
  for (const auto& [name, wife] : plates) {
    // For example, Image_25 stands for wife 38 and must show 52.png, and Image_45 for wife 46 must
    // show 60.png.
    EXPECT_EQ(imageOf(*r.node(name)),
              "assetsRes/res/look/npcName/" + std::to_string(wife + 14) + ".png");
    EXPECT_EQ(r.node(name)->contentSize(), (engine::Size{38, 142}));
  }
  // Servant 71 alone puts its whole figure before its part figure.
  EXPECT_EQ(imageOf(*r.node("Image_65")), "assetsRes/res/disciple/whole/71.png");
  EXPECT_EQ(imageOf(*r.node("Image_66")), "assetsRes/res/disciple/part/71.png");
  EXPECT_EQ(imageOf(*r.node("Image_68")), "assetsRes/res/disciple/part/72.png");
  // Both event folders hold the images of 275 and 799 at one size each.
  for (const auto& [a, b] :
       std::vector<std::pair<const char*, const char*>>{{"Image_71", "Image_73"},
                                                        {"Image_72", "Image_74"},
                                                        {"Image_77", "Image_79"},
                                                        {"Image_78", "Image_80"}}) {
    const std::string fa = imageOf(*r.node(a)), fb = imageOf(*r.node(b));
    // Cutting at the last slash leaves the bare file name. The names must agree while the full
    // paths differ, so the pair shows the same file name from two folders.
    EXPECT_EQ(fa.substr(fa.rfind('/')), fb.substr(fb.rfind('/')));
    EXPECT_NE(fa, fb);
    EXPECT_EQ(r.node(a)->contentSize(), r.node(b)->contentSize());
  }
  // The two item icons among the image views.
  for (const char* name : {"Image_52", "Image_70"}) {
    // These two have the 115 by 115 size of the sprite icons but are image views, so they count
    // towards the 87 and not the 88.
    EXPECT_EQ(r.node(name)->kind(), NodeKind::ImageView);
    EXPECT_EQ(r.node(name)->contentSize(), (engine::Size{115, 115}));
  }
}

TEST(Folen, ItemIconSheetFilesTagsAndRows) {
  const LayoutResult r = create(shipped(), kModule);
  // Collects the file numbers of Sprite_29 to Sprite_88 in name order, so index i belongs to
  // Sprite_(29 + i).
  std::vector<int> run2;
  for (int n = 1; n <= 88; ++n) {
    SCOPED_TRACE(n);
    const auto s = r.node(sprite(n));
    ASSERT_EQ(s->kind(), NodeKind::Sprite);
    EXPECT_EQ(s->contentSize(), (engine::Size{115, 115}));
    // Tags run in three blocks: 259 to 286 for sprites 1 to 28, 495 to 539 for 29 to 73, and 553
    // to 567 for 74 to 88. Within a block the tag rises by one with the name number.
    EXPECT_EQ(*s->tag(), n <= 28 ? 258 + n : n <= 73 ? 466 + n : 479 + n);
    const std::string f = imageOf(*s);
    // Searching backwards from position 0 makes this a prefix test. It has to hold before the
    // substr below, which would otherwise cut at an arbitrary place.
    ASSERT_EQ(f.rfind(kIcons, 0), 0u);
    const std::string file = f.substr(kIcons.size());
    if (n <= 28) {
      EXPECT_EQ(file, std::to_string(182 + n) + "_1.png");
    } else {
      run2.push_back(std::stoi(file));
      // std::stoi stops at the first non-digit, so it would accept 543_1.png as 543. Rebuilding
      // the name from the number rejects such a suffix.
      EXPECT_EQ(file, std::to_string(run2.back()) + ".png");
    }
  }
  // These look at the order by sprite name, so they must come before the sort below.
  EXPECT_EQ(run2[0], 543);
  EXPECT_EQ(run2[25], 535);
  EXPECT_EQ(run2[59], 594);
  std::sort(run2.begin(), run2.end());
  for (std::size_t i = 0; i < run2.size(); ++i) {
    // After sorting, the 60 numbers must be exactly 535 to 594, which shows that the run is a
    // permutation with no gap and no repeat.
    EXPECT_EQ(run2[i], 535 + static_cast<int>(i));
  }

  // Rows: one y, ends and pitch as stated, entries left to right in this order.
  struct Row {
    // left and right are the x of the first and last entry, and pitch is the x step between
    // neighbours, rounded to two decimals.
    double y, left, right, pitch;
    std::vector<int> order;
  };
  const auto span = [](int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
  };
  // Needed because rows do not follow the name numbers: the second row runs from 18 to 28, then
  // 15, 14, 13, 17, 16.
  const auto join = [](std::vector<std::vector<int>> parts) {
    std::vector<int> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
  };
  const Row rows[] = {
      {519.9809, -1421.6250, 63.5835, 135.02, span(1, 12)},
      {365.8323, -1429.2370, 298.4762, 115.18, join({span(18, 28), {15, 14, 13, 17, 16}})},
      {803.9932, -2229.5370, 3290.4760, 230.00,
       join({span(29, 31), span(42, 51), span(32, 41), {52, 53}})},
      {994.6754, -1144.5210, 3228.5460, 128.62, span(54, 88)},
  };
  // Together with the size check after the loop, this shows that the four rows of 12, 16, 25 and
  // 35 entries use each of the 88 sprites once.
  std::set<int> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.y);
    for (std::size_t k = 0; k < row.order.size(); ++k) {
      const auto s = r.node(sprite(row.order[k]));
      EXPECT_TRUE(seen.insert(row.order[k]).second);
      EXPECT_EQ(s->position().y, row.y);
      // The tolerance absorbs the rounding of the pitch, which adds up along a row. In the first
      // row -1421.6250 + 11 * 135.02 gives 63.595, against a stated end of 63.5835.
      EXPECT_NEAR(s->position().x, row.left + static_cast<double>(k) * row.pitch, 0.02) << k;
      if (k > 0) {
        // Checks the step to the left neighbour too, as two entries could each lie within
        // tolerance of their place and still be unevenly spaced.
        const double step = s->position().x - r.node(sprite(row.order[k - 1]))->position().x;
        EXPECT_NEAR(step, row.pitch, 0.02) << k;
      }
    }
    // The two ends are compared without the tolerance, so the rounded pitch cannot hide a shift of
    // the whole row.
    EXPECT_EQ(r.node(sprite(row.order.front()))->position().x, row.left);
    EXPECT_EQ(r.node(sprite(row.order.back()))->position().x, row.right);
  }
  EXPECT_EQ(seen.size(), 88u);
  // Every image view lies below the rows.
  for (const auto& [n, depth] : nodesBelowRoot(r))
    if (n->kind() == NodeKind::ImageView) {
      // The lowest row has y 365.8323, so this limit keeps a clear gap between the rows and the
      // image views.
      EXPECT_LT(n->position().y, 226) << n->name();
    }
}

// Chosen positions of the image views: within the stated arrangement.
TEST(Folen, ImageViewPositionsWithinTheirRanges) {
  const LayoutResult r = create(shipped(), kModule);
  struct Box {
    std::vector<std::string> names;
    double x0, x1, y0, y1;
  };
  // Both ends are included: names(1, 4) gives Image_1 to Image_4.
  const auto names = [](int a, int b) {
    std::vector<std::string> v;
    for (int i = a; i <= b; ++i) v.push_back("Image_" + std::to_string(i));
    return v;
  };
  // Takes the first list by value, so it can append to its own copy and return that.
  const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // "about" bounds are met to within one point.
  const Box boxes[] = {
      {{"act342_1", "act342_2", "type342_2", "type342_1"}, -611, -441, -129, -49},
      {names(1, 4), 424, 540, -164, -104},
      {{"Image_5"}, -461, -459, -209, -207},
      {{"Image_6"}, -852, -850, -72, -70},
      {{"Image_7"}, -849, -847, -101, -99},
      {plus(names(8, 18), plus({"Image_25"}, names(26, 37))), -1552, 3007, -961.4639, -508.55},
      {names(19, 24), -3094, -2366.7, -982, -529},
      {plus(names(42, 43), names(45, 48)), -3094, -2366.7, -2046, -1557},
      {plus(names(38, 41), {"Image_44", "Image_53"}), -1e6, 1e6, -102, 225},
      {plus(names(49, 52), names(54, 55)), -1e6, 1e6, -1932, -1775},
      {names(70, 74), 1285, 1891, -2676, -2607},
      {names(77, 80), -1519, -1342, -137, -77},
      {{"Image_81"}, -96, -94, -2062, -2060},
  };
  // The boxes cover Image_1 to Image_81 except 56 to 69, 75 and 76, which the fixed rows below
  // check. Boxes with x limits of a million either way restrict only y.
  for (const Box& b : boxes)
    for (const auto& name : b.names) {
      SCOPED_TRACE(name);
      const engine::Vec2 p = r.node(name)->position();
      EXPECT_GE(p.x, b.x0 - 1);
      EXPECT_LE(p.x, b.x1 + 1);
      EXPECT_GE(p.y, b.y0 - 1);
      EXPECT_LE(p.y, b.y1 + 1);
    }
  // Wives 38 to 41 in one band: head icons highest, backdrops lowest, sets left to right.
  const std::vector<std::vector<std::string>> sets = {names(8, 12), names(26, 30), names(32, 36),
                                                      names(13, 17)};
  // Starts far left of any real position so that the first set passes; afterwards it holds the
  // right edge of the set before.
  double lastX = -1e9;
  for (const auto& set : sets) {
    double setMin = 1e9, setMax = -1e9;
    for (const auto& n : set) {
      const engine::Vec2 p = r.node(n)->position();
      setMin = std::min(setMin, p.x), setMax = std::max(setMax, p.x);
      // The folder in the path decides which height applies. An image whose path matches none of
      // the four patterns is only counted in the set's x range.
      const std::string f = imageOf(*r.node(n));
      if (f.find("/headIcon/") != std::string::npos) {
        EXPECT_NEAR(p.y, -508.55, 0.01) << n;
      }
      if (f.find("/backdrop/") != std::string::npos) {
        EXPECT_EQ(p.y, -961.4639) << n;
      }
      if (f.find("/title/") != std::string::npos) {
        EXPECT_TRUE(p.y <= -651 && p.y >= -669) << n;
      }
      // Without a leading slash the pattern also matches a folder whose name merely ends in dress,
      // such as nodress.
      if (f.find("dress/") != std::string::npos) {
        EXPECT_TRUE(p.y <= -761 && p.y >= -766) << n;
      }
    }
    // The whole set must lie right of the whole previous one, not just its first image. This is
    // why the sets are listed by position, with names 13 to 17 last.
    EXPECT_GT(setMin, lastX);
    lastX = setMax;
  }
  // Fixed rows: skills, servants 69 to 72.
  for (const char* n : {"Image_56", "Image_57"}) {
    EXPECT_EQ(r.node(n)->position().y, -2060.0580);
  }
  for (const char* n : {"Image_75", "Image_76"}) {
    EXPECT_EQ(r.node(n)->position().y, -3124.8600);
  }
  for (int i = 58; i <= 69; ++i) {
    const auto n = r.node("Image_" + std::to_string(i));
    const std::string f = imageOf(*n);
    // Image_65 shows whole/71.png and so falls through to -3175.4260, while Image_66 shows
    // part/71.png and gets -2721.4390. The height follows the path and not the name number.
    const double y = f.find("compellation2") != std::string::npos ? -2677.6810
                     : f.find("/part/") != std::string::npos      ? -2721.4390
                                                                  : -3175.4260;
    EXPECT_EQ(n->position().y, y) << i;
    EXPECT_GE(n->position().x, -3139);
    EXPECT_LE(n->position().x, 273);
  }
  // Dress and nodress of a set share one spot; every other loose image view has its own.
  const std::set<std::pair<std::string, std::string>> pairs = {
      {"Image_9", "Image_10"},  {"Image_27", "Image_28"}, {"Image_34", "Image_35"},
      {"Image_15", "Image_16"}, {"Image_23", "Image_24"}, {"Image_47", "Image_48"}};
  std::vector<Node*> views;
  for (const auto& c : r.root()->children())
    if (c->kind() == NodeKind::ImageView) views.push_back(c.get());
  // The 87 image views less the 11 inside the groups. Group members are left out of the comparison
  // below.
  ASSERT_EQ(views.size(), 76u);
  for (std::size_t i = 0; i < views.size(); ++i)
    for (std::size_t j = i + 1; j < views.size(); ++j) {
      const engine::Vec2 p = views[i]->position(), q = views[j]->position();
      const bool same = std::abs(p.x - q.x) <= 0.001 && std::abs(p.y - q.y) <= 0.001;
      // Works both ways: a listed pair that drifts apart fails, and so does an unlisted pair that
      // coincides. The lookup uses the earlier child first, so a new pair must be written in
      // creation order.
      EXPECT_EQ(same, pairs.count({views[i]->name(), views[j]->name()}) == 1)
          << views[i]->name() << " " << views[j]->name();
    }
}

}  // namespace
}  // namespace quorin::stu
