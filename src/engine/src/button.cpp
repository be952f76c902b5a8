#include <quorin/engine/button.hpp>

namespace quorin::engine {

namespace {
constexpr Vec2 kCentre{0.5, 0.5};
}  // namespace

Button::Button() : Widget(NodeKind::Button, kCentre, true) {}
Button::Ptr Button::create() { return makeNode<Button>(); }

void Button::loadTextures(std::string normal, std::string pressed, std::string disabled) {
  normal_ = std::move(normal);
  pressed_ = std::move(pressed);
  disabled_ = std::move(disabled);
}

const std::string& Button::displayedTexture() const {
  if (!isEnabled()) return disabled_;
  return isHighlighted() ? pressed_ : normal_;
}

}  // namespace quorin::engine
