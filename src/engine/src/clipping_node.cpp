#include <quorin/engine/clipping_node.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

ClippingNode::ClippingNode(Node::Ptr stencil) : Node(NodeKind::ClippingNode) {
  setStencil(std::move(stencil));
}
ClippingNode::ClippingNode(const ClippingNode& other)
    : Node(other),
      stencil_(other.stencil_ ? other.stencil_->clone() : nullptr),
      inverted_(other.inverted_),
      alpha_(other.alpha_) {}
ClippingNode::Ptr ClippingNode::create(Node::Ptr stencil) {
  return makeNode<ClippingNode>(std::move(stencil));
}

void ClippingNode::setStencil(Node::Ptr stencil) {
  if (stencil && (stencil->parent() || stencil->isRunning()))
    throw Error("ClippingNode: the stencil '" + stencil->name() + "' already lies in a tree");
  if (stencil_ && isRunning()) Node::exitStencil(*stencil_);
  stencil_ = std::move(stencil);
  if (stencil_ && isRunning()) Node::enterStencil(*stencil_, *context());
}

void ClippingNode::setAlphaThreshold(double a) {
  if (!(a >= 0 && a <= 1))
    throw Error("ClippingNode '" + name() + "': alpha threshold " + std::to_string(a) +
                " is not within 0 to 1");
  alpha_ = a;
}

void ClippingNode::onEnter(Context& ctx) {
  if (stencil_) Node::enterStencil(*stencil_, ctx);
  Node::onEnter(ctx);
}

void ClippingNode::onExit(bool cleanup) {
  if (stencil_) Node::exitStencil(*stencil_, cleanup);
  Node::onExit(cleanup);
}

}  // namespace quorin::engine
