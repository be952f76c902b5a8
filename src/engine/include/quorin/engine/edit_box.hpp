#pragma once
// Edit box: a one-line text input with a background image. There is no
// keyboard: tests and the host drive it with beginEditing, typeText,
// pressReturn and endEditing, which raise its events by name.

#include <functional>
#include <optional>
#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

enum class KeyboardReturnType : std::uint8_t {
  Default = 0,
  Done = 1,
  Send = 2,
  Search = 3,
  Go = 4
};

class EditBox : public Widget {
 public:
  using Ptr = std::shared_ptr<EditBox>;
  /// Receives the event name ("began", "ended", "changed" or "return") and the box.
  using Handler = std::function<void(const std::string& event, EditBox& box)>;

  /// An edit box of that size and background image: anchor (0.5, 0.5), touch on.
  static Ptr create(Size size, std::string background);

  const std::string& background() const { return background_; }
  const std::string& text() const { return text_; }
  /// Sets the text, cut to the maximum length; raises no event.
  void setText(std::string s);
  const std::string& fontName() const { return font_; }
  void setFontName(std::string f) { font_ = std::move(f); }
  double fontSize() const { return fontSize_; }
  void setFontSize(double s) { fontSize_ = s; }
  Color3 fontColor() const { return fontColor_; }
  void setFontColor(Color3 c) { fontColor_ = c; }
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
  double placeholderFontSize() const { return placeholderSize_; }
  void setPlaceholderFontSize(double s) { placeholderSize_ = s; }
  /// The maximum length in code points; nothing means no limit. A value
  /// below 1 clears the limit.
  std::optional<int> maxLength() const { return maxLength_; }
  void setMaxLength(int n);
  KeyboardReturnType returnType() const { return return_; }
  void setReturnType(KeyboardReturnType t) { return_ = t; }

  /// Sets the event handler, replacing any earlier one.
  void registerEventHandler(Handler h) { handler_ = std::move(h); }
  bool isEditing() const { return editing_; }

  /// "began" (no-op while editing).
  void beginEditing();
  /// Appends typed text (cut to the maximum length) and raises "changed";
  /// begins editing first when needed.
  void typeText(const std::string& s);
  /// Begins editing first when needed ("began", as the key sits on the
  /// keyboard that editing shows), raises "return", then ends editing ("ended").
  void pressReturn();
  /// "ended" (no-op while not editing).
  void endEditing();

 protected:
  EditBox(Size size, std::string background);
  EditBox(const EditBox&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<EditBox>(*this); }

 private:
  void raise(const char* event);
  std::string background_;
  std::string text_;
  std::string font_;
  double fontSize_ = 20;
  Color3 fontColor_ = kWhite;
  std::string placeholder_;
  double placeholderSize_ = 20;
  std::optional<int> maxLength_;
  KeyboardReturnType return_ = KeyboardReturnType::Default;
  Handler handler_;
  bool editing_ = false;
};

}  // namespace quorin::engine
