/*
 * Builds player and child portraits from costume, head and icon pictures and puts them into box
 * nodes. A summary record is read into a Figure, compose stacks its sprites, a stencil clips the
 * result, and fillHeadBox places it with the icon and frame. Sprites come from a loose file first,
 * then from the engine's sprite frame cache. cacheSpritePlist notes which atlas holds which frame
 * names, and checkFrame and reload use that note to load an atlas when a frame is missing, so a
 * plist has to be noted before its frames are asked for.
 */
#include <quorin/gameui/head_boxes.hpp>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/engine/armature.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/plist.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/zero/table.hpp>

#include "node_values.hpp"
#include "script_values.hpp"

namespace quorin::gameui {

namespace {

using engine::Node;
using engine::Sprite;
using zero::fieldOf;

// --- outside ids that choose files ------------------------------------------

// A whole number: a number without fraction, or a text of decimal digits
// with an optional leading "-".
std::optional<std::int64_t> wholeNumber(const Value& v) {
  if (v.asNumber()) return v.asInteger();
  const auto t = v.asText();
  // The limit of 19 characters counts a leading "-" too. Nineteen digits can still exceed 64 bits,
  // as 9999999999999999999 does, and from_chars then reports an error. A tail, as in "12a", leaves
  // ptr short of end and is refused as well.
  if (!t || t->empty() || t->size() > 19) return std::nullopt;
  std::int64_t n = 0;
  const char* end = t->data() + t->size();
  const auto [ptr, ec] = std::from_chars(t->data(), end, n);
  if (ec != std::errc() || ptr != end || (*t)[0] == '+') return std::nullopt;
  return n;
}

// A file stem: a whole number in plain decimal, or a non-empty text without
// "/", "\", ".." or NUL.
std::optional<std::string> plainStem(const Value& v) {
  // The number is printed anew, so the text "007" gives the stem "7". Text that is not a whole
  // number goes on to the folder check below.
  if (auto n = wholeNumber(v)) return std::to_string(*n);
  const auto t = v.asText();
  if (!t || t->empty() || reachesOtherFolder(*t)) return std::nullopt;
  return std::string(*t);
}

// The one trace line of a refused id.
constexpr std::string_view kNotWhole = " is not a whole number";
constexpr std::string_view kNotStem = " is not a whole number or a plain file stem";

// Text is shown in quotes and other values as a dump, so the trace tells the text "1.5" from the
// number 1.5.
void refuse(std::string_view helper, std::string_view field, const Value& v, std::string_view why) {
  std::string shown;
  if (auto t = v.asText())
    shown = "\"" + std::string(*t) + "\"";
  else
    shown = zero::dump(v);
  app::trace(std::string(helper) + ": " + std::string(field) + " " + shown + std::string(why));
}

// False when v holds no number, so nil never matches, not even 0. Callers that treat nil like 0
// test isNil as well.
bool isNumber(const Value& v, double n) {
  return adapt_detail::numberOf(v) == std::optional<double>(n);
}

engine::Size sizeOf(const Node::Ptr& n) { return n->contentSize(); }

// --- figures --------------------------------------------------------------------

// A sprite by the frame source rule; an empty sprite when the frame is found
// nowhere.
Sprite::Ptr frameSprite(const std::string& frame) {
  const app::AppInUse a = app::use();
  // A loose file under plist/ wins over a cached frame of the same name.
  const std::string file = "plist/" + frame;
  const auto& files = a->platform().files();
  if (files.isFileExist(file)) {
    Sprite::Ptr s = Sprite::create(file);
    if (auto size = files.imageSize(file)) s->setContentSize(*size);
    return s;
  }
  // Has to come before the cache lookup below: it may load the recorded atlas that holds this
  // frame.
  checkFrame(frame);
  if (Sprite::Ptr s = Sprite::createWithSpriteFrameName(a->context().spriteFrames(), frame))
    return s;
  return Sprite::create({});
}

// The defaults stand in for absent fields: an empty record gives a male of job 1 and level 1
// without a title, hence "m1.png" and "o1.png".
struct Figure {
  bool male = true;
  std::int64_t job = 1, level = 1, chenghao = 0;
};

// The figure fields of a summary record, or nothing (traced) when job, level
// or title is not a whole number.
std::optional<Figure> figureOf(std::string_view helper, const Value& obj) {
  Figure f;
  const Value sex = fieldOf(obj, "sex");
  // An absent sex counts as male; a value other than 1 counts as female.
  f.male = sex.isNil() || isNumber(sex, 1);
  for (auto [name, into] : {std::pair<const char*, std::int64_t*>{"job", &f.job},
                            {"level", &f.level},
                            {"chenghao", &f.chenghao}}) {
    const Value v = fieldOf(obj, name);
    // Nil keeps the default, while a value that is present but not whole gives up the entire
    // figure.
    if (v.isNil()) continue;
    const auto n = wholeNumber(v);
    if (!n) {
      refuse(helper, name, v, kNotWhole);
      return std::nullopt;
    }
    *into = *n;
  }
  return f;
}

std::string headFrame(const Figure& f) {
  return (f.male ? "m" : "w") + std::to_string(f.job) + ".png";
}

// Stacks the head over the costume in one parent sprite sized like the costume. The returned head
// pointer is null when emperorRule applies to titles 35 to 37, even if the head was added as a
// child for country.
RoleImg compose(const Figure& f, const std::string& costumeFrame, bool country, bool emperorRule) {
  Sprite::Ptr costume = frameSprite(costumeFrame);
  Sprite::Ptr head = frameSprite(headFrame(f));
  Sprite::Ptr figure = Sprite::create({});
  figure->setContentSize(costume->contentSize());
  figure->addChild(costume);
  // These titles show the costume without a separate head unless country is set, and the figure
  // stays at its default position instead of moving down by 30.
  if (emperorRule && f.chenghao >= 35 && f.chenghao <= 37) {
    if (country) figure->addChild(head);
    return {figure, nullptr};
  }
  figure->addChild(head);
  figure->setPosition({0, -30});
  return {figure, head};
}

// --- head boxes -----------------------------------------------------------------

void setPart(const Node::Ptr& box, std::string_view key, const Node::Ptr& part) {
  // Stored on the box under a key so the part can be found again later. addHeadFrame and addSpine
  // share kBoxActor, so that key may hold an image or a skeletal actor.
  setNodeValue(*box, key, Value(part));
}

void fillHeadBox(const Node::Ptr& box, const Value& user, bool isClear) {
  const Value head = fieldOf(user, "head");
  // The drawn figure serves users without a chosen head icon, and clear boxes whatever their head
  // is. addImgHead skips a nil or 0 head by the same test, so a box gets the figure or the icon,
  // not both.
  if (isClear || head.isNil() || isNumber(head, 0)) {
    const Value frame = fieldOf(user, "frame");
    double dx = -2, dy = 5;
    if (isNumber(frame, 0)) {
      dy = -3;
    } else if (isNumber(frame, 30001)) {
      dx = -3;
      dy = 0;
    }
    // Comes after the frame cases so that it overrides their dy, while dx stays: frame 30001 with
    // isClear ends at (-3, 0).
    if (isClear) dy = 0;
    engine::ClippingNode::Ptr masked = getHeadImg(getRoleImg(user).figure);
    masked->setScale(0.93);
    const engine::Size s = sizeOf(box);
    // In a 100 by 100 box, frame 0 gives (50 - 2, 50 + 43 - 3) = (48, 90), and a frame without a
    // case of its own gives (48, 98).
    masked->setPosition({s.width / 2 + dx, s.height / 2 + 43 + dy});
    box->addChild(masked);
    setPart(box, kBoxHead, masked);
  }
  if (!isClear) {
    addImgHead(box, user);
    addSpine(box, fieldOf(user, "frame"));
  }
}

engine::Color4F colorOf(const Value& v) {
  // A missing channel reads as 0, so a colour given without "a" is fully transparent.
  auto part = [&](const char* k) { return adapt_detail::numberOf(fieldOf(v, k)).value_or(0); };
  return {part("r"), part("g"), part("b"), part("a")};
}

// --- table entries with results of their own -----------------------------------

Results getRoleImgEntry(const Value& obj, const Value& type) {
  // Without a separate head the script gets one result rather than a second one holding an empty
  // node.
  RoleImg r = getRoleImg(obj, type);
  if (!r.head) return {Value(r.figure)};
  return {Value(r.figure), Value(r.head)};
}

engine::DrawNode::Ptr drawrectEntry(const Value& rect, std::optional<double> borderwidth,
                                    const Value& color4f, bool isfill) {
  // No rectangle means no node. A rectangle with missing fields is still drawn, with 0 for each of
  // them.
  if (rect.isNil()) return nullptr;
  auto at = [&](const char* k) { return adapt_detail::numberOf(fieldOf(rect, k)).value_or(0); };
  return drawrect({{at("x"), at("y")}, {at("width"), at("height")}}, borderwidth,
                  color4f.isNil() ? kDrawRectColor : colorOf(color4f), isfill);
}

}  // namespace

// The costume follows the title if there is one, otherwise the level: title 12 gives "c12.png",
// while title 0 or 2001 at level 7 gives "o7.png". Type 2000 replaces either with the country
// costume. A refused record yields an empty sprite, so callers can still mask and place the
// figure.
RoleImg getRoleImg(const Value& obj, const Value& type) {
  const auto f = figureOf("getRoleImg", obj);
  if (!f) return {Sprite::create({}), nullptr};
  const bool country = isNumber(type, 2000);
  std::string costume = f->chenghao > 0 && f->chenghao != 2001
                            ? "c" + std::to_string(f->chenghao) + ".png"
                            : "o" + std::to_string(f->level) + ".png";
  if (country) costume = "c2000.png";
  return compose(*f, costume, country, true);
}

Sprite::Ptr getCountryRoleImg(const Value& obj) {
  const auto f = figureOf("getCountryRoleImg", obj);
  if (!f) return Sprite::create({});
  // Passing false for emperorRule keeps the head and the 30 shift for titles 35 to 37 too, where
  // getRoleImg with type 2000 drops the shift.
  return compose(*f, "c2000.png", true, false).figure;
}

// Reads just the frame names of a plist and hands them to the cache with its path; the frames
// themselves are loaded later by reload. A plist that already has recorded frames is not read
// again.
void cacheSpritePlist(std::string_view plist) {
  const app::AppInUse a = app::use();
  engine::SpriteFrameCache& cache = a->context().spriteFrames();
  if (cache.framesRecordedIn(plist) > 0) {
    app::console("Frames Already added:\t" + std::string(plist));
    return;
  }
  const auto& files = a->platform().files();
  // The path is checked for confinement first, so a path that fails is not even looked up on disk.
  if (!engine::platform::isConfinedPath(plist) || !files.isFileExist(plist)) return;
  const auto text = files.readFile(plist);
  if (!text) return;
  std::vector<std::string> names;
  try {
    const engine::PlistValue top = engine::parsePlist(*text, std::string(plist));
    // Frame names are the keys of the "frames" dictionary. If that is absent or of another kind,
    // names stays empty.
    if (const engine::PlistValue* frames = top.find("frames"); frames && frames->isDict())
      names = frames->keys;
  } catch (const Error& e) {
    app::trace(e.what());
    return;
  }
  cache.recordAtlas(std::string(plist), names);
}

// Loads a missing frame's atlas on demand. It does not report whether that worked, so frameSprite
// tests the sprite it gets afterwards.
void checkFrame(std::string_view frameName) {
  if (app::use()->context().spriteFrames().hasFrame(frameName)) return;
  app::console("framename__\t" + std::string(frameName));
  reload(frameName);
}

// Loads the whole atlas recorded for the frame, not the one frame alone. It returns quietly if no
// atlas is recorded or the file can't be read, and a plist that fails to parse is traced rather
// than thrown to the caller.
void reload(std::string_view frameName) {
  const app::AppInUse a = app::use();
  engine::SpriteFrameCache& cache = a->context().spriteFrames();
  const std::string* atlas = cache.recordedAtlas(frameName);
  if (!atlas) return;
  // Copied because atlas points into the cache, which the load below changes.
  const std::string path = *atlas;
  const auto text = a->platform().files().readFile(path);
  if (!text) return;
  try {
    cache.addSpriteFramesWithFile(path, *text);
  } catch (const Error& e) {
    app::trace(e.what());
  }
}

// Returns a copy, so the caller holds no pointer into the cache.
std::optional<std::string> recordedAtlas(std::string_view frameName) {
  const std::string* atlas = app::use()->context().spriteFrames().recordedAtlas(frameName);
  return atlas ? std::optional<std::string>(*atlas) : std::nullopt;
}

namespace {

engine::ClippingNode::Ptr mask(const Node::Ptr& roleImg, Node::Ptr stencil, double threshold,
                               engine::Vec2 anchor) {
  if (!roleImg) return nullptr;
  auto clip = engine::ClippingNode::create(std::move(stencil));
  clip->setInverted(false);
  clip->setAlphaThreshold(threshold);
  // The picture is taken off its earlier parent before it becomes the clip's child. Its position
  // is left alone, so the shift of -30 set by compose still counts inside the clip.
  roleImg->removeFromParent(false);
  roleImg->setAnchorPoint(anchor);
  clip->addChild(roleImg);
  return clip;
}

}  // namespace

engine::ClippingNode::Ptr getHeadImg(const Node::Ptr& roleImg) {
  return mask(roleImg, Sprite::create("assetsRes/res/beijing/head/bgMask.png"), 0, {-0.006, 0.40});
}

engine::ClippingNode::Ptr getHeadImg1(const Node::Ptr& roleImg) {
  if (!roleImg) return nullptr;
  // A filled square without border, turned by 45 degrees, makes a diamond stencil about 339 across
  // (240 times the square root of 2). The fill is needed for the inside to count as stencil.
  engine::DrawNode::Ptr stencil = drawrect({{0, 0}, {240, 240}}, 0, kDrawRectColor, true);
  stencil->setRotation(-45);
  stencil->setPosition({0, -90});
  return mask(roleImg, stencil, 1, {0, 0.3});
}

engine::DrawNode::Ptr drawrect(engine::Rect rect, std::optional<double> borderwidth,
                               engine::Color4F color4f, bool isfill) {
  auto node = engine::DrawNode::create();
  const double x = rect.origin.x, y = rect.origin.y;
  const double w = rect.size.width, h = rect.size.height;
  // Corners run around the edge, so the sides don't cross: origin (10, 20) with size 30 by 40
  // gives (10, 20), (10, 60), (40, 60), (40, 20). An unfilled rectangle keeps its border in
  // color4f. The width is 2 if not given, and a negative one becomes 0.
  node->drawPolygon({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}},
                    isfill ? color4f : engine::Color4F{0, 0, 0, 0},
                    std::max(0.0, borderwidth.value_or(2)), color4f);
  return node;
}

void addHeadImg(const Node::Ptr& box, const Value& user, bool isClear) {
  // Tested before the box is emptied, so a nil user leaves the earlier picture standing.
  if (!box || user.isNil()) return;
  box->removeAllChildren();
  fillHeadBox(box, user, isClear);
}

void addLightHeadImg(const Node::Ptr& box, const Value& user, bool isClear) {
  if (!box || user.isNil()) return;
  box->removeAllChildren();
  auto light = engine::Armature::create(app::use()->context().armatures(), "touxiang");
  light->setAnchorPoint({0, 0});
  // Index 0 exists only if the armature has at least one movement.
  if (!light->animation().movements().empty()) light->animation().playWithIndex(0, -1, 1);
  light->setPosition({-55, -45});
  // Added before fillHeadBox runs, so the portrait and its frame come later in the child order
  // than the light.
  box->addChild(light);
  setPart(box, kBoxArmature, light);
  fillHeadBox(box, user, isClear);
}

void addImgHead(const Node::Ptr& item, const Value& user) {
  if (!item) return;
  const Value head = fieldOf(user, "head");
  if (head.isNil() || isNumber(head, 0)) return;
  const Value row = app::use()->facade().sharedProxy<app::PlayerProxy>()->getUserHeadConf(head);
  const Value icon = fieldOf(row, "icon");
  const auto stem = plainStem(icon);
  if (!stem) return refuse("addImgHead", "icon", icon, kNotStem);
  auto img = engine::ImageView::create();
  item->addChild(img);
  setPart(item, kBoxImgHead, img);
  img->loadTexture(getUserHead(*stem));
  // Kept as head boxes have always been placed: x from the box's height, y
  // from its width (the same point in a square box).
  const engine::Size s = sizeOf(item);
  // A box 120 wide and 100 high gives (50, 65) for frame 0 and (50, 68) otherwise, a nil frame
  // included.
  img->setPosition({s.height / 2, s.width / 2 + (isNumber(fieldOf(user, "frame"), 0) ? 5 : 8)});
}

void addHeadFrame(const Node::Ptr& item, const Value& conf) {
  if (!item) return;
  const Value icon = fieldOf(conf, "icon");
  const auto stem = plainStem(icon);
  if (!stem) return refuse("addHeadFrame", "icon", icon, kNotStem);
  auto img = engine::ImageView::create();
  item->addChild(img);
  setPart(item, kBoxActor, img);
  img->loadTexture(getUserFrameAnim(*stem));
  const engine::Size s = sizeOf(item);
  img->setPosition({s.height / 2, s.width / 2});
}

void addSpine(const Node::Ptr& item, const Value& frame) {
  if (!item || frame.isNil() || isNumber(frame, 0)) return;
  const Value row = app::use()->facade().sharedProxy<app::PlayerProxy>()->getUserFrameConf(frame);
  const Value spine = fieldOf(row, "spine");
  // Has to be tested before plainStem, which would turn 1 into the file stem "1". Here 1 means a
  // still image named by the row's icon, nil or 0 means no frame picture, and other values name a
  // skeleton.
  if (isNumber(spine, 1)) return addHeadFrame(item, row);
  if (spine.isNil() || isNumber(spine, 0)) return;
  const auto name = plainStem(spine);
  if (!name) return refuse("addSpine", "spine", spine, kNotStem);
  const std::string stem = "dynamicSkin/head/" + *name;
  // A skeleton without its atlas file is skipped without a trace.
  if (!app::use()->platform().files().isFileExist(stem + ".atlas")) return;
  auto actor = engine::SkeletalActor::create(stem + ".json", stem + ".atlas", 1);
  actor->setAnimation(0, "animation", true);
  const engine::Size s = sizeOf(item);
  actor->setPosition({s.height / 2, s.width / 2});
  actor->setScale(1);
  item->addChild(actor);
  setPart(item, kBoxActor, actor);
}

void addChildAdultIcon(const Node::Ptr& box, const Value& adultChild) {
  if (!box || adultChild.isNil()) return;
  const Value number = fieldOf(adultChild, "cpoto");
  const auto n = wholeNumber(number);
  if (!n) return refuse("addChildAdultIcon", "cpoto", number, kNotWhole);
  const Value sex = fieldOf(adultChild, "sex");
  // Number and sex are both checked before the box is emptied, so a refused record leaves the box
  // as it was.
  const std::string path = getChildAdultIconUrl(*n, sex);
  if (path.empty()) return refuse("addChildAdultIcon", "sex", sex, " is not 1 or 2");
  box->removeAllChildren();
  auto img = engine::ImageView::create();
  img->loadTexture(path);
  engine::ClippingNode::Ptr masked = getHeadImg(img);
  const engine::Size s = sizeOf(box);
  masked->setPosition({s.width / 2, s.height / 2 + 43});
  box->addChild(masked);
}

// The two AS entries put the wrappers above under the public names, since scripts pass tables and
// nil where the C++ functions take a Rect, a colour or a RoleImg.
QUORIN_HELPERS(head_boxes, QUORIN_HELPER_AS(getRoleImgEntry, getRoleImg),
               QUORIN_HELPER(getCountryRoleImg), QUORIN_HELPER(cacheSpritePlist),
               QUORIN_HELPER(checkFrame), QUORIN_HELPER(reload), QUORIN_HELPER(getHeadImg),
               QUORIN_HELPER(getHeadImg1), QUORIN_HELPER_AS(drawrectEntry, drawrect),
               QUORIN_HELPER(addHeadImg), QUORIN_HELPER(addLightHeadImg), QUORIN_HELPER(addImgHead),
               QUORIN_HELPER(addSpine), QUORIN_HELPER(addHeadFrame),
               QUORIN_HELPER(addChildAdultIcon))

}  // namespace quorin::gameui
