/*
 * Holds a button's three image names and picks the one to show. Being disabled wins over being
 * highlighted, so a disabled button never shows its pressed image.
 */
#include <quorin/engine/button.hpp>

#include "anchors.hpp"

namespace quorin::engine {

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
