#pragma once
// Sprite: an image made from its file or from a sprite frame, drawn with a
// blend function and, optionally, a shader program state.

#include <string>

#include <quorin/engine/blend_func.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/engine/shader.hpp>
#include <quorin/engine/sprite_frame_cache.hpp>

namespace quorin::engine {

class Sprite : public Node {
 public:
  using Ptr = std::shared_ptr<Sprite>;
  /// A sprite of that image file: anchor (0.5, 0.5), premultiplied blending.
  /// Its size stays 0 x 0 until set (image files are not read).
  static Ptr create(std::string file);
  /// A sprite of a frame: its texture is the frame's atlas image, its size
  /// the frame's original size.
  static Ptr createWithSpriteFrame(const SpriteFrame& frame);
  /// A sprite of the cache's frame of that name, or null when there is none.
  static Ptr createWithSpriteFrameName(const SpriteFrameCache& cache, std::string_view name);

  /// The image file (for a frame sprite, the atlas image).
  const std::string& texture() const { return texture_; }
  /// The frame name, or empty for a sprite of a plain file.
  const std::string& spriteFrameName() const { return frame_; }
  BlendFunc blendFunc() const { return blend_; }
  void setBlendFunc(BlendFunc b) { blend_ = b; }
  bool isFlippedX() const { return flipX_; }
  void setFlippedX(bool on) { flipX_ = on; }
  /// The program state drawn with, or null for the default program.
  const ProgramState::Ptr& programState() const { return state_; }
  void setProgramState(ProgramState::Ptr s) { state_ = std::move(s); }

 protected:
  explicit Sprite(std::string file);
  Sprite(const Sprite&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Sprite>(*this); }

 private:
  std::string texture_;
  std::string frame_;
  BlendFunc blend_ = kBlendPremultiplied;
  bool flipX_ = false;
  ProgramState::Ptr state_;
};

}  // namespace quorin::engine
