#pragma once
// The rich-text and edit-box widgets of the helpers, and texts from the
// language pack put on text widgets. The markup they show is written by
// markup.hpp.
//
//   auto panel = quorin::engine::Node::create();
//   panel->setContentSize({300, 80});
//   quorin::gameui::createRichText(panel, {quorin::gameui::RET("won 5 gold", 20, {})});

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// Empties `pnl` and adds a rich text of its size, top-left corner at the
/// panel's top-left corner (anchor (0, 1)), fixed to that size, holding the
/// elements in order. A null panel: nothing happens and null is returned.
engine::RichText::Ptr createRichText(const engine::Node::Ptr& pnl,
                                     const std::vector<engine::RichElementText>& rtes);
/// As createRichText for a scroll view, with anchor (0, 0.2) at
/// (0, height - 5). With `n` below 10 the inner container becomes 600 x 220
/// at (0, -0.8 x height - 5) and bounce and touch go off; from 10 up, or
/// without `n`, the view's settings stay.
engine::RichText::Ptr createRichText2(const engine::ScrollView::Ptr& pnl,
                                      const std::vector<engine::RichElementText>& rtes,
                                      std::optional<double> n);
/// A text element: tag 1, `color` (black when missing), opacity 255, the
/// font "assetsRes/xtzt.ttf" at `size` (25 when missing).
engine::RichElementText RET(const std::optional<std::string>& text, std::optional<double> size,
                            const zero::Value& color);
/// Adds to `pnl` an edit box of its size, centred, named "editMes", with the
/// background "assetsRes/res/beijing/beijing130.png", the text `txt`, the
/// font "assetsRes/xtzt.ttf" at `fontSize` in `color`, the placeholder
/// `holder` at `fontSize`, the maximum length `maxNum` when given, a done
/// return key and editBoxTextEventHandle as handler. `typeset` is not used.
/// A missing font size or colour keeps the box's own.
void createEditBox(const engine::Node::Ptr& pnl, const std::optional<std::string>& txt,
                   const zero::Value& color, const std::optional<std::string>& holder,
                   std::optional<double> fontSize, std::optional<int> maxNum,
                   const zero::Value& typeset);
/// The edit box's handler: on "return" the box's text becomes getTextNum's;
/// other events change nothing.
void editBoxTextEventHandle(const std::string& event, engine::EditBox& box);
/// The box's text through the app's filterSpecChars.
std::string getTextNum(const engine::EditBox& box);
/// Sets the text widget's string to the language pack's text of `key` when
/// the pack has an entry; a missing key counts as the empty text.
void changeTextContent(const engine::Text::Ptr& uitext, const std::optional<std::string>& key);

namespace adapt_detail {
/// A list of text elements, each a table as RET's entry gives it (tag,
/// color, opacity, text, fontName, fontSize); nil is the empty list.
template <>
struct Arg<std::vector<engine::RichElementText>> {
  static constexpr std::string_view kind = "table";
  static std::vector<engine::RichElementText> from(const Value& v, std::string_view h,
                                                   std::size_t i);
};
}  // namespace adapt_detail

}  // namespace quorin::gameui
