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
      alpha_(other.alpha_) {
  if (stencil_) setHolder(*stencil_, this);
}
ClippingNode::~ClippingNode() {
  if (stencil_) setHolder(*stencil_, nullptr);
}
ClippingNode::Ptr ClippingNode::create(Node::Ptr stencil) {
  return makeNode<ClippingNode>(std::move(stencil));
}

void ClippingNode::setStencil(Node::Ptr stencil) {
  if (stencil == stencil_) return;
  if (stencil) {
    const auto refuse = [&](const std::string& why) {
      throw Error("ClippingNode '" + name() + "': the stencil '" + stencil->name() + "' " + why);
    };
    if (stencil.get() == this) refuse("is the clipping node itself");
    if (descendsFrom(*stencil)) refuse("holds the clipping node in its tree");
    if (const Node* holder = holderOf(*stencil))
      refuse("is the stencil of clipping node '" + holder->name() + "' already");
    if (stencil->parent() || stencil->isRunning()) refuse("already lies in a tree");
  }
  if (stencil_) {
    setHolder(*stencil_, nullptr);
    if (isRunning()) Node::exitStencil(*stencil_);
  }
  stencil_ = std::move(stencil);
  if (!stencil_) return;
  setHolder(*stencil_, this);
  if (isRunning()) Node::enterStencil(*stencil_, *context());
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
