/*
 * Stores the field's string, cut to maxLength_ characters rather than bytes when the limit is on;
 * a negative limit gives an empty string.
 */
#include <quorin/engine/text_field.hpp>

#include <algorithm>

#include "anchors.hpp"
#include "utf8.hpp"

namespace quorin::engine {

TextField::TextField() : Widget(NodeKind::TextField, kCentre, true) {}
TextField::Ptr TextField::create() { return makeNode<TextField>(); }

void TextField::setString(std::string s) {
  if (maxLengthEnabled_) s = utf8::prefix(s, static_cast<std::size_t>(std::max(maxLength_, 0)));
  string_ = std::move(s);
}

}  // namespace quorin::engine
