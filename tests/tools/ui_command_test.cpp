#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/app/app.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/gameui/adapt.hpp>

#include "ui_calls.hpp"

namespace quorin::tools {
namespace {

using Json = nlohmann::ordered_json;
using zero::Value;

Json call(const std::string& line) { return runUiCall(line); }

std::vector<Json> run(const std::string& input, int* rc = nullptr) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = runUiStream({}, in, out, err);
  if (rc) *rc = code;
  std::vector<Json> lines;
  std::istringstream o(out.str());
  for (std::string l; std::getline(o, l);) lines.push_back(Json::parse(l));
  return lines;
}

TEST(UiCommand, ListsTheTableInOrder) {
  std::istringstream in;
  std::ostringstream out, err;
  const std::vector<std::string> args{"--list", "--names"};
  ASSERT_EQ(runUiStream(args, in, out, err), 0);
  EXPECT_TRUE(out.str().starts_with(
      "loadExternalTexture\nloadExternalTextureNormal\nloadExternalTexturePressed\n"))
      << out.str();
  const std::vector<std::string> bad{"--lisst"};
  EXPECT_EQ(runUiStream(bad, in, out, err), 2);
}

TEST(UiCommand, BadLinesGetAnErrorAndTheRunGoesOn) {
  int rc = -1;
  const auto out =
      run("not json\n"
          "[1, 2]\n"
          "{\"args\": []}\n"
          "{\"fn\": \"noSuchHelper\"}\n"
          "\n"
          "{\"fn\": \"loadExternalTexture\", \"extra\": 1}\n"
          "{\"fn\": \"loadExternalTexture\", \"args\": 5}\n"
          "{\"fn\": \"loadExternalTexture\", \"env\": {\"colour\": 1}}\n"
          "{\"fn\": \"loadExternalTexture\", \"env\": {\"tz\": \"Nowhere/Land\"}}\n"
          "{\"fn\": \"loadExternalTexture\", \"env\": {\"files\": [\"../up.png\"]}}\n"
          "{\"fn\": \"loadExternalTexture\", \"env\": {\"nodes\": {\"a\": {\"kind\": \"blob\"}}}}\n"
          "{\"fn\": \"loadExternalTexture\", \"args\": [\"$img\", \"a.png\"], \"env\": "
          "{\"files\": [\"a.png\"], \"nodes\": {\"img\": {\"kind\": \"imageView\"}}}}\n",
          &rc);
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(out.size(), 11u);  // the blank line is skipped
  const char* wants[] = {"not JSON",  "JSON object",     "\"fn\"",     "noSuchHelper",
                         "\"extra\"", "\"args\"",        "env.colour", "Nowhere/Land",
                         "../up.png", "env.nodes.a.kind"};
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(out[i].contains("error")) << i << ": " << out[i];
    EXPECT_EQ(out[i].size(), 1u) << out[i];
    EXPECT_NE(out[i]["error"].get<std::string>().find(wants[i]), std::string::npos)
        << out[i]["error"];
  }
  EXPECT_FALSE(out[10].contains("error")) << out[10];
  EXPECT_EQ(out[10]["nodes"]["img"]["props"]["image"], "a.png");
}

TEST(UiCommand, LoaderCallShowsLogsMarkAndArguments) {
  const Json o = call(
      R"({"fn": "loadExternalTexture", "args": ["$img", "assetsRes/res/x.png"],
          "env": {"nodes": {"img": {"kind": "imageView", "width": 20, "height": 10}}}})");
  ASSERT_FALSE(o.contains("error")) << o;
  const std::vector<std::string> keys{"returns",      "console",  "trace",     "views_made",
                                      "layouts_made", "commands", "env_after", "args_after",
                                      "nodes",        "calls"};
  std::vector<std::string> got;
  for (const auto& [k, v] : o.items()) got.push_back(k);
  EXPECT_EQ(got, keys);
  EXPECT_EQ(o["returns"], Json::array());
  EXPECT_EQ(o["trace"], Json({"Texture file assetsRes/res/x.png does not exist"}));
  EXPECT_EQ(o["console"], Json({"true\timg:isVisible()___"}));
  EXPECT_EQ(o["args_after"], Json({"$img", "assetsRes/res/x.png"}));
  EXPECT_EQ(o["nodes"]["img"]["values"], Json({{"_isVisible", false}}));
  EXPECT_EQ(o["nodes"]["img"]["props"]["visible"], false);
  EXPECT_EQ(o["env_after"], Json::parse(R"({"checkSkin": null, "awards": [], "storage": {}})"));
}

TEST(UiCommand, ErrorsOfTheCallKeepWhatHappenedAndMethodFormPassesTheTable) {
  // In method form the table comes first, so a plain helper sees it as its image.
  const Json o = call(
      R"({"fn": "loadExternalTexture", "method": true, "args": ["a.png"], "env": {"checkSkin": 3}})");
  ASSERT_TRUE(o.contains("error")) << o;
  EXPECT_EQ(
      o["error"],
      "UICommon.loadExternalTexture: argument 1 must be a node of the right kind, not UICommon");
  EXPECT_EQ(o["env_after"]["checkSkin"], 3);
  EXPECT_EQ(o["args_after"], Json({"a.png"}));
  // A text that is not UTF-8 comes back as bytes.
  const Json b = call(
      R"({"fn": "loadExternalTextureNormal", "args": ["$b", {"$bytes": "ff41"}],
          "env": {"nodes": {"b": {"kind": "button"}}}})");
  EXPECT_EQ(b["args_after"][1], Json({{"$bytes", "ff41"}}));
  EXPECT_EQ(b["trace"][0],
            Json({{"$bytes", "546578747572652066696c6520ff4120646f6573206e6f74206578697374"}}));
}

TEST(UiCommand, FramesAfterTheCall) {
  const Json o = call(
      R"({"fn": "loadExternalTexture", "args": ["$img", "a.png"], "env": {"files": ["a.png"],
          "nodes": {"img": {"kind": "imageView"}, "label": {"kind": "text", "text": "7"},
                    "ttf": {"kind": "label", "text": "8"}, "box": {"kind": "editBox", "text": "9"},
                    "rich": {"kind": "richText"}, "plain": {}},
          "callbacks": ["done"], "advance_frames": 3}})");
  ASSERT_FALSE(o.contains("error")) << o;
  ASSERT_EQ(o["frames"].size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(o["frames"][k]["frame"], k + 1);
    EXPECT_EQ(o["frames"][k]["texts"],
              Json({{"label", "7"}, {"ttf", "8"}, {"box", "9"}, {"rich", ""}}));
    EXPECT_EQ(o["frames"][k]["calls"], Json({{"done", 0}}));
  }
  EXPECT_EQ(o["calls"], Json({{"done", 0}}));
  EXPECT_FALSE(call(R"({"fn": "loadExternalTexture"})").contains("frames"));
}

// A call with every env key of the format: each lands where it should.
TEST(UiCommand, EveryEnvKeySetsItsService) {
  const Json env = Json::parse(R"({
    "checkSkin": "1", "switch": {"isHideNoDress": 1}, "isNewVip": 2,
    "user": {"vip": 3}, "banben": {"vipver": 1},
    "conf": {"fashion": {"5": {"id": 5, "type": 2}}},
    "headConf": {"3": {"icon": 30}}, "frameConf": {"4": {"spine": "f4", "icon": 40}},
    "servantDress": {"1": {"id": 12, "step": 3}, "2": null}, "wifeDress": {"7": {"id": 0}},
    "dress": {"servant": {"12": {"id": 12, "step": 3}}, "wife": {"9": {"id": 9, "step": 1}}},
    "universe": {"1-2": {"kind": 1, "id": 2, "count": 0}},
    "awards": [{"id": 1, "kind": 1, "name": "a", "sname": "b"}],
    "uid": 1001, "storage": {"dressOff1001": true}, "lang": {"time.tian": "d"},
    "files": ["assetsRes/res/a.png", {"path": "assetsRes/res/b.png", "size": [64, 32]},
              {"path": "assetsRes/atlas.plist", "frames": ["f1.png", "f&2.png"]}],
    "scripts": {"game.a": ["source"], "game.b": ["source", "compiled"]},
    "layouts": ["window.window8"], "tz": "Asia/Tokyo", "now": 1700000000, "seed": 9,
    "screen": [1000, 500],
    "nodes": {"box": {"kind": "panel", "name": "Box", "width": 100, "height": 50, "x": 1, "y": 2,
                      "anchor": [0.5, 0.5], "scale": [2, 3], "visible": false, "children": 2},
              "label": {"kind": "text", "text": "hi", "parent": "box",
                        "children": [{"kind": "imageView"}]}},
    "callbacks": ["cb"], "advance_frames": 0})");
  UiCallEnv ce(env);
  auto& e = ce.environment();
  auto& a = e.app();
  EXPECT_EQ(a.config().checkSkin, Value("1"));
  auto& f = a.facade();
  EXPECT_EQ(f.proxy<app::SwitchProxy>().getSwitch("isHideNoDress"), Value(1));
  EXPECT_EQ(f.proxy<app::SwitchProxy>().isNewVip(), Value(2));
  EXPECT_EQ(app::fieldOf(f.proxy<app::PlayerProxy>().user(), "vip"), Value(3));
  EXPECT_EQ(app::fieldOf(f.proxy<app::PlayerProxy>().banben(), "vipver"), Value(1));
  EXPECT_EQ(app::fieldOf(f.proxy<app::PlayerProxy>().getConf("fashion", "id", 5), "type"),
            Value(2));
  EXPECT_TRUE(f.proxy<app::PlayerProxy>().getConf("fashion", "id", 6).isNil());
  EXPECT_EQ(app::fieldOf(f.proxy<app::PlayerProxy>().getUserHeadConf(3), "icon"), Value(30));
  EXPECT_EQ(app::fieldOf(f.proxy<app::PlayerProxy>().getUserFrameConf(4), "spine"), Value("f4"));
  EXPECT_EQ(app::fieldOf(f.proxy<app::ServantProxy>().getCurrentDressedSkin(1), "step"), Value(3));
  EXPECT_TRUE(f.proxy<app::ServantProxy>().getCurrentDressedSkin(2).isNil());
  EXPECT_EQ(app::fieldOf(f.proxy<app::WifeProxy>().getCurrentDressedSkin(7), "id"), Value(0));
  EXPECT_EQ(app::fieldOf(f.proxy<app::DressProxy>().getServantDressByDid(12), "step"), Value(3));
  EXPECT_EQ(app::fieldOf(f.proxy<app::DressProxy>().getWifeDressByDid(9), "step"), Value(1));
  EXPECT_TRUE(f.proxy<app::DressProxy>().getWifeDressByDid(12).isNil());
  EXPECT_EQ(app::fieldOf(f.proxy<app::UniverseProxy>().getSomeByKindAndId(1, 2), "count"),
            Value(0));
  EXPECT_EQ(f.proxy<app::AwardProxy>().awards().asTable()->length(), 1u);
  EXPECT_EQ(f.serverinfo().uid, Value(1001));
  EXPECT_TRUE(e.platform().storage().getBool("dressOff1001"));
  EXPECT_EQ(a.languagePack().lang("time.tian"), "d");
  EXPECT_EQ(a.languagePack().lang("time.fen"), "time.fen");
  EXPECT_TRUE(e.platform().files().isFileExist("assetsRes/res/a.png"));
  EXPECT_EQ(e.platform().files().imageSize("assetsRes/res/b.png"), (engine::Size{64, 32}));
  EXPECT_EQ(e.context().textures().pixelSize("assetsRes/res/b.png"), (engine::Size{64, 32}));
  EXPECT_FALSE(e.platform().files().isFileExist("assetsRes/res/c.png"));
  const auto plist = e.platform().files().readFile("assetsRes/atlas.plist");
  ASSERT_TRUE(plist);
  EXPECT_EQ(e.context().spriteFrames().addSpriteFramesWithFile("assetsRes/atlas.plist", *plist),
            (std::vector<std::string>{"f1.png", "f&2.png"}));
  EXPECT_TRUE(a.modules().scriptExists("game.a", app::ScriptForm::Source));
  EXPECT_FALSE(a.modules().scriptExists("game.a", app::ScriptForm::Compiled));
  EXPECT_TRUE(a.modules().scriptExists("game.b", app::ScriptForm::Compiled));
  EXPECT_TRUE(a.modules().hasLayout("window.window8"));
  EXPECT_EQ(e.platform().time().zone(), "Asia/Tokyo");
  EXPECT_EQ(e.platform().time().now(), 1700000000);
  engine::platform::DefaultRandom nine(9);
  EXPECT_EQ(e.platform().random().next(0, 1000000), nine.next(0, 1000000));
  EXPECT_EQ(e.context().visibleSize(), (engine::Size{1000, 500}));
  EXPECT_EQ(e.context().scene()->contentSize(), (engine::Size{1000, 500}));

  auto box = ce.node("box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->name(), "Box");
  EXPECT_EQ(box->kind(), engine::NodeKind::Panel);
  EXPECT_EQ(box->contentSize(), (engine::Size{100, 50}));
  EXPECT_EQ(box->position(), (engine::Vec2{1, 2}));
  EXPECT_EQ(box->anchorPoint(), (engine::Vec2{0.5, 0.5}));
  EXPECT_EQ(box->scaleX(), 2);
  EXPECT_EQ(box->scaleY(), 3);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(box->parent(), e.context().scene().get());  // roots run in the scene
  ASSERT_EQ(box->children().size(), 3u);                // two plain children, then the label
  auto label = ce.node("label");
  EXPECT_EQ(box->children()[2], label);
  EXPECT_EQ(std::static_pointer_cast<engine::Text>(label)->string(), "hi");
  ASSERT_EQ(label->children().size(), 1u);
  EXPECT_EQ(label->children()[0]->kind(), engine::NodeKind::ImageView);
  EXPECT_NE(ce.callback("cb").asFunction(), nullptr);

  const auto args = ce.arguments(Json::parse(R"(["$box", ["$cb", "$none"], {"k": "$label"}, 5])"));
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].asObject(), box);
  EXPECT_EQ(args[1].asTable()->get(Value(1)), ce.callback("cb"));
  EXPECT_EQ(args[1].asTable()->get(Value(2)), Value("$none"));  // names nothing: stays a text
  EXPECT_EQ(args[2].asTable()->get(Value("k")).asObject(), label);
  EXPECT_EQ(args[3], Value(5));
}

TEST(UiCommand, ACallWithEveryEnvKey) {
  const Json o = call(R"({"fn": "loadExternalTexture", "args": ["$img", "assetsRes/res/a.png"],
    "env": {"checkSkin": false, "switch": {"isShowNewTitle": 0}, "isNewVip": 2,
    "user": {"vip": 3}, "banben": null, "conf": {"fashion": {"5": {"id": 5, "type": 2}}},
    "headConf": {"3": {"icon": 30}}, "frameConf": {"4": {"spine": 1, "icon": 40}},
    "servantDress": {"1": {"id": 12, "step": 3}}, "wifeDress": {"7": null},
    "dress": {"servant": {"12": {"id": 12, "step": 3}}, "wife": {}},
    "universe": {"1-2": {"kind": 1, "id": 2}}, "awards": [{"id": 1, "kind": 1, "name": "a", "sname": "b"}],
    "uid": "u1", "storage": {"dressOffu1": true, "x": false}, "lang": {"time.fen": "m"},
    "files": [{"path": "assetsRes/res/a.png", "size": [8, 8]}], "scripts": {"game.a": ["compiled"]},
    "layouts": ["user.skin3"], "tz": "America/New_York", "now": 0, "seed": 1, "screen": [640, 960],
    "nodes": {"img": {"kind": "imageView", "visible": false}}, "callbacks": ["cb"],
    "advance_frames": 1}})");
  ASSERT_FALSE(o.contains("error")) << o;
  EXPECT_EQ(o["env_after"], Json::parse(R"({"checkSkin": false,
      "awards": [{"id": 1, "kind": 1, "name": "a", "sname": "b"}],
      "storage": {"dressOffu1": true, "x": false}})"));
  EXPECT_EQ(o["nodes"]["img"]["props"]["image"], "assetsRes/res/a.png");
  EXPECT_EQ(o["nodes"]["img"]["values"], Json::object());
  EXPECT_EQ(o["frames"].size(), 1u);
  EXPECT_EQ(o["calls"], Json({{"cb", 0}}));
}

// Helpers of a test table that reach every recorded service.
std::shared_ptr<app::View> openView(std::string_view name) { return app::PanelUI::create(name); }
void raise(std::string_view message) { throw Error(std::string(message)); }
bool holds(std::string_view name) { return app::current().modules().hasLayout(name); }
Value makeLayout(std::string_view name) {
  return Value(app::current().modules().createLayout(name));
}
engine::Node::Ptr layoutBox(std::string_view name) {
  return app::UITools::getChild(app::StudioItem::create(name, nullptr), "box");
}
void sendKa(double seconds) { app::current().facade().command("ka", {seconds}); }
void fire(zero::FunctionRef f) { (*f)({}); }
void markAwards() {
  Value& list = app::current().facade().proxy<app::AwardProxy>().awards();
  for (const auto& e : *list.asTable()) e.value.asTable()->set("name", "seen");
}
gameui::Results several(const Value& a) { return {a, Value(), Value(2.5)}; }
void grow(const Value& t) { t.asTable()->append(Value("more")); }
void nameNode(const engine::Node::Ptr& n) {
  n->setName("renamed");
  n->setValue("actor", Value(true));
}

const gameui::HelperDef kTestHelpers[] = {
    QUORIN_HELPER(openView),  QUORIN_HELPER(holds),      QUORIN_HELPER(makeLayout),
    QUORIN_HELPER(layoutBox), QUORIN_HELPER(raise),      QUORIN_HELPER(sendKa),
    QUORIN_HELPER(fire),      QUORIN_HELPER(markAwards), QUORIN_HELPER(several),
    QUORIN_HELPER(grow),      QUORIN_HELPER(nameNode),
};

TEST(UiCommand, RecordsViewsLayoutsCommandsCallsAndChangedArguments) {
  const auto table = std::make_shared<gameui::HelperTable>(
      std::vector<gameui::HelperDef>(std::begin(kTestHelpers), std::end(kTestHelpers)));
  auto run1 = [&](const std::string& line) { return runUiCall(line, *table); };

  Json o = run1(R"({"fn": "openView", "args": ["servant.servantView"]})");
  EXPECT_EQ(o["returns"], Json::parse(R"([{"$view": "servant.servantView"}])"));
  EXPECT_EQ(o["views_made"], Json({"servant.servantView"}));

  o = run1(
      R"({"fn": "makeLayout", "args": ["window.window8"], "env": {"layouts": ["window.window8"]}})");
  EXPECT_EQ(o["returns"], Json::parse(R"([{"$layout": "window.window8"}])"));
  EXPECT_EQ(o["layouts_made"], Json({"window.window8"}));
  o = run1(R"({"fn": "makeLayout", "args": ["user.skin3"]})");  // a module nobody holds
  EXPECT_FALSE(o.contains("error")) << o;
  EXPECT_EQ(o["returns"], Json::parse(R"([{"$layout": "user.skin3"}])"));
  EXPECT_EQ(o["layouts_made"], Json({"user.skin3"}));
  o = run1(R"({"fn": "holds", "args": ["user.skin3"]})");  // made as a stand-in, not held
  EXPECT_EQ(o["returns"], Json({false}));
  o = run1(R"({"fn": "holds", "args": ["user.skin3"], "env": {"layouts": ["user/skin3"]}})");
  EXPECT_EQ(o["returns"], Json({true}));
  o = run1(R"({"fn": "layoutBox", "args": ["user.skin4"]})");
  EXPECT_EQ(o["returns"][0]["$node"]["children"][0]["name"], "box1");
  o = run1(R"({"fn": "makeLayout", "args": ["stu/chat/library"]})");  // an embedded layout
  EXPECT_EQ(o["returns"][0], Json({{"$layout", "stu/chat/library"}}));

  o = run1(
      R"({"fn": "layoutBox", "args": ["jingcheng/row"], "env": {"layouts": ["jingcheng.row"]}})");
  ASSERT_FALSE(o.contains("error")) << o;
  EXPECT_EQ(o["returns"][0]["$layout"], "jingcheng/row");
  EXPECT_EQ(o["returns"][0]["$member"], "box");
  EXPECT_EQ(o["returns"][0]["$node"]["name"], "box");
  EXPECT_EQ(o["returns"][0]["$node"]["children"][0]["name"], "box1");

  o = run1(R"({"fn": "raise", "args": [{"$bytes": "41ff"}]})");  // a message that is not UTF-8
  EXPECT_EQ(o["error"], Json({{"$bytes", "41ff"}}));
  EXPECT_EQ(o["returns"], Json::array());

  o = run1(R"({"fn": "sendKa", "args": [0.3]})");
  EXPECT_EQ(o["commands"], Json::parse(R"([["ka", 0.3]])"));

  o = run1(R"({"fn": "fire", "args": ["$cb"], "env": {"callbacks": ["cb", "other"]}})");
  EXPECT_EQ(o["calls"], Json({{"cb", 1}, {"other", 0}}));
  EXPECT_EQ(o["args_after"], Json({"$cb"}));

  o = run1(R"({"fn": "markAwards", "env": {"awards": [{"id": 1, "name": "a"}, {"id": 2}]}})");
  EXPECT_EQ(o["env_after"]["awards"],
            Json::parse(R"([{"id": 1, "name": "seen"}, {"id": 2, "name": "seen"}])"));

  o = run1(R"({"fn": "several", "args": [{"7": "x", "a": [1]}]})");
  EXPECT_EQ(o["returns"], Json::parse(R"([{"7": "x", "a": [1]}, null, 2.5])"));

  o = run1(R"({"fn": "grow", "args": [["a", "$n"]], "env": {"nodes": {"n": {}}}})");
  EXPECT_EQ(o["args_after"], Json::parse(R"([["a", "$n", "more"]])"));

  o = run1(R"({"fn": "nameNode", "args": ["$n"], "env": {"nodes": {"n": {"kind": "sprite"}}}})");
  EXPECT_EQ(o["nodes"]["n"]["name"], "renamed");
  EXPECT_EQ(o["nodes"]["n"]["kind"], "sprite");
  EXPECT_EQ(o["nodes"]["n"]["values"], Json({{"actor", true}}));
  EXPECT_EQ(o["args_after"], Json({"$n"}));
}

TEST(UiCommand, EnvValuesAreChecked) {
  const char* bad[] = {
      R"({"storage": {"k": 1}})",
      R"({"lang": {"k": 2}})",
      R"({"scripts": {"m": ["binary"]}})",
      R"({"nodes": {"a": {"parent": "zz"}}})",
      R"({"nodes": {"a": {"kind": "node", "text": "x"}}})",
      R"({"nodes": {"a": {"width": "wide"}}})",
      R"({"files": [{"path": "a.png", "size": [1]}]})",
      R"({"dress": {"horse": {}}})",
      R"({"advance_frames": -1})",
      R"({"seed": -3})",
      R"({"screen": "big"})",
      R"({"screen": [-640, 960]})",
      R"({"now": 1.5})",
      R"({"nodes": {"a": {"kind": "button", "text": "x"}}})",
      R"({"nodes": {"a": {"kind": "skeletalActor"}}})",
      R"({"checkSkin": true})",
      R"({"checkSkin": "2a"})",
      R"({"checkSkin": ""})",
      R"({"checkSkin": [1]})",
      R"({"awards": 5})",
      R"({"layouts": [5]})",
      R"({"callbacks": ["a", "a"]})",
      R"({"nodes": {"a": {}}, "callbacks": ["a"]})",
      R"({"advance_frames": 216001})",
  };
  for (const char* env : bad) EXPECT_THROW(UiCallEnv(Json::parse(env)), Error) << env;
  const char* good[] = {
      R"({"checkSkin": 2})",    R"({"checkSkin": "12"})",        R"({"checkSkin": false})",
      R"({"checkSkin": null})", R"({"advance_frames": 216000})",
  };
  for (const char* env : good) EXPECT_NO_THROW(UiCallEnv(Json::parse(env))) << env;
  try {
    UiCallEnv(Json::parse(R"({"nodes": {"a": {"parent": "b"}, "b": {"parent": "a"}}})"));
    ADD_FAILURE() << "a cycle of parents was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("env.nodes.b.parent"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace quorin::tools
