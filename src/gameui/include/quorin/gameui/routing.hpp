#pragma once
// View routing by skin set. The setting `Config.checkSkin` (a whole number or
// its decimal text) read as a number n picks the set: n above 1 a numbered
// set ("check1." + setting + "."), n equal to 1 the check set ("check."),
// anything else the normal set. The setting goes into a name as it is
// written: the text "2" and the number 2 give the same name.
//
//   app.config().checkSkin = Value("2");
//   auto view = quorin::gameui::getBanerView();  // view->name() == "check1.2.routeView"
//
// Every view router but getLookView defaults the setting first (checkSkin());
// a text that is no number counts as the normal set.

#include <memory>
#include <string>
#include <string_view>

#include <quorin/app/framework.hpp>
#include <quorin/app/modules.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// Stores 0 in Config.checkSkin when it is absent (nil) or false.
void checkSkin();
/// Defaults the setting; true when it reads as a number above 1.
bool isNewerSkin();

/// The view routers: each defaults the setting and makes its view through
/// PanelUI. getHomeView also writes the chosen name of a numbered set to the
/// console.
std::shared_ptr<app::View> getBanerView();
std::shared_ptr<app::View> getCreateRoleView();
std::shared_ptr<app::View> getHomeView();
std::shared_ptr<app::View> getServantView();
std::shared_ptr<app::View> getBagView();
std::shared_ptr<app::View> getAchievementView();
std::shared_ptr<app::View> getChargeView();
std::shared_ptr<app::View> getBookView();
std::shared_ptr<app::View> getBossView();
/// "look.look" in every set; the setting is left as it is.
std::shared_ptr<app::View> getLookView();
/// Makes no view.
void getRankView();

/// The layout module "chargeVipItem" of the active set, created with no
/// callback provider: the whole layout result.
std::shared_ptr<app::LayoutHandle> getChargeVIPItem();
/// The node `box` of the active set's layout module "chargeItem".
engine::Node::Ptr getChargeItem();

/// "check1." + setting + ".itemAchieve": the setting is neither defaulted
/// nor tested (an absent setting is written as 0).
std::string getAchieveItem();
/// "check1." + setting + ".itemServant", as getAchieveItem.
std::string getServantItem();

/// Whether the script module at `fileName` ("user/skin3": "/" between
/// folders, no extension) exists as source or, failing that, compiled.
/// The table calls it in method form and skips the table argument.
bool isExistScriptFile(std::string_view fileName);

}  // namespace quorin::gameui
