#pragma once
// Label: a plain (non-widget) text node in a TrueType font or a bitmap font.
//
// A TrueType label measures its string like a Text (see measureText); a
// bitmap-font label has no glyph metrics without the font file and keeps
// the size set on it (0 x 0 at first).

#include <string>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

enum class LabelFont : std::uint8_t { TrueType, Bitmap };

class Label : public Node {
 public:
  using Ptr = std::shared_ptr<Label>;
  /// A TrueType label: anchor (0.5, 0.5), sized to its string.
  static Ptr createWithTTF(std::string text, std::string fontFile, double fontSize);
  /// A bitmap-font label: anchor (0.5, 0.5), no size.
  static Ptr createWithBMFont(std::string fntFile, std::string text);

  LabelFont fontType() const { return type_; }
  const std::string& fontFile() const { return font_; }
  /// The TrueType size; 0 for a bitmap-font label.
  double fontSize() const { return size_; }
  const std::string& string() const { return text_; }
  /// Sets the string; a TrueType label takes its measure.
  void setString(std::string s);

 protected:
  Label(LabelFont type, std::string font, std::string text, double size);
  Label(const Label&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Label>(*this); }

 private:
  LabelFont type_;
  std::string font_;
  std::string text_;
  double size_;
};

}  // namespace quorin::engine
