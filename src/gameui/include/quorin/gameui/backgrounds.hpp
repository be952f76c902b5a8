#pragma once
// Scene backgrounds of dresses, the stage badge, the skeletal files of other
// features and the animated player backgrounds.
//
//   auto bg = quorin::engine::ImageView::create();
//   auto vo = quorin::zero::Table::make();
//   vo->set("heroid", 7);
//   quorin::gameui::setServantBackgroundImg(bg, quorin::zero::Value(vo));
//   // "assetsRes/res/beijing/beijing238.png", or the background of the dress
//   // servant 7 wears when that file exists
//
// A dress record is {id, step}: stage 1 takes the one shared background of
// its kind, the other stages the file of their stage and id.

#include <string>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/gameui/portraits.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// "assetsRes/res/beijing/beijing238.png".
std::string getDefaultServantBgUrl();
/// "assetsRes/res/dress/ui/bj2.jpg".
std::string getDefaultWifeBgUrl();
/// "assetsRes/res/beijing/beijing177.jpg".
std::string getDefaultWifeRoomBgUrl();

// ".../dress/scenceBg/<kind>/1/skinBg1.jpg" for stage 1, else
// ".../dress/scenceBg/<kind>/" + step + "/skinBg" + id + ".jpg".
// REQUIRES: `dress` has `step` and `id`, each a number or a text; otherwise
// throws quorin::Error naming the builder and the field.
std::string getServantBgUrl(const zero::Value& dress);
std::string getWifeBgUrl(const zero::Value& dress);
std::string getWifeRoomBgUrl(const zero::Value& dress);
/// ".../dress/scenceBg/wife/" + step + "/skinBg" + id + "_front.png" for every
/// stage. REQUIRES as above.
std::string getWifeFrontViewBgUrl(const zero::Value& dress);

// The skeletal pairs of other features, by stem.
/// "dynamicSkin/beast/beast" + skinName.
SkeletalPair getBeastDynamicImgPath(PathId skinName);
/// "assetsRes/res/courtyard/effect/" + skinId.
SkeletalPair getCourtyardDynamicImgPath(PathId skinId);
/// "dynamicSkin/pet/" + skinId.
SkeletalPair getPetDynamicImgPath(PathId skinId);
/// "dynamicSkin/citySkin/" + skinId.
SkeletalPair getCityDynamicImgPath(PathId skinId);
/// "dynamicSkin/activity/" + skinId.
SkeletalPair getActivityDynamicImgPath(PathId skinId);
/// "dynamicSkin/home/" + skinId.
SkeletalPair getHomeDynamicImgPath(PathId skinId);
/// "dynamicSkin/userBg/" + skinId.
SkeletalPair getUserDynamicImgPath(PathId skinId);

// Background setters: the default, replaced by the dress background (of
// `dressVO` when given, else of the proxy's dress) only when that file
// exists; loaded with loadExternalTexture, the widget sized to its texture.
// A nil widget or `vo` changes nothing.
void setServantBackgroundImg(const engine::ImageView::Ptr& img, const zero::Value& vo,
                             const zero::Value& dressVO = {});
void setWifeBackgroundImg(const engine::ImageView::Ptr& img, const zero::Value& vo,
                          const zero::Value& dressVO = {});
/// The dress always comes from the wife proxy.
void setWifeRoomBackgroundImg(const engine::ImageView::Ptr& img, const zero::Value& vo);

/// Loads the badge of stage `step`; a child "xiandinganniu" is shown for a
/// stage of 4 or more and hidden otherwise.
void setSkinQuality(const engine::ImageView::Ptr& qualityImg, double step);

/// With `data.beijing` or `data.setbj` 1000: an actor of skinId1 over node1
/// (x = half its width, y = 200, z-order and tag 100) and one of skinId2 over
/// node2 (x = half its width + 20, y = 250, z-order and tag 200), each
/// remembered as the node's `actor`. Nothing else is checked: a second call
/// adds second actors.
void dealUserDynamic(const zero::Value& data, const zero::Value& skinId1,
                     const zero::Value& skinId2, const engine::Node::Ptr& node1,
                     const engine::Node::Ptr& node2);
/// With `data.beijing` or `data.setbj` 1101 and a whole-number `skinId`
/// whose script module "user/skin" + id exists and whose layout "user.skin" +
/// id the app's module registry holds: that layout added to `node`, then the
/// actor "dynamicSkin/userBg/beijing" + id at (350, 0), scaled 1.08 x 1.05
/// when `isPlayerView`. Any other id writes one trace line and does nothing.
void dealUserDynamic1(const zero::Value& data, const zero::Value& skinId,
                      const engine::Node::Ptr& node, bool isPlayerView = false);

}  // namespace quorin::gameui
