#pragma once
// Text field: a widget where the player types a line of text.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

class TextField : public Widget {
 public:
  using Ptr = std::shared_ptr<TextField>;
  /// An empty field: anchor (0.5, 0.5), touch on (it must take a tap to be typed into).
  static Ptr create();

  const std::string& string() const { return string_; }
  /// Sets the text, cut to the maximum length (in code points) when that is on.
  void setString(std::string s);
  /// The hint shown while the field is empty.
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  /// What the field shows: its text, or the hint while it is empty.
  const std::string& displayedString() const { return string_.empty() ? placeholder_ : string_; }
  const std::string& fontName() const { return font_; }
  void setFontName(std::string f) { font_ = std::move(f); }
  double fontSize() const { return fontSize_; }
  void setFontSize(double s) { fontSize_ = s; }
  bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
  void setMaxLengthEnabled(bool on) { maxLengthEnabled_ = on; }
  int maxLength() const { return maxLength_; }
  void setMaxLength(int n) { maxLength_ = n; }
  /// Whether a long line may break between any two characters.
  bool isLineBreakWithoutSpace() const { return breakAnywhere_; }
  void setLineBreakWithoutSpace(bool on) { breakAnywhere_ = on; }

 protected:
  TextField();
  TextField(const TextField&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<TextField>(*this); }

 private:
  std::string string_;
  std::string placeholder_;
  std::string font_;
  double fontSize_ = 10;
  bool maxLengthEnabled_ = false;
  int maxLength_ = 0;
  bool breakAnywhere_ = false;
};

}  // namespace quorin::engine
