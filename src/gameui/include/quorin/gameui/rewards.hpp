#pragma once
// Rewards and item icons: rows of item icons, a single item with its glowing
// frame, the fading toast "window/window8", and the renaming of pending
// awards. Items come from the universe proxy and awards from the award proxy
// of the current app.
//
//   auto box = quorin::engine::Node::create();
//   quorin::gameui::showRewardItems(box, items, true, false, std::nullopt);
//   // one ThingIcon per entry, centres 135 apart, centred on x 0 at y 6

#include <optional>
#include <string_view>

#include <quorin/app/framework.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/gameui/adapt.hpp>

namespace quorin::gameui {

/// The armature of the glowing frame around an icon, and its scale.
inline constexpr std::string_view kRewardFrameArmature = "frame";
inline constexpr double kRewardFrameScale = 1.3;

/// Sets the scale of `box` (1 when missing) and adds one ThingIcon per entry
/// of the list `itemList`, in order, at x = -(115n + 20(n - 1)) / 2 + 57.5 +
/// 135(i - 1), y 6. With `isShowInfo` a tap on an icon opens the item's
/// pop-up (pickShow with the facade), else the icons take no touches. With
/// `isEffect` each icon gets the glowing frame playing its first movement as
/// its data says. A null box: nothing.
void showRewardItems(const engine::Node::Ptr& box, const Value& itemList, bool isShowInfo,
                     bool isEffect, std::optional<double> scale);

/// A ThingIcon of the universe proxy's record for the entry's `kind` and
/// `id`, its `count` set to the entry's, with pickShow(`zero`). An entry
/// without `tip` gets `tip` 1; with `tip` 1 the icon gets the glowing frame,
/// looping its first movement. Nil when `val` is no table or record.
app::ThingIcon::Ptr createItem(const Value& val, const Value& zero);

/// A new image widget showing `url` when the file exists, else the default
/// item icon; nothing is logged.
engine::ImageView::Ptr getThingIcon(std::string_view url);

/// Builds "window/window8", moves its node `box` into `box` at (x, -y) of
/// the screen centre, fills its descendant "box1" with a rich text of the
/// elements `rtes` (createRichText; a list of text elements as RET's table
/// entry gives them) and runs delayAndFadeOut on it with 3 seconds. Stops
/// early, doing nothing, when the box is null or the layout is missing.
void showWindow8(const engine::Node::Ptr& box, const Value& rtes);

/// Every pending award whose `id` and `kind` equal the arguments gets
/// `name` = `text` and `sname` = "txt".
void setFloatItem(const Value& id, const Value& kind, const Value& text);

/// Sets the title text of the button. A null button: nothing.
void txtBtn(const engine::Button::Ptr& btn, std::string_view txt);

}  // namespace quorin::gameui
