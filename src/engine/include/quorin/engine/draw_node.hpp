#pragma once
// Draw node: a node that draws recorded shapes (polygons).

#include <vector>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

struct Polygon {
  std::vector<Vec2> points;
  Color4F fill;
  double borderWidth = 0;
  Color4F border;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};

class DrawNode : public Node {
 public:
  using Ptr = std::shared_ptr<DrawNode>;
  /// An empty draw node: anchor (0, 0), no size.
  static Ptr create();

  /// Records a polygon filled with `fill` and outlined `borderWidth` wide in
  /// `border` (a transparent fill draws the outline alone). Throws
  /// quorin::Error for fewer than 3 points or a negative border width.
  void drawPolygon(std::vector<Vec2> points, Color4F fill, double borderWidth, Color4F border);
  /// A filled polygon without outline.
  void drawSolidPolygon(std::vector<Vec2> points, Color4F fill) {
    drawPolygon(std::move(points), fill, 0, {});
  }
  const std::vector<Polygon>& polygons() const { return polygons_; }
  void clear() { polygons_.clear(); }

 protected:
  DrawNode();
  DrawNode(const DrawNode&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<DrawNode>(*this); }

 private:
  std::vector<Polygon> polygons_;
};

}  // namespace quorin::engine
