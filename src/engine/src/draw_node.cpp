/*
 * Collects filled and bordered polygons in the order they are added; a rejected one throws before
 * the list changes.
 */
#include <quorin/engine/draw_node.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

DrawNode::DrawNode() : Node(NodeKind::DrawNode) {}
DrawNode::Ptr DrawNode::create() { return makeNode<DrawNode>(); }

void DrawNode::drawPolygon(std::vector<Vec2> points, Color4F fill, double borderWidth,
                           Color4F border) {
  if (points.size() < 3)
    throw Error("DrawNode '" + name() + "': a polygon needs 3 points or more, not " +
                std::to_string(points.size()));
  // Negated so that NaN is refused along with negative widths; 0 is accepted.
  if (!(borderWidth >= 0))
    throw Error("DrawNode '" + name() + "': border width " + std::to_string(borderWidth) +
                " is negative");
  polygons_.push_back({std::move(points), fill, borderWidth, border});
}

}  // namespace quorin::engine
