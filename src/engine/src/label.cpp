/*
 * Makes text nodes from TrueType or bitmap fonts, anchored at kCentre. Both factories end in one
 * constructor, which passes the text to setString; for TrueType that also measures the text into
 * the content size.
 */
#include <quorin/engine/label.hpp>

#include <quorin/engine/text.hpp>
#include "anchors.hpp"

namespace quorin::engine {

Label::Label(LabelFont type, std::string font, std::string text, double size)
    : Node(NodeKind::Label), type_(type), font_(std::move(font)), size_(size) {
  setAnchorPoint(kCentre);
  setString(std::move(text));
}
Label::Ptr Label::createWithTTF(std::string text, std::string fontFile, double fontSize) {
  return makeNode<Label>(LabelFont::TrueType, std::move(fontFile), std::move(text),
                         std::move(fontSize));
}
Label::Ptr Label::createWithBMFont(std::string fntFile, std::string text) {
  return makeNode<Label>(LabelFont::Bitmap, std::move(fntFile), std::move(text), 0.0);
}

void Label::setString(std::string s) {
  text_ = std::move(s);
  // A bitmap label keeps the content size it already has.
  if (type_ == LabelFont::TrueType) setContentSize(measureText(text_, size_));
}

}  // namespace quorin::engine
