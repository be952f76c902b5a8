#pragma once
// Clipping node: shows its children only where its stencil node is drawn
// (or, inverted, where it is not). The stencil is held by the clipping
// node, not a child; it runs and is cloned with it, and it is part of the
// clipping node's tree: no node of that tree is its own stencil's, and a
// stencil has one holder and no parent. It enters and leaves right after
// the clipping node, before its children; when the clipping node dies, the
// stencil is let go of as a dying parent's children are (its tree's work
// dropped). Hit-testing is not limited by a stencil.

#include <quorin/engine/node.hpp>

namespace quorin::engine {

class ClippingNode : public Node {
 public:
  using Ptr = std::shared_ptr<ClippingNode>;
  /// A clipping node with that stencil (may be null): not inverted, alpha threshold 1.
  static Ptr create(Node::Ptr stencil = nullptr);

  const Node::Ptr& stencil() const { return stencil_; }
  /// Replaces the stencil (null: none; the same one again: no change).
  /// Throws quorin::Error, changing nothing, when the stencil is this node
  /// or a node this one descends from (through parents or stencils), is
  /// another clipping node's stencil, has a parent or is a running scene.
  void setStencil(Node::Ptr stencil);
  bool isInverted() const { return inverted_; }
  void setInverted(bool on) { inverted_ = on; }
  /// Content shows where the stencil's alpha is above this (0 to 1; 1 uses
  /// the stencil's shape as drawn). Throws quorin::Error outside 0..1.
  double alphaThreshold() const { return alpha_; }
  void setAlphaThreshold(double a);

 protected:
  explicit ClippingNode(Node::Ptr stencil);
  ClippingNode(const ClippingNode& other);
  ~ClippingNode() override;
  Node* heldNode() const override { return stencil_.get(); }
  // The copy holds no stencil until the copy walk hands it the copy of this one's.
  Node::Ptr cloneSelf() const override { return makeNode<ClippingNode>(*this); }
  void holdCopy(Node::Ptr held) override;

 private:
  Node::Ptr stencil_;
  bool inverted_ = false;
  double alpha_ = 1;
};

}  // namespace quorin::engine
