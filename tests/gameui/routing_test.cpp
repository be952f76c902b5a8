/*
 * Checks the helpers that choose a view, layout or item name from the checkSkin setting, and the
 * lookup of script files. A setting above 1 selects a set whose names carry the number, 1 selects
 * the check set, and the other values tried select the normal set. Most helpers also store 0 when
 * the setting is absent, so the tests read the setting back after the call as well as the name
 * chosen. The same helpers are then reached through the helper table and through JSON calls to the
 * ui tool.
 */
#include <quorin/gameui/routing.hpp>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

// The setting starts out nil. setting() returns a reference, so a test can both set it and see
// what a helper wrote back.
struct Routing : ::testing::Test {
  Environment env;
  Value& setting() { return env.app().config().checkSkin; }
};

using Router = std::shared_ptr<app::View> (*)();
// One router with the view name expected from it in each of the three sets.
struct RouterCase {
  const char* name;
  Router fn;
  const char* numbered;  // with the setting 2
  const char* check;
  const char* normal;
};
// Not every router has three distinct names. Servant, achievement, book and boss give the same
// view for check and normal, and getLookView ignores the setting altogether.
const RouterCase kRouters[] = {
    {"getBanerView", getBanerView, "check1.2.routeView", "check.routeView", "routeView"},
    {"getCreateRoleView", getCreateRoleView, "check1.2.sign", "check.sign", "sign"},
    {"getHomeView", getHomeView, "check1.2.homeView", "check.homeView", "homeView"},
    {"getServantView", getServantView, "check1.2.servantView", "servant.servantView",
     "servant.servantView"},
    {"getBagView", getBagView, "check1.2.propsView", "check.propsView", "propsView"},
    {"getAchievementView", getAchievementView, "check1.2.achieveView", "achievement.archiveView",
     "achievement.archiveView"},
    {"getChargeView", getChargeView, "check1.2.chargeView", "check.chargeView",
     "charge.chargeView"},
    {"getBookView", getBookView, "check1.2.bookView", "book.bookView", "book.bookView"},
    {"getBossView", getBossView, "check1.2.bossReadyView", "boss.bossReadyView",
     "boss.bossReadyView"},
    {"getLookView", getLookView, "look.look", "look.look", "look.look"},
};

// Numbered stands for settings above 1, Check for 1 itself, Normal for the rest, including values
// that are no number.
enum class Set { Numbered, Check, Normal };
struct SettingCase {
  const char* label;
  Value value;
  Set set;
};

TEST_F(Routing, EveryRouterPicksTheViewOfTheSetting) {
  // Text that reads as a number counts as that number, and the real 2.0 is written as "2" in the
  // name. 0.5 and -1 stay below 1, and "x2" does not convert, so these fall to the normal set.
  const SettingCase settings[] = {
      {"number 2", Value(2), Set::Numbered},   {"text 2", Value("2"), Set::Numbered},
      {"real 2", Value(2.0), Set::Numbered},   {"number 1", Value(1), Set::Check},
      {"text 1", Value("1"), Set::Check},      {"0", Value(0), Set::Normal},
      {"0.5", Value(0.5), Set::Normal},        {"-1", Value(-1), Set::Normal},
      {"absent", Value(), Set::Normal},        {"false", Value(false), Set::Normal},
      {"no number", Value("x2"), Set::Normal},
  };
  for (const SettingCase& s : settings) {
    for (const RouterCase& r : kRouters) {
      // A new environment for each pair, which the routers use in place of the fixture's. It keeps
      // a 0 stored by one router from reaching the next and makes viewsMade hold this call's view
      // alone.
      Environment fresh;
      fresh.app().config().checkSkin = s.value;
      const auto view = r.fn();
      ASSERT_TRUE(view) << r.name;
      const char* want = s.set == Set::Numbered ? r.numbered
                         : s.set == Set::Check  ? r.check
                                                : r.normal;
      EXPECT_EQ(view->name(), want) << r.name << " with " << s.label;
      EXPECT_EQ(fresh.app().viewsMade(), Names{want}) << r.name;
      // Every router but getLookView defaults an absent (or false) setting to 0.
      const bool defaulted = s.value.isNil() || s.value == Value(false);
      // Nil and false become 0. A value such as "x2" also picks the normal set but is kept as it
      // is, so choosing that set does not imply a rewrite.
      const Value after = defaulted && r.fn != getLookView ? Value(0) : s.value;
      EXPECT_EQ(fresh.app().config().checkSkin, after) << r.name << " with " << s.label;
    }
  }
}

// The number goes into the name unrounded: "12" gives check1.12 and 2.5 gives check1.2.5, where
// the last dot belongs to the number.
TEST_F(Routing, TheSettingIsWrittenAsItStands) {
  setting() = Value("12");
  EXPECT_EQ(getBanerView()->name(), "check1.12.routeView");
  setting() = Value(2.5);
  EXPECT_EQ(getBagView()->name(), "check1.2.5.propsView");
  EXPECT_TRUE(env.consoleLines().empty());  // only getHomeView writes its name
}

// With 1 the check view is made and the console stays empty; with "3" the numbered name is written
// there.
TEST_F(Routing, HomeViewWritesANumberedNameToTheConsole) {
  setting() = Value(1);
  getHomeView();
  EXPECT_TRUE(env.consoleLines().empty());
  setting() = Value("3");
  getHomeView();
  EXPECT_EQ(env.consoleLines(), Names{"check1.3.homeView"});
}

TEST_F(Routing, CheckSkinAndIsNewerSkin) {
  checkSkin();
  EXPECT_EQ(setting(), Value(0));
  // False counts as absent here too, and isNewerSkin stores the 0 itself without a prior checkSkin
  // call.
  setting() = Value(false);
  EXPECT_FALSE(isNewerSkin());
  EXPECT_EQ(setting(), Value(0));
  setting() = Value("1");
  checkSkin();
  EXPECT_EQ(setting(), Value("1"));  // a present value stays as it is
  EXPECT_FALSE(isNewerSkin());
  setting() = Value("2");
  EXPECT_TRUE(isNewerSkin());
  // Together with the "1" above, this fixes the limit: newer means greater than 1, not 2 or more.
  setting() = Value(1.5);
  EXPECT_TRUE(isNewerSkin());
}

// getRankView makes no view, and the setting stays nil because neither call applies the default.
TEST_F(Routing, RankViewMakesNothingAndLookViewLeavesTheSetting) {
  getRankView();
  getLookView();
  EXPECT_EQ(env.app().viewsMade(), Names{"look.look"});
  EXPECT_TRUE(setting().isNil());
}

TEST_F(Routing, ChargeItemsCreateTheLayoutOfTheSet) {
  // The layouts have to be registered before the calls that create them. Normal and check names
  // use a slash, numbered ones a dot.
  for (const char* m : {"charge/chargeItem", "check/chargeItem", "check1.2.chargeItem",
                        "charge/chargeVipItem", "check/chargeVipItem", "check1.2.chargeVipItem"})
    env.app().modules().addStandIn(m);
  // getChargeItem returns the child "box" and not the layout's root, so the root is checked
  // through the parent link, which must still be valid after the call. getChargeVIPItem returns
  // the layout object instead.
  const auto normal = getChargeItem();
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->name(), "box");
  ASSERT_TRUE(normal->parent());
  EXPECT_EQ(normal->parent()->name(), "chargeItem");
  EXPECT_EQ(setting(), Value(0));
  const auto vip = getChargeVIPItem();
  ASSERT_TRUE(vip);
  EXPECT_EQ(vip->module(), "charge/chargeVipItem");
  setting() = Value(1);
  getChargeItem();
  getChargeVIPItem();
  setting() = Value("2");
  EXPECT_EQ(getChargeItem()->name(), "box");
  EXPECT_EQ(getChargeVIPItem()->root()->name(), "chargeVipItem");
  // One layout per call, in call order: the normal, check and numbered pair.
  EXPECT_EQ(env.app().modules().made(),
            (Names{"charge/chargeItem", "charge/chargeVipItem", "check/chargeItem",
                   "check/chargeVipItem", "check1.2.chargeItem", "check1.2.chargeVipItem"}));
}

TEST_F(Routing, ItemNamesOfTheNumberedSetsNeitherDefaultNorTest) {
  EXPECT_EQ(getAchieveItem(), "check1.0.itemAchieve");  // absent: written as 0
  EXPECT_TRUE(setting().isNil());
  setting() = Value(2);
  EXPECT_EQ(getAchieveItem(), "check1.2.itemAchieve");
  EXPECT_EQ(getServantItem(), "check1.2.itemServant");
  // Where the routers would switch to the check set at 1, these names still carry the number.
  setting() = Value("1");
  EXPECT_EQ(getServantItem(), "check1.1.itemServant");
}

TEST_F(Routing, ScriptFilesExistInEitherForm) {
  auto& m = env.app().modules();
  // The two flags stand for the two forms a script can have, and either one is enough. skin3 is
  // registered with neither and skin4 not at all; both count as missing.
  m.setScript("user/skin1", true, false);
  m.setScript("user/skin2", false, true);
  m.setScript("user/skin3", false, false);
  const std::pair<const char*, bool> cases[] = {
      {"user/skin1", true}, {"user/skin2", true}, {"user/skin3", false}, {"user/skin4", false}};
  for (const auto& [path, exists] : cases) EXPECT_EQ(isExistScriptFile(path), exists);
  // Method form through the table.
  const auto& ui = HelperTable::get();
  // A missing script comes back as an explicit false, not as an empty result list.
  EXPECT_EQ(ui->callMethod("isExistScriptFile", {Value("user/skin2")}), Results{Value(true)});
  EXPECT_EQ(ui->callMethod("isExistScriptFile", {Value("user/skin4")}), Results{Value(false)});
}

TEST(RoutingCases, ThroughTheUiTool) { testing::runUiCases("routing.jsonl"); }

TEST_F(Routing, TableEntriesInOrderAndEachCalledByACase) {
  testing::expectEveryHelperHasACase("routing.jsonl", "routing");
  const Names want{"checkSkin",      "isNewerSkin",      "getBanerView",  "getCreateRoleView",
                   "getHomeView",    "getServantView",   "getBagView",    "getAchievementView",
                   "getChargeView",  "getBookView",      "getBossView",   "getLookView",
                   "getRankView",    "getChargeVIPItem", "getChargeItem", "getAchieveItem",
                   "getServantItem", "isExistScriptFile"};
  const auto& ui = HelperTable::get();
  for (const std::string& n : want) {
    const HelperDef* d = ui->find(n);
    ASSERT_TRUE(d) << n;
    // isExistScriptFile is the one entry of this group registered in method form; the others are
    // called without a self value.
    EXPECT_EQ(d->method, n == "isExistScriptFile") << n;
  }
  // Extra arguments are ignored; nothing comes back from getRankView.
  EXPECT_TRUE(ui->call("getRankView", {Value(1)}).empty());
  const Results r = ui->call("getBanerView", {Value("ignored")});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].asObjectOf<app::View>()->name(), "routeView");
}

// The same routers through `quorin ui`.
TEST(RoutingUi, CallsThroughTheTool) {
  struct Case {
    const char* line;
    const char* want;  // keys of the output line that must match
  };
  const Case cases[] = {
      {R"({"fn": "getBagView", "args": []})",
       R"({"returns": [{"$view": "propsView"}], "views_made": ["propsView"],
           "env_after": {"checkSkin": 0, "awards": [], "storage": {}}})"},
      {R"({"fn": "getHomeView", "env": {"checkSkin": "2"}})",
       R"({"returns": [{"$view": "check1.2.homeView"}], "console": ["check1.2.homeView"]})"},
      {R"({"fn": "getChargeItem", "env": {"checkSkin": 2, "layouts": ["check1.2.chargeItem"]}})",
       R"({"layouts_made": ["check1.2.chargeItem"]})"},
      {R"({"fn": "getAchieveItem", "env": {"checkSkin": 2}})",
       R"({"returns": ["check1.2.itemAchieve"]})"},
      {R"({"fn": "isExistScriptFile", "method": true, "args": ["user/skin5"],
           "env": {"scripts": {"user/skin5": ["compiled"]}}})",
       R"({"returns": [true]})"},
      {R"({"fn": "getRankView", "args": [1, 2]})", R"({"returns": [], "views_made": []})"},
  };
  for (const Case& c : cases) {
    Json out = tools::runUiCall(c.line);
    ASSERT_FALSE(out.contains("error")) << c.line << "\n" << out;
    const Json want = Json::parse(c.want);
    // Only the keys named in the case are compared. out is not const on purpose of this lookup:
    // operator[] then adds a null for a missing key, which shows up as a mismatch, whereas on a
    // const object it would be undefined.
    for (const auto& [key, value] : want.items())
      EXPECT_EQ(out[key], value) << c.line << " key " << key;
  }
  // The tool describes the returned node by its member name and the layout it came from, so this
  // shows that the check layout was used and its box returned.
  Json item = tools::runUiCall(
      R"({"fn": "getChargeItem", "env": {"checkSkin": 1, "layouts": ["check/chargeItem"]}})");
  EXPECT_EQ(item["returns"][0]["$member"], "box") << item;
  EXPECT_EQ(item["returns"][0]["$layout"], "check/chargeItem") << item;
}

}  // namespace
}  // namespace quorin::gameui
