/*
 * Holds text under an optional length limit and reports editing to one handler by event name.
 * Typing or return starts editing when needed: a first typeText raises began and then changed, and
 * pressReturn raises return and then ended.
 */
#include <quorin/engine/edit_box.hpp>

#include "anchors.hpp"
#include "utf8.hpp"

namespace quorin::engine {

EditBox::EditBox(Size size, std::string background)
    : Widget(NodeKind::EditBox, kCentre, true), background_(std::move(background)) {
  setContentSize(size);
}
EditBox::Ptr EditBox::create(Size size, std::string background) {
  return makeNode<EditBox>(std::move(size), std::move(background));
}

void EditBox::setText(std::string s) {
  if (maxLength_) s = utf8::prefix(s, static_cast<std::size_t>(*maxLength_));
  text_ = std::move(s);
}

void EditBox::setMaxLength(int n) {
  if (n < 1)
    maxLength_.reset();
  else
    maxLength_ = n;
  setText(text_);
}

void EditBox::raise(const char* event) {
  if (!handler_) return;
  // The copy stays alive even if the handler replaces or clears handler_ while it runs.
  Handler keep = handler_;
  keep(event, *this);
}

void EditBox::beginEditing() {
  if (editing_) return;
  editing_ = true;
  raise("began");
}

void EditBox::typeText(const std::string& s) {
  beginEditing();
  setText(text_ + s);
  raise("changed");
}

void EditBox::pressReturn() {
  beginEditing();
  raise("return");
  endEditing();
}

void EditBox::endEditing() {
  if (!editing_) return;
  editing_ = false;
  raise("ended");
}

}  // namespace quorin::engine
