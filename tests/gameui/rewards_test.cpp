/*
 * Checks the helpers that present rewards: rows of item icons, single icons with an animated
 * frame, a fading toast, button titles and the renaming of awards. The fixture owns an environment
 * and a box in its scene. The helpers take no environment argument, so a test first prepares that
 * environment's proxies, files, modules or armature data, then calls a helper and reads the result
 * from the node tree or the proxy. Entries travel as table values, and several tests check which
 * tables are shared, written to or held weakly. The closing test drives the same helpers with JSON
 * calls that describe their own environment.
 */
#include <quorin/gameui/rewards.hpp>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/app/app.hpp>
#include <quorin/engine/armature.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using Json = nlohmann::ordered_json;

Value entry(std::int64_t kind, std::int64_t id, std::int64_t count) {
  zero::TableRef t = zero::Table::make();
  t->set(Value("kind"), Value(kind));
  t->set(Value("id"), Value(id));
  t->set(Value("count"), Value(count));
  return Value(t);
}

// Takes id and kind as values, not integers, so a list can hold the text "7" beside the number 7
// and show that matching tells them apart.
Value award(Value id, Value kind, std::string name) {
  zero::TableRef t = zero::Table::make();
  t->set(Value("id"), std::move(id));
  t->set(Value("kind"), std::move(kind));
  t->set(Value("name"), Value(name));
  t->set(Value("sname"), Value(""));
  return Value(t);
}

// Members are built in order and destroyed in reverse, so the environment exists before the box
// and is torn down after the fixture lets go of it. The box hangs under the scene because the tap
// test sends its touch through the scene.
struct Rewards : ::testing::Test {
  Environment env;
  engine::Node::Ptr box = engine::Node::create();
  Rewards() { env.context().scene()->addChild(box); }
  // Declares the frame's first movement, looping or not.
  void frameData(bool loop) {
    // "other" gets the opposite loop flag, so a frame that took its looping from the wrong
    // movement would fail the check. Call this before the helper that adds the frame: a frame made
    // without the data does not play.
    env.context().armatures().addArmatureData("frame", {{"play", 4, loop}, {"other", 0, !loop}});
  }
  // A missing child makes at() throw and a child of another type makes the reference cast throw,
  // so a wrong tree fails the test here.
  app::ThingIcon& icon(std::size_t i) {
    return dynamic_cast<app::ThingIcon&>(*box->children().at(i));
  }
  // Null unless the icon has exactly one child and that child is an armature, so a non-null result
  // also proves that nothing else was added to the icon.
  static engine::Armature* frameOf(engine::Node& icon) {
    return icon.children().size() == 1 ? dynamic_cast<engine::Armature*>(icon.children()[0].get())
                                       : nullptr;
  }
};

TEST_F(Rewards, RowOfIconsIsCentredAtTheStatedSpacing) {
  // Row n holds the expected x of n icons, 135 apart around 0: x = (i - (n - 1) / 2) * 135. With n
  // = 4 the first is -1.5 * 135 = -202.5 and the last 202.5.
  const std::vector<std::vector<double>> wantX = {
      {}, {0}, {-67.5, 67.5}, {-135, 0, 135}, {-202.5, -67.5, 67.5, 202.5}};
  for (std::size_t n = 0; n < wantX.size(); ++n) {
    SCOPED_TRACE(n);
    // Emptied each round so that the child count below speaks for this call alone.
    box->removeAllChildren();
    std::vector<Value> items;
    for (std::size_t i = 0; i < n; ++i) items.push_back(entry(1, static_cast<std::int64_t>(i), 3));
    const Value list(zero::Table::makeList(items));
    // The scale differs each round, from 0.5 to 4.5, and such halves are exact in binary, so
    // comparing doubles with EXPECT_EQ is sound.
    showRewardItems(box, list, false, false, 0.5 + static_cast<double>(n));
    EXPECT_EQ(box->scaleX(), 0.5 + static_cast<double>(n));
    ASSERT_EQ(box->children().size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(icon(i).position(), (engine::Vec2{wantX[n][i], 6}));
      EXPECT_EQ(icon(i).item(), items[i]);  // in list order
      EXPECT_TRUE(icon(i).children().empty());
    }
  }
  // The last round left the box at scale 4.5, so reading 1 shows that a missing scale is written
  // as 1 and does not keep the old value. An empty table is accepted as a list.
  showRewardItems(box, Value(zero::Table::make()), false, false, std::nullopt);
  EXPECT_EQ(box->scaleX(), 1);
}

// The third argument turns on touch and sets the facade as pick target; the fourth adds the frame.
// Both are on first, then both off.
TEST_F(Rewards, InfoMakesIconsTappableAndEffectAddsTheFrame) {
  frameData(false);
  const Value list(zero::Table::makeList({entry(1, 5, 2), entry(2, 6, 1)}));
  showRewardItems(box, list, true, true, std::nullopt);
  ASSERT_EQ(box->children().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(icon(i).isTouchEnabled());
    EXPECT_EQ(icon(i).pickTarget(), env.app().facadeValue());
    engine::Armature* frame = frameOf(icon(i));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->armatureName(), "frame");
    EXPECT_EQ(frame->scaleX(), 1.3);
    EXPECT_EQ(frame->scaleY(), 1.3);
    EXPECT_TRUE(frame->animation().isPlaying());
    EXPECT_EQ(frame->animation().currentMovementID(), "play");
    EXPECT_FALSE(frame->animation().isLooping());  // as the data says
  }
  // Gives the second icon a known touch area: 100 by 100 centred on its place (67.5, 6) covers x
  // from 17.5 to 117.5 and y from -44 to 56, so a tap at its centre lands inside.
  icon(1).setContentSize({100, 100});
  icon(1).setAnchorPoint({0.5, 0.5});
  EXPECT_EQ(engine::tap(*env.context().scene(), {67.5, 6}), &icon(1));
  // The tap must open one popup that carries the item of the tapped icon, not the first one.
  ASSERT_EQ(env.app().popups().size(), 1u);
  EXPECT_EQ(env.app().popups()[0], icon(1).item());

  // Without this, icon(0) would still be the tappable icon from the first call.
  box->removeAllChildren();
  showRewardItems(box, list, false, false, std::nullopt);
  EXPECT_FALSE(icon(0).isTouchEnabled());
  EXPECT_TRUE(icon(0).pickTarget().isNil());
}

// createItem looks up the record by kind and id, writes the entry's count into it and hands that
// same table to the icon. The entry's tip decides on the frame: an absent tip is stored as 1, and
// of the values tried only 1 gives a frame.
TEST_F(Rewards, CreateItemCountsTheUniverseRecordAndFramesOnTip) {
  frameData(false);
  // The cast reaches the in-memory item map behind the proxy interface; it throws if another kind
  // of proxy is installed.
  auto& universe =
      dynamic_cast<app::MemoryUniverseProxy&>(env.app().facade().proxy<app::UniverseProxy>());
  zero::TableRef stored = zero::Table::make();
  stored->set(Value("name"), Value("silver"));
  // The key is kind, dash, id, so "1-5" is what entry(1, 5, 40) below resolves to.
  universe.items["1-5"] = Value(stored);
  const Value target("caller");

  struct Case {
    Value tip;       // nil: no tip
    bool frame;      // a looping frame is shown
    Value tipAfter;  // the entry's tip after the call
  };
  for (const Case& c : {Case{Value(), true, Value(1)}, Case{Value(1), true, Value(1)},
                        Case{Value(0), false, Value(0)}, Case{Value(2), false, Value(2)}}) {
    // A new entry each round, because the call may write a tip into it; the stored record is
    // shared by all four rounds.
    const Value val = entry(1, 5, 40);
    val.asTable()->set(Value("tip"), c.tip);
    const app::ThingIcon::Ptr icon = createItem(val, target);
    ASSERT_NE(icon, nullptr);
    // Compares table addresses: the icon must hold the stored record itself, not a copy, which is
    // why the count shows up in it on the next line.
    EXPECT_EQ(icon->item().asTable(), stored.get());
    EXPECT_EQ(stored->get(Value("count")), Value(40));
    EXPECT_EQ(icon->pickTarget(), target);
    EXPECT_EQ(val.asTable()->get(Value("tip")), c.tipAfter);
    engine::Armature* frame = frameOf(*icon);
    ASSERT_EQ(frame != nullptr, c.frame);
    if (frame) {
      EXPECT_EQ(frame->scaleX(), 1.3);
      EXPECT_TRUE(frame->animation().isLooping());  // always, whatever the data says
      EXPECT_EQ(frame->animation().currentMovementID(), "play");
    }
  }
  // An unlisted pair gives a fresh record of that kind and id.
  const app::ThingIcon::Ptr fresh = createItem(entry(3, 9, 2), target);
  EXPECT_EQ(zero::fieldOf(fresh->item(), "kind"), Value(3));
  EXPECT_EQ(zero::fieldOf(fresh->item(), "count"), Value(2));
  // A nil entry gives a null icon and no exception, so callers have to check the result.
  EXPECT_EQ(createItem(Value(), target), nullptr);
}

// Replacing a proxy drops the facade's reference to it. The helper must therefore hold its own
// reference for the length of the call, or the proxy would be destroyed while its method still
// runs.
TEST_F(Rewards, AHostProxyThatReplacesItselfServesTheCallItIsIn) {
  frameData(false);
  // Installs the in-memory universe on its first call, then reads its own name.
  struct Swapping final : app::UniverseProxy {
    explicit Swapping(app::Facade& f) : facade(f) {}
    Value getSomeByKindAndId(const Value&, const Value&) override {
      // From here on the facade no longer owns this object; reading the name below works only
      // while the caller keeps it alive.
      facade.setProxy(app::ProxyPaths::universe, std::make_shared<app::MemoryUniverseProxy>());
      return zero::withField(Value(zero::Table::make()), "name", Value(name));
    }
    app::Facade& facade;
    // Forty characters exceed the inline buffer of the common std::string implementations, so the
    // text sits on the heap and is freed with the object, which makes a read after destruction
    // easier to notice.
    std::string name = std::string(40, 'n');
  };
  app::Facade& f = env.app().facade();
  f.setProxy(app::ProxyPaths::universe, std::make_shared<Swapping>(f));
  // The first call is answered by the swapping proxy; the second reaches the empty in-memory
  // universe, whose fresh record has no name.
  EXPECT_EQ(zero::fieldOf(createItem(entry(1, 5, 3), Value())->item(), "name"),
            Value(std::string(40, 'n')));
  EXPECT_TRUE(zero::fieldOf(createItem(entry(1, 5, 3), Value())->item(), "name").isNil());
}

// The entry has no tip, so the frame is added as usual; with no armature data declared it must
// still attach, just without playing.
TEST_F(Rewards, FrameWithoutAnimationDataStaysStill) {
  const app::ThingIcon::Ptr icon = createItem(entry(1, 5, 1), Value());
  engine::Armature* frame = frameOf(*icon);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->animation().isPlaying());
}

TEST_F(Rewards, ThingIconFallsBackToTheDefaultIconSilently) {
  // Only 5.png is known to the file set, so 6.png has to end at the default icon, without leaving
  // a trace or console line.
  env.files().addFile("assetsRes/res/package/itemicon/5.png");
  EXPECT_EQ(getThingIcon("assetsRes/res/package/itemicon/5.png")->texture(),
            "assetsRes/res/package/itemicon/5.png");
  EXPECT_EQ(getThingIcon("assetsRes/res/package/itemicon/6.png")->texture(),
            "assetsRes/res/material/material63.png");
  EXPECT_EQ(getThingIcon("")->texture(), "assetsRes/res/material/material63.png");
  EXPECT_TRUE(env.traceLines().empty());
  EXPECT_TRUE(env.consoleLines().empty());
}

TEST_F(Rewards, FloatItemRenamesEveryMatchingAward) {
  // A reference to the proxy's own list: the assignment below installs the test data, and later
  // reads through it see what the helper changed.
  Value& awards = env.app().facade().proxy<app::AwardProxy>().awards();
  awards = Value(
      zero::Table::makeList({award(Value(7), Value(2), "a"), award(Value(7), Value(3), "b"),
                             award(Value(7), Value(2), "c"), award(Value("7"), Value(2), "d")}));
  // A deep copy is needed here, since a second handle to the same tables would change along with
  // them and hide an edit.
  const Value before = awards.clone();
  setFloatItem(Value(8), Value(2), Value("x"));  // no match
  EXPECT_EQ(zero::dump(awards), zero::dump(before));

  // Goes through the helper table in method form, while the call above used the function directly.
  // Awards 1 and 3 match; 2 differs in kind, and 4 has a text id.
  HelperTable::get()->callMethod("setFloatItem", {Value(7), Value(2), Value("gold")});
  const zero::Table& list = *awards.asTable();
  // List positions count from 1, so field(1, ...) reads the award named "a".
  auto field = [&](std::int64_t i, const char* key) {
    return zero::fieldOf(list.get(Value(i)), key);
  };
  for (std::int64_t i : {1, 3}) {
    EXPECT_EQ(field(i, "name"), Value("gold")) << i;
    EXPECT_EQ(field(i, "sname"), Value("txt")) << i;
  }
  for (std::int64_t i : {2, 4}) EXPECT_EQ(field(i, "sname"), Value("")) << i;  // plain equality
}

TEST_F(Rewards, FloatItemRenamesAnAwardThatIsTheListItself) {
  // The list is one of its own awards: the keys the walk adds to it move
  // its slots, and every match is still renamed once.
  zero::TableRef list = zero::Table::makeList({award(Value(7), Value(2), "a")});
  list->append(Value(list));
  // These two keys make the list match as an award. It has no name or sname yet, so renaming it
  // inserts keys into the very table being walked.
  list->set(Value("id"), Value(7));
  list->set(Value("kind"), Value(2));
  env.app().facade().proxy<app::AwardProxy>().awards() = Value(list);
  setFloatItem(Value(7), Value(2), Value("gold"));
  for (const Value& a : {list->get(Value(1)), Value(list)}) {
    EXPECT_EQ(zero::fieldOf(a, "name"), Value("gold"));
    EXPECT_EQ(zero::fieldOf(a, "sname"), Value("txt"));
  }
  // The added name and sname are not list elements, so the length stays at the two awards.
  EXPECT_EQ(list->length(), 2u);
  list->set(Value(2), Value());  // the loop let go of
}

TEST_F(Rewards, AnIconKeepsTheNodesItsItemNamesOnlyWeakly) {
  // Each case puts an icon under a box that its item (or target) names;
  // once the caller lets go of the box, nothing keeps it.
  using Make = std::function<void(const engine::Node::Ptr&)>;
  // Names the node twice, directly and inside a nested list, so a helper that weakened just the
  // top level would still keep the box alive.
  auto naming = [](const engine::Node::Ptr& n) {
    zero::TableRef t = zero::Table::make();
    t->set("x", Value(engine::Node::Ptr(n)));
    t->set("inner", Value(zero::Table::makeList({Value(engine::Node::Ptr(n))})));
    return Value(t);
  };
  const struct {
    const char* name;
    Make make;
  } cases[] = {
      {"showRewardItems, an item naming its box",
       [&](const engine::Node::Ptr& b) {
         const Value items(zero::Table::makeList({naming(b), naming(b)}));
         showRewardItems(b, items, true, false, std::nullopt);
         // A weak reference still compares equal to the node while the node lives, so readers of
         // the item notice no difference.
         for (std::size_t i = 0; i < 2; ++i) {
           const auto& icon = dynamic_cast<app::ThingIcon&>(*b->children().at(i));
           EXPECT_EQ(zero::fieldOf(icon.item(), "x"), Value(engine::Node::Ptr(b)));
         }
         // The caller's items are left as they are.
         EXPECT_FALSE(zero::fieldOf(zero::fieldOf(items, 1), "x").isWeak());
       }},
      {"showRewardItems, an item that is its box",
       [](const engine::Node::Ptr& b) {
         showRewardItems(b, Value(zero::Table::makeList({Value(engine::Node::Ptr(b))})), false,
                         false, std::nullopt);
       }},
      {"createItem, the count naming the box",
       [](const engine::Node::Ptr& b) {
         zero::TableRef val = zero::Table::make();
         val->set("kind", Value(1));
         val->set("id", Value(2));
         val->set("count", Value(engine::Node::Ptr(b)));
         auto icon = createItem(Value(val), Value());
         EXPECT_EQ(zero::fieldOf(icon->item(), "count"), Value(engine::Node::Ptr(b)));
         b->addChild(icon);
       }},
      {"pickShow, a target naming the box",
       [&](const engine::Node::Ptr& b) {
         // The item is a plain number here, so the target is the one thing that could hold the
         // box.
         auto icon = app::ThingIcon::create(Value(1));
         icon->pickShow(naming(b));
         b->addChild(icon);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = engine::Node::create();
    c.make(b);
    // Guards the check below: a box without an icon would expire anyway and prove nothing.
    ASSERT_FALSE(b->children().empty());
    // Taken before the reset, which drops the last handle of the test. The box owns the icon and
    // the icon owns its item, so a strong reference back to the box would close a loop and keep it
    // from expiring.
    const std::weak_ptr<engine::Node> gone = b;
    b.reset();
    EXPECT_TRUE(gone.expired());
  }
}

TEST(RewardCases, ThroughTheUiTool) { testing::runUiCases("rewards.jsonl"); }

TEST_F(Rewards, TxtBtnSetsTheTitle) {
  auto btn = engine::Button::create();
  txtBtn(btn, "Claim");
  EXPECT_EQ(btn->titleText(), "Claim");
  // A null button must be accepted without a crash.
  txtBtn(nullptr, "x");
}

TEST_F(Rewards, Window8IsPlacedAtTheScreenCentreInTheBox) {
  showWindow8(box, Value(zero::Table::make()));  // no such layout: nothing
  EXPECT_TRUE(box->children().empty());

  env.app().modules().addStandIn("window/window8");
  // The toast goes to half the width and minus half the height: 640 by 960 gives (320, -480). The
  // size has to be set before the call that places it.
  env.context().setVisibleSize({640, 960});
  zero::TableRef rtes = zero::Table::make();
  rtes->append(HelperTable::get()->call("RET", {Value("won 5 gold"), Value(20)}).at(0));
  showWindow8(box, Value(rtes));
  EXPECT_EQ(env.app().modules().made(), std::vector<std::string>{"window/window8"});
  ASSERT_EQ(box->children().size(), 1u);
  const engine::Node::Ptr toast = box->children()[0];
  EXPECT_EQ(toast->name(), "box");
  EXPECT_EQ(toast->position(), (engine::Vec2{320, -480}));

  const engine::Node::Ptr box1 = app::UITools::getChild(toast, "box1");
  ASSERT_NE(box1, nullptr);
  ASSERT_EQ(box1->children().size(), 1u);
  // The kind is asserted first because the static_cast on the next line does not check it.
  ASSERT_EQ(box1->children()[0]->kind(), engine::NodeKind::RichText);
  const auto& rt = static_cast<const engine::RichText&>(*box1->children()[0]);
  ASSERT_EQ(rt.elements().size(), 1u);
  EXPECT_EQ(rt.elements()[0].text, "won 5 gold");
  // Elements that are not tables: the toast is placed, then the call fails
  // naming this helper.
  box->removeAllChildren();
  EXPECT_THROW(showWindow8(box, Value(5)), Error);
  EXPECT_EQ(box->children().size(), 1u);
  box->removeAllChildren();
  showWindow8(box, Value(rtes));
  // At 60 frames a second this is 180 frames held, 48 fading and 2 to spare, 230 in all.
  env.context().clock().stepFrames(3 * 60 + 48 + 2);  // held 3 s, faded in 0.8 s, removed
  EXPECT_TRUE(box->children().empty());
}

// One call of each helper of the group through the ui tool.
TEST(RewardsTool, EachHelperRunsThroughTheUiTool) {
  const Json out = tools::runUiCall(R"({"fn": "showRewardItems",
      "args": ["$b", [{"kind": 1, "id": 2, "count": 3}], false, false, 2],
      "env": {"nodes": {"b": {}}}})");
  ASSERT_FALSE(out.contains("error")) << out;
  EXPECT_EQ(out["nodes"]["b"]["props"]["scale"], Json::parse("[2, 2]"));
  ASSERT_EQ(out["nodes"]["b"]["children"].size(), 1u);
  EXPECT_EQ(out["nodes"]["b"]["children"][0]["name"], "ThingIcon");
  EXPECT_EQ(out["nodes"]["b"]["children"][0]["props"]["position"], Json::parse("[0, 6]"));

  const Json item = tools::runUiCall(
      R"({"fn": "createItem", "args": [{"kind": 1, "id": 2, "count": 3}, null],
          "env": {"universe": {"1-2": {"kind": 1, "id": 2, "name": "silk"}}}})");
  ASSERT_FALSE(item.contains("error")) << item;
  // ordered_json compares objects in key order, so tip must also come last, as a key the call
  // added to the caller's entry.
  EXPECT_EQ(item["args_after"][0], Json::parse(R"({"kind": 1, "id": 2, "count": 3, "tip": 1})"));
  EXPECT_EQ(item["returns"][0]["$node"]["children"][0]["kind"], "armature");

  const Json icon = tools::runUiCall(R"({"fn": "getThingIcon", "args": ["x.png"]})");
  EXPECT_EQ(icon["returns"][0]["$node"]["props"]["image"], "assetsRes/res/material/material63.png");
  EXPECT_TRUE(icon["trace"].empty());

  const Json toast = tools::runUiCall(R"({"fn": "showWindow8", "args": ["$b", []],
      "env": {"nodes": {"b": {}}, "layouts": ["window/window8"], "screen": [750, 1334]}})");
  ASSERT_FALSE(toast.contains("error")) << toast;
  EXPECT_EQ(toast["layouts_made"], Json::parse(R"(["window/window8"])"));
  EXPECT_EQ(toast["nodes"]["b"]["children"][0]["props"]["position"], Json::parse("[375, -667]"));

  // The second award differs in kind and must come back without gaining an sname key.
  const Json awards = tools::runUiCall(R"({"fn": "setFloatItem", "method": true,
      "args": [1, 2, "x"],
      "env": {"awards": [{"id": 1, "kind": 2, "name": "a", "sname": ""}, {"id": 1, "kind": 3}]}})");
  EXPECT_EQ(
      awards["env_after"]["awards"],
      Json::parse(R"([{"id": 1, "kind": 2, "name": "x", "sname": "txt"}, {"id": 1, "kind": 3}])"));

  const Json btn = tools::runUiCall(
      R"({"fn": "txtBtn", "args": ["$b", "Go"], "env": {"nodes": {"b": {"kind": "button"}}}})");
  ASSERT_FALSE(btn.contains("error")) << btn;
  EXPECT_NE(btn["nodes"]["b"].dump().find("Go"), std::string::npos) << btn["nodes"]["b"];

  // A helper added to this group needs both a case in the file and its name in the list below.
  testing::expectEveryHelperHasACase("rewards.jsonl", "rewards");
  testing::expectEveryHelperOf(
      "rewards",
      {"showRewardItems", "createItem", "getThingIcon", "showWindow8", "setFloatItem", "txtBtn"},
      "this test");
}

}  // namespace
}  // namespace quorin::gameui
