#pragma once
// The player figure and head boxes: a figure of two sprite frames (a head by
// sex and office, a costume by title or level), the masks that cut it into a
// head box, the head picture and the head frame (a still image or a looping
// skeletal actor), and the frame atlas record that reloads sprite frames the
// engine has dropped.
//
//   auto [figure, head] = quorin::gameui::getRoleImg(user);
//   quorin::gameui::addHeadImg(box, user, false);  // figure or head picture, then frame
//
// Ids from outside that choose files (job, title and level of a figure, the
// `icon` of head pictures and frames, the `spine` of a frame row, the child's
// `cpoto`) are taken only as whole numbers or as stems without "/", "\" or
// "..": anything else makes the helper do nothing (an empty figure for
// getRoleImg) and writes one trace line, before any file test or cache look-up.

#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/draw_node.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The head box's named values: the masked figure, the head picture, the head
/// frame (image widget or skeletal actor) and the light armature. A later
/// fill that removes the parts leaves them naming the removed nodes (held
/// weakly) until it sets them again.
inline constexpr std::string_view kBoxHead = "head";
inline constexpr std::string_view kBoxImgHead = "imgHead";
inline constexpr std::string_view kBoxActor = "actor";
inline constexpr std::string_view kBoxArmature = "armature";

/// A figure and its head sprite; `head` is null for the titles 35 to 37 (and
/// for a record refused for a bad id).
struct RoleImg {
  engine::Sprite::Ptr figure;
  engine::Sprite::Ptr head;
};

/// The figure of a player summary record (`sex`, `job`, `level`,
/// `chenghao`; absent sex, job and level count as 1, an absent title as 0).
/// `type` 2000 dresses it in the country costume. Each frame comes from the
/// file "plist/" + name when that exists, else from the sprite-frame cache
/// after checkFrame; a frame found nowhere gives an empty sprite. A job,
/// level or title that is not a whole number: an empty figure, no head, one
/// trace line.
RoleImg getRoleImg(const zero::Value& obj, const zero::Value& type = {});
/// The figure in the country costume "c2000.png" for every title, offset
/// y = -30; the head is not returned.
engine::Sprite::Ptr getCountryRoleImg(const zero::Value& obj);

/// Records every frame of the property-list atlas `plist` under that path,
/// when the file exists and no frame is recorded for it yet (then the console
/// line "Frames Already added:", a tab and the path). The frames are not put
/// into the cache. A malformed atlas records nothing and traces its error.
void cacheSpritePlist(std::string_view plist);
/// When the sprite-frame cache lacks the frame: the console line
/// "framename__", a tab and the name, then reload.
void checkFrame(std::string_view frameName);
/// Adds the atlas recorded for the frame to the sprite-frame cache; nothing
/// when none is recorded (or its file is gone; a malformed one is traced).
void reload(std::string_view frameName);
/// The atlas path recorded for a frame, or nothing. The record is the
/// current app's engine context's (SpriteFrameCache::recordedAtlas): it lives
/// as long as the context and only grows.
std::optional<std::string> recordedAtlas(std::string_view frameName);

/// `roleImg` (detached from any parent first) inside a clipping node whose
/// stencil is the sprite "assetsRes/res/beijing/head/bgMask.png", alpha
/// threshold 0, with the anchor point (-0.006, 0.40). Null for a null node.
engine::ClippingNode::Ptr getHeadImg(const engine::Node::Ptr& roleImg);
/// The pointed mask: the stencil is a filled 240 x 240 drawrect turned -45
/// degrees at y = -90, alpha threshold 1; `roleImg` anchored at (0, 0.3).
engine::ClippingNode::Ptr getHeadImg1(const engine::Node::Ptr& roleImg);

/// Red at half opacity, drawrect's default colour.
inline constexpr engine::Color4F kDrawRectColor{1, 0, 0, 0.5};
/// A draw node with the rectangle's polygon (x, y), (x, y + h), (x + w, y +
/// h), (x + w, y): border `color4f` `borderwidth` wide (2 when not given),
/// filled with the same colour when `isfill`, else transparent.
engine::DrawNode::Ptr drawrect(engine::Rect rect, std::optional<double> borderwidth = std::nullopt,
                               engine::Color4F color4f = kDrawRectColor, bool isfill = false);

/// Fills a head box: removes its children; with `isClear`, or without a head
/// picture (`head` nil or 0), the figure masked by getHeadImg at 0.93 near
/// the box's centre (offset by the player's frame) as `head`; without
/// `isClear`, then addImgHead and addSpine of `user.frame`. A null box or
/// user: nothing.
void addHeadImg(const engine::Node::Ptr& box, const zero::Value& user, bool isClear);
/// addHeadImg with the armature "touxiang" (data loaded by the app) added
/// first at (-55, -45), anchored at (0, 0), looping its first animation (when
/// the data declares one), as `armature`.
void addLightHeadImg(const engine::Node::Ptr& box, const zero::Value& user, bool isClear);
/// When `user.head` is set and not 0: the head picture of its row's `icon`
/// ("assetsRes/res/player/head/" + icon + ".png", loaded without a file test)
/// as `imgHead`, at (item height / 2, item width / 2 + 5), + 8 when
/// `user.frame` is not 0 (nil included). Kept as boxes have always been
/// placed: x comes from the box's height and y from its width.
void addImgHead(const engine::Node::Ptr& item, const zero::Value& user);
/// The still head frame of a frame row: "assetsRes/res/player/frame/" + icon
/// + "_1.png" (no file test) as `actor`, at (item height / 2, item width / 2).
void addHeadFrame(const engine::Node::Ptr& item, const zero::Value& conf);
/// The head frame of the frame id `frame` (nil or 0: none): a row whose
/// `spine` is 1 shows addHeadFrame; another non-zero `spine` a skeletal actor
/// of "dynamicSkin/head/" + spine (".json", ".atlas"), looping "animation" on
/// track 0, at (item height / 2, item width / 2), only when the ".atlas" file
/// exists; as `actor`.
void addSpine(const engine::Node::Ptr& item, const zero::Value& frame);
/// Fills a head box with an adult child's image: the child's `cpoto` is the
/// picture number and `sex` (1 a boy, 2 a girl) its folder
/// (getChildAdultIconUrl), loaded without a file test into an image widget,
/// masked by getHeadImg, at (box width / 2, box height / 2 + 43). A child
/// without a whole-number `cpoto` or with another sex: nothing, one trace line.
void addChildAdultIcon(const engine::Node::Ptr& box, const zero::Value& adultChild);

}  // namespace quorin::gameui
