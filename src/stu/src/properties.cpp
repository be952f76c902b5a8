/*
 * Ties each layout property key to its value type, the node kinds that have it, its set-up step
 * and the functions that set it on a node and read it back, and offers the lookups around that
 * table. A caller finds a row by key or walks the span, tests the row's kind mask against the node
 * and then calls apply or read. Those functions cast without checking, so the mask test has to
 * come first. A row with a null apply is left to the builder. The kind masks, the name lookup and
 * the factory all expand the same node_kinds.def, so they follow one list.
 */
#include "properties.hpp"

#include <array>
#include <functional>
#include <limits>
#include <type_traits>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/draw_node.hpp>
#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/list_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/progress_bar.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/slider.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/engine/widget.hpp>

namespace quorin::stu {

using namespace engine;

namespace {

constexpr KindMask bit(NodeKind k) { return kindBit(k); }

// The kinds that layouts may name, and those of them that are widgets.
constexpr KindMask kLayoutKinds = 0
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) | (inLayouts ? bit(NodeKind::kind) : 0)
#include <quorin/engine/node_kinds.def>
    ;
// The macro is defined anew before the list is included again, so the same rows yield another
// mask. A kind gets its bit here when layouts may name it and its class derives from Widget, both
// settled at compile time; a widget class that layouts may not name stays out.
constexpr KindMask kLayoutWidgets = 0
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) \
  | (inLayouts && std::is_base_of_v<Widget, cls> ? bit(NodeKind::kind) : 0)
#include <quorin/engine/node_kinds.def>
    ;

// Bounds of what a layout can mean: coordinates, sizes and angles in points
// or degrees; font sizes in points; cap insets in image pixels.
constexpr double kCoord = 1e6;
constexpr double kFontSize = 1000;
constexpr double kImagePixels = 16384;
// The low kNodeKindCount bits set: five kinds would give binary 11111. It takes in kinds that
// layouts may not name as well, unlike kWidgets, which is built from the layout kinds alone.
constexpr KindMask kAll = (KindMask{1} << kNodeKindCount) - 1;
constexpr KindMask kWidgets = kLayoutWidgets;
// The kinds whose "size" is a property of its own. The tree dump fetches this mask through
// findProperty("size") to decide whether a node's size is rounded before its placement is derived,
// so a change here also changes what the dump writes.
constexpr KindMask kSized =
    kAll & ~(bit(NodeKind::Node) | bit(NodeKind::Armature) | bit(NodeKind::ParticleSystem));
// List views and scroll views count as panels because the rows with this mask cast all three to
// Panel; a kind may join only if its class derives from Panel. The same holds for kScrolls and
// ScrollView.
constexpr KindMask kPanels =
    bit(NodeKind::Panel) | bit(NodeKind::ListView) | bit(NodeKind::ScrollView);
constexpr KindMask kScrolls = bit(NodeKind::ListView) | bit(NodeKind::ScrollView);
constexpr KindMask kImage = bit(NodeKind::ImageView);
constexpr KindMask kSprite = bit(NodeKind::Sprite);
constexpr KindMask kButton = bit(NodeKind::Button);
constexpr KindMask kText = bit(NodeKind::Text);
constexpr KindMask kBitmap = bit(NodeKind::BitmapText);
constexpr KindMask kField = bit(NodeKind::TextField);
constexpr KindMask kSlider = bit(NodeKind::Slider);
constexpr KindMask kArmature = bit(NodeKind::Armature);
constexpr KindMask kParticle = bit(NodeKind::ParticleSystem);

// An unchecked downcast: the node's kind must already be known to match T. For the table's
// functions that knowledge comes from the row's kind mask, so calling apply or read on a node
// outside the mask is undefined behaviour.
template <class T>
T& as(Node& n) {
  return static_cast<T&>(n);
}
template <class T>
const T& as(const Node& n) {
  return static_cast<const T&>(n);
}

// This and the next three helpers each fill the one member of PropValue that belongs to the value
// type: flag for Bool, number for Int and Number, text for String, and the array v for pairs,
// colours and rectangles. A read function must fill the member that its row's type names, since
// toJson looks at that one.
PropValue flag(bool b) {
  PropValue v;
  v.flag = b;
  return v;
}
PropValue num(double d) {
  PropValue v;
  v.number = d;
  return v;
}
PropValue str(std::string s) {
  PropValue v;
  v.text = std::move(s);
  return v;
}
// Components not given become 0, so two pairs with the same a and b also agree in c and d. The
// dump relies on such agreement when it compares a node's value with that of a fresh node to leave
// out defaults.
PropValue vec(double a, double b, double c = 0, double d = 0) {
  PropValue v;
  v.v[0] = a;
  v.v[1] = b;
  v.v[2] = c;
  v.v[3] = d;
  return v;
}
Vec2 v2(const PropValue& v) { return {v.v[0], v.v[1]}; }
Size sz(const PropValue& v) { return {v.v[0], v.v[1]}; }
// Each channel is cut to a whole number, and a double outside 0..255 has no defined conversion to
// a byte, so the range must have been checked before a value gets here.
Color3 c3(const PropValue& v) {
  return {static_cast<std::uint8_t>(v.v[0]), static_cast<std::uint8_t>(v.v[1]),
          static_cast<std::uint8_t>(v.v[2])};
}
// The order is x, y, width, height: [4, 6, 20, 10] becomes the origin (4, 6) and a size of 20 by
// 10. ofRect lists the members in the same order, so a rectangle survives being read and applied
// again.
Rect rect(const PropValue& v) { return {{v.v[0], v.v[1]}, {v.v[2], v.v[3]}}; }
PropValue ofColor(Color3 c) { return vec(c.r, c.g, c.b); }
PropValue ofSize(Size s) { return vec(s.width, s.height); }
PropValue ofRect(Rect r) { return vec(r.origin.x, r.origin.y, r.size.width, r.size.height); }
// Drops any fraction, so it counts on the Int rule that the number is whole and within the row's
// range. The largest upper bound of an Int row is 1 << 20, which fits an int.
int whole(const PropValue& v) { return static_cast<int>(v.number); }

using Apply = void (*)(Node&, const PropValue&);
using Read = std::optional<PropValue> (*)(const Node&);

// Most properties belong to one class; these build the pair of functions.
#define QUORIN_PROP(T, SET, GET)                     \
  [](Node& n, const PropValue& v) { as<T>(n).SET; }, \
      [](const Node& n) -> std::optional<PropValue> { return GET; }

// The columns are key, type, kinds, required kinds, step, lo, hi, apply and read. Row order
// matters: a row's position is its index in propertyIndex and so its bit in a PropertyMask, and
// the dump writes properties in this order. Where read is null too, the dump takes the value from
// elsewhere: the callback from its name map, the percentages and margins from the layout
// component. For a String, lo is the least length, so 1 refuses an empty name while 0 lets an
// empty "string" or "text" through.
const std::array kTable = {
    // --- step 2: the kind's own properties -------------------------------
    PropertyDef{"contentAdapt", ValueType::Bool, kWidgets, 0, 2, 0, 0,
                QUORIN_PROP(Widget, setContentAdaptEnabled(v.flag),
                            flag(as<Widget>(n).isContentAdaptEnabled()))},
    PropertyDef{"image", ValueType::String, kImage | kSprite, kImage | kSprite, 2, 1, 0,
                [](Node& n, const PropValue& v) {
                  if (n.kind() == NodeKind::ImageView) as<ImageView>(n).loadTexture(v.text);
                },  // a sprite is made from its file
                [](const Node& n) -> std::optional<PropValue> {
                  // The read covers both kinds although the apply acts on image views alone.
                  // "image" is required on both, so the dump writes the file even where it equals
                  // that of a fresh node.
                  return str(n.kind() == NodeKind::Sprite ? as<Sprite>(n).texture()
                                                          : as<ImageView>(n).texture());
                }},
    PropertyDef{"normal", ValueType::String, kButton, 0, 2, 1, 0,
                QUORIN_PROP(Button, loadTextureNormal(v.text), str(as<Button>(n).normalTexture()))},
    PropertyDef{
        "pressed", ValueType::String, kButton, 0, 2, 1, 0,
        QUORIN_PROP(Button, loadTexturePressed(v.text), str(as<Button>(n).pressedTexture()))},
    PropertyDef{
        "disabled", ValueType::String, kButton, 0, 2, 1, 0,
        QUORIN_PROP(Button, loadTextureDisabled(v.text), str(as<Button>(n).disabledTexture()))},
    PropertyDef{"barImage", ValueType::String, kSlider, 0, 2, 1, 0,
                QUORIN_PROP(Slider, loadProgressBarTexture(v.text),
                            str(as<Slider>(n).progressBarTexture()))},
    PropertyDef{"ballNormal", ValueType::String, kSlider, 0, 2, 1, 0,
                QUORIN_PROP(Slider, loadSlidBallTextureNormal(v.text),
                            str(as<Slider>(n).ballNormalTexture()))},
    PropertyDef{"ballPressed", ValueType::String, kSlider, 0, 2, 1, 0,
                QUORIN_PROP(Slider, loadSlidBallTexturePressed(v.text),
                            str(as<Slider>(n).ballPressedTexture()))},
    PropertyDef{"bitmapFont", ValueType::String, kBitmap, kBitmap, 2, 1, 0,
                QUORIN_PROP(BitmapText, setFntFile(v.text), str(as<BitmapText>(n).fntFile()))},
    PropertyDef{"flipX", ValueType::Bool, kImage, 0, 2, 0, 0,
                QUORIN_PROP(ImageView, setFlippedX(v.flag), flag(as<ImageView>(n).isFlippedX()))},
    PropertyDef{
        "clipping", ValueType::Bool, kPanels, bit(NodeKind::Panel), 2, 0, 0,
        QUORIN_PROP(Panel, setClippingEnabled(v.flag), flag(as<Panel>(n).isClippingEnabled()))},
    PropertyDef{
        "bgColorType", ValueType::Int, kPanels, 0, 2, 0, 1,
        QUORIN_PROP(Panel, setBackgroundColorType(static_cast<BackgroundColorType>(whole(v))),
                    num(static_cast<int>(as<Panel>(n).backgroundColorType())))},
    PropertyDef{
        "bgColor", ValueType::Color3, kPanels, 0, 2, 0, 0,
        QUORIN_PROP(Panel, setBackgroundColor(c3(v)), ofColor(as<Panel>(n).backgroundColor()))},
    PropertyDef{"bgOpacity", ValueType::Int, kPanels, bit(NodeKind::Panel), 2, 0, 255,
                QUORIN_PROP(Panel, setBackgroundColorOpacity(static_cast<std::uint8_t>(whole(v))),
                            num(as<Panel>(n).backgroundColorOpacity()))},
    PropertyDef{"direction", ValueType::Int, kScrolls, 0, 2, 0, 3,
                QUORIN_PROP(ScrollView, setDirection(static_cast<ScrollDirection>(whole(v))),
                            num(static_cast<int>(as<ScrollView>(n).direction())))},
    PropertyDef{"gravity", ValueType::Int, bit(NodeKind::ListView), 0, 2, 0, 5,
                QUORIN_PROP(ListView, setGravity(static_cast<ListGravity>(whole(v))),
                            num(static_cast<int>(as<ListView>(n).gravity())))},
    PropertyDef{"innerSize", ValueType::Pair, kScrolls, 0, 2, 0, kCoord,
                QUORIN_PROP(ScrollView, setInnerContainerSize(sz(v)),
                            ofSize(as<ScrollView>(n).innerContainerSizeSetting()))},
    PropertyDef{"percent", ValueType::Int, kSlider, 0, 2, 0, 100,
                QUORIN_PROP(Slider, setPercent(whole(v)), num(as<Slider>(n).percent()))},
    PropertyDef{"textArea", ValueType::Pair, kText, 0, 2, 0, kCoord,
                [](Node& n, const PropValue& v) { as<Text>(n).setTextAreaSize(sz(v)); },
                [](const Node& n) -> std::optional<PropValue> {
                  // A text without an area gives no value rather than a size of 0 by 0, and the
                  // dump then leaves the key out. An area of 0 by 0 that was set still reads as a
                  // value.
                  auto a = as<Text>(n).textAreaSize();
                  return a ? std::optional(ofSize(*a)) : std::nullopt;
                }},
    PropertyDef{"font", ValueType::String, kText | kField, 0, 2, 1, 0,
                [](Node& n, const PropValue& v) {
                  // Text and TextField are reached through separate casts, so the kind picks the
                  // class. The else branch stands for the one other kind in the row's mask;
                  // widening the mask without a new branch would send the added kind through the
                  // wrong cast. The other rows that branch on kind follow the same rule.
                  if (n.kind() == NodeKind::Text)
                    as<Text>(n).setFontName(v.text);
                  else
                    as<TextField>(n).setFontName(v.text);
                },
                [](const Node& n) -> std::optional<PropValue> {
                  return str(n.kind() == NodeKind::Text ? as<Text>(n).fontName()
                                                        : as<TextField>(n).fontName());
                }},
    PropertyDef{"fontSize", ValueType::Number, kText | kField, kText, 2, 1, kFontSize,
                [](Node& n, const PropValue& v) {
                  // Both kinds accept 1 to kFontSize points, but only Text is in the required
                  // mask: a text's size is dumped even at its default, a text field's only where
                  // it differs.
                  if (n.kind() == NodeKind::Text)
                    as<Text>(n).setFontSize(v.number);
                  else
                    as<TextField>(n).setFontSize(v.number);
                },
                [](const Node& n) -> std::optional<PropValue> {
                  return num(n.kind() == NodeKind::Text ? as<Text>(n).fontSize()
                                                        : as<TextField>(n).fontSize());
                }},
    PropertyDef{"string", ValueType::String, kText | kBitmap, kText | kBitmap, 2, 0, 0,
                [](Node& n, const PropValue& v) {
                  if (n.kind() == NodeKind::Text)
                    as<Text>(n).setString(v.text);
                  else
                    as<BitmapText>(n).setString(v.text);
                },
                [](const Node& n) -> std::optional<PropValue> {
                  return str(n.kind() == NodeKind::Text ? as<Text>(n).string()
                                                        : as<BitmapText>(n).string());
                }},
    PropertyDef{"outline", ValueType::Outline, kText, 0, 2, 0, kFontSize,
                [](Node& n, const PropValue& v) {
                  // An outline is the one type that uses two members: the colour's four channels
                  // sit in v and the width in number. A black outline two points wide arrives as v
                  // = 0, 0, 0, 255 with number = 2. The row's lo and hi bound the width, not the
                  // channels.
                  as<Text>(n).enableOutline(
                      {{static_cast<std::uint8_t>(v.v[0]), static_cast<std::uint8_t>(v.v[1]),
                        static_cast<std::uint8_t>(v.v[2]), static_cast<std::uint8_t>(v.v[3])},
                       v.number});
                },
                [](const Node& n) -> std::optional<PropValue> {
                  // No outline gives no value, so that the dump can tell it from an outline of
                  // width 0. Otherwise the members are filled just as apply expects them, colour
                  // in v and width in number.
                  const auto& o = as<Text>(n).outline();
                  if (!o) return std::nullopt;
                  PropValue v = vec(o->color.r, o->color.g, o->color.b, o->color.a);
                  v.number = o->width;
                  return v;
                }},
    PropertyDef{"hAlign", ValueType::Int, kText, 0, 2, 0, 2,
                QUORIN_PROP(Text, setTextHorizontalAlignment(static_cast<HAlign>(whole(v))),
                            num(static_cast<int>(as<Text>(n).hAlign())))},
    PropertyDef{"vAlign", ValueType::Int, kText, 0, 2, 0, 2,
                QUORIN_PROP(Text, setTextVerticalAlignment(static_cast<VAlign>(whole(v))),
                            num(static_cast<int>(as<Text>(n).vAlign())))},
    PropertyDef{
        "placeholder", ValueType::String, kField, 0, 2, 0, 0,
        QUORIN_PROP(TextField, setPlaceholder(v.text), str(as<TextField>(n).placeholder()))},
    PropertyDef{"maxLengthEnabled", ValueType::Bool, kField, 0, 2, 0, 0,
                QUORIN_PROP(TextField, setMaxLengthEnabled(v.flag),
                            flag(as<TextField>(n).isMaxLengthEnabled()))},
    PropertyDef{"maxLength", ValueType::Int, kField, 0, 2, 0, 1 << 20,
                QUORIN_PROP(TextField, setMaxLength(whole(v)), num(as<TextField>(n).maxLength()))},
    PropertyDef{"text", ValueType::String, kField, 0, 2, 0, 0,
                QUORIN_PROP(TextField, setString(v.text), str(as<TextField>(n).string()))},
    PropertyDef{"wrapAnywhere", ValueType::Bool, kField, 0, 2, 0, 0,
                QUORIN_PROP(TextField, setLineBreakWithoutSpace(v.flag),
                            flag(as<TextField>(n).isLineBreakWithoutSpace()))},
    PropertyDef{"titleFont", ValueType::String, kButton, 0, 2, 1, 0,
                QUORIN_PROP(Button, setTitleFontName(v.text), str(as<Button>(n).titleFontName()))},
    PropertyDef{
        "titleSize", ValueType::Number, kButton, kButton, 2, 1, kFontSize,
        QUORIN_PROP(Button, setTitleFontSize(v.number), num(as<Button>(n).titleFontSize()))},
    PropertyDef{"titleColor", ValueType::Color3, kButton, 0, 2, 0, 0,
                QUORIN_PROP(Button, setTitleColor(c3(v)), ofColor(as<Button>(n).titleColor()))},
    PropertyDef{"titleText", ValueType::String, kButton, 0, 2, 0, 0,
                QUORIN_PROP(Button, setTitleText(v.text), str(as<Button>(n).titleText()))},
    PropertyDef{"scale9", ValueType::Bool, kImage | kButton, 0, 2, 0, 0,
                [](Node& n, const PropValue& v) {
                  if (n.kind() == NodeKind::Button)
                    as<Button>(n).setScale9Enabled(v.flag);
                  else
                    as<ImageView>(n).setScale9Enabled(v.flag);
                },
                [](const Node& n) -> std::optional<PropValue> {
                  return flag(n.kind() == NodeKind::Button ? as<Button>(n).isScale9Enabled()
                                                           : as<ImageView>(n).isScale9Enabled());
                }},
    PropertyDef{"capInsets", ValueType::Rect, kImage | kButton, 0, 2, 0, kImagePixels,
                [](Node& n, const PropValue& v) {
                  // The four numbers are in image pixels, hence the bound kImagePixels instead of
                  // kCoord, and lo = 0 rules out negative insets. The switch that turns nine-part
                  // scaling on is the separate "scale9" row before this one.
                  if (n.kind() == NodeKind::Button)
                    as<Button>(n).setCapInsets(rect(v));
                  else
                    as<ImageView>(n).setCapInsets(rect(v));
                },
                [](const Node& n) -> std::optional<PropValue> {
                  return ofRect(n.kind() == NodeKind::Button ? as<Button>(n).capInsets()
                                                             : as<ImageView>(n).capInsets());
                }},
    PropertyDef{"touch", ValueType::Bool, kWidgets, 0, 2, 0, 0,
                QUORIN_PROP(Widget, setTouchEnabled(v.flag), flag(as<Widget>(n).isTouchEnabled()))},
    // --- step 4: what differs from the common defaults -------------------
    PropertyDef{"visible", ValueType::Bool, kAll, 0, 4, 0, 0,
                [](Node& n, const PropValue& v) { n.setVisible(v.flag); },
                [](const Node& n) -> std::optional<PropValue> { return flag(n.isVisible()); }},
    PropertyDef{"anchor", ValueType::Pair, kAll, 0, 4, -kCoord, kCoord,
                [](Node& n, const PropValue& v) { n.setAnchorPoint(v2(v)); },
                [](const Node& n) -> std::optional<PropValue> {
                  // The row has the bounds of a coordinate, not 0 to 1, so an anchor outside the
                  // node such as [-0.5, 1.5] is within range.
                  return vec(n.anchorPoint().x, n.anchorPoint().y);
                }},
    PropertyDef{"position", ValueType::Pair, kAll, 0, 4, -kCoord, kCoord,
                [](Node& n, const PropValue& v) { n.setPosition(v2(v)); },
                [](const Node& n) -> std::optional<PropValue> {
                  // Gives plain coordinates even for a node placed by percentage. The dump then
                  // adds "percentPosition" where the stored percentage departs from what this
                  // position implies.
                  return vec(n.position().x, n.position().y);
                }},
    PropertyDef{"color", ValueType::Color3, kAll, 0, 4, 0, 0,
                [](Node& n, const PropValue& v) { n.setColor(c3(v)); },
                [](const Node& n) -> std::optional<PropValue> { return ofColor(n.color()); }},
    PropertyDef{
        "scale", ValueType::Pair, kAll, 0, 4, -kCoord, kCoord,
        [](Node& n, const PropValue& v) { n.setScale(v.v[0], v.v[1]); },
        [](const Node& n) -> std::optional<PropValue> { return vec(n.scaleX(), n.scaleY()); }},
    PropertyDef{"rotationSkew", ValueType::Pair, kAll, 0, 4, -kCoord, kCoord,
                [](Node& n, const PropValue& v) { n.setRotationSkew(v.v[0], v.v[1]); },
                [](const Node& n) -> std::optional<PropValue> {
                  return vec(n.rotationSkew().x, n.rotationSkew().y);
                }},
    PropertyDef{
        "opacity", ValueType::Int, kAll, 0, 4, 0, 255,
        [](Node& n, const PropValue& v) { n.setOpacity(static_cast<std::uint8_t>(whole(v))); },
        [](const Node& n) -> std::optional<PropValue> { return num(n.opacity()); }},
    PropertyDef{"textColor", ValueType::Color3, kText, 0, 4, 0, 0,
                QUORIN_PROP(Text, setTextColor(c3(v)), ofColor(as<Text>(n).textColor()))},
    // --- step 5: the callback (the builder asks the provider) ------------
    PropertyDef{"callback", ValueType::String, kWidgets, 0, 5, 1, 0, nullptr, nullptr},
    // --- step 6: the layout component (applied by the builder) -----------
    PropertyDef{"positionPercentEnabled", ValueType::BoolPair, kAll, 0, 6, 0, 0, nullptr,
                [](const Node& n) -> std::optional<PropValue> {
                  // A node without a layout component and one with both switches off read alike,
                  // as no value, so the dump writes the key only when at least one axis is
                  // switched on.
                  const LayoutComponent* l = n.layoutComponent();
                  if (!l || (!l->isPositionPercentXEnabled() && !l->isPositionPercentYEnabled()))
                    return std::nullopt;
                  // The two switches are stored as 1 and 0, and toJson turns them back by testing
                  // against 0: x on and y off is read as 1, 0 and written as [true, false].
                  return vec(l->isPositionPercentXEnabled(), l->isPositionPercentYEnabled());
                }},
    PropertyDef{"percentPosition", ValueType::Pair, kAll, 0, 6, -kCoord, kCoord, nullptr, nullptr},
    PropertyDef{"percentSize", ValueType::Pair, kAll, 0, 6, 0, kCoord, nullptr, nullptr},
    PropertyDef{"size", ValueType::Pair, kSized, 0, 6, 0, kCoord, nullptr,
                [](const Node& n) -> std::optional<PropValue> {
                  // A text that sizes itself keeps its own measure, so the size its layout gave is
                  // preferred where one was recorded. With 120 by 24 recorded and 118 by 23
                  // measured, the value is 120 by 24; other nodes, and texts with nothing
                  // recorded, give their content size.
                  return ofSize(recordedTextSize(n).value_or(n.contentSize()));
                }},
    PropertyDef{"margins", ValueType::Margins, kAll, 0, 6, -kCoord, kCoord, nullptr, nullptr},
    // --- step 7: armatures, blend functions ------------------------------
    PropertyDef{
        "armatureFile", ValueType::String, kArmature, kArmature, 7, 1, 0, nullptr,
        [](const Node& n) -> std::optional<PropValue> { return str(as<Armature>(n).dataFile()); }},
    PropertyDef{"armatureName", ValueType::String, kArmature, kArmature, 7, 1, 0, nullptr,
                [](const Node& n) -> std::optional<PropValue> {
                  return str(as<Armature>(n).armatureName());
                }},
    PropertyDef{"movement", ValueType::String, kArmature, kArmature, 7, 1, 0, nullptr,
                [](const Node& n) -> std::optional<PropValue> {
                  // Reads the movement the animation is on now. If it has changed since the node
                  // was built, the dump names the current one and not the one from the layout.
                  return str(as<Armature>(n).animation().currentMovementID());
                }},
    PropertyDef{"particleFile", ValueType::String, kParticle, kParticle, 1, 1, 0, nullptr,
                [](const Node& n) -> std::optional<PropValue> {
                  // This row belongs to step 1 although it stands among the rows of step 7: the
                  // step column decides, not the place in the table. With no apply function, the
                  // file is the builder's to handle.
                  return str(as<ParticleSystem>(n).file());
                }},
    PropertyDef{
        "blend", ValueType::Blend, kSprite | kParticle, kSprite | kParticle, 7, 0,
        BlendFunc::kOneMinusConstantAlpha,
        [](Node& n, const PropValue& v) {
          // The conversion to unsigned needs numbers that are not negative, which lo = 0 ensures.
          // The range by itself does not make a number a blend factor; checkNodes is declared to
          // refuse those that are none.
          const BlendFunc b{static_cast<std::uint32_t>(v.v[0]), static_cast<std::uint32_t>(v.v[1])};
          if (n.kind() == NodeKind::Sprite)
            as<Sprite>(n).setBlendFunc(b);
          else
            as<ParticleSystem>(n).setBlendFunc(b);
        },
        [](const Node& n) -> std::optional<PropValue> {
          const BlendFunc b = n.kind() == NodeKind::Sprite ? as<Sprite>(n).blendFunc()
                                                           : as<ParticleSystem>(n).blendFunc();
          // Source first, destination second, the order apply takes them in. The property is
          // required on both kinds, so the dump writes the pair even when it is the default.
          return vec(b.src, b.dst);
        }},
};

#undef QUORIN_PROP

// A PropertyMask has 64 bits and each row needs one. A 65th row stops the build here, where
// otherwise its bit would be shifted out of the mask.
static_assert(kTable.size() <= std::numeric_limits<PropertyMask>::digits,
              "the properties must fit a property mask");

}  // namespace

// The span views static storage, so pointers to its rows stay valid and can be handed to
// propertyIndex.
std::span<const PropertyDef> propertyTable() { return kTable; }

// Goes by address, not by key: a copy of a row gives -1, as do null and the position just past the
// end, while the first row gives 0.
int propertyIndex(const PropertyDef* def) {
  // std::less orders any two pointers, even into unrelated objects, where the built-in < gives no
  // dependable answer. The subtraction below is defined only within one array, so it has to wait
  // until the range test has passed.
  const std::less<const PropertyDef*> before;
  if (!def || before(def, kTable.data()) || !before(def, kTable.data() + kTable.size())) return -1;
  return static_cast<int>(def - kTable.data());
}

// Empty for any other kind, for a text that does not size itself, and for one whose layout
// component is absent or holds no size. The kind is tested first because the cast to Text is
// unchecked. The dump also uses the result as a sign: a recorded size is written even if it equals
// the default.
std::optional<Size> recordedTextSize(const Node& node) {
  if (node.kind() != NodeKind::Text || !as<Text>(node).isAutoSized()) return std::nullopt;
  const LayoutComponent* layout = node.layoutComponent();
  return layout ? layout->layoutSize() : std::nullopt;
}

// A linear search for an exact, case-sensitive match; if a key stood in the table twice, the later
// row would never be found. The dump looks up "size" here and uses the result without a null test,
// so that key must stay in the table.
const PropertyDef* findProperty(std::string_view key) {
  for (const PropertyDef& d : kTable)
    if (d.key == key) return &d;
  return nullptr;
}

bool isLayoutKind(NodeKind kind) { return (kLayoutKinds & bit(kind)) != 0; }

std::optional<NodeKind> kindFromName(std::string_view name) {
// Each row of the list becomes one if statement. A kind that layouts may not name fails on
// inLayouts, so its name gives the same empty result as an unknown one.
#define QUORIN_NODE_KIND(kind, cls, kindName, inLayouts, make) \
  if (inLayouts && name == kindName) return NodeKind::kind;
#include <quorin/engine/node_kinds.def>
  return std::nullopt;
}

Node::Ptr makeNodeOfKind(NodeKind kind, const std::string& file) {
  // Each row of the list becomes a case, and only the make expression of the chosen kind is
  // evaluated. Kinds that layouts may not name are included, since the dump makes a fresh node of
  // every kind to compare with.
  switch (kind) {
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) \
  case NodeKind::kind:                                     \
    return make;
#include <quorin/engine/node_kinds.def>
  }
  // Reached only by a value that matches no kind in the list, which yields a plain node instead of
  // null.
  return Node::create();
}

}  // namespace quorin::stu
