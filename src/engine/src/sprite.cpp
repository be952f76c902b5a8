/*
 * Creates sprites from an image file or from a frame of an atlas, anchored at their centre.
 */
#include <quorin/engine/sprite.hpp>

#include <quorin/engine/sprite_frame_cache.hpp>

namespace quorin::engine {

Sprite::Sprite(std::string file) : Node(NodeKind::Sprite), texture_(std::move(file)) {
  setAnchorPoint({0.5, 0.5});
}
Sprite::Ptr Sprite::create(std::string file) { return makeNode<Sprite>(std::move(file)); }

// The size is the frame's originalSize, not the size of its rect in the texture.
Sprite::Ptr Sprite::createWithSpriteFrame(const SpriteFrame& frame) {
  Ptr s = create(frame.texture);
  s->frame_ = frame.name;
  s->setContentSize(frame.originalSize);
  return s;
}

// An unknown frame name gives a null pointer and does not throw.
Sprite::Ptr Sprite::createWithSpriteFrameName(const SpriteFrameCache& cache,
                                              std::string_view name) {
  const SpriteFrame* f = cache.frame(name);
  return f ? createWithSpriteFrame(*f) : nullptr;
}

}  // namespace quorin::engine
