#pragma once
// Helpers of the catalogue scene tests: node lists, image paths, the margin rule.

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/stu/layout_result.hpp>

namespace quorin::stu::testing {

/// Every node below the root in creation order, with its depth (1 = root child).
inline std::vector<std::pair<engine::Node*, int>> nodesBelowRoot(const LayoutResult& r) {
  std::vector<std::pair<engine::Node*, int>> out;
  r.root()->visitPreOrder([&](engine::Node& n, int depth) {
    if (depth > 0) out.emplace_back(&n, depth);
  });
  return out;
}

inline std::vector<std::string> childNames(const engine::Node& n) {
  std::vector<std::string> out;
  for (const auto& c : n.children()) out.push_back(c->name());
  return out;
}

/// The image path of a sprite or image view; "" for other kinds.
inline std::string imageOf(const engine::Node& n) {
  if (n.kind() == engine::NodeKind::Sprite) return static_cast<const engine::Sprite&>(n).texture();
  if (n.kind() == engine::NodeKind::ImageView)
    return static_cast<const engine::ImageView&>(n).texture();
  return "";
}

inline bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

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

/// Margins equal to four places.
inline void expectMargins(const engine::Margins& got, const engine::Margins& want) {
  EXPECT_DOUBLE_EQ(fourPlaces(got.left), fourPlaces(want.left));
  EXPECT_DOUBLE_EQ(fourPlaces(got.right), fourPlaces(want.right));
  EXPECT_DOUBLE_EQ(fourPlaces(got.top), fourPlaces(want.top));
  EXPECT_DOUBLE_EQ(fourPlaces(got.bottom), fourPlaces(want.bottom));
}

/// The bottom edge of a node in its parent: y less the anchor's share of the height.
inline double bottomEdge(const engine::Node& n) {
  return n.position().y - n.anchorPoint().y * n.contentSize().height;
}

}  // namespace quorin::stu::testing
