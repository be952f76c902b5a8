/*
 * Loads sprite atlas descriptions and answers lookups of frames by name. addSpriteFramesWithFile
 * parses the property list, reads the metadata for the format and texture, then reads each frame
 * through FrameReader, whose checks throw with the file and frame named. The cache changes only
 * once all of that has worked. Apart from this, recordAtlas keeps a record of which atlas a frame
 * name belongs to, and loading a file does not touch it.
 */
#include <quorin/engine/sprite_frame_cache.hpp>

#include <cmath>
#include <cstdlib>

#include <quorin/engine/plist.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {

namespace {

// Reads the fields of one frame, or of the metadata when `frame` is null.
struct FrameReader {
  const std::string& file;
  const std::string* frame;

  [[noreturn]] void fail(const std::string& what) const {
    throw Error(file + (frame ? ": frame '" + *frame + "': " : ": metadata: ") + what);
  }
  const PlistValue& need(const PlistValue& d, const char* key) const {
    const PlistValue* v = d.find(key);
    if (!v) fail(std::string("no field '") + key + "'");
    return *v;
  }
  // Takes an integer, a real, or a string that is a number from end to end: "12" gives 12, "12px"
  // fails. Infinity and NaN are refused, as the property list reader lets them through.
  double number(const PlistValue& d, const char* key) const {
    const PlistValue& v = need(d, key);
    if (v.kind == PlistValue::Kind::Integer) return static_cast<double>(v.integer);
    if (v.kind == PlistValue::Kind::Real && std::isfinite(v.real)) return v.real;
    if (v.kind == PlistValue::Kind::String) {
      char* end = nullptr;
      const double x = std::strtod(v.string.c_str(), &end);
      if (!v.string.empty() && end == v.string.c_str() + v.string.size() && std::isfinite(x))
        return x;
    }
    fail(std::string("field '") + key + "' is not a finite number");
  }
  // A width or height: a finite number, 0 or more.
  double extent(const PlistValue& d, const char* key) const {
    const double x = number(d, key);
    if (x < 0) fail(std::string("field '") + key + "' is negative");
    return x;
  }
  // A missing flag counts as false, but one of another kind is an error.
  bool flag(const PlistValue& d, const char* key) const {
    const PlistValue* v = d.find(key);
    if (!v) return false;
    if (v->kind == PlistValue::Kind::Bool) return v->boolean;
    fail(std::string("field '") + key + "' is not true or false");
  }
  // "{a,b}" or "{{a,b},{c,d}}": exactly n numbers.
  std::vector<double> numbers(const PlistValue& d, const char* key, std::size_t n) const {
    const PlistValue& v = need(d, key);
    if (v.kind != PlistValue::Kind::String)
      fail(std::string("field '") + key + "' is not a string");
    const std::string* s = &v.string;
    std::vector<double> out;
    std::string cur;
    // Turns the text gathered in `cur` into one number and clears it. The trimming matters for
    // "{{1,2}, {3,4}}": the space after the middle comma is still in `cur` when the 3 arrives, so
    // " 3" has to read as 3.
    auto flush = [&] {
      std::size_t b = cur.find_first_not_of(" \t");
      std::size_t e = cur.find_last_not_of(" \t");
      if (b == std::string::npos) fail(std::string("field '") + key + "' is '" + *s + "'");
      const std::string t = cur.substr(b, e - b + 1);
      char* end = nullptr;
      out.push_back(std::strtod(t.c_str(), &end));
      if (end != t.c_str() + t.size() || !std::isfinite(out.back()))
        fail(std::string("field '") + key + "' is '" + *s + "'");
      cur.clear();
    };
    int depth = 0;
    for (char c : *s) {
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        // `cur` is empty after an inner brace has closed, so the comma or brace that follows must
        // not flush again.
        if (!cur.empty()) flush();
        --depth;
      } else if (c == ',') {
        if (!cur.empty()) flush();
      } else if (depth > 0) {
        // Text outside the braces is dropped, so "1,2" yields no numbers and fails the count
        // below.
        cur += c;
      }
    }
    // The depth check catches unbalanced braces that still gave the right count, such as "{1,2}}".
    if (out.size() != n || depth != 0)
      fail(std::string("field '") + key + "' is '" + *s + "', not " + std::to_string(n) +
           " numbers in braces");
    return out;
  }
  // "{a,b}" or "{{x,y},{a,b}}" whose last two numbers are a size (0 or more).
  std::vector<double> sized(const PlistValue& d, const char* key, std::size_t n) const {
    std::vector<double> out = numbers(d, key, n);
    // Needs n of at least 2. For a rect, the first two numbers are a position and may be negative.
    if (out[n - 2] < 0 || out[n - 1] < 0)
      fail(std::string("field '") + key + "' has a negative size");
    return out;
  }
};

// Names in the metadata are relative to the atlas: "ui/a.plist" with "b.png" gives "ui/b.png".
std::string besideFile(const std::string& atlas, const std::string& name) {
  const std::size_t slash = atlas.find_last_of('/');
  return slash == std::string::npos ? name : atlas.substr(0, slash + 1) + name;
}

}  // namespace

std::optional<Size> TextureSizes::pixelSize(std::string_view file) const {
  auto it = sizes_.find(file);
  if (it == sizes_.end()) return std::nullopt;
  return it->second;
}

const SpriteFrame* SpriteFrameCache::frame(std::string_view name) const {
  auto it = frames_.find(name);
  return it == frames_.end() ? nullptr : &it->second;
}

// Returns the names of the frames in file order. A frame whose name is already in the cache
// replaces the old one.
std::vector<std::string> SpriteFrameCache::addSpriteFramesWithFile(const std::string& file,
                                                                   std::string_view text) {
  const PlistValue root = parsePlist(text, file);
  const PlistValue* frames = root.find("frames");
  if (!frames || !frames->isDict()) throw Error(file + ": no 'frames' dictionary");
  const PlistValue* meta = root.find("metadata");
  // Format 0 also stands when there is no metadata or it names no format.
  int format = 0;
  std::string texture;
  std::optional<Size> pixels;
  if (meta) {
    FrameReader r{file, nullptr};
    if (!meta->isDict()) throw Error(file + ": 'metadata' is not a dictionary");
    if (meta->find("format")) {
      const double f = r.number(*meta, "format");
      // Comparing the double itself refuses 2.5, which the cast below would cut to 2.
      if (f != 0 && f != 1 && f != 2 && f != 3)
        throw Error(file + ": metadata format " + std::to_string(f) + " is not 0 to 3");
      format = static_cast<int>(f);
    }
    // The first key wins; if it is missing, empty or not a string, the second is tried.
    for (const char* key : {"realTextureFileName", "textureFileName"})
      if (const PlistValue* t = meta->find(key);
          t && t->kind == PlistValue::Kind::String && !t->string.empty()) {
        texture = t->string;
        break;
      }
    if (meta->find("size")) {
      const auto s = r.sized(*meta, "size", 2);
      pixels = Size{s[0], s[1]};
    }
  }
  if (texture.empty()) {
    // A dot counts as an extension only after the last slash: "ui/a.plist" gives "ui/a.png", while
    // "v1.2/atlas" gives "v1.2/atlas.png".
    const std::size_t dot = file.find_last_of('.');
    const std::size_t slash = file.find_last_of('/');
    texture = (dot == std::string::npos || (slash != std::string::npos && dot < slash)
                   ? file
                   : file.substr(0, dot)) +
              ".png";
  } else {
    texture = besideFile(file, texture);
  }

  // Frames gather here first, so an error in the last one leaves the cache untouched.
  std::vector<SpriteFrame> made;
  for (std::size_t i = 0; i < frames->keys.size(); ++i) {
    const std::string& name = frames->keys[i];
    const PlistValue& d = frames->items[i];
    FrameReader r{file, &name};
    if (!d.isDict()) r.fail("is not a dictionary");
    SpriteFrame f;
    f.name = name;
    f.texture = texture;
    // Format 0 spells each number out as its own field and has no rotation, so f.rotated keeps its
    // default.
    if (format == 0) {
      f.rect = {{r.number(d, "x"), r.number(d, "y")},
                {r.extent(d, "width"), r.extent(d, "height")}};
      f.offset = {r.number(d, "offsetX"), r.number(d, "offsetY")};
      f.originalSize = {r.extent(d, "originalWidth"), r.extent(d, "originalHeight")};
    } else {
      // Formats 1 to 3 give the same arrays under other keys; 1 has no rotation.
      struct Keys {
        const char *rect, *offset, *source, *rotated;
      };
      const Keys k = format == 3
                         ? Keys{"textureRect", "spriteOffset", "spriteSourceSize", "textureRotated"}
                         : Keys{"frame", "offset", "sourceSize", format == 2 ? "rotated" : nullptr};
      const auto rect = r.sized(d, k.rect, 4);
      const auto off = r.numbers(d, k.offset, 2);
      const auto src = r.sized(d, k.source, 2);
      f.rect = {{rect[0], rect[1]}, {rect[2], rect[3]}};
      f.offset = {off[0], off[1]};
      f.originalSize = {src[0], src[1]};
      if (k.rotated) f.rotated = r.flag(d, k.rotated);
    }
    made.push_back(std::move(f));
  }
  // Every frame read: only now does the cache change.
  std::vector<std::string> names;
  for (SpriteFrame& f : made) {
    // Copied before the frame is moved into the map, after which f.name can no longer be relied
    // on.
    names.push_back(f.name);
    std::string key = f.name;
    frames_[std::move(key)] = std::move(f);
  }
  files_.push_back(file);
  // Filed under the same path that the frames carry in their texture field, so a lookup by that
  // path finds it.
  if (pixels) textures_.setPixelSize(texture, *pixels);
  return names;
}

// Keeps framesIn_ equal to the number of names atlasOf_ maps to each atlas. Recording a frame
// again under the same atlas changes nothing, so repeats are not counted twice.
void SpriteFrameCache::recordAtlas(const std::string& atlas,
                                   const std::vector<std::string>& frames) {
  for (const std::string& name : frames) {
    auto [it, fresh] = atlasOf_.try_emplace(name, atlas);
    if (!fresh) {
      if (it->second == atlas) continue;
      // The old atlas loses its count before its name is overwritten. A frame moving from A to B
      // takes A from 3 to 2 and adds one to B.
      --framesIn_[it->second];
      it->second = atlas;
    }
    ++framesIn_[atlas];
  }
}

const std::string* SpriteFrameCache::recordedAtlas(std::string_view frame) const {
  auto it = atlasOf_.find(frame);
  return it == atlasOf_.end() ? nullptr : &it->second;
}

// An atlas never recorded and one whose frames have all moved away both give 0.
int SpriteFrameCache::framesRecordedIn(std::string_view atlas) const {
  auto it = framesIn_.find(atlas);
  return it == framesIn_.end() ? 0 : it->second;
}

}  // namespace quorin::engine
