/*
 * Estimates text sizes without font data and splits strings into lines. Setting the string or font
 * size goes through remeasure(), which changes the content size only while the text is auto-sized.
 * measureText() breaks at newlines alone, whereas lines() also wraps at the text area's width.
 */
#include <quorin/engine/text.hpp>

#include <algorithm>

#include "utf8.hpp"

namespace quorin::engine {

// Code points in the listed ranges take a full font size, others half: at size 20, 'A' advances 10
// and U+4E00 advances 20.
double glyphAdvance(char32_t cp, double fontSize) {
  const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
  return wide ? fontSize : fontSize / 2;
}

Size measureText(std::string_view s, double fontSize) {
  // Empty text has no height, though a lone newline counts as two lines.
  if (s.empty()) return {0, 0};
  double width = 0, line = 0;
  int lines = 1;
  for (char32_t cp : utf8::decode(s)) {
    if (cp == U'\n') {
      ++lines;
      line = 0;
      continue;
    }
    line += glyphAdvance(cp, fontSize);
    width = std::max(width, line);
  }
  return {width, lines * fontSize};
}

Text::Text() : Widget(NodeKind::Text, {0.5, 0.5}, false) {}
Text::Ptr Text::create() { return makeNode<Text>(); }

void Text::setString(std::string s) {
  string_ = std::move(s);
  remeasure();
}

void Text::setFontSize(double s) {
  fontSize_ = s;
  remeasure();
}

void Text::setTextAreaSize(Size area) {
  area_ = area;
  setContentSize(area);
}

// With a text area, the layout's size becomes the new wrapping width; otherwise it applies only
// while content adaptation is off.
void Text::applyLayoutSize(Size s) {
  if (area_)
    setTextAreaSize(s);
  else if (!isContentAdaptEnabled())
    setContentSize(s);
}

void Text::remeasure() {
  if (isAutoSized()) setContentSize(measureText(string_, fontSize_));
}

std::vector<std::string> Text::lines() const {
  std::vector<std::string> out(1);
  double line = 0;
  std::size_t i = 0;
  for (char32_t cp : utf8::decode(string_)) {
    // The byte offset i keeps step with decode(), which advances by the same lengths.
    const std::size_t n = utf8::sequenceLength(string_, i);
    if (cp == U'\n') {
      out.emplace_back();
      line = 0;
    } else {
      const double w = glyphAdvance(cp, fontSize_);
      // Requiring line > 0 lets a glyph wider than the area stand alone instead of leaving an
      // empty line before it.
      if (area_ && line > 0 && line + w > area_->width) {
        out.emplace_back();
        line = 0;
      }
      out.back().append(string_, i, n);
      line += w;
    }
    i += n;
  }
  return out;
}

}  // namespace quorin::engine
