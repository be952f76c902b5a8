/*
 * Checks the defaults of each node kind listed here, then how texts, buttons, panels, lists and
 * sliders turn their settings into sizes, boxes, lines and textures. Each test builds its own
 * objects and compares them with fixed numbers, so no state passes between tests. Inside a test
 * the order of calls matters, since a result follows from the string, font size and layout size in
 * force at that point.
 */
#include <gtest/gtest.h>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/list_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/scale9.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/slider.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/text_field.hpp>

namespace quorin::engine {
namespace {

// One row per kind: a fresh node and the defaults it must have. touch is 0 for a widget that
// starts with touch off and 1 for one that starts with it on.
struct KindDefaults {
  Node::Ptr node;
  NodeKind kind;
  Vec2 anchor;
  int touch;  // -1: not a widget
};

TEST(Kinds, DefaultAnchorsAndTouch) {
  const KindDefaults cases[] = {
      {Node::create(), NodeKind::Node, {0, 0}, -1},
      {ImageView::create(), NodeKind::ImageView, {0.5, 0.5}, 0},
      {Sprite::create("a.png"), NodeKind::Sprite, {0.5, 0.5}, -1},
      {Button::create(), NodeKind::Button, {0.5, 0.5}, 1},
      {Text::create(), NodeKind::Text, {0.5, 0.5}, 0},
      {BitmapText::create(), NodeKind::BitmapText, {0.5, 0.5}, 0},
      {Panel::create(), NodeKind::Panel, {0, 0}, 0},
      {ListView::create(), NodeKind::ListView, {0, 0}, 1},
      {ScrollView::create(), NodeKind::ScrollView, {0, 0}, 1},
      {TextField::create(), NodeKind::TextField, {0.5, 0.5}, 1},
      {Slider::create(), NodeKind::Slider, {0.5, 0.5}, 1},
      {Armature::create(), NodeKind::Armature, {0, 0}, -1},
      {ParticleSystem::create("p.plist"), NodeKind::ParticleSystem, {0, 0}, -1},
  };
  for (const KindDefaults& c : cases) {
    SCOPED_TRACE(std::string(kindName(c.kind)));
    EXPECT_EQ(c.node->kind(), c.kind);
    EXPECT_EQ(c.node->anchorPoint(), c.anchor);
    EXPECT_EQ(c.node->isWidget(), c.touch >= 0);
    // The static_cast checks nothing at run time and is undefined for a node that is no Widget, so
    // rows marked -1 must not reach it.
    if (c.touch >= 0) {
      EXPECT_EQ(static_cast<Widget&>(*c.node).isTouchEnabled(), c.touch == 1);
    }
    EXPECT_FALSE(c.node->isCascadeColorEnabled());
    EXPECT_EQ(c.node->layoutComponent(), nullptr);
  }
}

// The widest line gives the width, and each line adds one font size to the height. Five wide
// characters and a digit at 24 make 5 * 24 + 12 = 132; lines of 10 and 40 at size 10 make 40 x 20.
TEST(TextMeasure, WideCharactersTakeTheFontSizeOthersHalf) {
  EXPECT_EQ(measureText("", 20), (Size{0, 0}));
  EXPECT_EQ(measureText("ab12", 20), (Size{40, 20}));
  EXPECT_EQ(measureText("登录1天领取", 24), (Size{132, 24}));
  EXPECT_EQ(measureText("（90%）", 24), (Size{84, 24}));  // full-width brackets
  EXPECT_EQ(measureText("ab\n登录登录", 10), (Size{40, 20}));
}

TEST(Text, AutoSizedTextGrowsAwayFromItsAnchor) {
  struct Case {
    double anchorX;
    bool leftFixed, rightFixed;
  };
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{0.5, false, false}}) {
    SCOPED_TRACE(c.anchorX);
    auto t = Text::create();
    t->setFontSize(20);
    t->setString("ab");
    t->setAnchorPoint({c.anchorX, 0.5});
    t->setPosition({100, 50});
    const Rect before = t->boundingBox();
    t->setString("a much longer string");
    const Rect after = t->boundingBox();
    EXPECT_GT(after.size.width, before.size.width);
    EXPECT_EQ(after.minX() == before.minX(), c.leftFixed);
    EXPECT_EQ(after.maxX() == before.maxX(), c.rightFixed);
    // At anchor 0.5 both edges move equally, so their sum, twice the centre, stays put.
    if (!c.leftFixed && !c.rightFixed) {
      EXPECT_DOUBLE_EQ(after.minX() + after.maxX(), before.minX() + before.maxX());
    }
  }
}

// At size 10 a narrow character is 5 wide, so a 30 wide area takes six of them or three wide ones.
// A newline ends its line early and wrapping starts afresh after it.
TEST(Text, TextAreaKeepsItsSizeAndWraps) {
  auto t = Text::create();
  t->setFontSize(10);
  t->setTextAreaSize({30, 40});
  t->applyLayoutSize({30, 40});
  t->setString("abcdefghij");
  EXPECT_FALSE(t->isAutoSized());
  EXPECT_EQ(t->contentSize(), (Size{30, 40}));
  EXPECT_EQ(t->lines(), (std::vector<std::string>{"abcdef", "ghij"}));
  t->setString("登录\n登录登录");
  EXPECT_EQ(t->lines(), (std::vector<std::string>{"登录", "登录登", "录"}));
}

// Without a text area the string alone decides: four narrow characters at 20 are 40 wide, whatever
// width the layout gives.
TEST(Text, AutoSizedTextIgnoresALayoutSize) {
  auto t = Text::create();
  t->setFontSize(20);
  t->setString("abcd");
  t->applyLayoutSize({182, 20});
  EXPECT_EQ(t->contentSize(), (Size{40, 20}));
}

TEST(BitmapText, SizeFollowsTheString) {
  auto t = BitmapText::create();
  t->setString("5");
  // Applied while one character is shown, this makes 29 x 18 the size of one character, so two
  // come to 58 x 18. The string has to be set first.
  t->applyLayoutSize({29, 18});
  t->setString("15");
  EXPECT_EQ(t->contentSize(), (Size{58, 18}));
  t->setString("");
  EXPECT_EQ(t->contentSize(), (Size{0, 0}));
}

TEST(Button, StateImagesAndTitleStyle) {
  auto b = Button::create();
  b->loadTextureDisabled("d.png");
  EXPECT_EQ(b->displayedTexture(), "");  // enabled: no normal image, nothing drawn
  b->setHighlighted(true);
  EXPECT_EQ(b->displayedTexture(), "");
  // The button is still highlighted here; being disabled takes precedence.
  b->setEnabled(false);
  EXPECT_EQ(b->displayedTexture(), "d.png");

  auto c = Button::create();
  c->loadTextures("n.png", "p.png", "");
  EXPECT_EQ(c->displayedTexture(), "n.png");
  c->setHighlighted(true);
  EXPECT_EQ(c->displayedTexture(), "p.png");

  // A title set later shows in the style the button already carries.
  c->setTitleFontSize(14);
  c->setTitleColor({65, 65, 70});
  c->setTitleText("OK");
  EXPECT_EQ(c->titleText(), "OK");
  EXPECT_EQ(c->titleFontSize(), 14);
  EXPECT_EQ(c->titleColor(), (Color3{65, 65, 70}));
}

TEST(Panel, BackgroundDrawnOnlyWithSolidColourType) {
  auto p = Panel::create();
  p->setBackgroundColorOpacity(102);
  EXPECT_FALSE(p->drawsBackground());
  p->setBackgroundColorType(BackgroundColorType::Solid);
  p->setBackgroundColor({150, 200, 255});
  EXPECT_TRUE(p->drawsBackground());
  EXPECT_NEAR(p->backgroundColorOpacity() / 255.0, 0.4, 1e-9);
}

TEST(ScrollView, InnerSizeIsNeverSmallerThanTheView) {
  auto s = ScrollView::create();
  s->setContentSize({680, 140});
  EXPECT_EQ(s->innerContainerSize(), (Size{680, 140}));
  // Each side is raised on its own: 600 is below the view's 680 and becomes 680, while 500 exceeds
  // 140 and stays.
  s->setInnerContainerSize({600, 500});
  EXPECT_EQ(s->innerContainerSize(), (Size{680, 500}));
  EXPECT_TRUE(s->isClippingEnabled());
}

TEST(ListView, HorizontalItemsRunLeftToRightCentredInTheHeight) {
  auto list = ListView::create();
  list->setDirection(ScrollDirection::Horizontal);
  list->setGravity(ListGravity::CenterVertical);
  list->setContentSize({696, 190});
  auto a = Panel::create();
  a->setContentSize({100, 50});
  auto b = ImageView::create();
  b->setContentSize({60, 90});
  list->pushBackCustomItem(a);
  list->pushBackCustomItem(b);
  // Half the spare height lies below each item: (190 - 50) / 2 = 70 and (190 - 90) / 2 = 50. Boxes
  // are compared because the two kinds have different default anchors.
  EXPECT_EQ(a->boundingBox(), (Rect{{0, 70}, {100, 50}}));
  EXPECT_EQ(b->boundingBox(), (Rect{{100, 50}, {60, 90}}));
}

TEST(TextField, HintWhileEmptyAndMaximumLengthInCharacters) {
  auto f = TextField::create();
  f->setPlaceholder("hint");
  f->setMaxLengthEnabled(true);
  f->setMaxLength(3);
  EXPECT_EQ(f->displayedString(), "hint");
  // Four characters, 12 bytes in UTF-8, are cut to three characters, 9 bytes; a limit in bytes
  // would keep just one.
  f->setString("点击这里");
  EXPECT_EQ(f->string(), "点击这");
  EXPECT_EQ(f->displayedString(), "点击这");
  f->setMaxLengthEnabled(false);
  f->setString("abcdef");
  EXPECT_EQ(f->string(), "abcdef");
}

// A malformed sequence is one character, its maximal subpart: the lead byte
// and the bytes after it that could continue it, never the ASCII after it.
TEST(TextField, MaximumLengthCountsAMalformedSequenceAsOneCharacter) {
  // A hex escape takes in every hex digit after it, so the letters that follow must lie outside a
  // to f. In the surrogate row 0xA0 cannot continue 0xED, so the three bytes count as three
  // characters and use up the limit.
  struct Case {
    const char* in;
    int max;
    const char* kept;
  } cases[] = {
      {"\xE4wxyz", 2, "\xE4w"},
      {"\xE4\xB8wx", 2, "\xE4\xB8w"},        // a cut-short sequence
      {"\xED\xA0\x80w", 3, "\xED\xA0\x80"},  // a surrogate: three bytes
      {"\xE0\x80wx", 2, "\xE0\x80"},         // an overlong form
      {"w\xF4\x90xy", 3, "w\xF4\x90"},       // past U+10FFFF
      {"\xF0\x9F\x98\x80xy", 2, "\xF0\x9F\x98\x80x"},
  };
  auto f = TextField::create();
  f->setMaxLengthEnabled(true);
  for (const auto& c : cases) {
    f->setMaxLength(c.max);
    f->setString(c.in);
    EXPECT_EQ(f->string(), c.kept) << c.in;
  }
}

// A malformed sequence is as wide as a narrow character: five characters at size 10 measure 25,
// and a 20 wide area holds four. The cut-short pair at the end stays together as one.
TEST(Text, AMalformedLeadByteIsOneCharacterOfItsOwn) {
  EXPECT_EQ(measureText("\xE4wxyz", 10), (Size{25, 10}));
  auto t = Text::create();
  t->setFontSize(10);
  t->setTextAreaSize({20, 40});
  t->applyLayoutSize({20, 40});
  t->setString("\xE4wxyz\xE4\xB8");
  EXPECT_EQ(t->lines(), (std::vector<std::string>{"\xE4wxy", "z\xE4\xB8"}));
}

TEST(Slider, PercentIsClamped) {
  auto s = Slider::create();
  s->setPercent(150);
  EXPECT_EQ(s->percent(), 100);
  s->setPercent(-3);
  EXPECT_EQ(s->percent(), 0);
}

// The insets leave margins of 15 on the left and 30 - 15 = 15 on the right, 11 above and 22 - 11 =
// 11 below. The centre gets the rest, 112 - 30 = 82 by 114 - 22 = 92. y grows upwards, so the top
// row starts at 114 - 11 = 103.
TEST(Scale9, CornersKeepTheirSizeEdgesStretch) {
  // A 30 x 22 image with insets (15, 11, 0, 0) stretched to 112 x 114.
  const auto s = scale9Slices({30, 22}, {{15, 11}, {0, 0}}, {112, 114});
  EXPECT_EQ(s[0], (Rect{{0, 103}, {15, 11}}));   // top-left corner
  EXPECT_EQ(s[2], (Rect{{97, 103}, {15, 11}}));  // top-right corner
  EXPECT_EQ(s[4], (Rect{{15, 11}, {82, 92}}));   // centre fills the rest
  EXPECT_EQ(s[6], (Rect{{0, 0}, {15, 11}}));     // bottom-left corner
  EXPECT_EQ(s[7], (Rect{{15, 0}, {82, 11}}));    // bottom edge stretches across
}

}  // namespace
}  // namespace quorin::engine
