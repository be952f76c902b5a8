/*
 * Feeds small property lists, written inline, to the sprite frame cache and to the parser below
 * it, and checks what comes out. Atlas text goes in together with a path; its frames then come
 * back by name from the cache, while the texture's size lands in the texture store of the same
 * context. The cache tests build their own Context, so nothing cached or recorded carries over
 * between them. Several failure cases are made from the one good atlas by replacing a piece of its
 * text, so an edit to that atlas can break them.
 */
#include <quorin/engine/sprite_frame_cache.hpp>

#include <gtest/gtest.h>

#include <quorin/engine/context.hpp>
#include <quorin/engine/plist.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

constexpr const char* kAtlas = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
    <key>frames</key>
    <dict>
      <key>head_1.png</key>
      <dict>
        <key>frame</key><string>{{2,4},{100,120}}</string>
        <key>offset</key><string>{0,-1}</string>
        <key>rotated</key><true/>
        <key>sourceSize</key><string>{102,124}</string>
      </dict>
      <key>body_3.png</key>
      <dict>
        <key>frame</key><string>{{104,4},{50,60}}</string>
        <key>offset</key><string>{0,0}</string>
        <key>rotated</key><false/>
        <key>sourceSize</key><string>{50,60}</string>
      </dict>
    </dict>
    <key>metadata</key>
    <dict>
      <key>format</key><integer>2</integer>
      <key>textureFileName</key><string>role.png</string>
      <key>size</key><string>{256,128}</string>
    </dict>
  </dict>
</plist>
)";

TEST(SpriteFrames, ReadsASmallAtlas) {
  Context ctx;
  SpriteFrameCache& cache = ctx.spriteFrames();
  EXPECT_FALSE(cache.hasFrame("head_1.png"));
  const auto names = cache.addSpriteFramesWithFile("plist/role.plist", kAtlas);
  // Names come back in document order, not sorted: head_1.png stands first in the text though it
  // sorts after body_3.png.
  EXPECT_EQ(names, (std::vector<std::string>{"head_1.png", "body_3.png"}));
  ASSERT_TRUE(cache.hasFrame("head_1.png"));
  const SpriteFrame& f = *cache.frame("head_1.png");
  // The metadata says just role.png; the directory of the plist's own path is put in front.
  EXPECT_EQ(f.texture, "plist/role.png");
  // Width and height stay as written, 100 by 120, although the frame is marked rotated.
  EXPECT_EQ(f.rect, (Rect{{2, 4}, {100, 120}}));
  EXPECT_TRUE(f.rotated);
  EXPECT_EQ(f.offset, (Vec2{0, -1}));
  EXPECT_EQ(f.originalSize, (Size{102, 124}));
  // No image is given here, so the size can come only from the metadata's size string.
  EXPECT_EQ(ctx.textures().pixelSize("plist/role.png"), (Size{256, 128}));
  EXPECT_EQ(cache.loadedFiles(), (std::vector<std::string>{"plist/role.plist"}));

  auto sprite = Sprite::createWithSpriteFrameName(cache, "body_3.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture(), "plist/role.png");
  EXPECT_EQ(sprite->spriteFrameName(), "body_3.png");
  EXPECT_EQ(sprite->contentSize(), (Size{50, 60}));
  // An unknown frame name yields null, not an exception.
  EXPECT_EQ(Sprite::createWithSpriteFrameName(cache, "none.png"), nullptr);
}

// With no metadata, a frame is read from one key per number, not from strings such as
// {{2,4},{100,120}}. The texture name then falls back to the plist's path with its extension
// changed: a/old.plist gives a/old.png.
TEST(SpriteFrames, FormatZeroAndTheDefaultTexture) {
  Context ctx;
  ctx.spriteFrames().addSpriteFramesWithFile("a/old.plist", R"(<plist><dict>
    <key>frames</key><dict><key>x.png</key><dict>
      <key>x</key><integer>1</integer><key>y</key><integer>2</integer>
      <key>width</key><real>3.5</real><key>height</key><integer>4</integer>
      <key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>
      <key>originalWidth</key><integer>4</integer><key>originalHeight</key><integer>5</integer>
    </dict></dict></dict></plist>)");
  const SpriteFrame* f = ctx.spriteFrames().frame("x.png");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->texture, "a/old.png");
  // Integer and real elements may be mixed within one rectangle: the width is a real 3.5, the
  // height an integer 4.
  EXPECT_EQ(f->rect, (Rect{{1, 2}, {3.5, 4}}));
  // Without a metadata size, no texture size is stored.
  EXPECT_FALSE(ctx.textures().pixelSize("a/old.png"));
}

// An atlas is taken whole or not at all. In the cases that spoil the second frame, head_1.png was
// readable, and still it must not be in the cache afterwards.
TEST(SpriteFrames, MalformedAtlasesFailWithWhereAndAddNothing) {
  const struct {
    const char* name;
    // In the edited cases the count given to replace must equal the length of the text sought,
    // such as 17 for {{104,4},{50,60}}. If the text is no longer in the atlas, find returns npos
    // and replace throws std::out_of_range.
    std::string text;
    // A piece that the error text must contain, not the whole of it. For the format 1e300 it stops
    // after the first digit, so the rest of the number's printed form doesn't matter.
    std::string message;
  } cases[] = {
      {"bad XML", "<plist>\n<dict>\n<key>frames</key>\n</plist>", "bad.plist:4: malformed XML"},
      {"no plist", "<dict/>", "bad.plist: no <plist> element"},
      {"top not a dict", "<plist><array/></plist>", "the top value of <plist> is not a <dict>"},
      {"key without value", "<plist><dict>\n<key>frames</key></dict></plist>",
       "bad.plist:2: key 'frames' has no value"},
      {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>",
       "no 'frames' dictionary"},
      {"unknown format",
       std::string(kAtlas).replace(std::string(kAtlas).find("<integer>2</integer>"), 20,
                                   "<real>1e300</real>"),
       "bad.plist: metadata format 1"},
      {"bad number", "<plist><dict>\n<key>n</key><integer>1x</integer></dict></plist>",
       "bad.plist:2: <integer> '1x' is not a whole number"},
      {"bad rectangle (second frame)",
       std::string(kAtlas).replace(std::string(kAtlas).find("{{104,4},{50,60}}"), 17,
                                   "{{104,4},{50}}"),
       "bad.plist: frame 'body_3.png': field 'frame' is '{{104,4},{50}}', not 4 numbers"},
      {"missing field",
       std::string(kAtlas).replace(std::string(kAtlas).find("<key>offset</key>"), 17,
                                   "<key>other</key>"),
       "bad.plist: frame 'head_1.png': no field 'offset'"},
      {"frame named twice",
       std::string(kAtlas).replace(std::string(kAtlas).find("body_3.png"), 10, "head_1.png"),
       "bad.plist:14: key 'head_1.png' given twice"},
      {"number not finite",
       std::string(kAtlas).replace(std::string(kAtlas).find("{0,-1}"), 6, "{nan,-1}"),
       "bad.plist: frame 'head_1.png': field 'offset' is '{nan,-1}'"},
      {"negative size",
       std::string(kAtlas).replace(std::string(kAtlas).find("{{104,4},{50,60}}"), 17,
                                   "{{104,4},{-50,60}}"),
       "bad.plist: frame 'body_3.png': field 'frame' has a negative size"},
      {"metadata size out of range",
       std::string(kAtlas).replace(std::string(kAtlas).find("{256,128}"), 9, "{1e999,128}"),
       "bad.plist: metadata: field 'size' is '{1e999,128}'"},
      {"format 0 number not finite", R"(<plist><dict>
    <key>frames</key><dict><key>x.png</key><dict>
      <key>x</key><integer>1</integer><key>y</key><integer>2</integer>
      <key>width</key><real>inf</real><key>height</key><integer>4</integer>
    </dict></dict></dict></plist>)",
       "bad.plist: frame 'x.png': field 'width' is not a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh context for each case, so the empty cache checked below can't be affected by an
    // earlier one.
    Context ctx;
    try {
      ctx.spriteFrames().addSpriteFramesWithFile("bad.plist", c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(ctx.spriteFrames().size(), 0u);
    EXPECT_TRUE(ctx.spriteFrames().loadedFiles().empty());
    // bad.plist has no directory, so the good atlas's texture would be stored under plain
    // role.png.
    EXPECT_FALSE(ctx.textures().pixelSize("role.png"));
  }
}

TEST(SpriteFrames, AtlasRecordFollowsTheLastAtlasOfAFrame) {
  Context ctx;
  SpriteFrameCache& cache = ctx.spriteFrames();
  cache.recordAtlas("plist/a.plist", {"a1.png", "a2.png"});
  cache.recordAtlas("plist/a.plist", {"a2.png"});  // again: counted once
  cache.recordAtlas("plist/b.plist", {"a2.png", "b1.png"});
  const struct {
    const char* frame;
    const char* atlas;  // null: none recorded
  } frames[] = {{"a1.png", "plist/a.plist"},
                {"a2.png", "plist/b.plist"},
                {"b1.png", "plist/b.plist"},
                {"c1.png", nullptr}};
  for (const auto& c : frames) {
    const std::string* got = cache.recordedAtlas(c.frame);
    if (c.atlas) {
      ASSERT_NE(got, nullptr) << c.frame;
      EXPECT_EQ(*got, c.atlas) << c.frame;
    } else {
      EXPECT_EQ(got, nullptr) << c.frame;
    }
  }
  EXPECT_EQ(cache.framesRecordedIn("plist/a.plist"), 1);
  EXPECT_EQ(cache.framesRecordedIn("plist/b.plist"), 2);
  EXPECT_EQ(cache.framesRecordedIn("plist/none.plist"), 0);
  // Recorded is not cached, and dropping the cached frames keeps the record.
  EXPECT_FALSE(cache.hasFrame("a1.png"));
  cache.addSpriteFramesWithFile("plist/role.plist", kAtlas);
  cache.removeSpriteFrames();
  EXPECT_NE(cache.recordedAtlas("a1.png"), nullptr);
  // Each context has its own record.
  Context other;
  EXPECT_EQ(other.spriteFrames().recordedAtlas("a1.png"), nullptr);
}

TEST(Plist, ValuesOfEveryForm) {
  const PlistValue root = parsePlist(R"(<plist><dict>
    <key>s</key><string>text</string><key>i</key><integer>-3</integer>
    <key>r</key><real>2.5</real><key>t</key><true/><key>f</key><false/>
    <key>a</key><array><integer>1</integer><string>2</string></array>
    <key>d</key><dict><key>k</key><string>v</string></dict>
  </dict></plist>)",
                                     "p.plist");
  EXPECT_EQ(root.keys, (std::vector<std::string>{"s", "i", "r", "t", "f", "a", "d"}));
  EXPECT_EQ(root.find("s")->string, "text");
  EXPECT_EQ(root.find("i")->integer, -3);
  EXPECT_EQ(root.find("r")->real, 2.5);
  EXPECT_TRUE(root.find("t")->boolean);
  // A false flag alone would not show that the element was read as a boolean, so the kind is
  // checked as well.
  EXPECT_EQ(root.find("f")->kind, PlistValue::Kind::Bool);
  EXPECT_FALSE(root.find("f")->boolean);
  ASSERT_EQ(root.find("a")->items.size(), 2u);
  // The element decides the form, not the text: a 2 inside a string element stays a string.
  EXPECT_EQ(root.find("a")->items[1].string, "2");
  EXPECT_EQ(root.find("d")->find("k")->string, "v");
  EXPECT_EQ(root.find("missing"), nullptr);
  EXPECT_EQ(root.find("s")->find("x"), nullptr);  // not a dictionary
  // An unknown element is an error; it is not skipped.
  EXPECT_THROW(parsePlist("<plist><dict><key>x</key><foo/></dict></plist>", "p"), Error);
}

TEST(Plist, NestingUpTo256Levels) {
  // The top dictionary is the first level.
  auto nested = [](int arrays) {
    std::string open, close;
    for (int i = 0; i < arrays; ++i) {
      open += "<array>";
      close += "</array>";
    }
    return "<plist><dict><key>a</key>" + open + close + "</dict></plist>";
  };
  // 255 arrays inside the dictionary make 256 levels, the most allowed. One more array makes 257
  // and must fail.
  EXPECT_NO_THROW(parsePlist(nested(255), "p.plist"));
  try {
    parsePlist(nested(256), "p.plist");
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "p.plist:1: <array> nested deeper than 256 levels");
  }
  EXPECT_THROW(parsePlist(nested(100000), "p.plist"), Error);  // not a stack overflow
}

}  // namespace
}  // namespace quorin::engine
