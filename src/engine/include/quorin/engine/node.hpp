#pragma once
// The scene-graph node: the base of every node kind.
//
// Nodes are reference-counted through std::shared_ptr. A parent owns its
// children; a child keeps a plain back pointer to its parent. A node taken out
// of a tree lives while someone holds a pointer to it. When a parent dies, its
// children that are still held elsewhere become detached.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/types.hpp>

namespace quorin::engine {

/// The node kinds of the scene graph and widget kit.
enum class NodeKind : std::uint8_t {
  Node,
  ImageView,
  Sprite,
  Button,
  Text,
  BitmapText,
  Panel,
  ListView,
  ScrollView,
  TextField,
  Slider,
  Armature,
  ParticleSystem,
};

/// The lowerCamelCase name of a kind ("node", "imageView", ..., "particle").
std::string_view kindName(NodeKind kind);

class Node : public std::enable_shared_from_this<Node> {
 public:
  using Ptr = std::shared_ptr<Node>;

  /// Makes a plain node: anchor (0, 0), no size, cascades off.
  static Ptr create();
  virtual ~Node();
  Node& operator=(const Node&) = delete;

  NodeKind kind() const { return kind_; }
  /// True for the widget kinds (image view, button, text, panel, ...).
  virtual bool isWidget() const { return false; }

  // --- identity -----------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  /// The editor tag; absent unless set.
  std::optional<int> tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- tree ---------------------------------------------------------------
  /// Adds `child` as the last child. Throws quorin::Error when the child is
  /// null, already has a parent, or is this node or one of its ancestors.
  void addChild(const Ptr& child);
  /// Makes room for n children without changing the tree.
  void reserveChildren(std::size_t n) { children_.reserve(n); }
  /// Detaches this node from its parent; no-op when it has none.
  void removeFromParent();
  /// Detaches every child.
  void removeAllChildren();
  Node* parent() const { return parent_; }
  const std::vector<Ptr>& children() const { return children_; }
  /// The first direct child with that name, or null.
  Ptr getChildByName(std::string_view name) const;
  /// The first node with that name in pre-order of this subtree, this node
  /// included, or null.
  Ptr findByName(std::string_view name);
  /// Calls fn(node, depth) for this subtree in pre-order; this node has depth 0.
  void visitPreOrder(const std::function<void(Node&, int)>& fn);
  /// The number of nodes of this subtree, this node included.
  std::size_t subtreeSize() const;
  /// Deep copy of this subtree, detached. Click handlers and named values are
  /// copied; timelines bound to the original are not rebound.
  Ptr clone() const;

  // --- geometry -----------------------------------------------------------
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) { position_ = p; }
  /// The point of the node's box (fractions of its size) that sits at its
  /// position and about which it scales and turns.
  Vec2 anchorPoint() const { return anchor_; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; }
  Size contentSize() const { return size_; }
  /// Sets the size and re-places children that follow it by percentages.
  void setContentSize(Size s);
  double scaleX() const { return scale_.x; }
  double scaleY() const { return scale_.y; }
  void setScale(double s) { scale_ = {s, s}; }
  void setScale(double sx, double sy) { scale_ = {sx, sy}; }
  /// Rotation-skew angles in degrees; equal angles turn the node clockwise.
  Vec2 rotationSkew() const { return rotationSkew_; }
  void setRotationSkew(double ax, double ay) { rotationSkew_ = {ax, ay}; }

  /// Maps this node's own coordinates to its parent's.
  AffineTransform nodeToParentTransform() const;
  /// Maps this node's own coordinates to world space (the root's parent space).
  AffineTransform nodeToWorldTransform() const;
  /// The node's box (0, 0, width, height) in its parent's space, as a bounding box.
  Rect boundingBox() const;
  /// The node's box in world space, as a bounding box.
  Rect worldBoundingBox() const;
  Vec2 convertToNodeSpace(Vec2 world) const;

  /// Size as set by a layout component. A kind that sizes itself (an
  /// auto-sized text) may keep its own size instead.
  virtual void applyLayoutSize(Size s) { setContentSize(s); }

  // --- appearance ---------------------------------------------------------
  bool isVisible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  /// True when this node and every ancestor are visible.
  bool isVisibleInTree() const;
  std::uint8_t opacity() const { return opacity_; }
  void setOpacity(std::uint8_t o) { opacity_ = o; }
  Color3 color() const { return color_; }
  void setColor(Color3 c) { color_ = c; }
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
  /// Own colour multiplied by the displayed colour of a parent that cascades.
  Color3 displayedColor() const;
  /// Own opacity multiplied by the displayed opacity of a parent that cascades.
  std::uint8_t displayedOpacity() const;

  // --- layout component ---------------------------------------------------
  /// The node's layout component, or null when it has none.
  LayoutComponent* layoutComponent() { return layout_ ? &*layout_ : nullptr; }
  const LayoutComponent* layoutComponent() const { return layout_ ? &*layout_ : nullptr; }
  /// The layout component, made on first use.
  LayoutComponent& ensureLayoutComponent();

  // --- named values -------------------------------------------------------
  /// A small bag of values that callers keep on a node.
  void setValue(const std::string& key, std::any value) { values_[key] = std::move(value); }
  /// The value under key, or null.
  const std::any* value(std::string_view key) const;
  bool hasValue(std::string_view key) const { return value(key) != nullptr; }
  void eraseValue(std::string_view key);

 protected:
  explicit Node(NodeKind kind);
  /// Copies the properties, not the tree.
  Node(const Node& other);
  /// Shallow copy of this node's own properties, as its own kind.
  virtual Ptr cloneSelf() const;

 private:
  void refreshChildLayouts();

  NodeKind kind_;
  std::string name_;
  std::optional<int> tag_;
  Node* parent_ = nullptr;
  std::vector<Ptr> children_;
  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  Vec2 scale_{1, 1};
  Vec2 rotationSkew_;
  bool visible_ = true;
  std::uint8_t opacity_ = 255;
  Color3 color_ = kWhite;
  bool cascadeColor_ = false;
  bool cascadeOpacity_ = false;
  std::optional<LayoutComponent> layout_;
  std::map<std::string, std::any, std::less<>> values_;
};

/// Makes a T through its protected constructor; for the kinds' create().
template <class T, class... A>
std::shared_ptr<T> makeNode(A&&... args) {
  struct Access : T {
    explicit Access(A&&... a) : T(std::forward<A>(a)...) {}
  };
  return std::make_shared<Access>(std::forward<A>(args)...);
}

}  // namespace quorin::engine
