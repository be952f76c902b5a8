#pragma once
// Button: a widget with up to three state images and a title.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

class Button : public Widget {
 public:
  using Ptr = std::shared_ptr<Button>;
  /// An empty button: anchor (0.5, 0.5), touch on.
  static Ptr create();

  /// A state without an image draws nothing for that state.
  void loadTextures(std::string normal, std::string pressed, std::string disabled);
  void loadTextureNormal(std::string f) { normal_ = std::move(f); }
  void loadTexturePressed(std::string f) { pressed_ = std::move(f); }
  void loadTextureDisabled(std::string f) { disabled_ = std::move(f); }
  const std::string& normalTexture() const { return normal_; }
  const std::string& pressedTexture() const { return pressed_; }
  const std::string& disabledTexture() const { return disabled_; }

  bool hasGreyState() const override { return true; }
  /// The image drawn in the current state (disabled, pressed while
  /// highlighted, or normal);
  /// empty when that state has none.
  const std::string& displayedTexture() const;

  bool isScale9Enabled() const { return scale9_; }
  void setScale9Enabled(bool on) { scale9_ = on; }
  Rect capInsets() const { return capInsets_; }
  void setCapInsets(Rect r) { capInsets_ = r; }

  // The title style applies to whatever title text is set, now or later.
  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string t) { titleText_ = std::move(t); }
  const std::string& titleFontName() const { return titleFont_; }
  void setTitleFontName(std::string f) { titleFont_ = std::move(f); }
  double titleFontSize() const { return titleSize_; }
  void setTitleFontSize(double s) { titleSize_ = s; }
  Color3 titleColor() const { return titleColor_; }
  void setTitleColor(Color3 c) { titleColor_ = c; }

 protected:
  Button();
  Button(const Button&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Button>(*this); }

 private:
  std::string normal_, pressed_, disabled_;
  bool scale9_ = false;
  Rect capInsets_;
  std::string titleText_;
  std::string titleFont_;
  double titleSize_ = 14;
  Color3 titleColor_ = kWhite;
};

}  // namespace quorin::engine
