/*
 * Sizes a bitmap text from a per-character cell. A layout size of 100 by 20 over 5 characters sets
 * a 20 by 20 cell; with content adaptation on, a new 3-character string then measures 60 by 20.
 */
#include <quorin/engine/bitmap_text.hpp>

#include "anchors.hpp"
#include "utf8.hpp"

namespace quorin::engine {

BitmapText::BitmapText() : Widget(NodeKind::BitmapText, kCentre, false) {}
BitmapText::Ptr BitmapText::create() { return makeNode<BitmapText>(); }

void BitmapText::setString(std::string s) {
  string_ = std::move(s);
  if (!isContentAdaptEnabled()) return;
  const auto n = static_cast<double>(utf8::decode(string_).size());
  setContentSize({cell_.width * n, n > 0 ? cell_.height : 0});
}

void BitmapText::applyLayoutSize(Size s) {
  const auto n = static_cast<double>(utf8::decode(string_).size());
  if (n > 0) cell_ = {s.width / n, s.height};
  setContentSize(s);
}

}  // namespace quorin::engine
