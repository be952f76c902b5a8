#pragma once
// Image view: a widget that shows one image at its size.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

class ImageView : public Widget {
 public:
  using Ptr = std::shared_ptr<ImageView>;
  /// An empty image view: anchor (0.5, 0.5), touch off.
  static Ptr create();
  bool hasGreyState() const override { return true; }

  const std::string& texture() const { return texture_; }
  void loadTexture(std::string file, TextureSource source = TextureSource::File) {
    texture_ = std::move(file);
    source_ = source;
  }
  TextureSource textureSource() const { return source_; }

  bool isScale9Enabled() const { return scale9_; }
  void setScale9Enabled(bool on) { scale9_ = on; }
  /// Cap insets in the image's pixels, x from the left, y from the top.
  Rect capInsets() const { return capInsets_; }
  void setCapInsets(Rect r) { capInsets_ = r; }
  /// Mirrors the picture alone (children are not mirrored).
  bool isFlippedX() const { return flipX_; }
  void setFlippedX(bool on) { flipX_ = on; }

 protected:
  ImageView();
  ImageView(const ImageView&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<ImageView>(*this); }

 private:
  std::string texture_;
  TextureSource source_ = TextureSource::File;
  bool scale9_ = false;
  Rect capInsets_;
  bool flipX_ = false;
};

}  // namespace quorin::engine
