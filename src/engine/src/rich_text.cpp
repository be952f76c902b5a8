/*
 * Holds a list of text runs and keeps the widget's content size in step with them. Each change to
 * the list measures all runs again, until a fixed size is set.
 */
#include <quorin/engine/rich_text.hpp>

#include <algorithm>

#include <quorin/engine/text.hpp>
#include "anchors.hpp"

namespace quorin::engine {

RichText::RichText() : Widget(NodeKind::RichText, kCentre, false) {}
RichText::Ptr RichText::create() { return makeNode<RichText>(); }

void RichText::pushBackElement(RichElementText e) {
  elements_.push_back(std::move(e));
  remeasure();
}

void RichText::removeAllElements() {
  elements_.clear();
  remeasure();
}

std::string RichText::plainText() const {
  std::string s;
  for (const RichElementText& e : elements_) s += e.text;
  return s;
}

// From here on remeasure returns early, so later changes to the runs leave this size alone.
void RichText::setFixedSize(Size s) {
  fixed_ = true;
  setContentSize(s);
}

void RichText::remeasure() {
  if (fixed_) return;
  // One line: the runs side by side, as tall as the tallest.
  Size total;
  // Runs measuring 30x10 and 20x16 give 50x16.
  for (const RichElementText& e : elements_) {
    const Size m = measureText(e.text, e.fontSize);
    total.width += m.width;
    total.height = std::max(total.height, m.height);
  }
  setContentSize(total);
}

}  // namespace quorin::engine
