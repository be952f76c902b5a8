/*
 * Builds the file paths of character, room and skin backgrounds and puts them on image views, and
 * adds animated actors to the player's background. Small constant rules hold what differs between
 * the kinds, so one path builder and one setter serve them all. The setters start from a default
 * picture and replace it by the dress's own when the record is usable and the file exists. The
 * dynamic backgrounds depend on the number chosen in the player's record: 1000 places up to two
 * actors, 1101 a scripted layout with one actor.
 */
#include <quorin/gameui/backgrounds.hpp>

#include <algorithm>
#include <string>

#include <quorin/app/app.hpp>
#include <quorin/engine/platform/file_service.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/loaders.hpp>

#include "portrait_values.hpp"

namespace quorin::gameui {

using zero::fieldOf;
using zero::Value;

std::string getDefaultServantBgUrl() { return "assetsRes/res/beijing/beijing238.png"; }
std::string getDefaultWifeBgUrl() { return "assetsRes/res/dress/ui/bj2.jpg"; }
std::string getDefaultWifeRoomBgUrl() { return "assetsRes/res/beijing/beijing177.jpg"; }

namespace {

// A dress scene background: "assetsRes/res/dress/scenceBg/" + kind + "/" +
// step + "/skinBg" + id + tail, or the shared stage-1 file.
struct SceneRule {
  std::string_view builder;
  std::string_view kind;
  bool sharedFirstStage;
  std::string_view tail;
};

// The rules live as constants because the background rules further down keep references to them.
constexpr SceneRule kServantScene{"getServantBgUrl", "servant", true, ".jpg"};
constexpr SceneRule kWifeScene{"getWifeBgUrl", "wife", true, ".jpg"};
constexpr SceneRule kWifeRoomScene{"getWifeRoomBgUrl", "wifeRoom", true, ".jpg"};
// The front view shares the wife folder but has no shared first stage, so its step 1 still uses
// the id: step 1 with id 5 gives wife/1/skinBg5_front.png.
constexpr SceneRule kWifeFrontScene{"getWifeFrontViewBgUrl", "wife", false, "_front.png"};

// The field as a path id; throws naming the builder and the field.
PathId dressField(const SceneRule& rule, const Value& field, std::string_view name) {
  if (auto id = pathIdOf(field)) return *id;
  throw Error(std::string(rule.builder) + ": the dress record's `" + std::string(name) +
              "` must be a number or a text, not " + std::string(zero::formName(field.form())));
}

// For servants, step 3 and id 12 give assetsRes/res/dress/scenceBg/servant/3/skinBg12.jpg. A step
// or id that cannot be part of a path throws, so a caller that wants a fallback has to check
// beforehand, as setBackground does.
std::string scenePath(const SceneRule& rule, const Value& dress) {
  const Value step = fieldOf(dress, "step");
  const Value id = fieldOf(dress, "id");
  const PathId s = dressField(rule, step, "step");
  std::string out = "assetsRes/res/dress/scenceBg/";
  out += rule.kind;
  // At step 1 the id is not looked at, so a record without a usable id still gets the shared
  // picture.
  if (rule.sharedFirstStage && step.asNumber() == std::optional<double>(1.0))
    return out + "/1/skinBg1.jpg";
  const PathId i = dressField(rule, id, "id");
  PathId::Buffer sb, ib;
  out += '/';
  out += s.write(sb);
  out += "/skinBg";
  out += i.write(ib);
  out += rule.tail;
  return out;
}

}  // namespace

std::string getServantBgUrl(const Value& dress) { return scenePath(kServantScene, dress); }
std::string getWifeBgUrl(const Value& dress) { return scenePath(kWifeScene, dress); }
std::string getWifeRoomBgUrl(const Value& dress) { return scenePath(kWifeRoomScene, dress); }
std::string getWifeFrontViewBgUrl(const Value& dress) { return scenePath(kWifeFrontScene, dress); }

SkeletalPair getBeastDynamicImgPath(PathId skinName) {
  return pairOf("dynamicSkin/beast/beast", skinName);
}
SkeletalPair getCourtyardDynamicImgPath(PathId skinId) {
  return pairOf("assetsRes/res/courtyard/effect/", skinId);
}
SkeletalPair getPetDynamicImgPath(PathId skinId) { return pairOf("dynamicSkin/pet/", skinId); }
SkeletalPair getCityDynamicImgPath(PathId skinId) {
  return pairOf("dynamicSkin/citySkin/", skinId);
}
SkeletalPair getActivityDynamicImgPath(PathId skinId) {
  return pairOf("dynamicSkin/activity/", skinId);
}
SkeletalPair getHomeDynamicImgPath(PathId skinId) { return pairOf("dynamicSkin/home/", skinId); }
SkeletalPair getUserDynamicImgPath(PathId skinId) { return pairOf("dynamicSkin/userBg/", skinId); }

namespace {

struct BackgroundRule {
  bool wife;
  std::string (*fallback)();
  const SceneRule& scene;
};

constexpr BackgroundRule kServantBackground{false, getDefaultServantBgUrl, kServantScene};
constexpr BackgroundRule kWifeBackground{true, getDefaultWifeBgUrl, kWifeScene};
constexpr BackgroundRule kWifeRoomBackground{true, getDefaultWifeRoomBgUrl, kWifeRoomScene};

bool fileExists(std::string_view path) {
  // The confinement test comes first and cuts the expression short, so the file service is not
  // asked about a path that fails it. The paths contain values from script records.
  return engine::platform::isConfinedPath(path) && app::use()->platform().files().isFileExist(path);
}

void setBackground(const BackgroundRule& rule, const engine::ImageView::Ptr& img, const Value& vo,
                   const Value& dressVO) {
  // A nil record leaves the image as it is; not even the default picture is loaded.
  if (!img || vo.isNil()) return;
  const Value id = voId(vo, rule.wife ? "wid" : "heroid");
  std::string path = rule.fallback();
  // A dress record passed in wins over the one currently worn, which lets a screen preview a
  // dress. Without one, the worn dress is looked up by the id.
  const Value dress = !dressVO.isNil() ? dressVO : currentDressedSkin(rule.wife, id);
  Value did;
  // A record without a usable `step` names no file: the default stays.
  if (wearsDress(dress, did) && pathIdOf(fieldOf(dress, "step")) && pathIdOf(did)) {
    std::string own = scenePath(rule.scene, dress);
    if (fileExists(own)) path = std::move(own);
  }
  loadExternalTexture(img, path);
  // Sizing must follow the load, since the size is taken from the texture.
  sizeToTexture(*img);
}

}  // namespace

void setServantBackgroundImg(const engine::ImageView::Ptr& img, const Value& vo,
                             const Value& dressVO) {
  setBackground(kServantBackground, img, vo, dressVO);
}

void setWifeBackgroundImg(const engine::ImageView::Ptr& img, const Value& vo,
                          const Value& dressVO) {
  setBackground(kWifeBackground, img, vo, dressVO);
}

void setWifeRoomBackgroundImg(const engine::ImageView::Ptr& img, const Value& vo) {
  // Nil for the dress means the room shows the dress currently worn; this setter offers no
  // preview.
  setBackground(kWifeRoomBackground, img, vo, Value());
}

void setSkinQuality(const engine::ImageView::Ptr& qualityImg, double step) {
  if (!qualityImg) return;
  loadExternalTexture(qualityImg, getDressQualityImgUrl(step));
  // The badge is optional in the layout. It is set on both sides of the limit, so an image reused
  // for a lower step hides it again: step 4 shows it, step 3 hides it.
  if (auto badge = qualityImg->getChildByName("xiandinganniu")) badge->setVisible(step >= 4);
}

namespace {

// Whether the player background record chose `id` (in `beijing` or `setbj`).
bool chose(const Value& data, double id) {
  if (data.isNil()) return false;
  return fieldOf(data, "beijing").asNumber() == std::optional<double>(id) ||
         fieldOf(data, "setbj").asNumber() == std::optional<double>(id);
}

// An actor of the player background `skinId` over `node`, remembered on it.
engine::SkeletalActor::Ptr userActor(const engine::Node::Ptr& node, PathId skinId) {
  const SkeletalPair pair = getUserDynamicImgPath(skinId);
  auto actor = makeSkinActor(pair);
  rememberActor(*node, actor, pair);
  return actor;
}

// The id written in plain decimal when it is a whole number (a number without
// fraction, or a text of decimal digits with an optional "-"); else nothing.
std::optional<std::string> wholeId(const Value& id) {
  if (auto t = id.asText()) {
    std::string_view digits = *t;
    if (digits.starts_with('-')) digits.remove_prefix(1);
    // At most 18 digits always fit a 64-bit integer. Allowing digits alone keeps dots and slashes
    // out of the script and layout names made from the id; "-7" passes, while "-", "+7" and "7.0"
    // do not.
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    // The text is returned as written, so "007" keeps its zeros and names a different script than
    // 7.
    return std::string(*t);
  }
  if (auto i = id.asInteger()) return std::to_string(*i);
  return std::nullopt;
}

// A value for a trace line: printable ASCII as it is, other bytes as \xNN,
// at most 64 bytes of it.
std::string printable(const Value& v) {
  // A value that is not a text is described by its form alone. Quotes and backslashes are escaped
  // too, so the closing quote is unambiguous: a line feed appears as \x0a. Dots after the quote
  // mark a text that was cut.
  auto t = v.asText();
  if (!t) return std::string("a ") + std::string(zero::formName(v.form()));
  std::string out = "\"";
  for (unsigned char c : t->substr(0, 64)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + (t->size() > 64 ? "\"..." : "\"");
}

}  // namespace

void dealUserDynamic(const Value& data, const Value& skinId1, const Value& skinId2,
                     const engine::Node::Ptr& node1, const engine::Node::Ptr& node2) {
  if (!chose(data, 1000)) return;
  // Nothing is removed or compared: a second call adds a second pair of
  // actors, and each node's `actor` then names the later one.
  if (const auto id = pathIdOf(skinId1); id && node1) {
    auto actor = userActor(node1, *id);
    // The two places are independent, so a missing id or node skips just its own actor. With nodes
    // 640 wide, the first actor stands at x 320 and the second at 340.
    actor->setPosition({node1->contentSize().width / 2, 200});
    node1->addChild(actor, 100, 100);
  }
  if (const auto id = pathIdOf(skinId2); id && node2) {
    auto actor = userActor(node2, *id);
    actor->setPosition({node2->contentSize().width / 2 + 20, 250});
    node2->addChild(actor, 200, 200);
  }
}

void dealUserDynamic1(const Value& data, const Value& skinId, const engine::Node::Ptr& node,
                      bool isPlayerView) {
  if (!chose(data, 1101) || !node) return;
  // The id names a script module and a layout: only a whole number may.
  const std::optional<std::string> id = wholeId(skinId);
  if (!id) {
    app::trace("dealUserDynamic1: skin id " + printable(skinId) + " is not a whole number");
    return;
  }
  const app::AppInUse a = app::use();
  // The script is looked up with a slash and the layout with a dot: id 12 needs user/skin12 in
  // source or compiled form, and then the layout user.skin12. If either is absent, the function
  // returns before anything has been added.
  const std::string script = "user/skin" + *id;
  if (!a->modules().scriptExists(script, app::ScriptForm::Source) &&
      !a->modules().scriptExists(script, app::ScriptForm::Compiled))
    return;
  const std::string layout = "user.skin" + *id;
  if (!a->modules().hasLayout(layout)) return;  // a missing layout shows nothing
  engine::Node::Ptr made = app::StudioItem::create(layout, node);
  if (made) {
    // The created node may already have a parent, so it is detached before it is added directly to
    // this node.
    if (made->parent()) made->removeFromParent();
    node->addChild(made);
  }
  // Like dealUserDynamic, a second call adds a second actor.
  auto actor = userActor(node, PathId("beijing" + *id));
  actor->setPosition({350, 0});
  node->addChild(actor);
  if (isPlayerView) actor->setScale(1.08, 1.05);
}

QUORIN_HELPERS(backgrounds, QUORIN_HELPER(getDefaultServantBgUrl),
               QUORIN_HELPER(getDefaultWifeBgUrl), QUORIN_HELPER(getDefaultWifeRoomBgUrl),
               QUORIN_HELPER(getServantBgUrl), QUORIN_HELPER(getWifeBgUrl),
               QUORIN_HELPER(getWifeRoomBgUrl), QUORIN_HELPER(getWifeFrontViewBgUrl),
               QUORIN_HELPER(getBeastDynamicImgPath), QUORIN_HELPER(getCourtyardDynamicImgPath),
               QUORIN_HELPER(getPetDynamicImgPath), QUORIN_HELPER(getCityDynamicImgPath),
               QUORIN_HELPER(getActivityDynamicImgPath), QUORIN_HELPER(getHomeDynamicImgPath),
               QUORIN_HELPER(getUserDynamicImgPath), QUORIN_HELPER(setServantBackgroundImg),
               QUORIN_HELPER(setWifeBackgroundImg), QUORIN_HELPER(setWifeRoomBackgroundImg),
               QUORIN_HELPER(setSkinQuality), QUORIN_HELPER(dealUserDynamic),
               QUORIN_HELPER(dealUserDynamic1))

}  // namespace quorin::gameui
