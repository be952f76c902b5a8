#pragma once
// Rich text: a widget that lays out a list of elements (coloured text runs).

#include <string>
#include <vector>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

/// A text run of a rich text.
struct RichElementText {
  int tag = 0;
  Color3 color;
  std::uint8_t opacity = 255;
  std::string text;
  std::string fontName;
  double fontSize = 0;
  friend bool operator==(const RichElementText&, const RichElementText&) = default;
};

class RichText : public Widget {
 public:
  using Ptr = std::shared_ptr<RichText>;
  /// An empty rich text: anchor (0.5, 0.5), touch off, sized to its content.
  static Ptr create();

  /// Appends an element; an auto-sized rich text takes its elements' measure.
  void pushBackElement(RichElementText e);
  void removeAllElements();
  const std::vector<RichElementText>& elements() const { return elements_; }
  /// The elements' texts joined in order.
  std::string plainText() const;

  /// True while the size follows the content.
  bool isAutoSized() const { return !fixed_; }
  /// Fixes the size: the text wraps at that width.
  void setFixedSize(Size s);

 protected:
  RichText();
  RichText(const RichText&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<RichText>(*this); }

 private:
  void remeasure();
  std::vector<RichElementText> elements_;
  bool fixed_ = false;
};

}  // namespace quorin::engine
