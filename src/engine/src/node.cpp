#include <quorin/engine/node.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <quorin/error.hpp>

namespace quorin::engine {

std::string_view kindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Node:
      return "node";
    case NodeKind::ImageView:
      return "imageView";
    case NodeKind::Sprite:
      return "sprite";
    case NodeKind::Button:
      return "button";
    case NodeKind::Text:
      return "text";
    case NodeKind::BitmapText:
      return "bitmapText";
    case NodeKind::Panel:
      return "panel";
    case NodeKind::ListView:
      return "listView";
    case NodeKind::ScrollView:
      return "scrollView";
    case NodeKind::TextField:
      return "textField";
    case NodeKind::Slider:
      return "slider";
    case NodeKind::Armature:
      return "armature";
    case NodeKind::ParticleSystem:
      return "particle";
  }
  return "node";
}

Rect AffineTransform::apply(const Rect& r) const {
  const Vec2 p[4] = {apply(Vec2{r.minX(), r.minY()}), apply(Vec2{r.maxX(), r.minY()}),
                     apply(Vec2{r.minX(), r.maxY()}), apply(Vec2{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vec2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

Node::Node(NodeKind kind) : kind_(kind) {}

Node::Node(const Node& other)
    : std::enable_shared_from_this<Node>(other),
      kind_(other.kind_),
      name_(other.name_),
      tag_(other.tag_),
      position_(other.position_),
      anchor_(other.anchor_),
      size_(other.size_),
      scale_(other.scale_),
      rotationSkew_(other.rotationSkew_),
      visible_(other.visible_),
      opacity_(other.opacity_),
      color_(other.color_),
      cascadeColor_(other.cascadeColor_),
      cascadeOpacity_(other.cascadeOpacity_),
      layout_(other.layout_),
      values_(other.values_) {
  if (layout_) layout_->owner_ = this;
}

Node::~Node() {
  for (const Ptr& child : children_) child->parent_ = nullptr;
}

Node::Ptr Node::create() { return makeNode<Node>(NodeKind::Node); }

Node::Ptr Node::cloneSelf() const { return makeNode<Node>(*this); }

Node::Ptr Node::clone() const {
  Ptr copy = cloneSelf();
  copy->children_.reserve(children_.size());
  for (const Ptr& child : children_) {
    Ptr c = child->clone();
    c->parent_ = copy.get();
    copy->children_.push_back(std::move(c));
  }
  return copy;
}

void Node::addChild(const Ptr& child) {
  if (!child) throw Error("addChild: null child for node '" + name_ + "'");
  if (child->parent_)
    throw Error("addChild: node '" + child->name_ + "' already has a parent ('" +
                child->parent_->name_ + "')");
  for (const Node* n = this; n; n = n->parent_)
    if (n == child.get())
      throw Error("addChild: node '" + child->name_ + "' is '" + name_ +
                  "' or one of its ancestors");
  children_.push_back(child);
  child->parent_ = this;
  if (child->layout_) child->layout_->refreshLayout();
}

void Node::removeFromParent() {
  if (!parent_) return;
  Ptr keep = shared_from_this();  // the parent may hold the last reference
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), keep));
  parent_ = nullptr;
}

void Node::removeAllChildren() {
  for (const Ptr& child : children_) child->parent_ = nullptr;
  children_.clear();
}

Node::Ptr Node::getChildByName(std::string_view name) const {
  for (const Ptr& child : children_)
    if (child->name_ == name) return child;
  return nullptr;
}

Node::Ptr Node::findByName(std::string_view name) {
  if (name_ == name) return shared_from_this();
  for (const Ptr& child : children_)
    if (Ptr hit = child->findByName(name)) return hit;
  return nullptr;
}

void Node::visitPreOrder(const std::function<void(Node&, int)>& fn) {
  struct Walk {
    const std::function<void(Node&, int)>& fn;
    void operator()(Node& n, int depth) const {
      fn(n, depth);
      for (const Ptr& child : n.children_) (*this)(*child, depth + 1);
    }
  };
  Walk{fn}(*this, 0);
}

std::size_t Node::subtreeSize() const {
  std::size_t n = 1;
  for (const Ptr& child : children_) n += child->subtreeSize();
  return n;
}

void Node::setContentSize(Size s) {
  if (s == size_) return;
  size_ = s;
  refreshChildLayouts();
}

void Node::refreshChildLayouts() {
  for (const Ptr& child : children_)
    if (child->layout_) child->layout_->refreshLayout();
}

AffineTransform Node::nodeToParentTransform() const {
  constexpr double kRad = std::numbers::pi / 180.0;
  // Clockwise angles: the x axis turns by the y angle, the y axis by the x angle.
  const double rx = rotationSkew_.x * kRad;
  const double ry = rotationSkew_.y * kRad;
  AffineTransform t;
  t.a = std::cos(ry) * scale_.x;
  t.b = -std::sin(ry) * scale_.x;
  t.c = std::sin(rx) * scale_.y;
  t.d = std::cos(rx) * scale_.y;
  const double ax = anchor_.x * size_.width;
  const double ay = anchor_.y * size_.height;
  t.tx = position_.x - (t.a * ax + t.c * ay);
  t.ty = position_.y - (t.b * ax + t.d * ay);
  return t;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

Rect Node::boundingBox() const { return nodeToParentTransform().apply(Rect{{0, 0}, size_}); }

Rect Node::worldBoundingBox() const { return nodeToWorldTransform().apply(Rect{{0, 0}, size_}); }

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  return nodeToWorldTransform().inverted().apply(world);
}

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

Color3 Node::displayedColor() const {
  if (!parent_ || !parent_->cascadeColor_) return color_;
  const Color3 p = parent_->displayedColor();
  return {static_cast<std::uint8_t>(color_.r * p.r / 255),
          static_cast<std::uint8_t>(color_.g * p.g / 255),
          static_cast<std::uint8_t>(color_.b * p.b / 255)};
}

std::uint8_t Node::displayedOpacity() const {
  if (!parent_ || !parent_->cascadeOpacity_) return opacity_;
  return static_cast<std::uint8_t>(opacity_ * parent_->displayedOpacity() / 255);
}

LayoutComponent& Node::ensureLayoutComponent() {
  if (!layout_) layout_.emplace(*this);
  return *layout_;
}

const std::any* Node::value(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Node::eraseValue(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

// --- layout component -----------------------------------------------------

Placement derivePlacement(Vec2 position, Vec2 anchor, Size size, Size parentSize) {
  Placement p;
  p.margins.left = position.x - anchor.x * size.width;
  p.margins.bottom = position.y - anchor.y * size.height;
  p.margins.right = parentSize.width - p.margins.left - size.width;
  p.margins.top = parentSize.height - p.margins.bottom - size.height;
  if (parentSize.width != 0) {
    p.percentPosition.x = position.x / parentSize.width;
    p.percentSize.width = size.width / parentSize.width;
  }
  if (parentSize.height != 0) {
    p.percentPosition.y = position.y / parentSize.height;
    p.percentSize.height = size.height / parentSize.height;
  }
  return p;
}

Size LayoutComponent::size() const { return owner_->contentSize(); }

void LayoutComponent::setSize(Size s) { owner_->applyLayoutSize(s); }

void LayoutComponent::setPercentPosition(Vec2 p) {
  percentPosition_ = p;
  refreshLayout();
}

void LayoutComponent::refreshLayout() {
  const Node* parent = owner_->parent();
  if (!parent || (!percentX_ && !percentY_)) return;
  const Size ps = parent->contentSize();
  Vec2 pos = owner_->position();
  // A parent without a size on an axis gives no percentage to follow.
  if (percentX_ && ps.width != 0) pos.x = percentPosition_.x * ps.width;
  if (percentY_ && ps.height != 0) pos.y = percentPosition_.y * ps.height;
  owner_->setPosition(pos);
  margins_ = derivePlacement(pos, owner_->anchorPoint(), owner_->contentSize(), ps).margins;
}

}  // namespace quorin::engine
