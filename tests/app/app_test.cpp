/*
 * Checks the app layer through its public calls: the facade with its proxies and command log,
 * in-memory lookups by id, icons and their pick targets, the layout registry, text filtering and
 * the choice of the current app. Tests on the fixture share one App made current for the length of
 * the test, so free functions such as lang and trace can find it; the registry and scope tests
 * build their own objects. Much of the weight lies on re-entry and lifetime: handlers, layout
 * sources and destructors call back into the object that is calling or releasing them. Such tests
 * expect the running call to finish with what it started with, and a change to take effect from
 * the next call.
 */
#include <quorin/app/app.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>

#include <quorin/engine/touch.hpp>
#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>

#include "../support/small_stack.hpp"

namespace quorin::app {
namespace {

namespace testing_support = quorin::testing;

using zero::fieldOf;
using zero::Value;

// Makes a new table on every call. Table values compare by identity in these tests, so two rows
// built from the same fields are not equal, and an EXPECT_EQ against a row proves that the very
// same table came back, not one that looks like it.
Value row(std::initializer_list<std::pair<const char*, Value>> fields) {
  auto r = zero::Table::make();
  for (const auto& [k, v] : fields) r->set(Value(k), v);
  return Value(r);
}

// Member order matters: the app is built on the context and the scope names the app, so they are
// declared in that order. Destruction runs backwards, so the app stops being current before it
// goes, and it goes before its context.
struct AppTest : ::testing::Test {
  engine::Context context;
  engine::platform::Platform& platform = context.platform();
  App app{context};
  CurrentApp scope{app};
};

TEST_F(AppTest, FacadeHoldsTheSevenProxiesByPath) {
  Facade& f = app.facade();
  // The pointer form of dynamic_cast gives null both for an unknown path and for a proxy of
  // another type, so each of these lines checks the path and the type at once.
  EXPECT_NE(dynamic_cast<PlayerProxy*>(f.getProxy("game.player.PlayerProxy")), nullptr);
  EXPECT_NE(dynamic_cast<SwitchProxy*>(f.getProxy("game.switch.GobalSwitchProxy")), nullptr);
  EXPECT_NE(dynamic_cast<DressProxy*>(f.getProxy("game.dress.DressProxy")), nullptr);
  EXPECT_NE(dynamic_cast<WifeProxy*>(f.getProxy("game.wife.WifeProxy")), nullptr);
  EXPECT_NE(dynamic_cast<ServantProxy*>(f.getProxy("game.servant.ServantProxy")), nullptr);
  EXPECT_NE(dynamic_cast<UniverseProxy*>(f.getProxy("game.universe.UniverseProxy")), nullptr);
  EXPECT_NE(dynamic_cast<AwardProxy*>(f.getProxy("game.popup.AwardProxy")), nullptr);
  EXPECT_EQ(f.getProxy("game.switch.GlobalSwitchProxy"), nullptr);  // the game's spelling only
  EXPECT_EQ(f.getProxy("game.wife.WifeProxy"), &f.proxy<WifeProxy>());
  EXPECT_NE(f.getProxy("game.wife.WifeProxy"), f.getProxy("game.servant.ServantProxy"));

  struct HostSwitches final : SwitchProxy {
    Value getSwitch(std::string_view name) const override { return Value(name); }
    Value isNewVip() const override { return 2; }
  };
  f.setProxy(ProxyPaths::switches, std::make_shared<HostSwitches>());
  EXPECT_EQ(f.proxy<SwitchProxy>().getSwitch("x"), Value("x"));
  // setProxy takes a proxy of the wrong kind without complaint; the mismatch shows only when
  // proxy<SwitchProxy>() asks for the type. A null proxy, by contrast, is refused at the set
  // itself.
  f.setProxy(ProxyPaths::switches, std::make_shared<MemoryPlayerProxy>());
  EXPECT_THROW(f.proxy<SwitchProxy>(), Error);
  EXPECT_THROW(f.setProxy(ProxyPaths::award, nullptr), Error);
}

TEST_F(AppTest, CommandsAreRecordedAndHandled) {
  std::vector<std::string> handled;
  app.facade().setCommandHandler([&](const Command& c) { handled.push_back(c.name); });
  app.facade().command("game.all.sealsomething");
  app.facade().command("ka", {0.3});
  ASSERT_EQ(app.facade().commands().size(), 2u);
  EXPECT_TRUE(app.facade().commands()[0].args.empty());
  EXPECT_EQ(app.facade().commands()[1].args, (std::vector<Value>{0.3}));
  EXPECT_EQ(handled, (std::vector<std::string>{"game.all.sealsomething", "ka"}));
  // The uid is nil until someone sets it, and serverinfo() hands out the facade's own record, so
  // the write below is seen by the next call.
  EXPECT_TRUE(app.facade().serverinfo().uid.isNil());
  app.facade().serverinfo().uid = 1001;
  EXPECT_EQ(app.facade().serverinfo().uid, Value(1001));
}

TEST_F(AppTest, AHandlerMaySendCommandsNestedToAnyDepth) {
  Facade& f = app.facade();
  // Forty characters are more than common string types store inline, so an argument read after its
  // storage went would be a read of freed memory rather than a lucky hit.
  const std::string tail(40, 't');   // arguments on the heap
  std::vector<std::string> handled;  // as each handler ends, after what it sent
  f.setCommandHandler([&](const Command& c) {
    // Names shorter than three characters send two longer ones, which ends the recursion: "a"
    // sends "ax" twice and each "ax" sends "axx" twice, 1 + 2 + 4 = 7 commands in total.
    if (c.name.size() < 3)
      for (int i = 0; i < 2; ++i) f.command(c.name + "x", {Value(c.name + "x" + tail)});
    // Read after the nested commands have been added to the log. The command given to the handler
    // must still be intact here, even if the log had to move its entries to grow.
    EXPECT_EQ(c.args, (std::vector<Value>{Value(c.name + tail)}));
    handled.push_back(c.name);
  });
  f.command("a", {Value("a" + tail)});
  std::vector<std::string> sent;
  for (const Command& c : f.commands()) sent.push_back(c.name);
  // A command is logged before its handler runs, so the log lists each parent ahead of what it
  // sent. The handled list is filled as handlers end, so there the parent follows its children and
  // "a" comes last.
  EXPECT_EQ(sent, (std::vector<std::string>{"a", "ax", "axx", "axx", "ax", "axx", "axx"}));
  EXPECT_EQ(handled, (std::vector<std::string>{"axx", "axx", "ax", "axx", "axx", "ax", "a"}));

  f.clearCommands();
  EXPECT_TRUE(f.commands().empty());
  // Three characters already, so the handler sends nothing more and the cleared log holds this one
  // command.
  f.command("axx", {Value("axx" + tail)});
  ASSERT_EQ(f.commands().size(), 1u);
}

TEST_F(AppTest, AHandlerMayReplaceOrClearItselfFromTheNextCommandOn) {
  Facade& f = app.facade();
  const std::string tag(40, 'h');  // a capture on the heap, read after the change
  std::vector<std::string> log;
  const std::function<void(const Command&)> next = [&log](const Command& c) {
    log.push_back("next " + c.name);
  };
  for (const bool clear : {false, true}) {
    log.clear();
    f.setCommandHandler([&f, &log, &next, clear, tag](const Command& c) {
      // Replaces the very function that is running. The next line still reads the captured tag, so
      // the facade has to keep the old handler alive until the call returns.
      f.setCommandHandler(clear ? nullptr : next);
      log.push_back(tag + c.name);
    });
    f.command("a");
    f.command("b");
    // With clear set, "b" is sent with no handler installed and leaves no trace in this list.
    // Otherwise "a" is still served by the old handler and "b" by the new one, giving "next b".
    const std::vector<std::string> want =
        clear ? std::vector<std::string>{tag + "a"} : std::vector<std::string>{tag + "a", "next b"};
    EXPECT_EQ(log, want) << clear;
  }
}

// An object whose destructor sends a command to the facade it names.
struct Farewell final : zero::Object {
  // The facade is held weakly because this object is stored in that facade's own command log; a
  // strong pointer would form a cycle and neither would be freed.
  explicit Farewell(std::weak_ptr<Facade> f) : facade(std::move(f)) {}
  ~Farewell() override {
    // When the facade itself is being destroyed, lock() gives null and no command is sent to a
    // half-dead object.
    if (auto f = facade.lock()) f->command("farewell");
  }
  std::string_view typeName() const override { return "farewell"; }
  std::weak_ptr<Facade> facade;
};

TEST_F(AppTest, WhatAMemberHeldLastMayTakeItsOwnerWithItWhenLetGo) {
  // Each case makes an owner (a facade or an icon) held only by what one of
  // its members holds, then lets that member's value go from the owner.
  struct HoldingSwitches final : SwitchProxy {
    std::shared_ptr<Facade> held;
    Value getSwitch(std::string_view) const override { return {}; }
    Value isNewVip() const override { return {}; }
  };
  // Each run returns a weak pointer to its owner. The loop below expects it to be expired, which
  // shows that the owner went once the last strong reference was let go and that no cycle was left
  // behind.
  const struct {
    const char* name;
    std::function<std::weak_ptr<zero::Object>()> run;
  } cases[] = {
      {"the log, cleared",
       [] {
         auto f = std::make_shared<Facade>();
         f->command("hold", {Value(f)});
         // From the reset below on, the only strong reference to the facade sits in its own log,
         // so the raw pointer is the way in. clearCommands() then drops that reference while still
         // running as a member of the facade, which must last until the call is over.
         Facade* raw = f.get();
         std::weak_ptr<zero::Object> w = f;
         f.reset();
         raw->clearCommands();
         return w;
       }},
      {"the log, cleared from the handler of a command holding the facade",
       [] {
         auto f = std::make_shared<Facade>();
         Facade* raw = f.get();
         // Captures the raw pointer so that the handler adds no owner of its own. The clearing
         // happens two calls deep, inside the handler and inside command("clear"), and both have
         // to unwind before the facade may go.
         raw->setCommandHandler([raw](const Command& c) {
           if (c.name == "clear") raw->clearCommands();
         });
         raw->command("hold", {Value(f)});
         std::weak_ptr<zero::Object> w = f;
         f.reset();
         raw->command("clear");
         return w;
       }},
      {"the handler, replaced",
       [] {
         auto f = std::make_shared<Facade>();
         Facade* raw = f.get();
         // Here the handler's capture is the owner: the facade holds the function and the function
         // holds the facade, until setCommandHandler(nullptr) breaks the circle from inside the
         // facade.
         raw->setCommandHandler([f](const Command&) {});
         std::weak_ptr<zero::Object> w = f;
         f.reset();
         raw->setCommandHandler(nullptr);
         return w;
       }},
      {"a proxy, replaced",
       [] {
         auto f = std::make_shared<Facade>();
         Facade* raw = f.get();
         auto host = std::make_shared<HoldingSwitches>();
         host->held = f;
         raw->setProxy(ProxyPaths::switches, host);
         // Leaves the facade's slot as the proxy's only owner. If this local pointer stayed, the
         // old proxy, and the facade with it, would go at the end of the lambda and not during
         // setProxy, which is the moment under test.
         host.reset();
         std::weak_ptr<zero::Object> w = f;
         f.reset();
         raw->setProxy(ProxyPaths::switches, std::make_shared<MemorySwitchProxy>());
         return w;
       }},
      {"an icon's pick target, replaced",
       [] {
         // An object the icon does not look into, holding the icon.
         struct Keeper final : zero::Object {
           std::shared_ptr<engine::Node> kept;
           std::string_view typeName() const override { return "keeper"; }
         };
         auto icon = ThingIcon::create(Value());
         auto keeper = std::make_shared<Keeper>();
         keeper->kept = icon;
         // The keeper is passed as a plain object, neither a node nor a table, so the icon keeps
         // it strongly and the two hold each other. The later pickShow(Value(1)) lets the keeper
         // go, and with it the last reference to the icon.
         icon->pickShow(Value(std::shared_ptr<zero::Object>(keeper)));
         keeper.reset();
         ThingIcon* raw = icon.get();
         std::weak_ptr<zero::Object> w = icon;
         icon.reset();
         raw->pickShow(Value(1));
         return w;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.run().expired());
  }

  // A command sent while the log's old contents go is kept in the new log.
  auto f = std::make_shared<Facade>();
  // The log's argument is the Farewell's only owner, so clearing the log runs its destructor,
  // which calls command() while clearCommands() is still at work. The facade is held by f here, so
  // the lock succeeds and the new command must survive the clearing.
  f->command("hold", {Value(std::make_shared<Farewell>(f))});
  f->clearCommands();
  ASSERT_EQ(f->commands().size(), 1u);
  EXPECT_EQ(f->commands()[0].name, "farewell");
}

TEST_F(AppTest, MemoryProxiesAnswerByIdTextAndNilForMissingRows) {
  auto& player = dynamic_cast<MemoryPlayerProxy&>(app.facade().proxy<PlayerProxy>());
  EXPECT_TRUE(player.user().isNil());  // before login
  EXPECT_TRUE(player.banben().isNil());
  const Value fashion = row({{"id", 5}, {"type", 2}});
  // Rows sit by sheet name and then by the text of their id. Looking up by "id" turns the wanted
  // value into that text, so 5, "5" and 5.0 all lead to the key "5", while a nil id leads nowhere.
  player.conf["fashion"]["5"] = fashion;
  player.conf["fashion"]["6"] = row({{"id", 6}, {"type", "x"}});
  EXPECT_EQ(player.getConf("fashion", "id", 5), fashion);
  EXPECT_EQ(player.getConf("fashion", "id", "5"), fashion);
  EXPECT_EQ(player.getConf("fashion", "id", 5.0), fashion);
  EXPECT_TRUE(player.getConf("fashion", "id", 7).isNil());
  EXPECT_TRUE(player.getConf("fashion", "id", Value()).isNil());
  EXPECT_TRUE(player.getConf("other", "id", 5).isNil());
  // A lookup by another field compares the field's value instead of the row's key, so the number
  // type counts: 2.0 matches the stored 2, but the text "2" does not.
  EXPECT_EQ(player.getConf("fashion", "type", 2), fashion);    // another key field
  EXPECT_EQ(player.getConf("fashion", "type", 2.0), fashion);  // 2.0 is the key 2
  EXPECT_TRUE(player.getConf("fashion", "type", "2").isNil());
  player.headConf["3"] = row({{"icon", 30}});
  EXPECT_EQ(fieldOf(player.getUserHeadConf(3), "icon"), Value(30));
  auto t = zero::Table::make();
  t->set("icon", 31);
  player.frameConf["4"] = Value(t);  // rows may be plain tables too
  EXPECT_EQ(fieldOf(player.getUserFrameConf("4"), "icon"), Value(31));
  EXPECT_TRUE(player.getUserFrameConf(3).isNil());
  // A row stored under the text an asset path would use is found by the number.
  player.headConf["0.1"] = row({{"icon", 32}});
  EXPECT_EQ(fieldOf(player.getUserHeadConf(0.1), "icon"), Value(32));
  EXPECT_EQ(player.getUserHeadConf("0.1"), player.getUserHeadConf(0.1));

  auto& sw = dynamic_cast<MemorySwitchProxy&>(app.facade().proxy<SwitchProxy>());
  // A switch stored as 0 comes back as 0 and one that was never set comes back as nil, so callers
  // can tell "off" from "unknown".
  sw.switches["isHideNoDress"] = 0;
  EXPECT_EQ(sw.getSwitch("isHideNoDress"), Value(0));
  EXPECT_TRUE(sw.getSwitch("isShowNewTitle").isNil());

  auto& dress = dynamic_cast<MemoryDressProxy&>(app.facade().proxy<DressProxy>());
  dress.servantDress["12"] = row({{"id", 12}, {"step", 3}});
  EXPECT_EQ(fieldOf(dress.getServantDressByDid("12"), "step"), Value(3));
  EXPECT_TRUE(dress.getWifeDressByDid(12).isNil());  // the other sheet

  auto& wife = dynamic_cast<MemoryWifeProxy&>(app.facade().proxy<WifeProxy>());
  auto& servant = dynamic_cast<MemoryServantProxy&>(app.facade().proxy<ServantProxy>());
  // Wives and servants keep separate maps, so the same id 4 is found in one and is nil in the
  // other. A skin whose own id is 0 is a real row and must not be taken for none.
  servant.dressed["4"] = row({{"id", 0}, {"step", 1}});
  EXPECT_TRUE(wife.getCurrentDressedSkin(4).isNil());
  EXPECT_EQ(fieldOf(servant.getCurrentDressedSkin(4), "id"), Value(0));

  auto& uni = dynamic_cast<MemoryUniverseProxy&>(app.facade().proxy<UniverseProxy>());
  // An unknown pair does not give nil as the other proxies do; it gives a new record filled with
  // the kind and id that were asked for.
  const Value fresh = uni.getSomeByKindAndId(1, 2);
  EXPECT_EQ(fieldOf(fresh, "kind"), Value(1));
  EXPECT_EQ(fieldOf(fresh, "id"), Value(2));
  EXPECT_NE(uni.getSomeByKindAndId(1, 2), fresh);  // fresh on every call
  uni.items["1-2"] = row({{"kind", 1}, {"id", 2}, {"count", 0}});
  // A stored item is returned as the table itself, not a copy, so the count of 9 written here
  // shows in the lookup at the end. The text "2" finds the same item as the number 2.
  uni.getSomeByKindAndId(1, "2").asTable()->set(Value("count"), 9);
  EXPECT_NE(fresh.asTable(), nullptr);  // a plain table  // the caller may change it
  EXPECT_EQ(fieldOf(uni.getSomeByKindAndId(1, 2), "count"), Value(9));
}

TEST_F(AppTest, UniverseItemsAreFoundByThePairTheirKeyNames) {
  auto& uni = dynamic_cast<MemoryUniverseProxy&>(app.facade().proxy<UniverseProxy>());
  const Value dashedId = row({{"name", "dashed id"}});
  const Value negative = row({{"name", "negative kind"}});
  const Value noKind = row({{"name", "no kind"}});
  const Value emptyId = row({{"name", "empty id"}});
  uni.items["1-2-3"] = dashedId;  // kind 1, id "2-3"
  uni.items["-1-3"] = negative;   // kind -1, id 3
  uni.items["-5"] = noKind;
  uni.items["1-"] = emptyId;  // kind 1, id ""
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Joining kind and id with a dash is ambiguous: (1, "2-3") and ("1-2", 3) both give "1-2-3", yet
  // only the first may find that item. In the same way (-1, 3) must find "-1-3" although the key
  // starts with a dash, and a nil or NaN kind with id 5 must not reach "-5".
  struct Case {
    Value kind, id;
    const Value* found;  // null: a fresh record
  } cases[] = {
      {1, "2-3", &dashedId}, {"1", "2-3", &dashedId}, {"1-2", 3, nullptr},   {"1-2", "3", nullptr},
      {-1, 3, &negative},    {-1.0, "3", &negative},  {Value(), 5, nullptr}, {nan, 5, nullptr},
      {"", 5, nullptr},      {1, "", &emptyId},       {1, Value(), nullptr}, {1, nan, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << zero::textOf(c.kind).value_or("?") << " " << zero::textOf(c.id).value_or("?"));
    const Value got = uni.getSomeByKindAndId(c.kind, c.id);
    if (c.found) {
      EXPECT_EQ(got, *c.found);
    } else {
      // A fresh record must be none of the four stored tables, and it carries no name, since only
      // the stored rows were given one.
      for (const Value* stored : {&dashedId, &negative, &noKind, &emptyId}) EXPECT_NE(got, *stored);
      EXPECT_TRUE(fieldOf(got, "name").isNil());
    }
  }
}

// idKey returns an optional: the text used as a map key, or nullopt for a value that cannot be an
// id, such as nil or a boolean. A whole number loses its decimal part, so 5 and 5.0 share the key
// "5", while 2.5 stays "2.5".
TEST(IdKey, WholeNumbersInPlainDecimalTextsAsTheyStandOtherValuesNone) {
  EXPECT_EQ(idKey(5), "5");
  EXPECT_EQ(idKey(-1), "-1");
  EXPECT_EQ(idKey(5.0), "5");
  EXPECT_EQ(idKey(2.5), "2.5");
  EXPECT_EQ(idKey(0.1), "0.1");  // the script layer's text of a number
  EXPECT_EQ(idKey("a5"), "a5");
  EXPECT_EQ(idKey(""), "");
  EXPECT_EQ(idKey(Value()), std::nullopt);
  EXPECT_EQ(idKey(true), std::nullopt);
}

// lang() reads the pack of the current app, here the fixture's. A key without an entry comes back
// unchanged, so a gap shows on screen as the key itself.
TEST_F(AppTest, LanguagePackGivesTheKeyWhenMissing) {
  app.languagePack().set("time.tian", "d");
  EXPECT_EQ(lang("time.tian"), "d");
  EXPECT_EQ(lang("time.fen"), "time.fen");
  EXPECT_EQ(lang(""), "");
}

// trace and console write to two separate logs of the platform. Each log is compared whole, so a
// line that leaked into the other one would fail the test, and the tab must arrive as it was sent.
TEST_F(AppTest, LogsGoToThePlatformSinks) {
  trace("Texture file a does not exist");
  console("false\timg:isVisible()___");
  EXPECT_EQ(platform.traceLog()->lines(),
            (std::vector<std::string>{"Texture file a does not exist"}));
  EXPECT_EQ(platform.consoleLog()->lines(),
            (std::vector<std::string>{"false\timg:isVisible()___"}));
}

TEST_F(AppTest, ViewsIconsChildrenAndLayouts) {
  auto view = PanelUI::create("servant.servantView");
  EXPECT_EQ(view->name(), "servant.servantView");
  PanelUI::create("check.homeView");
  EXPECT_EQ(app.viewsMade(), (std::vector<std::string>{"servant.servantView", "check.homeView"}));
  // back() refers to a string inside the list that create() appends to. If the list moves its
  // storage first, the reference dangles, so the name has to be secured before the append. Two
  // views made above and three here give the five checked below.
  for (int i = 0; i < 3; ++i)  // a name taken from the list it grows
    EXPECT_EQ(PanelUI::create(app.viewsMade().back())->name(), "check.homeView");
  EXPECT_EQ(app.viewsMade().size(), 5u);

  auto icon = ThingIcon::create(row({{"kind", 1}, {"id", 7}}));
  icon->setContentSize({50, 50});
  icon->setPosition({100, 100});
  auto scene = engine::Node::create();
  scene->addChild(icon);
  EXPECT_EQ(engine::tap(*scene, {100, 100}), nullptr);  // no touch before pickShow
  // pickShow does two things: it stores the target and makes the icon answer touches. The same tap
  // that hit nothing before now returns the icon and adds the icon's item to the app's popups.
  icon->pickShow(app.facadeValue());
  EXPECT_EQ(icon->pickTarget().asObject().get(), &app.facade());
  EXPECT_EQ(engine::tap(*scene, {100, 100}), icon.get());
  ASSERT_EQ(app.popups().size(), 1u);
  EXPECT_EQ(app.popups()[0], icon->item());

  // A node target is held weakly: an icon that is its own target can go.
  std::weak_ptr<ThingIcon> self;
  {
    auto own = ThingIcon::create(Value());
    own->pickShow(Value(own));
    EXPECT_EQ(own->pickTarget(), Value(own));
    self = own;
  }
  EXPECT_TRUE(self.expired());
  auto other = engine::Node::create();
  // Once the last owner of a node target has gone, pickTarget() reads as nil instead of giving
  // back a dead node.
  icon->pickShow(Value(other));
  EXPECT_EQ(icon->pickTarget(), Value(other));
  other.reset();
  EXPECT_TRUE(icon->pickTarget().isNil());

  // The root bears the searched name too, so finding b, two levels down, shows that the search
  // skips the node it starts from. A null root is accepted and finds nothing.
  auto root = engine::Node::create();
  root->setName("x");
  auto a = engine::Node::create();
  auto b = engine::Node::create();
  b->setName("x");
  a->addChild(b);
  root->addChild(a);
  EXPECT_EQ(UITools::getChild(root, "x"), b);  // descendants only
  EXPECT_EQ(UITools::getChild(root, "y"), nullptr);
  EXPECT_EQ(UITools::getChild(nullptr, "x"), nullptr);

  app.modules().addStandIn("window.window8");
  EXPECT_TRUE(app.modules().hasLayout("window/window8"));
  auto holder = engine::Node::create();
  auto made = StudioItem::create("window.window8", holder);
  EXPECT_EQ(made->name(), "window8");
  EXPECT_EQ(made->parent(), nullptr);  // the caller adds it
  ASSERT_EQ(made->children().size(), 1u);
  EXPECT_EQ(made->children()[0]->name(), "box");
  EXPECT_EQ(made->children()[0]->children().at(0)->name(), "box1");
  EXPECT_NE(StudioItem::create("window/window8", holder), made);  // fresh each time
  EXPECT_THROW(StudioItem::create("user.skin9", holder), Error);
  // The request for "user.skin9" threw and is not in the list. The names that succeeded are kept
  // in the spelling the caller used.
  EXPECT_EQ(app.modules().made(), (std::vector<std::string>{"window.window8", "window/window8"}));

  app.modules().setStandInsForMissing(true);
  EXPECT_FALSE(app.modules().hasLayout("user.skin9"));
  auto standIn = StudioItem::create("user.skin9", holder);
  EXPECT_EQ(standIn->name(), "skin9");
  EXPECT_NE(UITools::getChild(standIn, "box1"), nullptr);
  EXPECT_EQ(app.modules().made().back(), "user.skin9");
}

TEST(HoldingNodesWeakly, CopiesWhatHoldsANodeStronglyAndLeavesTheRestAsItIs) {
  auto node = engine::Node::create();
  const Value strong{std::shared_ptr<zero::Object>(node)};
  EXPECT_TRUE(holdingNodesWeakly(strong).isWeak());

  // No node is held anywhere in this value, so the same table is returned; a copy is made only
  // when something has to change.
  const Value plain = row({{"id", 1}, {"inner", row({{"name", "a"}})}});
  EXPECT_EQ(holdingNodesWeakly(plain), plain);  // the same table

  // A table that holds itself and, two levels down, the node.
  const Value deep = row({{"inner", row({{"box", strong}})}});
  // The cycle means a walk must remember the tables it has seen, or it would never end. In the
  // copy, "self" must lead to the copy and not back to the original.
  deep.asTable()->set(Value("self"), deep);
  const Value held = holdingNodesWeakly(deep);
  ASSERT_NE(held, deep);
  EXPECT_EQ(fieldOf(held, "self"), held);  // its shape kept in the copy
  const Value box = fieldOf(fieldOf(held, "inner"), "box");
  EXPECT_TRUE(box.isWeak());
  EXPECT_EQ(box, strong);
  EXPECT_FALSE(fieldOf(fieldOf(deep, "inner"), "box").isWeak());  // the original as it was
  // Both tables own themselves through "self". Clearing the field breaks the cycle, without which
  // neither would be freed.
  deep.asTable()->set(Value("self"), Value());
  held.asTable()->set(Value("self"), Value());

  // A long chain with the node at its end, walked, copied and let go of on
  // a small stack.
  testing_support::onSmallStack([&] {
    Value chain = row({{"box", strong}});
    // Wraps the row 30000 deep. Recursion with one frame per level would overflow the small stack,
    // and that goes for the walk, for the copy and for the release of both chains when the lambda
    // ends.
    for (int i = 0; i < 30000; ++i) chain = row({{"next", chain}});
    Value copy = holdingNodesWeakly(chain);
    ASSERT_NE(copy, chain);
    Value at = copy;
    while (!fieldOf(at, "next").isNil()) at = fieldOf(at, "next");
    EXPECT_TRUE(fieldOf(at, "box").isWeak());
    EXPECT_EQ(fieldOf(at, "box"), strong);
  });
}

TEST(ModuleRegistry, ScriptForms) {
  engine::Context context;
  ModuleRegistry r(context);
  // The two flags stand for the source form and the compiled form, in that order. A module that
  // was never registered has neither.
  r.setScript("game.a", true, false);
  r.setScript("game.b", false, true);
  EXPECT_TRUE(r.scriptExists("game.a", ScriptForm::Source));
  EXPECT_FALSE(r.scriptExists("game.a", ScriptForm::Compiled));
  EXPECT_TRUE(r.scriptExists("game.b", ScriptForm::Compiled));
  EXPECT_FALSE(r.scriptExists("game.c", ScriptForm::Source));
  // One spelling of a module name, with or without its "stu" part.
  EXPECT_EQ(modulePath("stu.chat.library"), "stu/chat/library");
  EXPECT_EQ(modulePath("chat/library"), modulePath("stu.chat.library"));
}

// A source that builds one module and remembers the context it was given.
class OneModuleSource final : public LayoutSource {
 public:
  struct Members final : LayoutResultView {
    engine::Node::Ptr top = engine::Node::create();
    std::vector<std::string> keys{"top"};
    engine::Node::Ptr node(std::string_view name) const override {
      return name == "top" ? top : nullptr;
    }
    const std::vector<std::string>& nodeKeys() const override { return keys; }
  };
  // Mutable because create() is const in the interface, yet the test needs to see which context
  // each call was given.
  mutable std::vector<engine::Context*> contexts;
  bool has(std::string_view module) const override { return modulePath(module) == "stu/made/here"; }
  std::shared_ptr<LayoutHandle> create(std::string_view module,
                                       engine::Context& context) const override {
    contexts.push_back(&context);
    // The handle receives both the root node and the members object that names it, so
    // result()->node("top") and root() are the same node.
    auto members = std::make_shared<Members>();
    return std::make_shared<LayoutHandle>(std::string(module), members->top, members);
  }
};

TEST(ModuleRegistry, BuildsWithItsContextAndKeepsHandlesOnlyWhenAsked) {
  engine::Context context;
  ModuleRegistry r(context);
  const auto source = std::make_shared<OneModuleSource>();
  r.setLayoutSource(source);
  r.addStandIn("stand/in");

  const auto built = r.createLayout("made.here");
  ASSERT_EQ(source->contexts, std::vector<engine::Context*>{&context});
  ASSERT_NE(built->result(), nullptr);
  EXPECT_EQ(built->result()->node("top"), built->root());
  EXPECT_EQ(built->result()->nodeKeys(), std::vector<std::string>{"top"});
  EXPECT_EQ(r.createLayout("stand.in")->result(), nullptr);  // a stand-in has no result
  // By default only names are recorded. Handles are kept just for calls made while
  // setRecordHandles is on, here the two in the middle, whereas made() lists all five calls.
  EXPECT_TRUE(r.madeHandles().empty());

  r.setRecordHandles(true);
  const auto kept = r.createLayout("stu/made/here");
  const auto standIn = r.createLayout("stu/stand/in");
  r.setRecordHandles(false);
  r.createLayout("made/here");
  EXPECT_EQ(r.madeHandles(), (std::vector<std::shared_ptr<LayoutHandle>>{kept, standIn}));
  EXPECT_EQ(r.made(), (std::vector<std::string>{"made.here", "stand.in", "stu/made/here",
                                                "stu/stand/in", "made/here"}));
}

// A source that installs `next` in the registry (null: takes itself out)
// from inside `has` or `create`, then reads its own members.
class SwappingSource final : public LayoutSource {
 public:
  enum class When { Has, Create };
  SwappingSource(ModuleRegistry& registry, When when, std::shared_ptr<const LayoutSource> next)
      : registry_(registry), when_(when), next_(std::move(next)) {}
  bool has(std::string_view module) const override {
    // Installing another source may drop the registry's reference to this one while its method is
    // still on the stack. Reading name_ afterwards works only if the registry holds the source for
    // the length of the call.
    if (when_ == When::Has) registry_.setLayoutSource(next_);
    return modulePath(module) == name_;
  }
  std::shared_ptr<LayoutHandle> create(std::string_view module, engine::Context&) const override {
    if (when_ == When::Create) registry_.setLayoutSource(next_);
    auto root = engine::Node::create();
    root->setName(name_);
    return std::make_shared<LayoutHandle>(std::string(module), root);
  }

 private:
  ModuleRegistry& registry_;
  When when_;
  std::shared_ptr<const LayoutSource> next_;
  // Long enough to be stored on the heap by common string types, so a read after the source's
  // destruction would touch freed memory.
  std::string name_ = "stu/swapping/source/of/a/long/name";
};

TEST(ModuleRegistry, ASourceReplacedDuringItsCallServesThatCallAndNotTheNext) {
  using When = SwappingSource::When;
  struct Case {
    When when;
    bool another;  // else taken out
  } cases[] = {{When::Has, false}, {When::Has, true}, {When::Create, false}, {When::Create, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.when == When::Has ? "has" : "create") << c.another);
    engine::Context context;
    ModuleRegistry r(context);
    const auto next = c.another ? std::make_shared<OneModuleSource>() : nullptr;
    const std::string module = "swapping.source.of.a.long.name";
    r.setLayoutSource(std::make_shared<SwappingSource>(r, c.when, next));
    // In the Has case hasLayout() alone already swaps the source out, so it is checked first and a
    // new SwappingSource is installed for createLayout(). There too the source that was asked must
    // also be the one that builds.
    if (c.when == When::Has) {
      EXPECT_TRUE(r.hasLayout(module));
      r.setLayoutSource(std::make_shared<SwappingSource>(r, c.when, next));
    }
    const auto made = r.createLayout(module);
    EXPECT_EQ(made->root()->name(), "stu/swapping/source/of/a/long/name");
    // By now the swap is in force: neither OneModuleSource nor an empty registry knows this
    // module, so asking says no and creating throws. "made.here" is known only where
    // OneModuleSource was the one put in.
    EXPECT_FALSE(r.hasLayout(module));
    EXPECT_THROW(r.createLayout(module), Error);
    EXPECT_EQ(r.hasLayout("made.here"), c.another);
  }
}

// A screen made of three stand-in parts, made through the same registry.
class CompositeSource final : public LayoutSource {
 public:
  explicit CompositeSource(ModuleRegistry& registry) : registry_(registry) {}
  bool has(std::string_view module) const override { return modulePath(module) == "stu/screen"; }
  std::shared_ptr<LayoutHandle> create(std::string_view module, engine::Context&) const override {
    auto root = engine::Node::create();
    // Calls back into the registry that is in the middle of creating the screen. The handle of
    // each part is dropped at the end of the statement; its root lives on as a child of this node.
    for (int i = 0; i < 3; ++i) root->addChild(registry_.createLayout("part")->root());
    return std::make_shared<LayoutHandle>(std::string(module), root);
  }

 private:
  ModuleRegistry& registry_;
};

TEST(ModuleRegistry, ANameTakenFromMadeOutlivesTheLayoutsTheSourceMakes) {
  engine::Context context;
  ModuleRegistry r(context);
  r.setLayoutSource(std::make_shared<CompositeSource>(r));
  r.addStandIn("part");
  r.createLayout("stu.screen");
  ASSERT_EQ(r.made().size(), 4u);
  // The nested calls append three names to the list this argument refers to, which may move its
  // storage. The module name must still read "stu.screen" afterwards, both in the handle and in
  // the entry added last, since a screen is recorded after its parts.
  const auto again = r.createLayout(r.made().back());  // a view into made()
  EXPECT_EQ(again->module(), "stu.screen");
  EXPECT_EQ(again->root()->children().size(), 3u);
  EXPECT_EQ(r.made(), (std::vector<std::string>{"part", "part", "part", "stu.screen", "part",
                                                "part", "part", "stu.screen"}));
}

TEST(ModuleRegistry, ASourceThatMakesNothingIsRefusedByModule) {
  struct Empty final : LayoutSource {
    bool has(std::string_view) const override { return true; }
    std::shared_ptr<LayoutHandle> create(std::string_view, engine::Context&) const override {
      return nullptr;
    }
  };
  engine::Context context;
  App app(context);
  CurrentApp scope(app);
  app.modules().setLayoutSource(std::make_shared<Empty>());
  // The same refusal is expected by both routes, from the registry directly and through
  // StudioItem, and the message must quote the module asked for. A failed attempt leaves nothing
  // in made().
  for (const auto& make :
       std::vector<std::function<void()>>{[&] { app.modules().createLayout("pay.chargeItem"); },
                                          [&] { StudioItem::create("pay.chargeItem", nullptr); }}) {
    try {
      make();
      ADD_FAILURE() << "a null instance was taken";
    } catch (const Error& e) {
      EXPECT_NE(
          std::string(e.what()).find("\"pay.chargeItem\": its layout source made no instance"),
          std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(app.modules().made().empty());
}

TEST(FilterSpecChars, DropsWhatTypedInputDoesNotAccept) {
  // The literal with \x7f is split in two because a hex escape takes every hex digit that follows,
  // and the "d" would otherwise become part of it. Bytes that are not valid UTF-8 are dropped one
  // by one without losing their neighbours, as the "z" between two of them shows.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"hello world", "hello world"},
      {"\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // CJK kept
      {"a\tb\nc\x7f"
       "d",
       "abcd"},                                      // controls
      {"ok\xf0\x9f\x98\x80!", "ok!"},                // emoji beyond the BMP
      {"x\xe2\x80\x8by\xef\xbb\xbfz", "xyz"},        // zero-width space, BOM
      {"\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4"},  // variation selector
      {"a\xffz\xc3", "az"},                          // invalid bytes
      {"\xc0\xaf", ""},                              // overlong form
      {"<color=#ff0000>[smile]</color>", "<color=#ff0000>[smile]</color>"},  // markup stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(filterSpecChars(c.in), c.out) << c.in;
}

TEST(CurrentApp, NestsAndThrowsWithoutOne) {
  EXPECT_FALSE(hasCurrent());
  EXPECT_THROW(current(), Error);
  // trace() needs a current app to find its log, so without one it throws rather than losing the
  // line silently.
  EXPECT_THROW(trace("x"), Error);
  engine::Context c;
  App outer(c), inner(c);
  {
    CurrentApp a(outer);
    {
      CurrentApp b(inner);
      EXPECT_EQ(&current(), &inner);
    }
    EXPECT_EQ(&current(), &outer);
  }
  EXPECT_FALSE(hasCurrent());
}

TEST(CurrentApp, TheNewestStillAliveIsCurrentWhateverOrderTheyGoIn) {
  engine::Context c;
  App apps[3]{App(c), App(c), App(c)};
  std::array<int, 3> order{0, 1, 2};
  // The order starts sorted, so next_permutation goes through all six orders before it returns
  // false.
  do {
    SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
    std::array<std::unique_ptr<CurrentApp>, 3> scopes;
    // Scopes are made in index order, so a higher index is newer. For the order 1, 2, 0 the
    // current app stays 2 after the first removal, becomes 0 after the second, and there is none
    // after the third.
    for (int i = 0; i < 3; ++i) scopes[i] = std::make_unique<CurrentApp>(apps[i]);
    for (const int gone : order) {
      scopes[gone].reset();
      int newest = 2;
      while (newest >= 0 && !scopes[newest]) --newest;
      if (newest < 0)
        EXPECT_FALSE(hasCurrent());
      else
        EXPECT_EQ(&current(), &apps[newest]);
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace quorin::app
