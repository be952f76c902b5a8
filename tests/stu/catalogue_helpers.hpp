#pragma once
// Helpers of the catalogue scene tests: walking the tree, pictures and file
// names, the margin rule, the bare top node and fresh trees.

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/layout_result.hpp>
#include <quorin/stu/tree_json.hpp>

#include "helpers.hpp"

namespace quorin::stu::testing {

// --- walking the tree -------------------------------------------------------

/// Every node of the tree in creation order, the root first.
inline std::vector<engine::Node*> preOrder(const LayoutResult& r) {
  std::vector<engine::Node*> all;
  r.root()->visitPreOrder([&](engine::Node& n, int) { all.push_back(&n); });
  return all;
}

/// Every node below the root in creation order, with its depth (1 = root child).
inline std::vector<std::pair<engine::Node*, int>> nodesBelowRoot(const LayoutResult& r) {
  std::vector<std::pair<engine::Node*, int>> out;
  r.root()->visitPreOrder([&](engine::Node& n, int depth) {
    if (depth > 0) out.emplace_back(&n, depth);
  });
  return out;
}

/// The nodes of one kind in creation order (the root included when it is of that kind).
inline std::vector<engine::Node*> nodesOfKind(const LayoutResult& r, engine::NodeKind kind) {
  std::vector<engine::Node*> out;
  for (engine::Node* n : preOrder(r))
    if (n->kind() == kind) out.push_back(n);
  return out;
}

/// Groups (plain nodes) and other nodes below a node, the node itself not counted.
struct KindsBelow {
  int groups = 0, others = 0;
};
inline KindsBelow kindsBelow(engine::Node& n) {
  KindsBelow k;
  n.visitPreOrder([&](engine::Node& c, int depth) {
    if (depth > 0) (c.kind() == engine::NodeKind::Node ? k.groups : k.others)++;
  });
  return k;
}

/// The names of the tagged nodes, by tag, in creation order.
using NamesByTag = std::map<int, std::vector<std::string>>;
inline NamesByTag namesByTag(const LayoutResult& r) {
  NamesByTag out;
  for (engine::Node* n : preOrder(r))
    if (n->tag()) out[*n->tag()].push_back(n->name());
  return out;
}

/// Those of the tags that more than one node carries.
inline NamesByTag sharedTags(const NamesByTag& byTag) {
  NamesByTag out;
  for (const auto& [tag, names] : byTag)
    if (names.size() > 1) out[tag] = names;
  return out;
}

/// Each name's key holds the last node made with that name; gives how many
/// nodes carry each name.
inline std::map<std::string, int> expectKeysOnTheLastOfEachName(const LayoutResult& r) {
  std::map<std::string, engine::Node*> last;
  std::map<std::string, int> count;
  for (engine::Node* n : preOrder(r)) {
    last[n->name()] = n;
    ++count[n->name()];
  }
  for (const auto& [name, node] : last) EXPECT_EQ(r.node(name).get(), node) << name;
  return count;
}

inline std::vector<std::string> childNames(const engine::Node& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children()) out.push_back(c->name());
  return out;
}

// --- pictures ---------------------------------------------------------------

/// The picture a sprite shows when its file is not given.
inline constexpr const char* kPlaceholder = "Default/Sprite.png";

/// The image path of a sprite or image view; "" for other kinds.
inline std::string imageOf(const engine::Node& n) {
  if (n.kind() == engine::NodeKind::Sprite) return static_cast<const engine::Sprite&>(n).texture();
  if (n.kind() == engine::NodeKind::ImageView)
    return static_cast<const engine::ImageView&>(n).texture();
  return "";
}

/// The image path of a sprite or image view; fails the test for other kinds.
inline std::string pictureOf(const engine::Node& n) {
  if (n.kind() != engine::NodeKind::Sprite && n.kind() != engine::NodeKind::ImageView)
    ADD_FAILURE() << n.name() << " shows no picture";
  return imageOf(n);
}

/// The image path of a sprite; fails the test for any other kind.
inline std::string spriteImage(const engine::Node& n) {
  if (n.kind() != engine::NodeKind::Sprite) ADD_FAILURE() << n.name() << " is no sprite";
  return imageOf(n);
}

/// The node as a sprite; fails the test for any other kind.
inline const engine::Sprite& sprite(const engine::Node& n) {
  EXPECT_EQ(n.kind(), engine::NodeKind::Sprite) << n.name();
  return static_cast<const engine::Sprite&>(n);
}

/// File names (after the last '/') of the pictures of a group's children, in order.
inline std::vector<std::string> fileNames(const engine::Node& group) {
  std::vector<std::string> out;
  for (const auto& c : group.children()) {
    const std::string path = pictureOf(*c);
    out.push_back(path.substr(path.rfind('/') + 1));
  }
  return out;
}

inline bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// --- the margin rule --------------------------------------------------------

inline double fourPlaces(double d) { return std::round(d * 10000) / 10000; }

/// The margins that position, anchor and size (the node's own unless given)
/// give against a parent of that size.
inline engine::Margins ruleMargins(const engine::Node& n, engine::Size parent = {0, 0},
                                   std::optional<engine::Size> size = std::nullopt) {
  const engine::Vec2 p = n.position(), a = n.anchorPoint();
  const engine::Size s = size.value_or(n.contentSize());
  const double left = p.x - a.x * s.width, bottom = p.y - a.y * s.height;
  return {left, parent.width - left - s.width, parent.height - bottom - s.height, bottom};
}

/// The rule's margins of a node centred on its position in a 0 x 0 parent,
/// whatever its own anchor.
inline engine::Margins centredMargins(const engine::Node& n) {
  const engine::Vec2 p = n.position();
  const engine::Size s = n.contentSize();
  return {p.x - s.width / 2, -(p.x + s.width / 2), -(p.y + s.height / 2), p.y - s.height / 2};
}

/// Margins equal to four places.
inline void expectMargins(const engine::Margins& got, const engine::Margins& want) {
  EXPECT_DOUBLE_EQ(fourPlaces(got.left), fourPlaces(want.left));
  EXPECT_DOUBLE_EQ(fourPlaces(got.right), fourPlaces(want.right));
  EXPECT_DOUBLE_EQ(fourPlaces(got.top), fourPlaces(want.top));
  EXPECT_DOUBLE_EQ(fourPlaces(got.bottom), fourPlaces(want.bottom));
}

/// The node's layout component holds margins within `tolerance` of these.
inline void expectMarginsNear(const engine::Node& n, const engine::Margins& want,
                              double tolerance = 1e-9) {
  ASSERT_NE(n.layoutComponent(), nullptr) << n.name();
  const engine::Margins& held = n.layoutComponent()->margins();
  EXPECT_NEAR(held.left, want.left, tolerance) << n.name();
  EXPECT_NEAR(held.right, want.right, tolerance) << n.name();
  EXPECT_NEAR(held.top, want.top, tolerance) << n.name();
  EXPECT_NEAR(held.bottom, want.bottom, tolerance) << n.name();
}

/// The bottom edge of a node in its parent: y less the anchor's share of the height.
inline double bottomEdge(const engine::Node& n) {
  return n.position().y - n.anchorPoint().y * n.contentSize().height;
}

// --- the top node and the nodes below it -------------------------------------

/// The top node of that name is bare (no parent, tag, cascades or layout
/// component) and the timeline is empty and still.
inline void expectBareRootAndEmptyTimeline(const LayoutResult& r, const std::string& rootName) {
  const engine::Node& root = *r.root();
  EXPECT_EQ(root.name(), rootName);
  EXPECT_EQ(r.node(rootName), r.root());
  EXPECT_EQ(root.parent(), nullptr);
  EXPECT_FALSE(root.tag());
  EXPECT_FALSE(root.isCascadeColorEnabled());
  EXPECT_FALSE(root.isCascadeOpacityEnabled());
  EXPECT_EQ(root.layoutComponent(), nullptr);
  EXPECT_EQ(r.animation()->duration(), 0);
  EXPECT_EQ(r.animation()->timeSpeed(), 1.0);
  EXPECT_TRUE(r.animation()->timelines().empty());
  EXPECT_FALSE(r.animation()->isPlaying());
}

/// What every node below the top node has: both cascades, a layout
/// component, visibility and unit scale. A fatal failure when the component
/// is missing (call it inside ASSERT_NO_FATAL_FAILURE before using it).
inline void expectMadeBelowRoot(const engine::Node& n) {
  EXPECT_TRUE(n.isCascadeColorEnabled()) << n.name();
  EXPECT_TRUE(n.isCascadeOpacityEnabled()) << n.name();
  EXPECT_TRUE(n.isVisible()) << n.name();
  EXPECT_EQ(n.scaleX(), 1) << n.name();
  EXPECT_EQ(n.scaleY(), 1) << n.name();
  ASSERT_NE(n.layoutComponent(), nullptr) << n.name();
}

// --- fresh trees ------------------------------------------------------------

/// The module made with a recording provider, which it must never ask.
inline LayoutResult createAskingNoCallback(std::string_view module) {
  RecordingProvider rec;
  LayoutResult r = create(shipped(), module, rec.provider());
  EXPECT_TRUE(rec.requests.empty()) << module;
  return r;
}

/// Two results of one module: the same tree, keys and places, and no node
/// or timeline in common.
inline void expectSameTreeSharingNothing(const LayoutResult& a, const LayoutResult& b) {
  EXPECT_NE(a.root(), b.root());
  EXPECT_NE(a.animation(), b.animation());
  EXPECT_EQ(treeToJson(*a.root()), treeToJson(*b.root()));
  EXPECT_EQ(a.nodeKeys(), b.nodeKeys());
  const auto na = nodesBelowRoot(a), nb = nodesBelowRoot(b);
  ASSERT_EQ(na.size(), nb.size());
  std::set<const engine::Node*> first;
  for (const auto& [n, depth] : na) first.insert(n);
  for (std::size_t i = 0; i < na.size(); ++i) {
    const engine::Node& x = *na[i].first;
    const engine::Node& y = *nb[i].first;
    EXPECT_FALSE(first.count(&y)) << y.name();
    EXPECT_EQ(x.name(), y.name());
    EXPECT_EQ(na[i].second, nb[i].second) << x.name();
    EXPECT_EQ(x.position(), y.position()) << x.name();
  }
}

}  // namespace quorin::stu::testing
