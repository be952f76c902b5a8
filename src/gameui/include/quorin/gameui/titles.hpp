#pragma once
// Titles and VIP marks: the title banner and VIP badge images (chosen by
// server switches and the VIP art version), the fixed colours and chat
// backgrounds by title, whether a title shows its label, and the offline
// title tag of a chat row.
//
//   auto c = quorin::gameui::getChenghaoColor(12);  // {19, 89, 217}, outline {255, 219, 185}
//   int bg = quorin::gameui::getChenghaoChatBg(22);   // 2
//
// A title id is read as a number (a text that is one counts); nil, and any
// other value, is title 0.

#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/engine/types.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The chat row's named value holding its offline title tag.
inline constexpr std::string_view kOfflineChImg = "offlineChImg";

/// "assetsRes/res/player/headline/" + val + "_1.png" when the switch
/// "isShowNewTitle" is present (any value), else + ".png".
std::string getUserTitle1IconUrl(PathId val);
/// "assetsRes/res/vip/vip" + val + ".png" (new art) when isNewVip is 2, or
/// when the player's `banben` has a `vipver` other than nil and 1; else
/// + "_1.png" (old art).
std::string getVipIconUrl(PathId val);
/// "assetsRes/res/role/t_v9.png" for VIP 9, ".../t_v10.png" for 10,
/// ".../t_v0.png" for every other level.
std::string getVIPIcon(const zero::Value& vip);

/// A title's text colour and, for some titles, an outline colour.
struct ChenghaoColor {
  engine::Color3 text;
  std::optional<engine::Color3> outline;
  friend bool operator==(const ChenghaoColor&, const ChenghaoColor&) = default;
};
/// The colours of a title; titles outside the table (0 included) get
/// (61, 21, 13) without outline.
ChenghaoColor getChenghaoColor(const zero::Value& chenghao);
/// The chat background kind of a title, 0 to 3.
int getChenghaoChatBg(const zero::Value& chenghao);
/// Whether the title shows its label: it has a row in the sheet "fashion"
/// whose `type` is not 0.
bool getIsShowChengHao(const zero::Value& chenghao);

/// Shows the offline title tag of a chat row (`box`): hides the row's tag,
/// then for each entry of `offlineCh` (titles separated by ",") that reads as
/// a number above 3, shows the tag (made on first use: an image widget
/// anchored at (0, 0.5), kept as `offlineChImg`; a tag no longer attached to
/// the row counts as none), loads "newTag" + number and places it beside the
/// visible title image, else beside the visible VIP image, else after the
/// name; the last such entry stays shown. In the last case the tag takes the
/// VIP image's y, as rows line the name up with the VIP mark. A missing node
/// counts as hidden; a null box does nothing, and the last case without name
/// or VIP node leaves the tag where it is.
void setOfflineCh(const engine::Node::Ptr& box, const engine::Node::Ptr& chImg,
                  const engine::Node::Ptr& vipImg, const engine::Node::Ptr& nameText,
                  const zero::Value& offlineCh, bool isMy, bool isCrossChat);

}  // namespace quorin::gameui
