// Feeds arbitrary bytes to the property-list reader and, as an atlas, to a
// sprite-frame cache that already holds one atlas. A rejected atlas must
// leave the cache and the texture sizes as they were; an accepted one adds
// exactly the frames it names, each with finite numbers and sizes of 0 or more.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <quorin/engine/plist.hpp>
#include <quorin/engine/sprite_frame_cache.hpp>
#include <quorin/error.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The atlas present before: one frame, a texture with a known size, in the
// folder of the fuzzed atlas (which may name the same texture or frame).
constexpr std::string_view kBefore = R"(<plist><dict>
  <key>frames</key><dict><key>kept.png</key><dict>
    <key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{0,0}</string>
    <key>rotated</key><false/><key>sourceSize</key><string>{3,4}</string></dict></dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer>
    <key>textureFileName</key><string>kept.png</string><key>size</key><string>{8,8}</string></dict>
</dict></plist>)";

bool finite(double x) { return std::isfinite(x); }

bool sound(const quorin::engine::SpriteFrame& f) {
  return finite(f.rect.origin.x) && finite(f.rect.origin.y) && finite(f.rect.size.width) &&
         finite(f.rect.size.height) && f.rect.size.width >= 0 && f.rect.size.height >= 0 &&
         finite(f.offset.x) && finite(f.offset.y) && finite(f.originalSize.width) &&
         finite(f.originalSize.height) && f.originalSize.width >= 0 && f.originalSize.height >= 0 &&
         !f.texture.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const quorin::engine::PlistValue root = quorin::engine::parsePlist(text, "fuzz.plist");
    if (!root.isDict() || root.keys.size() != root.items.size()) __builtin_trap();
  } catch (const quorin::Error&) {
  }

  quorin::engine::TextureSizes textures;
  quorin::engine::SpriteFrameCache cache(textures);
  cache.addSpriteFramesWithFile("atlas/kept.plist", kBefore);
  const quorin::engine::SpriteFrame kept = *cache.frame("kept.png");
  std::vector<std::string> names;
  try {
    names = cache.addSpriteFramesWithFile("atlas/fuzz.plist", text);
  } catch (const quorin::Error&) {
    // Nothing half-added.
    if (cache.size() != 1 || !cache.frame("kept.png") || !(*cache.frame("kept.png") == kept) ||
        cache.loadedFiles().size() != 1 ||
        textures.pixelSize("atlas/kept.png") != quorin::engine::Size{8, 8})
      __builtin_trap();
    return 0;
  }
  const std::set<std::string> distinct(names.begin(), names.end());
  if (distinct.size() != names.size() || cache.loadedFiles().size() != 2 ||
      cache.loadedFiles()[1] != "atlas/fuzz.plist" ||
      cache.size() != distinct.size() + (distinct.count("kept.png") ? 0 : 1))
    __builtin_trap();
  for (const std::string& name : names) {
    const quorin::engine::SpriteFrame* f = cache.frame(name);
    if (!f || f->name != name || !sound(*f)) __builtin_trap();
  }
  return 0;
}
