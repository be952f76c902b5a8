// The format's module-level and widget switches: design size, a free top
// node name, texts in the default font, content adaptation, blend factors.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/stu/builder.hpp>
#include <quorin/stu/tree_json.hpp>

#include "../support/sanitizer.hpp"
#include "../support/small_stack.hpp"
#include "helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using testing::child;

// The top argument lands in front of "animation", so it is either empty or a whole member that
// ends in its own comma. The children argument goes between the brackets of the top node's list:
// objects parted by commas with none after the last, or an empty string for a top node without
// children.
std::string moduleWith(const std::string& top, const std::string& children) {
  return R"({"module": "stu/test/format", "style": "keyed", "file": "format.json", )" + top +
         R"("animation": {"duration": 0, "speed": 1.0},
    "root": {"kind": "node", "name": "Scene", "children": [)" +
         children + "]}}";
}

// A 50 x 40 centred picture at (100, 200), a percentage-placed one at
// (480, 64), and a child of the first placed against the picture's own size.
const std::string kPlaced =
    R"({"kind": "imageView", "name": "pic", "props": {"image": "a.png", "position": [100, 200], "size": [50, 40]},
        "children": [{"kind": "imageView", "name": "inner", "props": {"image": "b.png", "position": [25, 20], "size": [10, 10]}}]},
       {"kind": "imageView", "name": "pct", "props": {"image": "c.png", "position": [480, 64], "size": [96, 64],
        "positionPercentEnabled": [true, true]}})";

TEST(Format, DesignSizePlacesTheTopNodesChildren) {
  const LayoutResult r =
      build(parseLayout(moduleWith(R"("designSize": [960, 640], )", kPlaced), "format.json"));
  EXPECT_EQ(r.root()->name(), "Scene");
  EXPECT_EQ(r.node("Scene"), r.root());
  // The design size only stands in for the top node's size while its children's margins and
  // percentages are worked out. The node itself stays at 0 x 0 and has no layout component of its
  // own.
  EXPECT_EQ(r.root()->contentSize(), (engine::Size{0, 0}));
  EXPECT_EQ(r.root()->layoutComponent(), nullptr);

  const auto* pic = r.node("pic")->layoutComponent();
  // Margins read left, right, top, bottom, with y counted upwards. The picture spans x 75 to 125
  // and y 180 to 220, so right is 960 - 125 = 835 and top is 640 - 220 = 420.
  EXPECT_EQ(pic->margins(), (engine::Margins{75, 835, 420, 180}));
  EXPECT_DOUBLE_EQ(pic->percentPosition().x, 100.0 / 960);
  EXPECT_DOUBLE_EQ(pic->percentPosition().y, 200.0 / 640);
  EXPECT_DOUBLE_EQ(pic->percentSize().width, 50.0 / 960);
  EXPECT_DOUBLE_EQ(pic->percentSize().height, 40.0 / 640);
  // Below the top level the parent's own size counts.
  const auto* inner = r.node("inner")->layoutComponent();
  // Inside the 50 x 40 picture the child spans x 20 to 30 and y 15 to 25, which leaves 50 - 30 =
  // 20 on the right and 40 - 25 = 15 at the top.
  EXPECT_EQ(inner->margins(), (engine::Margins{20, 20, 15, 15}));
  EXPECT_DOUBLE_EQ(inner->percentPosition().x, 0.5);
  // Being added to the sizeless top node keeps the percentage placement.
  const auto pct = r.node("pct");
  // Half of the top node's real width would be 0, so a position of 480 shows that the percentage
  // was not applied again against the sizeless parent.
  EXPECT_EQ(pct->position(), (engine::Vec2{480, 64}));
  EXPECT_EQ(pct->layoutComponent()->margins(), (engine::Margins{432, 432, 544, 32}));
  EXPECT_DOUBLE_EQ(pct->layoutComponent()->percentPosition().x, 0.5);
}

TEST(Format, WithoutDesignSizeTheTopNodeGivesNoPercentages) {
  const LayoutResult r = build(parseLayout(moduleWith("", kPlaced), "format.json"));
  const auto* pic = r.node("pic")->layoutComponent();
  // Left and bottom need only the picture's own edges and match the test above. Right and top are
  // measured from a parent of size 0: 0 - 125 = -125 and 0 - 220 = -220.
  EXPECT_EQ(pic->margins(), (engine::Margins{75, -125, -220, 180}));
  // A parent without size yields percentages of 0, not the infinities that dividing by it would
  // give.
  EXPECT_EQ(pic->percentPosition(), (engine::Vec2{0, 0}));
  EXPECT_EQ(pic->percentSize(), (engine::Size{0, 0}));
}

TEST(Format, TextWithoutFontUsesTheDefaultAndDumpsNoFont) {
  const LayoutResult r = build(parseLayout(
      moduleWith("", R"({"kind": "text", "name": "t", "props": {"fontSize": 20, "string": "ab"}},
                        {"kind": "text", "name": "f", "props": {"font": "x.ttf", "fontSize": 20, "string": "ab"}})"),
      "format.json"));
  EXPECT_EQ(static_cast<const engine::Text&>(*r.node("t")).fontName(), "");
  const auto dumped = treeToJson(*r.root());
  // An empty font name is left out of the dump instead of being written as an empty string, so the
  // default font survives a round trip as an absent property.
  EXPECT_FALSE(dumped["children"][0]["props"].contains("font"));
  EXPECT_EQ(dumped["children"][1]["props"]["font"], "x.ttf");
}

TEST(Format, ContentAdaptDefaultsPerKind) {
  struct Case {
    engine::NodeKind kind;
    bool on;
  };
  const Case cases[] = {
      {engine::NodeKind::ImageView, false},  {engine::NodeKind::Button, false},
      {engine::NodeKind::Text, true},        {engine::NodeKind::BitmapText, true},
      {engine::NodeKind::Panel, false},      {engine::NodeKind::ListView, false},
      {engine::NodeKind::ScrollView, false}, {engine::NodeKind::TextField, false},
      {engine::NodeKind::Slider, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::kindName(c.kind)));
    // Indexing alone would not tell a missing switch from a wrong one, but a missing key reads as
    // null and null equals neither true nor false, so each kind listed here must carry the switch.
    EXPECT_EQ(kindDefaults(c.kind)["contentAdapt"], c.on);
  }
  // For these kinds the switch must be absent, not false: a default entry would suggest that the
  // property applies to them.
  for (auto kind : {engine::NodeKind::Node, engine::NodeKind::Sprite, engine::NodeKind::Armature,
                    engine::NodeKind::ParticleSystem})
    EXPECT_FALSE(kindDefaults(kind).contains("contentAdapt")) << engine::kindName(kind);
}

TEST(Format, ContentAdaptDecidesWhetherTheLayoutSizeOrTheContentSizeHolds) {
  const LayoutResult r = build(parseLayout(moduleWith("", R"(
        {"kind": "text", "name": "own", "props": {"fontSize": 20, "string": "abcd", "size": [80, 30]}},
        {"kind": "text", "name": "fixed", "props": {"contentAdapt": false, "fontSize": 20, "string": "abcd", "size": [80, 30]}},
        {"kind": "bitmapText", "name": "digits", "props": {"contentAdapt": false, "bitmapFont": "d.fnt", "string": "12", "size": [40, 20]}},
        {"kind": "imageView", "name": "pic", "props": {"contentAdapt": true, "image": "a.png", "size": [142, 39]}},
        {"kind": "imageView", "name": "plain", "props": {"image": "a.png", "size": [112, 30]}})"),
                                           "format.json"));
  // The dump writes the switch only where it departs from the kind's default.
  const auto kids = treeToJson(*r.root())["children"];
  // A text adapts by default and a picture does not, so the first and last entries show no switch,
  // while the three between them were set against their kind's default and show it.
  EXPECT_FALSE(kids[0]["props"].contains("contentAdapt"));
  EXPECT_EQ(kids[1]["props"]["contentAdapt"], false);
  EXPECT_EQ(kids[2]["props"]["contentAdapt"], false);
  EXPECT_EQ(kids[3]["props"]["contentAdapt"], true);
  EXPECT_FALSE(kids[4]["props"].contains("contentAdapt"));

  auto& own = static_cast<engine::Text&>(*r.node("own"));
  auto& fixed = static_cast<engine::Text&>(*r.node("fixed"));
  EXPECT_EQ(own.contentSize(), (engine::Size{40, 20}));  // its string's measure
  EXPECT_EQ(fixed.contentSize(), (engine::Size{80, 30}));
  EXPECT_FALSE(fixed.isAutoSized());
  // Eight characters measure 80 x 20 at the 10 units per character seen above. The width happens
  // to equal the fixed 80, so only the height can show which size is in force: 30 before switching
  // on, 20 after.
  fixed.setString("abcdefgh");
  EXPECT_EQ(fixed.contentSize(), (engine::Size{80, 30}));
  fixed.setContentAdaptEnabled(true);  // switching on takes the content's size
  EXPECT_EQ(fixed.contentSize(), (engine::Size{80, 20}));
  auto& digits = static_cast<engine::BitmapText&>(*r.node("digits"));
  digits.setString("12345");
  // The same holds for a bitmap text with adaptation off: three more characters leave the layout's
  // size alone.
  EXPECT_EQ(digits.contentSize(), (engine::Size{40, 20}));
  EXPECT_EQ(r.node("plain")->contentSize(), (engine::Size{112, 30}));
}

TEST(Format, BlendFactorsByName) {
  const LayoutResult r = build(parseLayout(
      moduleWith(
          "", R"({"kind": "sprite", "name": "png", "props": {"image": "a.png", "blend": [1, 771]}},
                        {"kind": "sprite", "name": "jpg", "props": {"image": "a.jpg", "blend": [770, 771]}})"),
      "format.json"));
  // The layout gives the two factors as numbers, source first. The pairs must arrive as the
  // engine's named blend functions, whatever the image's file type.
  EXPECT_EQ(static_cast<const engine::Sprite&>(*r.node("png")).blendFunc(),
            engine::kBlendPremultiplied);
  EXPECT_EQ(static_cast<const engine::Sprite&>(*r.node("jpg")).blendFunc(), engine::kBlendAlpha);
  EXPECT_EQ(engine::kBlendAlpha, (engine::BlendFunc{engine::BlendFunc::kSrcAlpha,
                                                    engine::BlendFunc::kOneMinusSrcAlpha}));
  // Layouts store these numbers directly, so the constants are pinned by value. Renumbering one
  // would change how existing layouts blend without any parse error.
  EXPECT_EQ(engine::BlendFunc::kSrcAlpha, 770u);
  EXPECT_EQ(engine::BlendFunc::kOneMinusConstantAlpha, 32772u);
}

// The dump writes margins and percentages where they depart from the rule at
// four decimals, and reads back as a layout that builds the same tree.
TEST(Format, DumpWritesTheLayoutValuesThatDepartFromTheRule) {
  // Against 960 x 640 the rule gives `kept` and `rule` the margins
  // {75, 835, 420, 180}, position percentages (0.1042, 0.3125) and size
  // percentages (0.0521, 0.0625).
  const std::string kids = R"(
    {"kind": "imageView", "name": "kept", "props": {"image": "a.png", "position": [100, 200], "size": [50, 40],
      "margins": {"left": 75.0001, "right": 835, "top": 420, "bottom": 180}, "percentSize": [0.1, 0.0625]}},
    {"kind": "imageView", "name": "rule", "props": {"image": "a.png", "position": [100, 200], "size": [50, 40],
      "margins": {"left": 75.00004, "right": 835, "top": 420, "bottom": 180}, "percentPosition": [0.10417, 0.3125]}},
    {"kind": "panel", "name": "box", "props": {"clipping": false, "bgOpacity": 0, "size": [200, 100]}, "children": [
      {"kind": "text", "name": "label", "props": {"fontSize": 20, "string": "abc", "position": [100, 50], "size": [56, 28]}},
      {"kind": "imageView", "name": "pct", "props": {"image": "b.png", "position": [50, 25], "size": [10, 10],
        "positionPercentEnabled": [true, false], "percentPosition": [0.3, 0.7]}}]})";
  const std::string design = R"("designSize": [960, 640], )";
  // Both top pictures start within a hair of the rule. A left margin of 75.0001 still differs from
  // 75 at four decimals and is written, while 75.00004 rounds to 75 and is dropped, as 0.10417
  // does against 100 / 960 = 0.1042.
  const LayoutResult r = build(parseLayout(moduleWith(design, kids), "format.json"));
  // A text sized to its string keeps its measure; the dump writes its recorded size.
  ASSERT_NE(r.node("label")->contentSize(), (engine::Size{56, 28}));
  // The rule is left out; the percentage-placed picture re-derives its margins.
  const nlohmann::json nothing = nlohmann::json::object();
  // Each entry holds what the dump must show. A margin or percentage key missing here must be
  // missing there too. One departing component brings its whole group: only the left margin of
  // "kept" is off, yet all four are written. For "pct", x follows from 0.3 of the box's 200,
  // giving 60, and the pair is written because y is 0.7 where the rule gives 25 / 100.
  const struct {
    const char* name;
    nlohmann::json layout;
  } cases[] = {
      {"kept",
       {{"percentSize", {0.1, 0.0625}},
        {"margins", {{"left", 75.0001}, {"right", 835}, {"top", 420}, {"bottom", 180}}}}},
      {"rule", nothing},
      {"box", nothing},
      {"label", {{"size", {56, 28}}}},
      {"pct", {{"position", {60, 25}}, {"percentPosition", {0.3, 0.7}}}},
  };
  // Going through text turns the ordered JSON of the dump into the plain type used by the cases,
  // which compares objects without regard to member order. The size passed here must be the
  // layout's design size, or the top nodes would be measured against another rule.
  auto dumpOf = [&](const LayoutResult& built) {
    return nlohmann::json::parse(treeToJson(*built.root(), {}, engine::Size{960, 640}).dump());
  };
  const nlohmann::json dumped = dumpOf(r);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This stays null when the name is not found, and value() throws on null, so a node lost from
    // the dump cannot pass as one with nothing to report. Two levels are searched because the
    // layout above nests no deeper.
    nlohmann::json props;
    for (const auto& top : dumped["children"]) {
      if (top["name"] == c.name) props = top["props"];
      for (const auto& inner : top.value("children", nlohmann::json::array()))
        if (inner["name"] == c.name) props = inner["props"];
    }
    for (const char* key : {"margins", "percentPosition", "percentSize"})
      EXPECT_EQ(props.value(key, nlohmann::json()), c.layout.value(key, nlohmann::json())) << key;
    // Size and position are compared only where a case lists them; a case without them makes no
    // statement about either.
    for (const char* key : {"size", "position"})
      if (c.layout.contains(key)) {
        EXPECT_EQ(props[key], c.layout[key]) << key;
      }
  }

  // Moved after the build, a node keeps its stored values, which now depart.
  r.node("rule")->setPosition({110, 200});
  // At x 110 the rule would give left 85, right 825 and 110 / 960 = 0.1146. The stored values
  // still describe x 100, so both groups now appear, the percentages rounded to four decimals.
  const nlohmann::json moved = dumpOf(r);
  EXPECT_EQ(moved["children"][1]["props"]["margins"],
            (nlohmann::json{{"left", 75}, {"right", 835}, {"top", 420}, {"bottom", 180}}));
  EXPECT_EQ(moved["children"][1]["props"]["percentPosition"], (nlohmann::json{0.1042, 0.3125}));

  // Read back as a layout, the dump builds the same tree.
  nlohmann::ordered_json again = nlohmann::ordered_json::parse(moduleWith(design, ""));
  // Only the header comes from the module text; the empty top node is replaced by the dump. The
  // design size in that header has to match the one given to the dump, since omitted values are
  // derived from it again.
  again["root"] = treeToJson(*r.root(), {}, engine::Size{960, 640});
  const LayoutResult rebuilt = build(parseLayout(again.dump(), "again.json"));
  // The comparison is with the tree after the move, so the margins that disagree with x 110 must
  // be read back as stored and not worked out anew.
  EXPECT_EQ(dumpOf(rebuilt), moved);
  EXPECT_EQ(rebuilt.node("rule")->layoutComponent()->margins(),
            (engine::Margins{75, 835, 420, 180}));
}

TEST(Format, ATreeOfAnyDepthIsWrittenWithoutACallPerLevel) {
  // A chain far deeper than a layout may nest, built in code and written on
  // a small stack (shorter under the address sanitizer, which is slower).
  constexpr int kLevels = test_support::kAddressSanitizer ? 4'000 : 100'000;
  const Node::Ptr top = Node::create();
  top->setName("n0");
  Node* last = top.get();
  for (int i = 1; i < kLevels; ++i) {
    Node::Ptr next = Node::create();
    next->setName("n" + std::to_string(i));
    // The raw pointer is taken before the move, which leaves the owning pointer empty. The parent
    // then keeps the node alive for the next round.
    Node* raw = next.get();
    last->addChild(std::move(next));
    last = raw;
  }
  const std::string lastName = "n" + std::to_string(kLevels - 1);
  nlohmann::ordered_json dumped;
  std::string text;
  // Both ways of writing run on the small stack, where one call per level would overflow it. The
  // results are declared outside so that they can be checked afterwards on the normal stack.
  quorin::testing::onSmallStack([&] {
    dumped = treeToJson(*top, {}, engine::Size{960, 640});
    // Members written after the children close the top node's object.
    zero::JsonWriter w;
    writeTree(w, *top, {}, {}, [](zero::JsonWriter& out) {
      out.key("extra");
      out.value(1);
    });
    text = w.take();
  });
  // The count starts at 1 for the top node and grows with each step down, so it equals the chain's
  // length once a node without children is reached.
  int levels = 1;
  const nlohmann::ordered_json* at = &dumped;
  for (; at->contains("children"); ++levels) {
    ASSERT_EQ((*at)["children"].size(), 1u);
    at = &(*at)["children"][0];
  }
  EXPECT_EQ(levels, kLevels);
  EXPECT_EQ(*at, (nlohmann::ordered_json{{"kind", "node"}, {"name", lastName}}));

  // The innermost node closes itself, each node between it and the top adds "]}", and the top node
  // closes last with the extra member. With 3 levels that is one "]}" and then the final part,
  // hence kLevels - 2 rounds.
  std::string closing = R"({"kind":"node","name":")" + lastName + "\"}";
  for (int i = 0; i < kLevels - 2; ++i) closing += "]}";
  closing += R"(],"extra":1})";
  EXPECT_TRUE(text.starts_with(R"({"kind":"node","name":"n0","children":[{"kind":"node",)"))
      << text.substr(0, 100);
  EXPECT_TRUE(text.ends_with(closing)) << text.substr(text.size() - 100);
}

}  // namespace
}  // namespace quorin::stu
