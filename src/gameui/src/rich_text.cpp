/*
 * Turns script text elements into rich text inside a panel, and sets up edit boxes and translated
 * labels. An element travels as a table: RET fills one with defaults, retEntry hands it to
 * scripts, and the Arg reader turns a list of such tables back into structs for createRichText and
 * createRichText2. Both go through makeRichText, which empties the panel but leaves attaching the
 * new text to them. An edit box keeps its link to this code through the registered
 * editBoxTextEventHandle, which filters what was typed once entry ends.
 */
#include <quorin/gameui/rich_text.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include <quorin/app/app.hpp>
#include <quorin/app/framework.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/zero/table.hpp>

#include "script_values.hpp"

namespace quorin::gameui {

namespace {

constexpr std::string_view kFont = "assetsRes/xtzt.ttf";
constexpr std::string_view kEditBackground = "assetsRes/res/beijing/beijing130.png";

std::string textOrEmpty(const Value& v) { return adapt_detail::textOf(v).value_or(""); }

}  // namespace

namespace adapt_detail {

// A list of text elements, each a table as RET gives it.
std::vector<engine::RichElementText> Arg<std::vector<engine::RichElementText>>::from(
    const Value& v, std::string_view h, std::size_t i) {
  std::vector<engine::RichElementText> out;
  // Nil reads as an empty list, so the create functions still clear the panel and add an empty
  // text.
  if (v.isNil()) return out;
  const zero::Table* t = v.asTable();
  if (!t) badArgument(h, i, "a list of text elements", v);
  // Script lists count from 1, hence the start at 1 and the inclusive end.
  for (std::size_t k = 1; k <= t->length(); ++k) {
    const zero::Table* e = t->get(Value(static_cast<std::int64_t>(k))).asTable();
    if (!e) badArgument(h, i, "a list of text elements (tables)", v);
    engine::RichElementText r;
    const double tag = numberOf(e->get(Value("tag"))).value_or(0);
    // Written as a negated range test so that NaN fails it too; casting a double outside the int
    // range is undefined. A fraction passes and is cut toward zero, so 2.7 becomes 2.
    if (!(tag >= std::numeric_limits<int>::min() && tag <= std::numeric_limits<int>::max()))
      badArgument(h, i, "a list of text elements (tags in the int range)", v);
    r.tag = static_cast<int>(tag);
    // A colour that cannot be read becomes white here but black in RET. Elements made by RET
    // always carry a colour, so this default matters for tables a script writes by hand.
    r.color = color3Of(e->get(Value("color"))).value_or(engine::kWhite);
    const double opacity = numberOf(e->get(Value("opacity"))).value_or(255);
    // clamp lets NaN through and casting NaN to an integer is undefined, so NaN is caught first
    // and counts as opaque. Otherwise 300 gives 255 and 127.9 gives 127.
    r.opacity =
        std::isnan(opacity) ? 255 : static_cast<std::uint8_t>(std::clamp(opacity, 0.0, 255.0));
    r.text = textOrEmpty(e->get(Value("text")));
    r.fontName = textOrEmpty(e->get(Value("fontName")));
    r.fontSize = numberOf(e->get(Value("fontSize"))).value_or(0);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace adapt_detail

namespace {

engine::RichText::Ptr makeRichText(engine::Node& pnl,
                                   const std::vector<engine::RichElementText>& rtes,
                                   engine::Vec2 anchor, engine::Vec2 position) {
  // The panel keeps nothing from before: whatever else was added to it goes too, not just an
  // earlier text.
  pnl.removeAllChildren();
  auto rt = engine::RichText::create();
  rt->setAnchorPoint(anchor);
  rt->setPosition(position);
  rt->setFixedSize(pnl.contentSize());
  for (const engine::RichElementText& e : rtes) rt->pushBackElement(e);
  return rt;
}

}  // namespace

engine::RichText::Ptr createRichText(const engine::Node::Ptr& pnl,
                                     const std::vector<engine::RichElementText>& rtes) {
  if (!pnl) return nullptr;
  // The text has the panel's size, so its anchor {0, 1} at y = height makes the two boxes
  // coincide: with height 100 it spans y 0 to 100.
  auto rt = makeRichText(*pnl, rtes, {0, 1}, {0, pnl->contentSize().height});
  pnl->addChild(rt);
  return rt;
}

engine::RichText::Ptr createRichText2(const engine::ScrollView::Ptr& pnl,
                                      const std::vector<engine::RichElementText>& rtes,
                                      std::optional<double> n) {
  if (!pnl) return nullptr;
  const double h = pnl->contentSize().height;
  // With the anchor at a fifth of its height, the text spans y from 0.8 * h - 5 to 1.8 * h - 5;
  // for h = 100 that is 75 to 175. The container offset of -0.8 * h - 5 below is matched to this,
  // so change the two together.
  auto rt = makeRichText(*pnl, rtes, {0, 0.2}, {0, h - 5});
  // Only a given n below 10 fixes the scroll view in place. With no n, or 10 and more, its
  // container, bounce and touch settings stay as the caller left them.
  if (n && *n < 10) {
    pnl->setInnerContainerSize({600, 220});
    pnl->setInnerContainerPosition({0, -0.8 * h - 5});
    pnl->setBounceEnabled(false);
    pnl->setTouchEnabled(false);
  }
  pnl->addChild(rt);
  return rt;
}

engine::RichElementText RET(const std::optional<std::string>& text, std::optional<double> size,
                            const Value& color) {
  engine::RichElementText e;
  e.tag = 1;
  e.color = color3Of(color).value_or(engine::kBlack);
  e.opacity = 255;
  e.text = text.value_or("");
  e.fontName = std::string(kFont);
  e.fontSize = size.value_or(25);
  return e;
}

// Centres a box of the panel's size in it. Existing children stay, so calling this twice on one
// panel gives two boxes.
void createEditBox(const engine::Node::Ptr& pnl, const std::optional<std::string>& txt,
                   const Value& color, const std::optional<std::string>& holder,
                   std::optional<double> fontSize, std::optional<int> maxNum, const Value&) {
  if (!pnl) return;
  const engine::Size size = pnl->contentSize();
  auto box = engine::EditBox::create(size, std::string(kEditBackground));
  box->setPosition({size.width / 2, size.height / 2});
  if (maxNum) box->setMaxLength(*maxNum);
  box->setText(txt.value_or(""));
  box->setFontName(std::string(kFont));
  if (fontSize) {
    box->setFontSize(*fontSize);
    box->setPlaceholderFontSize(*fontSize);
  }
  // A colour without readable r, g and b leaves the box's own font colour alone.
  if (const auto c = color3Of(color)) box->setFontColor(*c);
  box->setPlaceholder(holder.value_or(""));
  box->setReturnType(engine::KeyboardReturnType::Done);
  box->setName("editMes");
  // Registered after setText, so the starting text is not passed through the filter.
  box->registerEventHandler(&editBoxTextEventHandle);
  pnl->addChild(box);
}

void editBoxTextEventHandle(const std::string& event, engine::EditBox& box) {
  // Filtering waits for "return", so the text is not rewritten under the user while typing.
  if (event == "return") box.setText(getTextNum(box));
}

std::string getTextNum(const engine::EditBox& box) { return app::filterSpecChars(box.text()); }

void changeTextContent(const engine::Text::Ptr& uitext, const std::optional<std::string>& key) {
  if (!uitext) return;
  const std::string k = key.value_or("");
  std::string text = app::lang(k);
  // A result equal to the key is taken as "no translation", and the label then keeps the text it
  // has.
  if (text != k) uitext->setString(std::move(text));
}

// ---- table entries ----------------------------------------------------------------------

namespace {

// The keys written here are the ones the Arg reader looks up; rename one only in both places.
Value retEntry(const std::optional<std::string>& text, std::optional<double> size,
               const Value& color) {
  const engine::RichElementText e = RET(text, size, color);
  zero::TableRef t = zero::Table::make();
  t->set(Value("tag"), Value(e.tag));
  t->set(Value("color"), colorValue(e.color));
  // std::uint8_t is a character type, so it is widened to int to be stored as a number.
  t->set(Value("opacity"), Value(static_cast<int>(e.opacity)));
  t->set(Value("text"), Value(e.text));
  t->set(Value("fontName"), Value(e.fontName));
  t->set(Value("fontSize"), Value(e.fontSize));
  return Value(std::move(t));
}

}  // namespace

// Scripts get retEntry under the name RET, because they work with tables and not with
// RichElementText.
QUORIN_HELPERS(rich_text, QUORIN_HELPER(createRichText), QUORIN_HELPER(createRichText2),
               QUORIN_HELPER_AS(retEntry, RET), QUORIN_HELPER(createEditBox),
               QUORIN_HELPER(changeTextContent))

}  // namespace quorin::gameui
