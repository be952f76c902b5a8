#pragma once
// Bitmap-font text: a string drawn in a bitmap font; its size follows the string.
//
// Without a font engine, glyphs are cells of one size: the cell that the
// layout size gives the current string (width / code points, height), or
// none (0 x 0) until a size has been applied.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

class BitmapText : public Widget {
 public:
  using Ptr = std::shared_ptr<BitmapText>;
  /// An empty bitmap text: anchor (0.5, 0.5), touch off.
  static Ptr create();

  const std::string& fntFile() const { return fnt_; }
  void setFntFile(std::string f) { fnt_ = std::move(f); }
  const std::string& string() const { return string_; }
  /// Sets the string; with content adaptation on, the width becomes one cell
  /// per code point.
  void setString(std::string s);
  Size glyphCell() const { return cell_; }

  /// Takes the size and derives the glyph cell from it.
  void applyLayoutSize(Size s) override;

 protected:
  BitmapText();
  BitmapText(const BitmapText&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<BitmapText>(*this); }

 private:
  std::string fnt_;
  std::string string_;
  Size cell_;
};

}  // namespace quorin::engine
