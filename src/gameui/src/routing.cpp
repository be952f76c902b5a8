/*
 * Chooses which variant of a screen or item to load from the checkSkin setting in the app's
 * config. The getters give route a name for each of the three skin sets; route fills in a missing
 * setting, sorts it with skinSet and returns one name, which view opens as a panel and layout as a
 * layout module. The setting is shared state that checkSkin may write, so the default must be in
 * place before the set is read. A few helpers skip this path and use a fixed or directly built
 * name.
 */
#include <quorin/gameui/routing.hpp>

#include <quorin/app/app.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/layouts.hpp>

namespace quorin::gameui {

namespace {

enum class SkinSet { Normal, Check, Numbered };

// The setting as a name writes it; an absent one as 0.
std::string settingText() {
  const Value& v = app::use()->config().checkSkin;
  return adapt_detail::textOf(v).value_or("0");
}

// Above 1 is Numbered, exactly 1 is Check, and the rest is Normal: 0, negatives, 0.5, NaN and
// values that are no number. A setting of 1.5 already counts as Numbered.
SkinSet skinSet() {
  const std::optional<double> n = adapt_detail::numberOf(app::use()->config().checkSkin);
  if (!n) return SkinSet::Normal;
  if (*n > 1) return SkinSet::Numbered;
  return *n == 1 ? SkinSet::Check : SkinSet::Normal;
}

// The name of the active set, after defaulting the setting: a numbered set
// gets "check1." + setting + "." + `numbered`.
std::string route(std::string_view numbered, std::string_view check, std::string_view normal) {
  // Must come first: skinSet and settingText below read the setting that this call may replace.
  checkSkin();
  switch (skinSet()) {
    case SkinSet::Numbered:
      // A setting whose text is "3" turns "homeView" into "check1.3.homeView".
      return "check1." + settingText() + "." + std::string(numbered);
    case SkinSet::Check:
      return std::string(check);
    case SkinSet::Normal:
      break;
  }
  return std::string(normal);
}

std::shared_ptr<app::View> view(std::string_view numbered, std::string_view check,
                                std::string_view normal) {
  return app::PanelUI::create(route(numbered, check, normal));
}

// The name goes to createLayout as it is. Callers write the check and normal names with slashes,
// while the numbered one keeps the dots route gives it.
std::shared_ptr<app::LayoutHandle> layout(std::string_view numbered, std::string_view check,
                                          std::string_view normal) {
  return app::use()->modules().createLayout(route(numbered, check, normal));
}

}  // namespace

void checkSkin() {
  Value& v = app::use()->config().checkSkin;
  // Writes through the reference into the config, so the default stays for later readers. Only nil
  // and false become 0. The comparison is with a filled optional, so an empty result from asBool
  // does not pass for false.
  if (v.isNil() || v.asBool() == std::optional<bool>(false)) v = Value(0);
}

bool isNewerSkin() {
  checkSkin();
  return skinSet() == SkinSet::Numbered;
}

std::shared_ptr<app::View> getBanerView() {
  return view("routeView", "check.routeView", "routeView");
}
std::shared_ptr<app::View> getCreateRoleView() { return view("sign", "check.sign", "sign"); }
std::shared_ptr<app::View> getHomeView() {
  // Calls route itself instead of view because the name is also logged. skinSet is read after
  // route, when the default is already set.
  const std::string name = route("homeView", "check.homeView", "homeView");
  if (skinSet() == SkinSet::Numbered) app::console(name);
  return app::PanelUI::create(name);
}
std::shared_ptr<app::View> getServantView() {
  return view("servantView", "servant.servantView", "servant.servantView");
}
std::shared_ptr<app::View> getBagView() {
  return view("propsView", "check.propsView", "propsView");
}
std::shared_ptr<app::View> getAchievementView() {
  // The sets spell this name differently, achieveView against archiveView. These are module names,
  // so a spelling can change only together with its module.
  return view("achieveView", "achievement.archiveView", "achievement.archiveView");
}
std::shared_ptr<app::View> getChargeView() {
  return view("chargeView", "check.chargeView", "charge.chargeView");
}
std::shared_ptr<app::View> getBookView() {
  return view("bookView", "book.bookView", "book.bookView");
}
std::shared_ptr<app::View> getBossView() {
  return view("bossReadyView", "boss.bossReadyView", "boss.bossReadyView");
}
// Does not go through route: the same panel opens whatever the setting is.
std::shared_ptr<app::View> getLookView() { return app::PanelUI::create("look.look"); }
void getRankView() {}

std::shared_ptr<app::LayoutHandle> getChargeVIPItem() {
  return layout("chargeVipItem", "check/chargeVipItem", "charge/chargeVipItem");
}

engine::Node::Ptr getChargeItem() {
  const auto made = layout("chargeItem", "check/chargeItem", "charge/chargeItem");
  // The box comes from the layout's own result if it has one; otherwise it is searched for under
  // the root.
  if (const auto result = layoutResult(*made)) return result->node("box");
  return app::UITools::getChild(made->root(), "box");  // a stand-in module
}

// Gives the numbered form for any setting, without consulting skinSet or writing the default back:
// an absent setting yields "check1.0.itemAchieve".
std::string getAchieveItem() { return "check1." + settingText() + ".itemAchieve"; }
std::string getServantItem() { return "check1." + settingText() + ".itemServant"; }

bool isExistScriptFile(std::string_view fileName) {
  // Either form is enough; the compiled one is asked for only when there is no source.
  const app::ModuleRegistry& m = app::use()->modules();
  return m.scriptExists(fileName, app::ScriptForm::Source) ||
         m.scriptExists(fileName, app::ScriptForm::Compiled);
}

QUORIN_HELPERS(routing, QUORIN_HELPER(checkSkin), QUORIN_HELPER(isNewerSkin),
               QUORIN_HELPER(getBanerView), QUORIN_HELPER(getCreateRoleView),
               QUORIN_HELPER(getHomeView), QUORIN_HELPER(getServantView), QUORIN_HELPER(getBagView),
               QUORIN_HELPER(getAchievementView), QUORIN_HELPER(getChargeView),
               QUORIN_HELPER(getBookView), QUORIN_HELPER(getBossView), QUORIN_HELPER(getLookView),
               QUORIN_HELPER(getRankView), QUORIN_HELPER(getChargeVIPItem),
               QUORIN_HELPER(getChargeItem), QUORIN_HELPER(getAchieveItem),
               QUORIN_HELPER(getServantItem), QUORIN_METHOD(isExistScriptFile))

}  // namespace quorin::gameui
