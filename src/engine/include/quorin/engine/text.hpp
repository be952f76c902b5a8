#pragma once
// Text: a widget that shows a string in a font file.
//
// There is no font engine. An auto-sized text measures its string
// deterministically (see measureText); a text with a fixed text area keeps
// that size and wraps its string inside it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

/// The width of one code point at a font size: full width (the font size)
/// for East Asian wide and full-width characters, half the font size otherwise.
double glyphAdvance(char32_t cp, double fontSize);
/// The measure of a UTF-8 string: the widest line by width, one font size
/// per line ("\n" breaks lines) by height. An empty string measures 0 x 0.
Size measureText(std::string_view utf8, double fontSize);

enum class HAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class VAlign : std::uint8_t { Top = 0, Center = 1, Bottom = 2 };

struct Outline {
  Color4 color{0, 0, 0, 255};
  double width = 1;
  friend bool operator==(const Outline&, const Outline&) = default;
};

class Text : public Widget {
 public:
  using Ptr = std::shared_ptr<Text>;
  /// An empty auto-sized text: anchor (0.5, 0.5), touch off, size 0 x 0.
  static Ptr create();

  const std::string& string() const { return string_; }
  /// Sets the string; an auto-sized text takes its measure.
  void setString(std::string s);
  const std::string& fontName() const { return font_; }
  void setFontName(std::string f) { font_ = std::move(f); }
  double fontSize() const { return fontSize_; }
  void setFontSize(double s);

  Color3 textColor() const { return textColor_; }
  void setTextColor(Color3 c) { textColor_ = c; }
  const std::optional<Outline>& outline() const { return outline_; }
  void enableOutline(Outline o) { outline_ = o; }
  void disableOutline() { outline_.reset(); }
  HAlign hAlign() const { return hAlign_; }
  void setTextHorizontalAlignment(HAlign a) { hAlign_ = a; }
  VAlign vAlign() const { return vAlign_; }
  void setTextVerticalAlignment(VAlign a) { vAlign_ = a; }

  /// True while the text sizes itself to its string: content adaptation on
  /// and no text area.
  bool isAutoSized() const { return !area_ && isContentAdaptEnabled(); }
  /// Fixes the text area: the text keeps this size and wraps inside it.
  void setTextAreaSize(Size area);
  std::optional<Size> textAreaSize() const { return area_; }
  /// The lines as drawn: split at "\n" and, inside a text area, wrapped
  /// between characters so no line is wider than the area.
  std::vector<std::string> lines() const;

  /// An auto-sized text keeps its measure; a text area or a text without
  /// content adaptation takes the size.
  void applyLayoutSize(Size s) override;

 protected:
  Text();
  Text(const Text&) = default;
  void contentAdaptChanged() override { remeasure(); }
  Node::Ptr cloneSelf() const override { return makeNode<Text>(*this); }

 private:
  void remeasure();

  std::string string_;
  std::string font_;
  double fontSize_ = 10;
  Color3 textColor_ = kWhite;
  std::optional<Outline> outline_;
  HAlign hAlign_ = HAlign::Left;
  VAlign vAlign_ = VAlign::Top;
  std::optional<Size> area_;
};

}  // namespace quorin::engine
