#pragma once
// What the portrait and background helpers share: reading value objects and
// dress records, the picture's size, the player's skeletal-skin flag and the
// skeletal layer of a portrait.

#include <optional>
#include <string_view>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/gameui/portraits.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// A number or a text as a path id; nothing for any other value. The id views
/// the text of `v`: `v` must outlive it.
std::optional<PathId> pathIdOf(const zero::Value& v);
/// The skeletal pair of the stem `before` + id.
SkeletalPair pairOf(std::string_view before, PathId id);
/// Whether `v` is the boolean true (not merely a true-ish value).
bool isExactlyTrue(const zero::Value& v);
/// The id of a value object: its field `key`, else `id`.
zero::Value voId(const zero::Value& vo, std::string_view key);
/// Whether the dress record names a dress (its `id` neither nil nor 0);
/// `id` receives that id.
bool wearsDress(const zero::Value& dress, zero::Value& id);
/// getCurrentDressedSkin of the wife or the servant proxy.
zero::Value currentDressedSkin(bool wife, const zero::Value& id);
/// Sets the image widget's size to its texture's pixel size, when known.
void sizeToTexture(engine::ImageView& view);
/// The flag "dressOff" + uid; false without a uid.
bool dressOff();
/// isDynamicSkin; false when `vo.skinVO` names a dress that the dress proxy
/// lacks (its actor was removed), else true.
bool skeletalLayer(const engine::Widget::Ptr& img, const zero::Value& vo,
                   const zero::Value& dressType, const zero::Value& nodress);

}  // namespace quorin::gameui
