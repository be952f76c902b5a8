/*
 * Chooses and shows the pictures of servants and wives, either as a still image or as a skeletal
 * actor placed on the widget. A setter lets choosePath pick a path by a FigureRule and loads it;
 * the full-figure setters then go through skeletalLayer, which looks up the dress and has
 * isDynamicSkinWithDt build the actor. The calls share state on the widget itself: rememberActor
 * stores the actor and its atlas path as node values, and pureImgActor erases them. Whoever adds
 * or removes an actor must keep these two values in step with it.
 */
#include <quorin/gameui/portraits.hpp>

#include <string>

#include <quorin/app/app.hpp>
#include <quorin/engine/action.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/loaders.hpp>
#include <quorin/zero/table.hpp>

#include "portrait_values.hpp"
#include "script_values.hpp"

namespace quorin::gameui {

using zero::fieldOf;
using zero::Value;

// --- values ------------------------------------------------------------------

std::optional<PathId> pathIdOf(const Value& v) {
  // The integer is tried ahead of the number so that a large id keeps digits which a double could
  // lose.
  if (auto t = v.asText()) return PathId(*t);
  if (auto i = v.asInteger()) return PathId(*i);
  if (auto d = v.asNumber()) return PathId(*d);
  return std::nullopt;
}

bool isExactlyTrue(const Value& v) { return v.asBool() == std::optional<bool>(true); }

// Only nil falls back to `id`; a field that holds 0 or an empty text is kept as the answer.
Value voId(const Value& vo, std::string_view key) {
  Value v = fieldOf(vo, key);
  return v.isNil() ? fieldOf(vo, "id") : v;
}

// A nil record leaves `id` untouched, while a record without a dress still writes its nil or 0
// there. An id that has no number is unequal to 0 and so counts as a dress.
bool wearsDress(const Value& dress, Value& id) {
  if (dress.isNil()) return false;
  id = fieldOf(dress, "id");
  return !id.isNil() && id.asNumber() != std::optional<double>(0.0);
}

Value currentDressedSkin(bool wife, const Value& id) {
  // f refers into the app that a gives access to, so a has to stay in scope until the proxy has
  // answered.
  const app::AppInUse a = app::use();
  const app::Facade& f = a->facade();
  return wife ? f.sharedProxy<app::WifeProxy>()->getCurrentDressedSkin(id)
              : f.sharedProxy<app::ServantProxy>()->getCurrentDressedSkin(id);
}

// --- paths -------------------------------------------------------------------

SkeletalPair SkeletalPair::of(std::string_view stem) {
  std::string s(stem);
  return {s + ".json", s + ".atlas"};
}

// Each conversion makes a new table, so a change to it does not reach the pair.
SkeletalPair::operator zero::Value() const {
  zero::TableRef t = zero::Table::make();
  t->set(Value("json"), Value(json));
  t->set(Value("atlas"), Value(atlas));
  return Value(t);
}

// Adds no kAssetRoot, unlike plainPath: the servant stem with id 12 gives
// dynamicSkin/servant/servant12.json and the matching .atlas.
SkeletalPair pairOf(std::string_view before, PathId id) {
  PathId::Buffer buf;
  std::string stem(before);
  stem += id.write(buf);
  return SkeletalPair::of(stem);
}

namespace {

// The ".atlas" path of a pair, without building the pair.
bool isAtlasOf(std::string_view atlas, std::string_view before, PathId id) {
  // The 6 is the length of ".atlas". The size test makes the three parts fill the whole text and
  // keeps substr in range. Without it, id 1 would match servant12.atlas, since the character after
  // the stem is a 1 and the ending fits too.
  PathId::Buffer buf;
  const std::string_view written = id.write(buf);
  return atlas.size() == before.size() + written.size() + 6 && atlas.starts_with(before) &&
         atlas.substr(before.size(), written.size()) == written && atlas.ends_with(".atlas");
}

// kAssetRoot + before + id + after.
std::string plainPath(std::string_view before, PathId id, std::string_view after) {
  PathId::Buffer buf;
  std::string out(kAssetRoot);
  out += before;
  out += id.write(buf);
  out += after;
  return out;
}

// The skin id is appended directly to these stems, so each ends with the start of the file name
// and not with a slash.
constexpr std::string_view kWifeStem = "dynamicSkin/wife/jiarenweituoyi";
constexpr std::string_view kWifeNodressStem = "dynamicSkin/wife/jiarentuoyi";
constexpr std::string_view kServantStem = "dynamicSkin/servant/servant";

}  // namespace

// True when no switch is set or when it is 0. A switch value above 1 is the lowest vip that gets
// true: with 5, vip 4 is refused and vip 5 admitted. A value of 1 refuses everyone, as do a
// missing user and a switch that is not a number.
bool isOpenNoDress() {
  const app::AppInUse a = app::use();
  const app::Facade& f = a->facade();
  const Value user = f.sharedProxy<app::PlayerProxy>()->user();
  if (user.isNil()) return false;
  const Value sw = f.sharedProxy<app::SwitchProxy>()->getSwitch("isHideNoDress");
  if (sw.isNil()) return true;
  const std::optional<double> v = sw.asNumber();
  if (!v) return false;
  if (*v == 0) return true;
  const std::optional<double> vip = fieldOf(user, "vip").asNumber();
  return *v > 1 && vip && *vip >= *v;
}

// The switch is asked on every call, so a change of switch or vip shows the next time a path is
// built. When refused, the ordinary dress picture is used.
std::string getWifenodressDressImgUrl(PathId id) {
  return isOpenNoDress() ? plainPath("dress/wifenodress/", id, ".png") : getWifefullDressImgUrl(id);
}

std::string getWifeIconUrl1(PathId id) {
  return isOpenNoDress() ? plainPath("beauty/nodress/", id, ".png") : getWifeIconUrl(id);
}

std::string getTouMingPng() { return "assetsRes/res/dress/ui/touMing.png"; }

SkeletalPair getWifeDynamicSkinImgPath(PathId skinId) { return pairOf(kWifeStem, skinId); }
SkeletalPair getWifeDynamicNoDressSkinImgPath(PathId skinId) {
  return pairOf(kWifeNodressStem, skinId);
}
SkeletalPair getServantDynamicSkinImgPath(PathId skinId) { return pairOf(kServantStem, skinId); }

// --- pictures and actors -----------------------------------------------------

void loadPicture(const engine::Widget::Ptr& img, std::string_view path) {
  // Only an image view is resized to its picture. A null widget, or one that is neither view nor
  // button, passes both casts as null and nothing happens.
  if (auto view = std::dynamic_pointer_cast<engine::ImageView>(img)) {
    loadExternalTexture(view, path);
    // Has to follow the load, because the size is looked up by the file name that the view now
    // reports.
    sizeToTexture(*view);
  } else if (auto button = std::dynamic_pointer_cast<engine::Button>(img)) {
    loadExternalTextureNormal(button, path);
  }
}

void sizeToTexture(engine::ImageView& view) {
  const std::string& file = view.texture();
  if (file.empty()) return;
  const app::AppInUse a = app::use();
  // The loaded texture is asked first and the image file only when the cache has no size. If
  // neither knows it, the widget keeps the size it had.
  std::optional<engine::Size> size = a->context().textures().pixelSize(file);
  if (!size) size = a->platform().files().imageSize(file);
  if (size) view.setContentSize(*size);
}

// The skeleton data must have a movement called "animation"; it plays on track 0 and repeats
// without end.
engine::SkeletalActor::Ptr makeSkinActor(const SkeletalPair& pair) {
  auto actor = engine::SkeletalActor::create(pair.json, pair.atlas, 1);
  actor->setAnimation(0, "animation", true);
  return actor;
}

// Only records the actor; the caller still has to add it to the node. The two values belong
// together: one tells pureImgActor what to remove, the other lets isDynamicSkinWithDt recognise a
// skin that is already shown.
void rememberActor(engine::Node& node, const engine::SkeletalActor::Ptr& actor,
                   const SkeletalPair& pair) {
  node.setValue(std::string(kActorKey), Value(actor));
  node.setValue(std::string(kActorAtlasKey), Value(pair.atlas));
}

void pureImgActor(const engine::Node::Ptr& img) {
  if (!img) return;
  // The local pointer keeps the actor usable after its node value is erased below. A widget
  // without a remembered actor is left alone, so calling this twice is harmless.
  engine::Node::Ptr actor = img->nodeValue(kActorKey);
  if (!actor) return;
  // Hidden at once, but taken off its parent only when the delayed action runs. For that moment
  // the widget may carry both the old actor and a new one.
  actor->setVisible(false);
  actor->runAction(
      engine::Sequence::create(engine::DelayTime::create(0.01), engine::RemoveSelf::create()));
  // Erased now and not with the delayed removal: a new actor may be remembered right after this
  // call, and a later erase would drop its values instead.
  img->eraseValue(kActorKey);
  img->eraseValue(kActorAtlasKey);
}

bool dressOff() {
  const app::AppInUse a = app::use();
  const std::optional<std::string> uid = app::idKey(a->facade().serverinfo().uid);
  // Without a user there is no per-user flag.
  if (!uid) return false;
  return a->platform().storage().getBool("dressOff" + *uid);
}

// --- the skeletal layer ------------------------------------------------------

void isDynamicSkinWithDt(const engine::Widget::Ptr& img, const Value& skinId, const Value& dt,
                         const Value& dressType, const Value& nodress) {
  // Every check down to dressOff returns before the widget is touched, so a refused call leaves
  // the present picture and actor as they were. A dt other than 1 is such a refusal, not a request
  // to clear.
  if (!img) return;
  if (dt.asNumber() != std::optional<double>(1.0)) return;
  const std::optional<PathId> id = pathIdOf(skinId);
  if (!id) return;
  // The id ends the skeleton's file stem: it may not reach another folder.
  PathId::Buffer buf;
  const std::string_view written = id->write(buf);
  if (reachesOtherFolder(written)) {
    app::trace("isDynamicSkinWithDt: skin id \"" + std::string(written) +
               "\" is not a plain file stem");
    return;
  }
  // Any dressType other than kWifeDress is handled as a servant, and nodress then has no influence
  // on the stem.
  const bool wife = dressType.asNumber() == std::optional<double>(kWifeDress);
  const std::string_view stem = !wife                    ? kServantStem
                                : isExactlyTrue(nodress) ? kWifeNodressStem
                                                         : kWifeStem;
  // The skin already shown: nothing to do. (Checked ahead of the flag: both
  // stop without a change, and this one is the cheaper.)
  if (const Value* shown = img->value(kActorAtlasKey))
    if (auto atlas = shown->asText(); atlas && isAtlasOf(*atlas, stem, *id)) return;
  // Skeletal skins switched off: an actor already shown stays.
  if (dressOff()) return;

  // The old actor goes only here, once the new one is certain to be wanted.
  pureImgActor(img);
  // Read before the texture is replaced below, since a wife's widget gets exactly this size back
  // at the end.
  const engine::Size noted = img->contentSize();
  const SkeletalPair pair = pairOf(stem, *id);
  auto actor = makeSkinActor(pair);
  if (wife) {
    // The wife's x follows the widget: a width of 400 gives 50 + 200 = 250. The servant's x is
    // fixed at 260, which goes with the fixed 460 by 494 that its widget receives below.
    actor->setScale(1.4);
    actor->setPosition({50 + noted.width / 2, -120});
  } else {
    actor->setPosition({260, -120});
  }
  rememberActor(*img, actor, pair);
  img->addChild(actor, 100, 100);

  // The actor is a child of the widget, so the widget's own picture would still be drawn along
  // with it. Loading this picture takes the old still figure away.
  const std::string clear = getTouMingPng();
  if (auto view = std::dynamic_pointer_cast<engine::ImageView>(img))
    loadExternalTexture(view, clear);
  else if (auto button = std::dynamic_pointer_cast<engine::Button>(img))
    loadExternalTextureNormal(button, clear);
  // The widget keeps this size, not its texture's.
  img->setContentSize(wife ? noted : engine::Size{460, 494});
}

// True does not mean that an actor is shown; it also covers a missing skinVO, an unknown dress
// type and a dress of too low a step. Only false asks the caller to bring the still picture back.
bool skeletalLayer(const engine::Widget::Ptr& img, const Value& vo, const Value& dressType,
                   const Value& nodress) {
  const Value skin = fieldOf(vo, "skinVO");
  if (skin.isNil()) return true;
  const std::optional<double> type = dressType.asNumber();
  if (type != std::optional<double>(kWifeDress) && type != std::optional<double>(kServantDress))
    return true;
  // type holds a number here: an empty optional differs from both constants and has already
  // returned.
  const bool wife = *type == kWifeDress;
  const Value did = fieldOf(skin, "id");
  // The lambda limits the use of the app to the lookup; it has ended before isDynamicSkinWithDt
  // runs and takes its own through dressOff.
  const Value row = [&] {
    const app::AppInUse a = app::use();
    const auto dress = a->facade().sharedProxy<app::DressProxy>();
    return wife ? dress->getWifeDressByDid(did) : dress->getServantDressByDid(did);
  }();
  if (row.isNil()) {
    pureImgActor(img);
    return false;
  }
  // Skeletal skins start at step 3. Step 2, or a row without a step, gives dt 0, and
  // isDynamicSkinWithDt then returns without changing anything.
  const std::optional<double> step = fieldOf(row, "step").asNumber();
  const Value dt(step && *step >= 3 ? 1 : 0);
  isDynamicSkinWithDt(img, did, dt, Value(wife ? kWifeDress : kServantDress),
                      wife ? nodress : Value());
  return true;
}

void isDynamicSkin(const engine::Widget::Ptr& img, const Value& vo, const Value& dressType,
                   const Value& nodress) {
  // The result is dropped, so a caller of this form is not told when an actor was removed for want
  // of its dress row.
  if (img) skeletalLayer(img, vo, dressType, nodress);
}

// --- portrait setters --------------------------------------------------------

namespace {

// How a full-figure setter chooses its picture.
struct FigureRule {
  // Decides three things at once: the id field read from the value object, the proxy that is asked
  // and the dress type passed on.
  bool wife;
  // Takes the id of the wife or servant.
  std::string (*own)(PathId);
  // Takes the id of the dress, not that of its wearer.
  std::string (*dressed)(PathId);
};

// FigureRule stores plain pointers to functions from a PathId to a string; these wrappers give
// each getter exactly that form.
std::string servantFull(PathId id) { return getServantFullIconUrl(id); }
std::string servantFullDress(PathId id) { return getServantfullDressImgUrl(id); }
std::string wifeFull(PathId id) { return getWifeIconUrl(id); }
std::string wifeFullDress(PathId id) { return getWifefullDressImgUrl(id); }
std::string wifeBackdrop(PathId id) { return getWifeBgIconUrl(id); }
std::string wifeBackdropDress(PathId id) { return getWifebackdropDressImgUrl(id); }
std::string wifeHead(PathId id) { return getWifeHeadIconUrl(id); }
std::string wifeHeadDress(PathId id) { return getWifeheadDressImgUrl(id); }
std::string servantHead(PathId id) { return getServantHalfIconUrl(id); }
std::string servantHeadDress(PathId id) { return getServantheadDressImgUrl(id); }
std::string servantRound(PathId id) { return getServantHalfIconUrl2(id); }
std::string servantRoundDress(PathId id) { return getServantheadDressImgUrl2(id); }

constexpr FigureRule kServantFigure{false, servantFull, servantFullDress};
constexpr FigureRule kWifeFigure{true, wifeFull, wifeFullDress};
// Both functions ask isOpenNoDress themselves, so while it is false this rule yields the same
// pictures as kWifeFigure.
constexpr FigureRule kWifeNodress{true, getWifeIconUrl1, getWifenodressDressImgUrl};
constexpr FigureRule kWifeBackdrop{true, wifeBackdrop, wifeBackdropDress};
constexpr FigureRule kWifeHead{true, wifeHead, wifeHeadDress};
constexpr FigureRule kServantHead{false, servantHead, servantHeadDress};
constexpr FigureRule kServantRound{false, servantRound, servantRoundDress};

// The picture of `vo`: the dress image when the dress record (`dressVO`,
// else the proxy's, when `useGiven` is false) names a dress, else the own
// image. Nothing for a value object without an id.
std::optional<std::string> choosePath(const FigureRule& rule, const Value& vo, const Value& dressVO,
                                      bool useGiven) {
  const Value id = voId(vo, rule.wife ? "wid" : "heroid");
  // own may view the text inside id, so id must live until the path is built. The same holds for d
  // and did below.
  const std::optional<PathId> own = pathIdOf(id);
  if (!own) return std::nullopt;
  // A given record wins even when its id is 0, and that then means the own picture: the proxy's
  // current dress is not consulted.
  const Value dress = useGiven && !dressVO.isNil() ? dressVO : currentDressedSkin(rule.wife, id);
  Value did;
  if (wearsDress(dress, did))
    if (const std::optional<PathId> d = pathIdOf(did)) return rule.dressed(*d);
  // Also reached when the dress id is neither a text nor a number.
  return rule.own(*own);
}

// setServantImg and setWifeImg after their first step.
void setFigure(const FigureRule& rule, const engine::Widget::Ptr& img, const Value& vo,
               const Value& dressVO) {
  const std::optional<std::string> path = choosePath(rule, vo, dressVO, true);
  if (!path) return;
  // With an actor present the still picture is not loaded, as it would reappear with the actor and
  // resize the widget. The branches that remove the actor load it afterwards.
  if (!img->nodeValue(kActorKey)) loadPicture(img, *path);
  const Value type(rule.wife ? kWifeDress : kServantDress);
  if (!dressVO.isNil()) {
    const Value did = fieldOf(dressVO, "id");
    // Dress id 0 means undressed. The actor goes first, then the picture is loaded again, because
    // the load above was skipped if an actor was there.
    if (did.asNumber() == std::optional<double>(0.0)) {
      pureImgActor(img);
      loadPicture(img, *path);
      return;
    }
    // The row takes the place of skinVO in the value passed on, and skeletalLayer reads the dress
    // id from it.
    const Value row = [&] {
      const app::AppInUse a = app::use();
      const auto dress = a->facade().sharedProxy<app::DressProxy>();
      return rule.wife ? dress->getWifeDressByDid(did) : dress->getServantDressByDid(did);
    }();
    // A dress that the proxy does not know leaves the skeletal layer as it is.
    skeletalLayer(img, zero::withField(vo, "skinVO", row), type, Value());
    return;
  }
  // Without any dress record the figure is a still one. The picture may nevertheless be a dress,
  // since choosePath then asks the proxy.
  if (fieldOf(vo, "skinVO").isNil()) {
    pureImgActor(img);
    loadPicture(img, *path);
    return;
  }
  // A skinVO whose dress row the proxy lacks: the actor goes, and the still
  // picture comes back in the same call rather than leaving a blank widget.
  if (!skeletalLayer(img, vo, type, Value())) loadPicture(img, *path);
}

}  // namespace

void setServantImg(const engine::Widget::Ptr& img, const Value& vo, const Value& dressVO,
                   bool canUpdateImg) {
  // Comes before the guard, so the actor is cleared even when vo is nil; pureImgActor itself
  // accepts a null widget.
  if (canUpdateImg) pureImgActor(img);
  if (!img || vo.isNil()) return;
  // A widget moved from a skeletal to a still dress keeps its actor: a stage
  // below 3 does not remove it, the caller clears it first (canUpdateImg).
  setFigure(kServantFigure, img, vo, dressVO);
}

void setWifeImg(const engine::Widget::Ptr& img, const Value& vo, const Value& dressVO) {
  if (!img || vo.isNil()) return;
  // As for servants, moving to a still dress is the caller's to clear.
  setFigure(kWifeFigure, img, vo, dressVO);
}

void setWifeNodressImg(const engine::Widget::Ptr& img, const Value& vo) {
  if (!img || vo.isNil()) return;
  // With useGiven false the dress always comes from the proxy.
  const std::optional<std::string> path = choosePath(kWifeNodress, vo, Value(), false);
  if (!path) return;
  loadPicture(img, *path);
  // The true value selects kWifeNodressStem for the actor; the setters built on setFigure pass nil
  // and get kWifeStem.
  if (!skeletalLayer(img, vo, Value(kWifeDress), Value(true))) loadPicture(img, *path);
}

void setWifebackdropImg(const engine::Widget::Ptr& img, const Value& vo) {
  if (!img || vo.isNil()) return;
  // Still pictures only: the backdrop and the head setters neither build nor remove an actor.
  if (auto path = choosePath(kWifeBackdrop, vo, Value(), false)) loadPicture(img, *path);
}

void setWifeHeadImg(const engine::Widget::Ptr& img, const Value& vo, const Value& dressVO) {
  if (!img || vo.isNil()) return;
  if (auto path = choosePath(kWifeHead, vo, dressVO, true)) loadPicture(img, *path);
}

std::optional<std::string> setServantIcon(const engine::Widget::Ptr& img, const Value& vo,
                                          const Value& dressVO, const Value& isRound) {
  if (vo.isNil()) return std::nullopt;
  auto path = choosePath(isExactlyTrue(isRound) ? kServantRound : kServantHead, vo, dressVO, true);
  // The path is returned only when there is no widget to load it into. An empty result therefore
  // means either that the picture was loaded or that no id was found.
  if (!img || !path) return path;
  loadPicture(img, *path);
  return std::nullopt;
}

void forServantFace(const engine::ImageView::Ptr& box, const Value& vo, const Value& isRound) {
  if (!box) return;
  // A missing child, or one that is not a widget, gives null; setServantIcon then merely returns a
  // path, which is ignored here.
  auto face = std::dynamic_pointer_cast<engine::Widget>(box->getChildByName("face"));
  setServantIcon(face, vo, Value(), isRound);
  if (isExactlyTrue(isRound)) return;
  // Kept in a local because the PathId below may view its text. Without a senior value the box
  // keeps its present frame.
  const Value senior = fieldOf(vo, "senior");
  if (const std::optional<PathId> s = pathIdOf(senior)) {
    box->loadTexture(getServantSeniorIconUrl(*s));
    sizeToTexture(*box);
  }
}

void getSkinface(const Value& duel, const Value& list, const engine::Node::Ptr& img) {
  // Nothing is done for an empty duel or one that is neither table nor record. A record counts as
  // filled by its declared fields and its extra ones together.
  const zero::Table* d = duel.asTable();
  const zero::Record* dr = duel.asRecord();
  if ((!d || d->empty()) && (!dr || dr->size() + dr->extraCount() == 0)) return;
  const Value pk = fieldOf(duel, "pkID");
  const bool facing = fieldOf(duel, "face").asNumber() == std::optional<double>(1.0);
  auto visit = [&](const Value& entry) {
    Value id = fieldOf(entry, "heroid");
    if (id.isNil()) id = fieldOf(entry, "wid");
    // A nil pkID is excluded so that it cannot match an entry without ids. The y skew is set to
    // 180 and not added to, so several matching entries turn the image only once, and x is kept.
    if (img && !pk.isNil() && pk == id && facing) img->setRotationSkew(img->rotationSkew().x, 180);
  };
  if (const zero::Table* t = list.asTable()) {
    for (const auto& e : *t) visit(e.value);
  } else if (const zero::Array* a = list.asArray()) {
    for (const Value& e : a->elements()) visit(e);
  }
}

namespace {

// setServantIcon in the table: one result with no widget, none with one.
Results setServantIconEntry(const engine::Widget::Ptr& img, const Value& vo, const Value& dressVO,
                            const Value& isRound) {
  if (auto path = setServantIcon(img, vo, dressVO, isRound)) return {Value(*path)};
  return {};
}

}  // namespace

// setServantIcon is listed through its entry function, which turns the optional path into one
// result or none.
QUORIN_HELPERS(portraits, QUORIN_HELPER(isOpenNoDress), QUORIN_HELPER(getWifenodressDressImgUrl),
               QUORIN_HELPER(getWifeIconUrl1), QUORIN_HELPER(getTouMingPng),
               QUORIN_HELPER(getWifeDynamicSkinImgPath),
               QUORIN_HELPER(getWifeDynamicNoDressSkinImgPath),
               QUORIN_HELPER(getServantDynamicSkinImgPath), QUORIN_HELPER(setServantImg),
               QUORIN_HELPER(setWifeImg), QUORIN_HELPER(setWifeNodressImg),
               QUORIN_HELPER(setWifebackdropImg), QUORIN_HELPER(setWifeHeadImg),
               QUORIN_HELPER_AS(setServantIconEntry, setServantIcon), QUORIN_HELPER(forServantFace),
               QUORIN_HELPER(isDynamicSkin), QUORIN_HELPER(isDynamicSkinWithDt),
               QUORIN_HELPER(pureImgActor), QUORIN_HELPER(getSkinface))

}  // namespace quorin::gameui
