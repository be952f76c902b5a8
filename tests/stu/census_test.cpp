// Counts over both screen layouts together, as the layouts' node-kind
// overview states them: a transcription slip in either file shows here.

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/stu/layout_library.hpp>

#include "helpers.hpp"

namespace quorin::stu {
namespace {

using namespace engine;

// Builds the two shipped layouts and compares tallies of their nodes with fixed numbers. The first
// test walks each tree whole, top node included, and compares a map of kind names to counts per
// layout. The second pools the nodes below both top nodes in one list and runs a table of
// predicates over it, so its numbers are sums over the two layouts. The two tables tie together:
// 77 and 112 image views give the 189 that must have an image, and 22 and 53 texts give the 75 in
// the one font.
TEST(Census, KindCountsPerLayout) {
  // Whole maps are compared, so a kind without nodes must have no entry: a single sprite in the
  // first layout would add a key to the tally and fail just as a wrong number would.
  const std::map<std::string, std::map<std::string, int>> expected = {
      {"activity/newAnniversary/newMainView",
       {{"node", 39},
        {"imageView", 77},
        {"button", 17},
        {"text", 22},
        {"bitmapText", 1},
        {"panel", 2},
        {"listView", 1},
        {"armature", 9},
        {"particle", 1}}},
      {"chat/library",
       {{"node", 2},
        {"imageView", 112},
        {"sprite", 6},
        {"button", 28},
        {"text", 53},
        {"panel", 22},
        {"scrollView", 1},
        {"textField", 1},
        {"slider", 1}}},
  };
  for (const auto& [module, kinds] : expected) {
    std::map<std::string, int> seen;
    // The result of create is a temporary that lives to the end of this statement, so the tree
    // outlasts the walk. A node pointer kept for a later statement could dangle.
    create(shipped(), module).root()->visitPreOrder([&](Node& n, int) {
      ++seen[std::string(kindName(n.kind()))];
    });
    EXPECT_EQ(seen, kinds) << module;
  }
}

// Each row is counted on its own over the pooled list, so one node can add to several rows and a
// failing row does not stop those after it.
TEST(Census, PropertyCountsOverBothLayouts) {
  // Shared pointers, because each LayoutResult ends with its turn of the loop below and these keep
  // the collected nodes alive after it. The predicates therefore read a node's own values and not
  // its parent or root.
  std::vector<Node::Ptr> all;
  for (const char* module : {"activity/newAnniversary/newMainView", "chat/library"}) {
    const LayoutResult r = create(shipped(), module);
    r.root()->visitPreOrder([&](Node& n, int depth) {
      // Depth 0 is a layout's top node. It is left out here, although the kind counts of the first
      // test take it in.
      if (depth > 0) all.push_back(n.shared_from_this());
    });
  }
  // These casts are unchecked and hold only for a node whose kind has been tested. The written
  // return type hands back a reference where plain auto would deduce a copy of the node.
  auto iv = [](const Node& n) -> const ImageView& { return static_cast<const ImageView&>(n); };
  auto bt = [](const Node& n) -> const Button& { return static_cast<const Button&>(n); };
  auto tx = [](const Node& n) -> const Text& { return static_cast<const Text&>(n); };
  // A scale of -1 also passes as scaled, so the row for scaled image views shuts out scaleX -1
  // itself. The 6 mirrored views and the 9 scaled ones have no node in common.
  auto scaled = [](const Node& n) { return n.scaleX() != 1 || n.scaleY() != 1; };
  struct Count {
    const char* what;
    NodeKind kind;
    // A std::function, because many of the lambdas capture the cast helpers by reference and so
    // cannot become plain function pointers.
    std::function<bool(const Node&)> holds;
    int expected;
  };
  const Count counts[] = {
      {"hidden plain nodes", NodeKind::Node, [](const Node& n) { return !n.isVisible(); }, 8},
      {"scaled plain nodes", NodeKind::Node, scaled, 22},
      {"image views with an image", NodeKind::ImageView,
       [&](const Node& n) { return !iv(n).texture().empty(); }, 189},
      {"scale-9 image views", NodeKind::ImageView,
       [&](const Node& n) { return iv(n).isScale9Enabled(); }, 34},
      {"flipped image views", NodeKind::ImageView,
       [&](const Node& n) { return iv(n).isFlippedX(); }, 4},
      {"image views mirrored by scale", NodeKind::ImageView,
       [](const Node& n) { return n.scaleX() == -1; }, 6},
      {"touch-enabled image views", NodeKind::ImageView,
       [&](const Node& n) { return iv(n).isTouchEnabled(); }, 13},
      {"hidden image views", NodeKind::ImageView, [](const Node& n) { return !n.isVisible(); }, 15},
      {"image views anchored off centre", NodeKind::ImageView,
       [](const Node& n) {
         return n.anchorPoint() != Vec2{0.5, 0.5};
       },
       16},
      {"tinted image views", NodeKind::ImageView, [](const Node& n) { return n.color() != kWhite; },
       1},
      {"faded image views", NodeKind::ImageView, [](const Node& n) { return n.opacity() < 255; },
       1},
      {"scaled image views", NodeKind::ImageView,
       [&](const Node& n) { return scaled(n) && n.scaleX() != -1; }, 9},
      {"buttons with a normal image", NodeKind::Button,
       [&](const Node& n) { return !bt(n).normalTexture().empty(); }, 44},
      {"buttons with a pressed image", NodeKind::Button,
       [&](const Node& n) { return !bt(n).pressedTexture().empty(); }, 24},
      {"buttons with a disabled image", NodeKind::Button,
       [&](const Node& n) { return !bt(n).disabledTexture().empty(); }, 15},
      {"buttons with the editor's disabled picture", NodeKind::Button,
       [&](const Node& n) { return bt(n).disabledTexture() == "Default/Button_Disable.png"; }, 5},
      {"scale-9 buttons", NodeKind::Button, [&](const Node& n) { return bt(n).isScale9Enabled(); },
       43},
      {"scale-9 buttons with insets from (15, 11)", NodeKind::Button,
       [&](const Node& n) {
         // Scale-9 is tested as well, so insets stored on a plain button do not count. 37 of the
         // 43 scale-9 buttons pass, which leaves 6 with another origin.
         return bt(n).isScale9Enabled() && bt(n).capInsets().origin == Vec2{15, 11};
       },
       37},
      {"of these, centre = size less 30 x 22", NodeKind::Button,
       [&](const Node& n) {
         // The centre must leave 15 at either side and 11 above and below: a button of 100 x 50
         // needs a centre of 70 x 28 at (15, 11). 3 of the 37 buttons with this origin have
         // another centre size.
         const Rect c = bt(n).capInsets();
         return bt(n).isScale9Enabled() && c.origin == Vec2{15, 11} &&
                c.size.width == n.contentSize().width - 30 &&
                c.size.height == n.contentSize().height - 22;
       },
       34},
      {"title 14 in (65, 65, 70)", NodeKind::Button,
       [&](const Node& n) {
         // Size and colour must both match. No button can be in this row and the next, so together
         // they take 28 + 4 = 32 of the 45 buttons.
         return bt(n).titleFontSize() == 14 && bt(n).titleColor() == Color3{65, 65, 70};
       },
       28},
      {"title 1 in black", NodeKind::Button,
       [&](const Node& n) { return bt(n).titleFontSize() == 1 && bt(n).titleColor() == kBlack; },
       4},
      {"buttons naming a title font", NodeKind::Button,
       [&](const Node& n) { return bt(n).titleFontName() == "assetsRes/xtzt.ttf"; }, 12},
      {"buttons with a title text", NodeKind::Button,
       [&](const Node& n) { return !bt(n).titleText().empty(); }, 6},
      {"buttons with touch off", NodeKind::Button,
       [&](const Node& n) { return !bt(n).isTouchEnabled(); }, 1},
      {"hidden buttons", NodeKind::Button, [](const Node& n) { return !n.isVisible(); }, 2},
      {"texts in the one font", NodeKind::Text,
       [&](const Node& n) { return tx(n).fontName() == "assetsRes/xtzt.ttf"; }, 75},
      {"self-sizing texts", NodeKind::Text, [&](const Node& n) { return tx(n).isAutoSized(); }, 65},
      {"self-sizing texts fixed at the left", NodeKind::Text,
       [&](const Node& n) { return tx(n).isAutoSized() && n.anchorPoint().x == 0; }, 29},
      {"self-sizing texts fixed at the right", NodeKind::Text,
       [&](const Node& n) { return tx(n).isAutoSized() && n.anchorPoint().x == 1; }, 3},
      {"white texts", NodeKind::Text, [&](const Node& n) { return tx(n).textColor() == kWhite; },
       21},
      {"outlined texts", NodeKind::Text, [&](const Node& n) { return tx(n).outline().has_value(); },
       6},
      {"empty texts", NodeKind::Text, [&](const Node& n) { return tx(n).string().empty(); }, 4},
      {"centred across", NodeKind::Text,
       [&](const Node& n) { return tx(n).hAlign() == HAlign::Center; }, 1},
      {"centred up", NodeKind::Text,
       [&](const Node& n) { return tx(n).vAlign() == VAlign::Center; }, 2},
      {"hidden texts", NodeKind::Text, [](const Node& n) { return !n.isVisible(); }, 3},
      {"clipping panels", NodeKind::Panel,
       [](const Node& n) { return static_cast<const Panel&>(n).isClippingEnabled(); }, 6},
      {"panels taking touches", NodeKind::Panel,
       [](const Node& n) { return static_cast<const Panel&>(n).isTouchEnabled(); }, 23},
      {"panels drawing a background", NodeKind::Panel,
       [](const Node& n) { return static_cast<const Panel&>(n).drawsBackground(); }, 7},
  };
  for (const Count& c : counts) {
    int n = 0;
    // The kind is compared before the predicate runs, and && stops there for other kinds. In the
    // other order a predicate would cast a node to a class it is not.
    for (const Node::Ptr& node : all)
      if (node->kind() == c.kind && c.holds(*node)) ++n;
    EXPECT_EQ(n, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quorin::stu
