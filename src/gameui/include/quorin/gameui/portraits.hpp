#pragma once
// Dressed portraits: the pictures of servants and wives on a caller's widget,
// the dress images that replace them, and the skeletal actor laid over a
// widget for a dress of stage 3 and above.
//
// A portrait widget is still (no `actor`; it shows the chosen picture) or
// skeletal (an actor child playing over it, its own picture the transparent
// image, its size fixed). The widget keeps two named values: `actor`, the
// actor shown over it, and `actorResAtlas`, that actor's ".atlas" path.
//
//   auto img = quorin::engine::ImageView::create();
//   auto vo = quorin::zero::Table::make();
//   vo->set("heroid", 7);
//   quorin::gameui::setServantImg(img, quorin::zero::Value(vo));
//   // img shows "assetsRes/res/disciple/whole/7.png" (when the file exists),
//   // or the dress image of the dress servant 7 wears.
//
// Where the rules leave room:
// - A skinVO whose dress row the dress proxy lacks removes the actor and, in
//   the setters, loads the still picture in the same call (no blank widget).
// - A stage below 3 does not leave the skeletal state: a caller that moves a
//   widget from a skeletal to a still dress clears the actor first
//   (pureImgActor, or canUpdateImg of setServantImg).
// - "Sized to its texture": after a good load an image widget takes the
//   picture's pixel size when the context or the file service knows it; the
//   transparent picture of a skeletal widget is loaded without that, and the
//   widget gets its fixed size.
// - Without a uid the flag "dressOff" reads false. An id that is neither a
//   number nor a text (a value object without `heroid`/`wid`/`id`, a skin id
//   of nil) makes the call do nothing.
//
// The plain dress image builders (getServantfullDressImgUrl, ...) are rows of
// path_table.def (paths.hpp). Every helper reaches the game through the
// current app's proxies on each call and keeps nothing between calls; none
// raises.

#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// A skeletal skin: a skeleton file and its atlas, one stem with ".json" and
/// ".atlas". As a script-layer value it is the table {json = .., atlas = ..}.
struct SkeletalPair {
  std::string json;
  std::string atlas;

  /// The pair of `stem`.
  static SkeletalPair of(std::string_view stem);
  /// The table {json, atlas}.
  operator zero::Value() const;  // NOLINT: a pair is handed to scripts as a table
  friend bool operator==(const SkeletalPair&, const SkeletalPair&) = default;
};

/// The named values a portrait widget keeps.
inline constexpr std::string_view kActorKey = "actor";
inline constexpr std::string_view kActorAtlasKey = "actorResAtlas";

/// Dress types of isDynamicSkin.
inline constexpr int kServantDress = 1;
inline constexpr int kWifeDress = 2;

// --- decisions and paths ----------------------------------------------------

/// Whether the nodress set of wife images is shown: false before login;
/// true when the switch "isHideNoDress" is absent or 0, or above 1 with the
/// user's `vip` at least that value; false otherwise.
bool isOpenNoDress();
/// ".../dress/wifenodress/" + id + ".png" when isOpenNoDress, else
/// ".../dress/wifefull/" + id + ".png".
std::string getWifenodressDressImgUrl(PathId id);
/// ".../beauty/nodress/" + id + ".png" when isOpenNoDress, else
/// ".../beauty/dress/" + id + ".png".
std::string getWifeIconUrl1(PathId id);
/// "assetsRes/res/dress/ui/touMing.png", the transparent picture.
std::string getTouMingPng();
/// Stem "dynamicSkin/wife/jiarenweituoyi" + skinId.
SkeletalPair getWifeDynamicSkinImgPath(PathId skinId);
/// Stem "dynamicSkin/wife/jiarentuoyi" + skinId.
SkeletalPair getWifeDynamicNoDressSkinImgPath(PathId skinId);
/// Stem "dynamicSkin/servant/servant" + skinId.
SkeletalPair getServantDynamicSkinImgPath(PathId skinId);

// --- portrait setters -------------------------------------------------------
// `vo` is a servant value object (`heroid`, else `id`) or a wife value object
// (`wid`, else `id`), with `skinVO`, the dress it wears, when present. A given
// `dressVO` (a record with `id` and `step`) shows a dress of another player;
// without it the dress comes from the servant or wife proxy. A nil `vo` or
// widget returns at once. Pictures go on an image widget sized to its texture
// (loadExternalTexture), on a button as its normal image.

/// The servant's full figure, with dress and skeletal skin. With
/// `canUpdateImg`, the actor is removed before anything else (also for a nil
/// `vo`).
void setServantImg(const engine::Widget::Ptr& img, const zero::Value& vo,
                   const zero::Value& dressVO = {}, bool canUpdateImg = false);
/// The wife's full figure, with dress and skeletal skin.
void setWifeImg(const engine::Widget::Ptr& img, const zero::Value& vo,
                const zero::Value& dressVO = {});
/// The wife's nodress figure (dress from the wife proxy), always loaded, then
/// the nodress skeletal skin.
void setWifeNodressImg(const engine::Widget::Ptr& img, const zero::Value& vo);
/// The wife's backdrop, with the dress from the wife proxy; no skeletal skin.
void setWifebackdropImg(const engine::Widget::Ptr& img, const zero::Value& vo);
/// The wife's head, with dress; no skeletal skin.
void setWifeHeadImg(const engine::Widget::Ptr& img, const zero::Value& vo,
                    const zero::Value& dressVO = {});
/// The servant's head, with dress; the circular images when `isRound` is
/// exactly true. With no widget it returns the path and loads nothing; with
/// one it loads the path and returns nothing (also for a nil `vo`).
std::optional<std::string> setServantIcon(const engine::Widget::Ptr& img, const zero::Value& vo,
                                          const zero::Value& dressVO = {},
                                          const zero::Value& isRound = {});
/// The servant's head on `box`'s child "face" (setServantIcon, no dress
/// record); unless `isRound` is exactly true, `box` itself then gets the
/// seniority frame of the record's `senior`, without a file test.
void forServantFace(const engine::ImageView::Ptr& box, const zero::Value& vo,
                    const zero::Value& isRound = {});

// --- the skeletal layer -----------------------------------------------------

/// The skeletal layer for `vo.skinVO`: the dress row (wife rows for type 2,
/// servant rows for type 1) decides; a row of stage 3 or more shows the
/// skin, no row removes the actor. Without `skinVO`, or for another type,
/// nothing happens.
void isDynamicSkin(const engine::Widget::Ptr& img, const zero::Value& vo,
                   const zero::Value& dressType, const zero::Value& nodress = {});
/// Shows the skin `skinId` over the widget when `dt` is 1 and the player has
/// not switched skeletal skins off ("dressOff" + uid in local storage). The
/// skin already shown (same atlas) is left as it is.
void isDynamicSkinWithDt(const engine::Widget::Ptr& img, const zero::Value& skinId,
                         const zero::Value& dt, const zero::Value& dressType,
                         const zero::Value& nodress = {});
/// Removes the widget's actor: hidden at once, removed from its parent 0.01 s
/// later, the widget's `actor` and `actorResAtlas` cleared at once (so a new
/// actor can be added in the same call). A widget without one is left alone.
void pureImgActor(const engine::Node::Ptr& img);
/// Mirrors `img` (rotation skew y = 180) when the duel record's `pkID` names
/// an entry of `list` (by `heroid`, else `wid`) and its `face` is 1. Nothing
/// happens when either table is empty; nothing clears the mirror.
void getSkinface(const zero::Value& duel, const zero::Value& list, const engine::Node::Ptr& img);

// --- shared by the portrait and background helpers --------------------------

/// A skeletal actor of `pair` at skeleton scale 1, playing "animation" on
/// track 0, looping.
engine::SkeletalActor::Ptr makeSkinActor(const SkeletalPair& pair);
/// Records `actor` as the node's `actor` and its atlas as `actorResAtlas`.
void rememberActor(engine::Node& node, const engine::SkeletalActor::Ptr& actor,
                   const SkeletalPair& pair);
/// Loads `path` into an image widget (sized to its texture when the file
/// exists and its pixel size is known) or as a button's normal image.
void loadPicture(const engine::Widget::Ptr& img, std::string_view path);

}  // namespace quorin::gameui
