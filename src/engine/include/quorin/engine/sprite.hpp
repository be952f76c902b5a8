#pragma once
// Sprite: an image made directly from its file, drawn with a blend function.

#include <string>

#include <quorin/engine/blend_func.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::engine {

class Sprite : public Node {
 public:
  using Ptr = std::shared_ptr<Sprite>;
  /// A sprite of that image file: anchor (0.5, 0.5), premultiplied blending.
  static Ptr create(std::string file);

  const std::string& texture() const { return texture_; }
  BlendFunc blendFunc() const { return blend_; }
  void setBlendFunc(BlendFunc b) { blend_ = b; }
  bool isFlippedX() const { return flipX_; }
  void setFlippedX(bool on) { flipX_ = on; }

 protected:
  explicit Sprite(std::string file);
  Sprite(const Sprite&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Sprite>(*this); }

 private:
  std::string texture_;
  BlendFunc blend_ = kBlendPremultiplied;
  bool flipX_ = false;
};

}  // namespace quorin::engine
