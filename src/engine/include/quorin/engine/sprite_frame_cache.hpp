#pragma once
// Sprite frames: named rectangles of atlas textures, added from property-list
// atlases, and the pixel sizes of the textures a context knows.
//
//   // text: the atlas file's contents, read through the file service
//   ctx.spriteFrames().addSpriteFramesWithFile("plist/role.plist", text);
//   if (ctx.spriteFrames().hasFrame("head_1.png"))
//     box->addChild(Sprite::createWithSpriteFrameName(ctx.spriteFrames(), "head_1.png"));

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

/// The pixel sizes of images, as the host (or an atlas) gives them.
class TextureSizes {
 public:
  void setPixelSize(const std::string& file, Size pixels) { sizes_[file] = pixels; }
  /// The image's size in pixels, or nothing when it is not known.
  std::optional<Size> pixelSize(std::string_view file) const;

 private:
  std::map<std::string, Size, std::less<>> sizes_;
};

struct SpriteFrame {
  std::string name;
  std::string texture;  ///< the atlas image, beside the atlas file
  Rect rect;            ///< in the texture, pixels, y down from the top
  bool rotated = false;
  Vec2 offset;
  Size originalSize;
  friend bool operator==(const SpriteFrame&, const SpriteFrame&) = default;
};

class SpriteFrameCache {
 public:
  explicit SpriteFrameCache(TextureSizes& textures) : textures_(textures) {}

  bool hasFrame(std::string_view name) const { return frames_.find(name) != frames_.end(); }
  /// The frame of that name, or null.
  const SpriteFrame* frame(std::string_view name) const;
  /// Adds the frames of the property-list atlas `file` whose text is `text`
  /// (formats 0 to 3); a frame of a name already present is replaced. The
  /// texture is the metadata's file name beside the atlas, else the atlas
  /// name with ".png"; the metadata's size, when given, becomes the
  /// texture's pixel size. Throws quorin::Error naming the file, the line or
  /// frame and the field for a malformed atlas (a number that is not finite
  /// and a negative width or height included); then nothing is added.
  /// Returns the names added, in file order.
  std::vector<std::string> addSpriteFramesWithFile(const std::string& file, std::string_view text);
  /// The atlases added so far, in order.
  const std::vector<std::string>& loadedFiles() const { return files_; }
  void removeSpriteFrames() {
    frames_.clear();
    files_.clear();
  }
  std::size_t size() const { return frames_.size(); }

  // --- the atlas record ---------------------------------------------------
  // Which atlas holds which frame, as callers record it, apart from the
  // frames cached: a frame may be recorded and not cached (and reloaded from
  // its atlas when needed). removeSpriteFrames keeps the record; it only grows.

  /// Records `atlas` as the holder of each of `frames`; a frame recorded for
  /// another atlas moves to this one.
  void recordAtlas(const std::string& atlas, const std::vector<std::string>& frames);
  /// The atlas recorded for a frame, or null.
  const std::string* recordedAtlas(std::string_view frame) const;
  /// The number of frames recorded for an atlas now; 0 when none.
  int framesRecordedIn(std::string_view atlas) const;

 private:
  TextureSizes& textures_;
  std::map<std::string, SpriteFrame, std::less<>> frames_;
  std::vector<std::string> files_;
  std::map<std::string, std::string, std::less<>> atlasOf_;  // frame -> atlas
  std::map<std::string, int, std::less<>> framesIn_;         // atlas -> frames recorded
};

}  // namespace quorin::engine
