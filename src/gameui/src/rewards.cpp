/*
 * Shows rewards as rows of icons and messages as fading toasts, and relabels awards held by
 * AwardProxy. showRewardItems and createItem both build ThingIcons and use addFrame for the glow,
 * the first for a whole list and the second for a single value looked up in UniverseProxy. Some
 * calls write to the data they are given or find: createItem may set `tip` on its argument, and
 * setFloatItem changes the award objects themselves.
 */
#include <quorin/gameui/rewards.hpp>

#include <string>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/app/proxies.hpp>
#include <quorin/engine/armature.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/animations.hpp>
#include <quorin/gameui/rich_text.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

namespace {

// Neighbouring icons stand 135 apart, the width plus the gap, measured from centre to centre.
constexpr double kIconWidth = 115;
constexpr double kIconGap = 20;
constexpr double kRowY = 6;
constexpr std::string_view kDefaultItemIcon = "assetsRes/res/material/material63.png";

// The glowing frame around an icon; its first movement plays with `loop`
// (-1: as its data says). An armature without movements stays still.
void addFrame(engine::Node& icon, int loop) {
  auto frame = engine::Armature::create(app::use()->context().armatures(),
                                        std::string(kRewardFrameArmature));
  frame->setScale(kRewardFrameScale);
  if (!frame->animation().movements().empty()) frame->animation().playWithIndex(0, -1, loop);
  icon.addChild(frame);
}

}  // namespace

void showRewardItems(const engine::Node::Ptr& box, const Value& itemList, bool isShowInfo,
                     bool isEffect, std::optional<double> scale) {
  if (!box) return;
  // Set before the list is checked, so the box is rescaled even when there is nothing to show; a
  // missing scale resets it to 1.
  box->setScale(scale.value_or(1));
  if (!itemList.asTable()) return;
  // One walk for the whole list: its icons then keep their items as they are.
  const Value held = app::holdingNodesWeakly(itemList);
  // Points into held, which must outlive the loop.
  const zero::Table* list = held.asTable();
  const std::size_t n = list->length();
  // Centres the row on the box's origin. Three icons take 3 * 115 + 2 * 20 = 385, so the first
  // centre lies at -192.5 + 57.5 = -135 and the others at 0 and 135.
  const double first =
      -(kIconWidth * static_cast<double>(n) + kIconGap * (static_cast<double>(n) - 1)) / 2 +
      kIconWidth / 2;
  for (std::size_t i = 0; i < n; ++i) {
    // The list counts from 1, the loop from 0.
    auto icon = app::ThingIcon::createOfHeld(list->get(Value(static_cast<std::int64_t>(i + 1))));
    icon->setPosition({first + (kIconWidth + kIconGap) * static_cast<double>(i), kRowY});
    if (isShowInfo)
      icon->pickShow(app::use()->facadeValue());
    else
      icon->setTouchEnabled(false);
    if (isEffect) addFrame(*icon, -1);
    box->addChild(icon);
  }
}

app::ThingIcon::Ptr createItem(const Value& val, const Value& zero) {
  // The fields of val are read and one may be written, so anything but a table or record gives
  // null.
  if (!val.asTable() && !val.asRecord()) return nullptr;
  const app::AppInUse a = app::use();
  const auto universe = a->facade().sharedProxy<app::UniverseProxy>();
  Value item = universe->getSomeByKindAndId(zero::fieldOf(val, "kind"), zero::fieldOf(val, "id"));
  // The amount comes from val and has to be in place before the icon is created from the item.
  zero::setField(item, "count", zero::fieldOf(val, "count"));
  auto icon = app::ThingIcon::create(item);
  icon->pickShow(zero);
  // A missing tip is stored in the caller's own value as 1, so it is still there after the call.
  // Any tip other than 1 leaves the icon without a frame.
  if (zero::fieldOf(val, "tip").isNil()) zero::setField(val, "tip", Value(1));
  // Passes 1 as the loop argument, where showRewardItems passes -1 and leaves looping to the
  // movement's data.
  if (zero::fieldOf(val, "tip") == Value(1)) addFrame(*icon, 1);
  return icon;
}

engine::ImageView::Ptr getThingIcon(std::string_view url) {
  auto img = engine::ImageView::create();
  const bool there = app::use()->platform().files().isFileExist(url);
  img->loadTexture(std::string(there ? url : kDefaultItemIcon), engine::TextureSource::File);
  return img;
}

void showWindow8(const engine::Node::Ptr& box, const Value& rtes) {
  if (!box) return;
  const app::AppInUse a = app::use();
  // Without the layout, or without its "box" child, the call ends and box stays unchanged.
  if (!a->modules().hasLayout("window/window8")) return;
  const auto layout = a->modules().createLayout("window/window8");
  engine::Node::Ptr toast = app::UITools::getChild(layout->root(), "box");
  if (!toast) return;
  // A node has one parent at a time, so the toast leaves the layout's root before it joins box;
  // the local pointer keeps it alive in between.
  toast->removeFromParent();
  box->addChild(toast);
  const engine::Vec2 centre = a->context().visibleCentre();
  // The y is negated: a visible centre of (640, 360) puts the toast at (640, -360) within box.
  toast->setPosition({centre.x, -centre.y});
  const engine::Node::Ptr box1 = app::UITools::getChild(toast, "box1");
  createRichText(
      box1, adapt_detail::Arg<std::vector<engine::RichElementText>>::from(rtes, "showWindow8", 2));
  delayAndFadeOut(toast, 3);
}

void setFloatItem(const Value& id, const Value& kind, const Value& text) {
  const app::AppInUse a = app::use();
  const auto proxy = a->facade().sharedProxy<app::AwardProxy>();
  const Value awards = proxy->awards();  // held: a write may replace the proxy's list
  const zero::Table* list = awards.asTable();
  if (!list) return;
  // Collected first: an award may be the list itself (or hold it), and a key
  // added to it would move the slots the walk stands on.
  std::vector<Value> hits;
  for (const auto& e : *list)
    if (zero::fieldOf(e.value, "id") == id && zero::fieldOf(e.value, "kind") == kind)
      hits.push_back(e.value);
  // Every award that matches both id and kind is relabelled, not just the first; with no match
  // nothing is written.
  for (const Value& award : hits) {
    zero::setField(award, "name", text);
    zero::setField(award, "sname", Value("txt"));
  }
}

void txtBtn(const engine::Button::Ptr& btn, std::string_view txt) {
  if (btn) btn->setTitleText(std::string(txt));
}

QUORIN_HELPERS(rewards, QUORIN_HELPER(showRewardItems), QUORIN_HELPER(createItem),
               QUORIN_HELPER(getThingIcon), QUORIN_HELPER(showWindow8), QUORIN_METHOD(setFloatItem),
               QUORIN_HELPER(txtBtn))

}  // namespace quorin::gameui
