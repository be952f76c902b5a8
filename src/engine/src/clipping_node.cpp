/*
 * Manages the stencil node that a clipping node holds outside its child list. The holder link and
 * the running state of the stencil have to follow each change, so setStencil() undoes both on the
 * old stencil before setting them on the new one.
 */
#include <quorin/engine/clipping_node.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

ClippingNode::ClippingNode(Node::Ptr stencil) : Node(NodeKind::ClippingNode) {
  setStencil(std::move(stencil));
}
// Leaves stencil_ empty; a copied stencil arrives through holdCopy().
ClippingNode::ClippingNode(const ClippingNode& other)
    : Node(other), inverted_(other.inverted_), alpha_(other.alpha_) {}
ClippingNode::~ClippingNode() {
  if (stencil_) releaseHeld(*this, std::move(stencil_));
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
    // These checks run before anything changes, so a refused stencil leaves the present one in
    // place. They keep a node from having two owners or forming a cycle.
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
  // Written as a negated range test so that NaN is refused too.
  if (!(a >= 0 && a <= 1))
    throw Error("ClippingNode '" + name() + "': alpha threshold " + std::to_string(a) +
                " is not within 0 to 1");
  alpha_ = a;
}

// The copy must not be null, since it is dereferenced at once.
void ClippingNode::holdCopy(Node::Ptr held) {
  stencil_ = std::move(held);
  setHolder(*stencil_, this);
}

}  // namespace quorin::engine
