/*
 * Feeds JSON call lines to the UI helper runner and checks what it answers, from whole streams and
 * file descriptors down to a single call. A test builds a line naming a helper in "fn", its "args"
 * and an "env"; the runner sets up the services from env, runs the helper and returns one JSON
 * object with its results and side effects. Where the built-in helpers cannot reach a recorded
 * service, tests pass a table of small helpers defined midway through. UiCallEnv is also built
 * directly, to inspect the services it sets up. The counter callsMade is shared between tests, so
 * a test that reads it must zero it first.
 */
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/app/app.hpp>
#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/gameui/adapt.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui/output.hpp"

namespace quorin::tools {
namespace {

using Json = nlohmann::ordered_json;
using zero::Value;

// Runs one line against the built-in helper table, without the stream reader; tests of line
// splitting, blank lines and exit codes use run() instead.
Json call(const std::string& line) { return runUiCall(line); }

// Runs the input as a whole stream with no options and parses every output line. Since Json::parse
// throws on bad text, an output line that is not JSON fails the calling test. The error stream is
// dropped, so tests that check its text call runUiStream themselves; rc may be null when the exit
// code does not matter.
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
  // Just the head of the list is compared, so helpers added further down do not break the test,
  // while a change in the order of the first three does.
  EXPECT_TRUE(out.str().starts_with(
      "loadExternalTexture\nloadExternalTextureNormal\nloadExternalTexturePressed\n"))
      << out.str();
  // An unknown option ends with 2, which sets a usage error apart from the 1 given when reading or
  // writing fails.
  const std::vector<std::string> bad{"--lisst"};
  EXPECT_EQ(runUiStream(bad, in, out, err), 2);
}

// Errors in the lines do not change the exit code: ten refused lines still end with 0. The lines
// are refused for different reasons (syntax, shape, helper name, unknown key, bad env entry), and
// the good call at the end shows that nothing from them sticks.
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
  // Runs parallel to the first ten answers, so a line added to the input needs its entry at the
  // same place here and new counts in the checks. The blank line has no entry: wants[4], "extra",
  // belongs to the sixth input line.
  const char* wants[] = {"not JSON",  "JSON object",     "\"fn\"",     "noSuchHelper",
                         "\"extra\"", "\"args\"",        "env.colour", "Nowhere/Land",
                         "../up.png", "env.nodes.a.kind"};
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(out[i].contains("error")) << i << ": " << out[i];
    // A line refused before its call runs holds the error and nothing else. An error raised by the
    // helper itself comes with the recorded parts beside it.
    EXPECT_EQ(out[i].size(), 1u) << out[i];
    EXPECT_NE(out[i]["error"].get<std::string>().find(wants[i]), std::string::npos)
        << out[i]["error"];
  }
  EXPECT_FALSE(out[10].contains("error")) << out[10];
  EXPECT_EQ(out[10]["nodes"]["img"]["props"]["image"], "a.png");
}

// The env registers no files, so the load of x.png fails: the loader traces the missing file,
// hides the node and leaves the mark _isVisible = false among its values.
TEST(UiCommand, LoaderCallShowsLogsMarkAndArguments) {
  const Json o = call(
      R"({"fn": "loadExternalTexture", "args": ["$img", "assetsRes/res/x.png"],
          "env": {"nodes": {"img": {"kind": "imageView", "width": 20, "height": 10}}}})");
  ASSERT_FALSE(o.contains("error")) << o;
  // The order matters as well as the names. Json is ordered_json, so items() gives the keys in the
  // order they were written, and moving a key in the output fails this test.
  const std::vector<std::string> keys{"returns",      "console",  "trace",     "views_made",
                                      "layouts_made", "commands", "env_after", "args_after",
                                      "nodes",        "calls"};
  std::vector<std::string> got;
  for (const auto& [k, v] : o.items()) got.push_back(k);
  EXPECT_EQ(got, keys);
  EXPECT_EQ(o["returns"], Json::array());
  // The library reads a brace list as an array, unless every element is itself a two-element list
  // starting with a text; then it becomes an object. So this is a list of one text, while
  // {{"_isVisible", false}} below is an object with one key.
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
  // The helper refused its argument, yet the state after the call is still reported. args_after
  // holds the arguments as the line gave them, without the table that method form puts in front.
  EXPECT_EQ(o["env_after"]["checkSkin"], 3);
  EXPECT_EQ(o["args_after"], Json({"a.png"}));
  // A "$name" that names nothing stays a text; when the helper refuses it, the
  // error says so, at the argument's number in either form.
  const std::string note =
      R"( ("$img" refers to nothing: no node of env.nodes or callback of env.callbacks is named "img"))";
  // The note appears just where the refused argument is itself the unresolved "$img". In the
  // second case argument 1 is the plain text "a.png", and in the third it is the table, so the
  // "$img" standing at argument 2 is not what the error is about and no note is added.
  const struct {
    const char* line;
    std::string error;
  } missing[] = {
      {R"({"fn": "loadExternalTexture", "args": ["$img", "a.png"], "env": {"callbacks": ["cb"]}})",
       "UICommon.loadExternalTexture: argument 1 must be a node of the right kind, not text" +
           note},
      {R"({"fn": "loadExternalTexture", "args": ["a.png", "$img"]})",
       "UICommon.loadExternalTexture: argument 1 must be a node of the right kind, not text"},
      {R"({"fn": "loadExternalTexture", "method": true, "args": ["$img"]})",
       "UICommon.loadExternalTexture: argument 1 must be a node of the right kind, not UICommon"},
  };
  for (const auto& m : missing) EXPECT_EQ(call(m.line)["error"], m.error) << m.line;
  // getIconUrl accepts a text, so the unresolved "$img" is no error here and goes into the path as
  // it stands.
  EXPECT_EQ(call(R"({"fn": "getIconUrl", "args": ["$img"]})")["returns"],
            Json({"assetsRes/res/package/itemicon/$img.png"}));
  // A text that is not UTF-8 comes back as bytes.
  const Json b = call(
      R"({"fn": "loadExternalTextureNormal", "args": ["$b", {"$bytes": "ff41"}],
          "env": {"nodes": {"b": {"kind": "button"}}}})");
  // The two bytes cannot stand in a JSON text, so they travel as hex in both directions:
  // {"$bytes": "ff41"} goes in and the same object comes back.
  EXPECT_EQ(b["args_after"][1], Json({{"$bytes", "ff41"}}));
  // One bad byte switches the whole trace line to the $bytes form, not just the part that came
  // from the argument.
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
  // Frames are numbered from 1, so index k holds frame k + 1.
  ASSERT_EQ(o["frames"].size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(o["frames"][k]["frame"], k + 1);
    // The texts cover the four kinds that carry one: text, label, editBox and richText. The image
    // view and the plain node are left out, and the rich text, given no text, is listed as empty
    // instead of being skipped.
    EXPECT_EQ(o["frames"][k]["texts"],
              Json({{"label", "7"}, {"ttf", "8"}, {"box", "9"}, {"rich", ""}}));
    EXPECT_EQ(o["frames"][k]["calls"], Json({{"done", 0}}));
  }
  EXPECT_EQ(o["calls"], Json({{"done", 0}}));
  // Without advance_frames the key is absent altogether; it is not an empty list.
  EXPECT_FALSE(call(R"({"fn": "loadExternalTexture"})").contains("frames"));
}

// A call with every env key of the format: each lands where it should.
TEST(UiCommand, EveryEnvKeySetsItsService) {
  // The sample has to name every key of the format. Several entries come in pairs to cover both
  // forms, such as a file given as a path or as an object with a size, and a worn dress given as a
  // table or as null.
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
  // Ties the sample to the key list: a key added to uiEnvKeys() fails here until the sample sets
  // it. The checks that it lands in its service still have to be added by hand.
  for (std::string_view key : uiEnvKeys()) EXPECT_TRUE(env.contains(key)) << key;
  // The services read below are references obtained through ce, so ce has to stay alive for the
  // rest of the test.
  UiCallEnv ce(env);
  auto& e = ce.environment();
  auto& a = e.app();
  // The text "1" stays a text and is not turned into the number 1.
  EXPECT_EQ(a.config().checkSkin, Value("1"));
  auto& f = a.facade();
  EXPECT_EQ(f.proxy<app::SwitchProxy>().getSwitch("isHideNoDress"), Value(1));
  EXPECT_EQ(f.proxy<app::SwitchProxy>().isNewVip(), Value(2));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::PlayerProxy>().user(), "vip"), Value(3));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::PlayerProxy>().banben(), "vipver"), Value(1));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::PlayerProxy>().getConf("fashion", "id", 5), "type"),
            Value(2));
  EXPECT_TRUE(f.proxy<app::PlayerProxy>().getConf("fashion", "id", 6).isNil());
  EXPECT_EQ(zero::fieldOf(f.proxy<app::PlayerProxy>().getUserHeadConf(3), "icon"), Value(30));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::PlayerProxy>().getUserFrameConf(4), "spine"), Value("f4"));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::ServantProxy>().getCurrentDressedSkin(1), "step"), Value(3));
  // A null in servantDress reads back as nil, while the id 0 given in wifeDress is a real entry
  // and must not be taken for a missing one.
  EXPECT_TRUE(f.proxy<app::ServantProxy>().getCurrentDressedSkin(2).isNil());
  EXPECT_EQ(zero::fieldOf(f.proxy<app::WifeProxy>().getCurrentDressedSkin(7), "id"), Value(0));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::DressProxy>().getServantDressByDid(12), "step"), Value(3));
  EXPECT_EQ(zero::fieldOf(f.proxy<app::DressProxy>().getWifeDressByDid(9), "step"), Value(1));
  EXPECT_TRUE(f.proxy<app::DressProxy>().getWifeDressByDid(12).isNil());
  EXPECT_EQ(zero::fieldOf(f.proxy<app::UniverseProxy>().getSomeByKindAndId(1, 2), "count"),
            Value(0));
  EXPECT_EQ(f.proxy<app::AwardProxy>().awards().asTable()->length(), 1u);
  EXPECT_EQ(f.serverinfo().uid, Value(1001));
  EXPECT_TRUE(e.platform().storage().getBool("dressOff1001"));
  EXPECT_EQ(a.languagePack().lang("time.tian"), "d");
  // A key the pack does not hold comes back as the key itself, so a text absent from env shows up
  // readably in the results.
  EXPECT_EQ(a.languagePack().lang("time.fen"), "time.fen");
  EXPECT_TRUE(e.platform().files().isFileExist("assetsRes/res/a.png"));
  EXPECT_EQ(e.platform().files().imageSize("assetsRes/res/b.png"), (engine::Size{64, 32}));
  // The size given in env has to reach two places, the file service and the texture cache; both
  // are asked for the same file.
  EXPECT_EQ(e.context().textures().pixelSize("assetsRes/res/b.png"), (engine::Size{64, 32}));
  EXPECT_FALSE(e.platform().files().isFileExist("assetsRes/res/c.png"));
  // The sheet's content is made from the "frames" list in env. Reading it back through the sprite
  // frame cache proves that the cache can parse it, and the name "f&2.png" proves that an
  // ampersand survives the trip.
  const auto plist = e.platform().files().readFile("assetsRes/atlas.plist");
  ASSERT_TRUE(plist);
  EXPECT_EQ(e.context().spriteFrames().addSpriteFramesWithFile("assetsRes/atlas.plist", *plist),
            (std::vector<std::string>{"f1.png", "f&2.png"}));
  EXPECT_TRUE(a.modules().scriptExists("game.a", app::ScriptForm::Source));
  // game.a was given in source form alone, so asking for its compiled form must fail although the
  // module is known.
  EXPECT_FALSE(a.modules().scriptExists("game.a", app::ScriptForm::Compiled));
  EXPECT_TRUE(a.modules().scriptExists("game.b", app::ScriptForm::Compiled));
  EXPECT_TRUE(a.modules().hasLayout("window.window8"));
  EXPECT_EQ(e.platform().time().zone(), "Asia/Tokyo");
  EXPECT_EQ(e.platform().time().now(), 1700000000);
  // The draw is compared with that of a second generator seeded alike instead of a fixed number,
  // so the test checks that the seed arrives without tying itself to one sequence. Both must be at
  // their first draw, so an earlier draw from the environment's generator would break the
  // comparison.
  engine::platform::DefaultRandom nine(9);
  EXPECT_EQ(e.platform().random().next(0, 1000000), nine.next(0, 1000000));
  EXPECT_EQ(e.context().visibleSize(), (engine::Size{1000, 500}));
  EXPECT_EQ(e.context().scene()->contentSize(), (engine::Size{1000, 500}));

  // Nodes are found by their key in env, "box", and not by the name "Box" that the entry gives the
  // node.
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
  // The label joins box through its "parent" entry and comes after the two children made from the
  // count, hence index 2.
  EXPECT_EQ(box->children()[2], label);
  EXPECT_EQ(std::static_pointer_cast<engine::Text>(label)->string(), "hi");
  ASSERT_EQ(label->children().size(), 1u);
  EXPECT_EQ(label->children()[0]->kind(), engine::NodeKind::ImageView);
  EXPECT_NE(ce.callback("cb").asFunction(), nullptr);

  // References are resolved at any depth used here: at the top, inside a list and inside a keyed
  // table. The results are compared with the very node and callback the environment holds, so a
  // copy would not pass.
  const auto args = ce.arguments(Json::parse(R"(["$box", ["$cb", "$none"], {"k": "$label"}, 5])"));
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].asObject(), box);
  // Tables count from 1, so the first element of the JSON list is found under key 1.
  EXPECT_EQ(args[1].asTable()->get(Value(1)), ce.callback("cb"));
  EXPECT_EQ(args[1].asTable()->get(Value(2)), Value("$none"));  // names nothing: stays a text
  EXPECT_EQ(args[2].asTable()->get(Value("k")).asObject(), label);
  EXPECT_EQ(args[3], Value(5));
}

// The set-up's keys are the format's, in the order its table lists them.
TEST(UiCommand, EnvKeysFollowTheFormat) {
  // Reads the key table from the document in the source tree, so the list in the code and the one
  // in the text cannot drift apart unnoticed. The test needs the tree at QUORIN_SOURCE_DIR when it
  // runs.
  std::ifstream doc(std::string(QUORIN_SOURCE_DIR) + "/docs/ui-calls.md");
  ASSERT_TRUE(doc);
  std::vector<std::string> documented;
  bool inTable = false;
  for (std::string l; std::getline(doc, l);) {
    // Rows count just between this heading and the next line that starts with "#". Within that
    // stretch the table's header and separator rows are passed over, because they do not open with
    // a backtick.
    if (l.starts_with("### `env` keys")) {
      inTable = true;
    } else if (inTable && l.starts_with("#")) {
      break;
    } else if (inTable && l.starts_with("| `")) {
      // Takes the first cell of the row without its borders. For "| `a`, `b` | text" the search
      // finds " |" at 10, so 10 - 2 = 8 characters from index 2 give the two quoted names.
      const std::string cell = l.substr(2, l.find(" |", 2) - 2);  // "`a`, `b`"
      // Walks the backticks in pairs. On "`a`, `b`" the first pass has p = 0 and e = 2, takes "a"
      // and goes on from 3; the second finds 5 and 7 and takes "b". A cell with an odd number of
      // backticks would break the pairing.
      for (std::size_t p = cell.find('`'); p != std::string::npos; p = cell.find('`', p)) {
        const std::size_t e = cell.find('`', p + 1);
        documented.push_back(cell.substr(p + 1, e - p - 1));
        p = e + 1;
      }
    }
  }
  const auto keys = uiEnvKeys();
  EXPECT_EQ(documented, std::vector<std::string>(keys.begin(), keys.end()));
}

// Sends every key through a whole call, where the services were inspected directly before.
// env_after reports just checkSkin, awards and storage, so those are the three compared.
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
  // The file is registered this time, so the load succeeds and the _isVisible mark of the
  // missing-file case is not left behind.
  EXPECT_EQ(o["nodes"]["img"]["values"], Json::object());
  EXPECT_EQ(o["frames"].size(), 1u);
  EXPECT_EQ(o["calls"], Json({{"cb", 0}}));
}

// Helpers of a test table that reach every recorded service.
std::shared_ptr<app::View> openView(std::string_view name) { return app::PanelUI::create(name); }
// Throws from inside the call, to see how a helper's own error is reported.
void raise(std::string_view message) { throw Error(std::string(message)); }
bool holds(std::string_view name) { return app::current().modules().hasLayout(name); }
Value makeLayout(std::string_view name) {
  return Value(app::current().modules().createLayout(name));
}
// Returns a node from inside a layout instead of the layout itself, so the writer has to say which
// layout and which member it came from.
engine::Node::Ptr layoutBox(std::string_view name) {
  return app::UITools::getChild(app::StudioItem::create(name, nullptr), "box");
}
void sendKa(double seconds) { app::current().facade().command("ka", {seconds}); }
// Calls the function with no arguments and drops what it returns; the runner's own count of the
// call is what the test reads.
void fire(zero::FunctionRef f) { (*f)({}); }
// Writes through the reference the proxy returns, so the change stays in the proxy and shows in
// env_after. Every award has to be a table, since the entries are used unchecked.
void markAwards() {
  Value& list = app::current().facade().proxy<app::AwardProxy>().awards();
  for (const auto& e : *list.asTable()) e.value.asTable()->set("name", "seen");
}
// Puts a nil between two values: it has to be kept as null at its place, or the results after it
// would move up.
gameui::Results several(const Value& a) { return {a, Value(), Value(2.5)}; }
// Changes the caller's table in place and returns nothing, so the change can be seen in args_after
// alone.
void grow(const Value& t) { t.asTable()->append(Value("more")); }
void nameNode(const engine::Node::Ptr& n) {
  n->setName("renamed");
  n->setValue("actor", Value(true));
}

// Mixes values JSON has no number for with nil and with 1e300, which is large but finite and must
// stay a plain number.
gameui::Results nonFinite() {
  const double inf = std::numeric_limits<double>::infinity();
  return {Value(inf), Value(-inf), Value(std::nan("")), Value(), Value(1e300)};
}
// Keys that are not UTF-8 in a returned table, in storage and in a node's values.
Value oddKeys(const engine::Node::Ptr& n) {
  // Written as two escapes because a hex escape in C++ takes every hex digit that follows; "\xffA"
  // would be read as one escape too large for a char.
  n->setValue("\xff\x41", Value(1));
  app::current().context().platform().storage().setBool("\xfe", true);
  zero::TableRef t = zero::Table::make();
  t->set(Value("\x80"), Value(2));
  t->set(Value("ok"), Value(3));
  return Value(std::move(t));
}
// Keys written alike in a returned table, in storage and in a node's values:
// a byte key beside the text of its written form.
Value clashingKeys(const engine::Node::Ptr& n) {
  n->setValue("\xff", Value(1));
  n->setValue("$bytes:ff", Value(2));
  auto& storage = app::current().context().platform().storage();
  storage.setBool("\xfe", true);
  storage.setBool("$bytes:fe", false);
  zero::TableRef t = zero::Table::make();
  t->set(Value("\xff"), Value(1));
  t->set(Value("$bytes:ff"), Value(2));
  return Value(std::move(t));
}
// A table nested `depth` levels deep.
Value nested(double depth) {
  // Starts from one empty table and wraps it depth - 1 times: for 3 the loop runs with i = 1 and 2
  // and gives a table in a table in a table. A depth of 1 or less gives the single empty table.
  Value v = Value(zero::Table::make());
  for (int i = 1; i < static_cast<int>(depth); ++i) {
    zero::TableRef t = zero::Table::make();
    t->set(Value(1), v);
    v = Value(std::move(t));
  }
  return v;
}
// Counts the runs of the helper below over the whole process. It is never reset on its own, so a
// test sets it to 0 just before the run it measures.
int callsMade = 0;
void count() { ++callsMade; }
// Moves a node by (6, 0) and fades it out over two frames.
void slide(const Value&, const engine::Node::Ptr& n) {
  // Both actions are started together and run side by side. At 60 frames a second 2.0 / 60 is two
  // frames, so a test that advances three sees the node under way first and at rest last.
  n->runAction(engine::MoveBy::create(2.0 / 60, {6, 0}));
  n->runAction(engine::FadeTo::create(2.0 / 60, 0));
}

// A helper can be called from a line just when it is listed here; writing the function alone is
// not enough.
const gameui::HelperDef kTestHelpers[] = {
    QUORIN_HELPER(openView),  QUORIN_HELPER(holds),        QUORIN_HELPER(makeLayout),
    QUORIN_HELPER(layoutBox), QUORIN_HELPER(raise),        QUORIN_HELPER(sendKa),
    QUORIN_HELPER(fire),      QUORIN_HELPER(markAwards),   QUORIN_HELPER(several),
    QUORIN_HELPER(grow),      QUORIN_HELPER(nameNode),     QUORIN_HELPER(nonFinite),
    QUORIN_HELPER(oddKeys),   QUORIN_HELPER(nested),       QUORIN_HELPER(count),
    QUORIN_HELPER(slide),     QUORIN_HELPER(clashingKeys),
};

// Builds the table at the first call and keeps it for the life of the process, so the returned
// reference stays valid for every test that takes it.
const gameui::HelperTable& testTable() {
  static const auto table = std::make_shared<gameui::HelperTable>(
      std::vector<gameui::HelperDef>(std::begin(kTestHelpers), std::end(kTestHelpers)));
  return *table;
}

TEST(UiCommand, RecordsViewsLayoutsCommandsCallsAndChangedArguments) {
  const auto table = std::make_shared<gameui::HelperTable>(
      std::vector<gameui::HelperDef>(std::begin(kTestHelpers), std::end(kTestHelpers)));
  // Each line gets a fresh environment, so a layout made or registered by one call is unknown to
  // the next unless its own env names it.
  auto run1 = [&](const std::string& line) { return runUiCall(line, *table); };

  Json o = run1(R"({"fn": "openView", "args": ["servant.servantView"]})");
  // A view cannot be written as plain data, so it is returned as a reference by name and also
  // recorded in views_made.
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
  // Registered with a slash and asked for with a dot: both spellings name the same module.
  o = run1(R"({"fn": "holds", "args": ["user.skin3"], "env": {"layouts": ["user/skin3"]}})");
  EXPECT_EQ(o["returns"], Json({true}));
  o = run1(R"({"fn": "layoutBox", "args": ["user.skin4"]})");
  EXPECT_EQ(o["returns"][0]["$node"]["children"][0]["name"], "box1");
  o = run1(R"({"fn": "makeLayout", "args": ["stu/chat/library"]})");  // an embedded layout
  EXPECT_EQ(o["returns"][0], Json({{"$layout", "stu/chat/library"}}));

  // Here the slash is in the call and the dot in env. The result repeats the spelling the call
  // used, and adds the member's name and its node tree.
  o = run1(
      R"({"fn": "layoutBox", "args": ["jingcheng/row"], "env": {"layouts": ["jingcheng.row"]}})");
  ASSERT_FALSE(o.contains("error")) << o;
  EXPECT_EQ(o["returns"][0]["$layout"], "jingcheng/row");
  EXPECT_EQ(o["returns"][0]["$member"], "box");
  EXPECT_EQ(o["returns"][0]["$node"]["name"], "box");
  EXPECT_EQ(o["returns"][0]["$node"]["children"][0]["name"], "box1");

  // The helper ran and threw this message, so it follows the value rules and becomes a $bytes
  // object. Lines refused before the call always give their error as a text.
  o = run1(R"({"fn": "raise", "args": [{"$bytes": "41ff"}]})");  // a message that is not UTF-8
  EXPECT_EQ(o["error"], Json({{"$bytes", "41ff"}}));
  EXPECT_EQ(o["returns"], Json::array());

  o = run1(R"({"fn": "sendKa", "args": [0.3]})");
  EXPECT_EQ(o["commands"], Json::parse(R"([["ka", 0.3]])"));

  o = run1(R"({"fn": "fire", "args": ["$cb"], "env": {"callbacks": ["cb", "other"]}})");
  // Every callback named in env is listed, the unused one with 0, in the order env gives them.
  EXPECT_EQ(o["calls"], Json({{"cb", 1}, {"other", 0}}));
  EXPECT_EQ(o["args_after"], Json({"$cb"}));

  o = run1(R"({"fn": "markAwards", "env": {"awards": [{"id": 1, "name": "a"}, {"id": 2}]}})");
  // The second award had no name and gains one, so the output reflects the live table and not the
  // entries as they were given.
  EXPECT_EQ(o["env_after"]["awards"],
            Json::parse(R"([{"id": 1, "name": "seen"}, {"id": 2, "name": "seen"}])"));

  o = run1(R"({"fn": "several", "args": [{"7": "x", "a": [1]}]})");
  EXPECT_EQ(o["returns"], Json::parse(R"([{"7": "x", "a": [1]}, null, 2.5])"));

  o = run1(R"({"fn": "grow", "args": [["a", "$n"]], "env": {"nodes": {"n": {}}}})");
  // A node inside a changed table is still written as the reference "$n", beside the text the
  // helper appended.
  EXPECT_EQ(o["args_after"], Json::parse(R"([["a", "$n", "more"]])"));

  o = run1(R"({"fn": "nameNode", "args": ["$n"], "env": {"nodes": {"n": {"kind": "sprite"}}}})");
  // Renaming the node does not move it: it is still listed under "n" and written as "$n", because
  // references follow the env key and not the node's name.
  EXPECT_EQ(o["nodes"]["n"]["name"], "renamed");
  EXPECT_EQ(o["nodes"]["n"]["kind"], "sprite");
  EXPECT_EQ(o["nodes"]["n"]["values"], Json({{"actor", true}}));
  EXPECT_EQ(o["args_after"], Json({"$n"}));
}

TEST(UiCommand, EnvValuesAreChecked) {
  // Each entry is refused for a single reason. Some are near misses of allowed values: 216001
  // frames is one past the limit, checkSkin takes false but not true, and "2a" is not a number. A
  // callback may share its name neither with another callback nor with a node, since "$a" could
  // then mean two things.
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
      R"({"nodes": {"a": {"kind": "bogus"}}})",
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
  // The accepted neighbours of the refused values above, including 216000, the largest number of
  // frames.
  const char* good[] = {
      R"({"checkSkin": 2})",    R"({"checkSkin": "12"})",        R"({"checkSkin": false})",
      R"({"checkSkin": null})", R"({"advance_frames": 216000})",
  };
  for (const char* env : good) EXPECT_NO_THROW(UiCallEnv(Json::parse(env))) << env;
  // Every kind the engine has, by the name the tree writer gives it.
  for (int k = 0; k < engine::kNodeKindCount; ++k) {
    // Goes over the kinds by number, which relies on them running from 0 to kNodeKindCount - 1
    // without gaps. The name is sent in and must come back unchanged, so the reader and the writer
    // have to agree on every kind.
    const std::string kind(engine::kindName(static_cast<engine::NodeKind>(k)));
    const Json o = call(R"({"fn": "getIconUrl", "args": [1], "env": {"nodes": {"n": {"kind": ")" +
                        kind + R"("}}}})");
    EXPECT_EQ(o["nodes"]["n"]["kind"], kind) << o.dump();
  }
  try {
    // Both parents exist, so the check for unknown parents has nothing to object to; the loop
    // itself must be noticed, or neither node would ever hang below the scene. The error names the
    // entry of b.
    UiCallEnv(Json::parse(R"({"nodes": {"a": {"parent": "b"}, "b": {"parent": "a"}}})"));
    ADD_FAILURE() << "a cycle of parents was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("env.nodes.b.parent"), std::string::npos) << e.what();
  }
}

// A whole number is one number however it is written: 2, 2.0 and 2e0 set the
// same; a whole number out of range is refused naming the range.
TEST(UiCommand, EnvCountsAndTimesTakeWholeNumbersInAnyForm) {
  {
    // These are floating-point numbers to the JSON parser, although their values are whole. The
    // count 0.0 is included to show that it means no children and is not an error.
    UiCallEnv ce(Json::parse(
        R"({"now": 1e15, "seed": 9.0, "nodes": {"a": {"children": 2.0}, "b": {"children": 0.0}}})"));
    auto& e = ce.environment();
    EXPECT_EQ(e.platform().time().now(), 1000000000000000);
    engine::platform::DefaultRandom nine(9);
    EXPECT_EQ(e.platform().random().next(0, 1000000), nine.next(0, 1000000));
    EXPECT_EQ(ce.node("a")->children().size(), 2u);
    EXPECT_TRUE(ce.node("b")->children().empty());
  }
  const Json o = call(R"({"fn": "getIconUrl", "args": [1], "env": {"advance_frames": 2.0}})");
  ASSERT_FALSE(o.contains("error")) << o;
  EXPECT_EQ(o["frames"].size(), 2u);

  // The message is compared as a prefix, so a case may give just the part that matters.
  // 9223372036854775808 is one above the largest signed 64-bit value; it must be refused and not
  // wrap to a negative time. 1e20 fits no 64-bit type, so it has to be compared with the limits
  // before it is converted.
  struct Case {
    const char* env;
    std::string message;
  } cases[] = {
      {R"({"now": 1e20})",
       "env.now: must be a whole number of seconds from -9223372036854775808 to "
       "9223372036854775807"},
      {R"({"now": 9223372036854775808})", "env.now: must be a whole number of seconds from"},
      {R"({"now": 2.5})", "env.now: must be a whole number of seconds"},
      {R"({"seed": 1e20})", "env.seed: must be a whole number from 0 to 18446744073709551615"},
      {R"({"seed": -1.0})", "env.seed: must be a whole number from 0"},
      {R"({"advance_frames": 1e20})", "env.advance_frames: must be at most 216000 (an hour)"},
      {R"({"advance_frames": -2.0})", "env.advance_frames: must be a whole number from 0"},
      {R"({"nodes": {"a": {"children": 1e20}}})",
       "env.nodes.a.children: would make more than the 10000 nodes"},
      {R"({"nodes": {"a": {"children": 1.5}}})",
       "env.nodes.a.children: must be a count or a list of nodes"},
  };
  for (const auto& c : cases) {
    try {
      UiCallEnv ce(Json::parse(c.env));
      ADD_FAILURE() << c.env << " was taken";
    } catch (const Error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << c.env << ": " << e.what();
    }
  }
}

// A call written over several lines of source, as one line.
std::string oneLine(std::string s) {
  // The raw strings are broken over lines for reading, but the stream takes each newline as the
  // end of a call. A space may stand wherever these line breaks do, since they fall between JSON
  // tokens.
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

// Reserves the full size first, as the tests build texts of several hundred thousand characters
// with it.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Lines that would take the run down, or unbounded time or memory: each gets
// an error line of its own and the lines around it still run.
TEST(UiCommand, HostileLinesGetAnErrorAndTheRunGoesOn) {
  // A plain good call placed before and after every hostile line, to show that the run survives
  // it.
  const std::string ok = R"({"fn": "getIconUrl", "args": [5]})";
  const std::size_t n = 100000;
  const std::string deeper = "deeper than " + std::to_string(kMaxUiLineDepth) + " levels";
  const std::string nodes = "would make more than the " + std::to_string(kMaxUiNodes) + " nodes";
  // Builds the entries "t0" to "t99", separated by commas. The inner parentheses turn the key into
  // a std::string first; without them two character pointers would be added, which does not
  // compile.
  std::string texts;
  for (int i = 0; i < 100; ++i)
    texts += (i ? "," : "") + ("\"t" + std::to_string(i)) + "\": {\"kind\": \"text\"}";
  const struct {
    // The nested lines go to 100000 levels, far past the bound. The one with kMaxUiLineDepth - 2
    // brackets lies inside the call's object and the args list, so it reaches exactly the bound:
    // the line is accepted and the error comes from the argument, args[0]. For nodes the count
    // runs over the whole env: a and its 6000 children, then b, its two children and 4000 more
    // make 10004, above 10000.
    std::string line;
    // The frame limits are products: 216000 frames of 1 + 100 entries make 21816000, and with
    // motion 1 + 1 + 5 = 7 entries make 1512000, both above 1000000. The 300 children add nothing
    // to the second sum, because motion is recorded for nodes named in env and the line has one.
    std::string error;
  } cases[] = {
      {R"({"fn": "getIconUrl", "args": [)" + repeat("[", n) + repeat("]", n) + "]}", deeper},
      {R"({"fn": "getIconUrl", "args": [)" + repeat(R"({"a": )", n) + "1" + repeat("}", n) + "]}",
       deeper},
      {R"({"fn": "getIconUrl", "args": [1], "env": {"user": )" + repeat("[", n) + repeat("]", n) +
           "}}",
       deeper},
      {R"({"fn": "getIconUrl", "args": [1], "env": {"nodes": {"a": )" +
           repeat(R"({"children": [)", n) + "{}" + repeat("]}", n) + "}}}",
       deeper},
      // Within the line's bound, the value's own bound answers as before.
      {R"({"fn": "getIconUrl", "args": [)" + repeat("[", kMaxUiLineDepth - 2) +
           repeat("]", kMaxUiLineDepth - 2) + "]}",
       "args[0]: at /0/0/"},
      {R"({"fn": "getIconUrl", "args": [1], "env": {"nodes": {"a": {"children": 20000000}}}})",
       "env.nodes.a.children: " + nodes},
      {R"({"fn": "getIconUrl", "args": [1], "env": {"nodes": {"a": {"children": 6000},
          "b": {"children": [{}, {"children": 4000}]}}}})",
       "env.nodes.b.children[1].children: " + nodes},
      {R"({"fn": "getIconUrl", "args": [1], "env": {"advance_frames": 216000, "nodes": {)" + texts +
           "}}}",
       "env.advance_frames: 216000 frames of 101 entries each (the frame, 100 texts, 0 "
       "callbacks) pass the 1000000 entries a call may record"},
      {R"({"fn": "getIconUrl", "args": [1], "motion": true, "env": {"advance_frames": 216000,
          "nodes": {"a": {"children": 300}}, "callbacks": ["c"]}})",
       "env.advance_frames: 216000 frames of 7 entries each (the frame, 0 texts, 1 callbacks, 5 "
       "for each of 1 nodes) pass"},
      {R"({"fn": "getIconUrl", "args": [")" + std::string(kMaxUiLineBytes, 'x') + R"("]})",
       "the line is longer than " + std::to_string(kMaxUiLineBytes) + " bytes"},
      {R"({"fn": "getIconUrl", "motion": true})", "\"motion\" is recorded in the frames"},
      {R"({"fn": "getIconUrl", "motion": 1, "env": {"advance_frames": 1}})",
       "\"motion\" must be true or false"},
  };
  for (const auto& c : cases) {
    const auto out = run(ok + "\n" + oneLine(c.line) + "\n" + ok + "\n");
    // Failure messages show the first 120 characters, as some of these lines run to hundreds of
    // thousands.
    const std::string head = c.line.substr(0, 120);
    ASSERT_EQ(out.size(), 3u) << head;
    // Equal answers before and after show that the refused line left no state behind.
    EXPECT_EQ(out[0], out[2]) << head;
    EXPECT_FALSE(out[0].contains("error")) << out[0];
    ASSERT_TRUE(out[1].contains("error")) << head;
    EXPECT_EQ(out[1].size(), 1u) << head;
    EXPECT_NE(out[1]["error"].get<std::string>().find(c.error), std::string::npos)
        << head << "\n"
        << out[1]["error"].get<std::string>().substr(0, 300);
  }
  // The bounds themselves are allowed, and a long blank line is skipped as blank.
  const auto fits =
      run(R"({"fn": "getIconUrl", "args": [1], "env": {"nodes": {"a": {"children": 9999}}}})"
          "\n" +
          std::string(kMaxUiLineBytes + 1, ' ') + "\n" + R"({"fn": "getIconUrl", "args": [")" +
          std::string(kMaxUiLineBytes - 40, 'x') + R"("]})" + "\n");
  // Three lines go in and two answers come out: the blank one is over the byte bound but is
  // skipped without an error. The last line has 34 bytes around its text, so with kMaxUiLineBytes
  // - 40 letters it ends six bytes below the bound.
  ASSERT_EQ(fits.size(), 2u);
  EXPECT_FALSE(fits[0].contains("error")) << fits[0]["error"];
  // The 9999 children and the node itself make exactly 10000, the most a call may build.
  EXPECT_EQ(fits[0]["nodes"]["a"]["children"].size(), 9999u);
  EXPECT_FALSE(fits[1].contains("error")) << fits[1]["error"];
}

// Input served in the given pieces, one read each, so that a test decides
// where the reads cut the lines.
class PiecesBuf : public std::streambuf {
 public:
  // Takes the pieces over; no get area is set yet, so the first read goes straight to underflow().
  explicit PiecesBuf(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

 protected:
  // Hands out the next piece as the whole get area, so a read never sees past its end. An empty
  // piece is skipped by calling itself again, because returning eof for it would end the input
  // early. to_int_type keeps a byte 0xff from being mistaken for eof.
  int_type underflow() override {
    if (next_ == pieces_.size()) return traits_type::eof();
    std::string& p = pieces_[next_++];
    setg(p.data(), p.data(), p.data() + p.size());
    return p.empty() ? underflow() : traits_type::to_int_type(p[0]);
  }

 private:
  // The get area points into these strings, so they must not be changed or moved while the stream
  // reads.
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
};

// The line bound counts the line's bytes, not its ending: the CR of a CR LF
// ending is no byte of the line, wherever the reads cut it from its LF.
TEST(UiCommand, TheLineBoundLeavesOutACrLfEnding) {
  const std::string ok = R"({"fn": "getIconUrl", "args": [5]})";
  // A call of exactly n bytes, padded with spaces inside the object.
  const auto callOf = [&ok](std::size_t n) {
    // Drops the closing brace, adds n - size spaces and puts the brace back: size - 1 + (n - size)
    // + 1 = n bytes. n must be at least the length of the plain call, since the unsigned
    // difference would wrap otherwise.
    return ok.substr(0, ok.size() - 1) + std::string(n - ok.size(), ' ') + "}";
  };
  const std::size_t bound = kMaxUiLineBytes;
  // A CR is left out of the count just when the LF follows it directly. With "\r \n" the CR and
  // the space both count, two bytes over the bound; with "\r\r\n" the first CR belongs to the line
  // and puts it one over.
  const struct {
    std::size_t bytes;
    const char* ending;
    bool cutBeforeLf;  // the CR ends one read, the LF begins the next
    bool answered;
  } cases[] = {
      {bound, "\r\n", false, true},      {bound, "\r\n", true, true},
      {bound + 1, "\r\n", false, false}, {bound + 1, "\r\n", true, false},
      {bound, "\n", false, true},        {bound + 1, "\n", false, false},
      {bound, "\r \n", false, false},    {bound, "\r\r\n", false, false},
      {bound, "\r", false, false},  // at the end of input: no CR LF ending
  };
  const std::string tooLong = "the line is longer than " + std::to_string(bound) + " bytes";
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.bytes) + " bytes, ending " +
                             Json(std::string(c.ending)).dump() + (c.cutBeforeLf ? ", cut" : "");
    std::string line = callOf(c.bytes) + c.ending;
    std::vector<std::string> pieces{ok + "\r\n"};
    if (c.cutBeforeLf) {
      // The long line with its CR goes out in one read and the LF alone in the next, so the reader
      // cannot see the whole ending at once.
      pieces.push_back(line.substr(0, line.size() - 1));
      pieces.emplace_back("\n");
    } else {
      pieces.push_back(line);
    }
    // The case ending in a bare CR gets no call after it: a CR alone ends no line, so the next
    // call would become part of the long one. That case therefore has two answers, the others
    // three.
    if (std::string_view(c.ending).ends_with("\n")) pieces.push_back(ok + "\n");
    PiecesBuf buf(std::move(pieces));
    std::istream in(&buf);
    std::ostringstream out, err;
    ASSERT_EQ(runUiStream({}, in, out, err), 0) << what << ": " << err.str();
    std::vector<Json> lines;
    std::istringstream o(out.str());
    for (std::string l; std::getline(o, l);) lines.push_back(Json::parse(l));
    ASSERT_EQ(lines.size(), std::string_view(c.ending).ends_with("\n") ? 3u : 2u) << what;
    EXPECT_EQ(lines[0]["returns"], Json({"assetsRes/res/package/itemicon/5.png"})) << what;
    if (c.answered) {
      // The padding is blank space inside the object, so the call means the same and must give the
      // same answer as the short one.
      EXPECT_EQ(lines[1], lines[0]) << what;
    } else {
      ASSERT_TRUE(lines[1].contains("error")) << what;
      EXPECT_NE(lines[1]["error"].get<std::string>().find(tooLong), std::string::npos) << what;
    }
    if (lines.size() == 3) {
      EXPECT_EQ(lines[2], lines[0]) << what;
    }
  }
}

// An error line is a text even when what it quotes is not UTF-8: each byte
// outside a valid sequence is written \xHH; an error that is valid UTF-8 is
// written as it is.
TEST(UiCommand, ErrorLinesQuoteBytesThatAreNotUtf8AsEscapes) {
  const struct {
    // The literal is split after \xff because b is a hex digit and would otherwise be taken into
    // the escape.
    std::string line;
    // The part quoted as last read stops at the byte that made the text invalid. The last case
    // holds a real backslash followed by xff, which is valid text and must not be escaped a second
    // time.
    std::string error;  // a part of the error
  } cases[] = {
      {"{\"fn\": \"a\xff"
       "b\"}",
       R"(last read: '"a\xff')"},
      {"{\"fn\": \"getIconUrl\", \"args\": [\"\xe2\x82\"]}", R"(last read: '"\xe2\x82"')"},
      {"{\"\xc0\x80\": 1}", R"(last read: '"\xc0')"},
      {"{\"fn\": \"getIconUrl\", \"env\": {\"tz\": \"\xed\xa0\x80\"}}",
       R"(last read: '"\xed\xa0')"},
      // Valid UTF-8 stays as it is, a backslash in a quoted text included.
      {"{\"fn\": \"n\xe2\x82\xac\"}", "UICommon has no helper \"n\xe2\x82\xac\""},
      {R"({"fn": "a\\xff"})", R"(UICommon has no helper "a\xff")"},
  };
  // Each bad byte on its own; the valid sequences around it kept whole.
  const std::pair<std::string, std::string> texts[] = {
      {"a\xff\xe2\x82\xac\xf0\x9f\x98", "a\\xff\xe2\x82\xac\\xf0\\x9f\\x98"},
      {"\xf0\x9f\x98\x80\xf4\x90\x80\x80", "\xf0\x9f\x98\x80\\xf4\\x90\\x80\\x80"},
      {"\xc1\xbf\xe0\x80\xaf", R"(\xc1\xbf\xe0\x80\xaf)"},
  };
  // In the first text the lone \xff is escaped, the complete three-byte sequence is kept, and the
  // cut-off four-byte sequence at the end is escaped byte by byte, since it never becomes a
  // character.
  for (const auto& [text, readable] : texts)
    EXPECT_EQ(ui::readableText(text), readable) << readable;
  for (const auto& c : cases) {
    // Takes the written line itself and not the parsed object, because the question is whether its
    // bytes form valid JSON.
    const std::string o = runUiLine(c.line);
    const Json j = Json::parse(o);  // valid UTF-8, or this throws
    ASSERT_TRUE(j.contains("error")) << o;
    ASSERT_TRUE(j["error"].is_string()) << o;
    EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos)
        << j["error"].get<std::string>();
  }
}

// Values the plain value rules cannot tell apart or cannot write.
TEST(UiCommand, OutputKeepsNonFiniteNumbersAndKeysThatAreNotUtf8) {
  const auto& table = testTable();
  Json o = runUiCall(R"({"fn": "nonFinite"})", table);
  EXPECT_EQ(o["returns"], Json::parse(R"([{"$number": "inf"}, {"$number": "-inf"},
      {"$number": "nan"}, null, 1e300])"));
  // 1e309 is above the largest double and is read as infinity, so the special form is needed for a
  // built-in helper too.
  EXPECT_EQ(call(R"({"fn": "strToTable", "args": ["1e309"]})")["returns"],
            Json::parse(R"([{"$number": "inf"}])"));
  // The text is no plain value, so the result is nil and nothing is run. The raw string has the
  // delimiter j because the text contains a parenthesis followed by a quote, which would end the
  // usual form.
  EXPECT_EQ(call(R"j({"fn": "strToTable", "args": ["os.exit()"]})j")["returns"], Json({nullptr}));

  o = runUiCall(R"({"fn": "oddKeys", "args": ["$n"], "env": {"nodes": {"n": {}}}})", table);
  ASSERT_FALSE(o.contains("error")) << o;
  // An object key has to be a text, so the bytes go into the key itself behind "$bytes:", where a
  // value would become a {"$bytes": ...} object.
  EXPECT_EQ(o["returns"], Json::parse(R"([{"$bytes:80": 2, "ok": 3}])"));
  EXPECT_EQ(o["env_after"]["storage"], Json({{"$bytes:fe", true}}));
  EXPECT_EQ(o["nodes"]["n"]["values"], Json({{"$bytes:ff41", 1}}));
  EXPECT_EQ(o["args_after"], Json({"$n"}));
  // Keys written alike: each such table is a list of its entries, and the
  // rest of the line is written as usual.
  o = runUiCall(R"({"fn": "clashingKeys", "args": ["$n"], "env": {"nodes": {"n": {}}}})", table);
  ASSERT_FALSE(o.contains("error")) << o;
  // The byte key ff and the text "$bytes:ff" would both be written as the same key and one value
  // would be lost. As entries, the byte key is a $bytes object and the text stays a text. The
  // returned table lists them in the order they were set; storage and node values list the text
  // first, although it was set second.
  EXPECT_EQ(o["returns"],
            Json::parse(R"([{"$entries": [[{"$bytes": "ff"}, 1], ["$bytes:ff", 2]]}])"));
  EXPECT_EQ(o["env_after"]["storage"],
            Json::parse(R"({"$entries": [["$bytes:fe", false], [{"$bytes": "fe"}, true]]})"));
  EXPECT_EQ(o["nodes"]["n"]["values"],
            Json::parse(R"({"$entries": [["$bytes:ff", 2], [{"$bytes": "ff"}, 1]]})"));
  EXPECT_EQ(o["args_after"], Json({"$n"}));

  // Nesting the writer will not follow: an error line, not a crash.
  o = runUiCall(R"({"fn": "nested", "args": [256]})", table);
  EXPECT_FALSE(o.contains("error")) << o["error"];
  for (const double depth : {257.0, 1000.0}) {
    // to_string writes 257.000000, which is still a valid JSON number. The failure happens after
    // the helper has run, and the error replaces the whole answer, so no recorded parts are
    // expected.
    o = runUiCall(R"({"fn": "nested", "args": [)" + std::to_string(depth) + "]}", table);
    EXPECT_EQ(o, Json({{"error",
                        "the call's results cannot be written: cannot write a value "
                        "nested deeper than 256 levels as JSON"}}));
  }
}

// Keys that spell one number in two ways stay two keys, each written as
// given; an infinite number key comes back as itself.
TEST(UiCommand, KeysThatSpellNumbersKeepTheirText) {
  // The first two keys read as the same double, and the long ones ending in 3 and 4 lie closer
  // together than doubles can tell apart, so turning keys into numbers would merge entries.
  // Written without spaces to match what dump() produces.
  const std::string keys =
      R"({"0.1":"a","0.10000000000000000001":"b","12345678901234567890123":"c",)"
      R"("12345678901234567890124":"d","12345678901234567741440":"e","$number:-inf":"f"})";
  const Json o = call(R"({"fn": "shallow_copy", "args": [)" + keys + "]}");
  ASSERT_FALSE(o.contains("error")) << o;
  // Compares the dumped text, so that the order and the exact spelling of the keys count as well
  // as the values.
  EXPECT_EQ(o["returns"].dump(), "[" + keys + "]");
  EXPECT_EQ(o["args_after"].dump(), "[" + keys + "]");
  EXPECT_EQ(call(R"({"fn": "strToTable", "args": ["{[1e309]=1,[-1e309]=2,[0.5]=3}"]})")["returns"],
            Json::parse(R"([{"$number:inf": 1, "$number:-inf": 2, "0.5": 3}])"));
}

// Bytes of a string, then a read error.
class FailingBuf : public std::streambuf {
 public:
  // The get area points into data_, so it is set in the body, after the member has taken the text
  // over. No put area is set, which sends every write to overflow().
  explicit FailingBuf(std::string data) : data_(std::move(data)) {
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 protected:
  // Called once the given bytes are used up. The throw stands for a device error, which must be
  // told apart from the ordinary end of input that eof would signal.
  int_type underflow() override { throw std::ios_base::failure("device gone"); }
  int_type overflow(int_type) override { return traits_type::eof(); }  // every write fails

 private:
  std::string data_;
};

TEST(UiCommand, ReadErrorsAndFailedWritesEndTheRun) {
  const std::string two = "{\"fn\": \"count\"}\n{\"fn\": \"count\"}\n";
  std::ostringstream out, err;
  // The end of input, and a read error after whole lines and a partial one.
  {
    std::istringstream in(two);
    // The same two calls with a normal end give 0, so the 1 below comes from the read error alone.
    // These calls raise callsMade too, which is why it is reset afterwards.
    EXPECT_EQ(runUiStream({}, in, out, err, testTable()), 0);
    FailingBuf buf(two + "{\"fn\": \"cou");
    std::istream failing(&buf);
    callsMade = 0;
    EXPECT_EQ(runUiStream({}, failing, out, err, testTable()), 1);
    // Both whole lines ran before the error and the partial third did not: a line cut off by a
    // read error is not treated as the last line of the input.
    EXPECT_EQ(callsMade, 2);
    EXPECT_NE(err.str().find("quorin ui: standard input could not be read"), std::string::npos);
  }
  // Descriptors that cannot be read: a folder, one that is not open.
  const int folder = ::open(QUORIN_SOURCE_DIR, O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // A folder can be opened for reading but not read, which gives EISDIR; -1 is no descriptor and
  // gives EBADF. The message has to carry the reason of the failed read itself.
  for (const auto& [fd, why] : {std::pair{folder, EISDIR}, std::pair{-1, EBADF}}) {
    std::ostringstream e;
    EXPECT_EQ(runUiFile({}, fd, out, e), 1) << fd;
    EXPECT_EQ(e.str(), std::string("quorin ui: standard input could not be read: ") +
                           std::strerror(why) + "\n");
  }
  ::close(folder);
  // A file read to its end.
  const std::string path = ::testing::TempDir() + "ui_calls.jsonl";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is opened for reading below.
  std::ofstream(path) << R"({"fn": "getIconUrl", "args": [5]})"
                      << "\n\n";
  const int file = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  std::ostringstream fileOut, fileErr;
  EXPECT_EQ(runUiFile({}, file, fileOut, fileErr), 0);
  ::close(file);
  // Parsing the whole output as one value also shows that the blank second line produced no
  // answer, because a second object would make the parse throw.
  EXPECT_EQ(Json::parse(fileOut.str())["returns"], Json({"assetsRes/res/package/itemicon/5.png"}));
  EXPECT_EQ(fileErr.str(), "");
  // The first failed write ends the run: the second call does not run.
  FailingBuf sink("");
  std::ostream full(&sink);
  std::istringstream in(two);
  callsMade = 0;
  EXPECT_EQ(runUiStream({}, in, full, err, testTable()), 1);
  // The helper ran before its answer could be written, so the count is 1 and not 0.
  EXPECT_EQ(callsMade, 1);
}

// Errors keep the whole text they quote and name the env entry at fault.
TEST(UiCommand, ErrorsQuoteWholeTextsAndNameTheirEntry) {
  // The first text holds a zero byte, so the expected string is built with its length, 45; without
  // it the string would end at the zero. In the second case the index 2 counts every entry of the
  // list, the object form included.
  const struct {
    const char* line;
    std::string error;
  } cases[] = {
      {R"({"fn": "getIconUrl", "env": {"tz": "Etc/Unknown\u0000x"}})",
       std::string("local time: unknown time zone \"Etc/Unknown\0x\"", 45)},
      {R"({"fn": "getIconUrl", "env": {"files": ["a.png", {"path": "b.png"}, "../c.png"]}})",
       "env.files[2]: file service: cannot register \"../c.png\": not a plain relative path"},
      {R"({"fn": "getIconUrl", "env": {"files": [{"path": "/d.png", "size": [1, 1]}]}})",
       "env.files[0]: file service: cannot register \"/d.png\": not a plain relative path"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.line), Json({{"error", c.error}})) << c.line;
}

// Standard input opened non-blocking is waited on until it ends.
TEST(UiCommand, NonBlockingInputIsWaitedOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Adds the flag to those already set. Just the read end becomes non-blocking; the writer's end
  // keeps blocking.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  // Writes three calls with pauses and then closes its end. The close matters: the reader takes an
  // empty pipe as a reason to wait, so it is the closed pipe that lets runUiFile return.
  std::thread writer([w = fds[1]] {
    const std::string line = "{\"fn\": \"getIconUrl\", \"args\": [1]}\n";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(::write(w, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the reader finds it empty
    }
    ::close(w);
  });
  std::ostringstream out, err;
  EXPECT_EQ(runUiFile({}, fds[0], out, err), 0) << err.str();
  // The writer must be done before the read end is closed, as writing to a pipe nobody reads
  // raises SIGPIPE.
  writer.join();
  ::close(fds[0]);
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
}

TEST(UiCommand, MotionInTheFramesOnRequest) {
  const auto& table = testTable();
  const std::string env = R"("env": {"nodes": {"n": {"x": 1, "y": 2, "scale": [2, 3]}},
      "advance_frames": 3})";
  // In method form the table fills the helper's first parameter, which slide ignores, so "$n"
  // arrives as the node.
  Json o = runUiCall(
      R"({"fn": "slide", "method": true, "args": ["$n"], "motion": true, )" + env + "}", table);
  ASSERT_FALSE(o.contains("error")) << o["error"];
  ASSERT_EQ(o["frames"].size(), 3u);
  const Json& first = o["frames"][0]["motion"]["n"];
  const Json& last = o["frames"][2]["motion"]["n"];
  // The node starts at x = 1 and moves by 6, so after the first of two frames it lies strictly
  // between 1 and 7. The range avoids tying the test to an exact halfway value.
  EXPECT_GT(first["position"][0].get<double>(), 1);  // under way
  EXPECT_LT(first["position"][0].get<double>(), 7);
  EXPECT_GT(first["opacity"].get<int>(), 0);
  EXPECT_LT(first["opacity"].get<int>(), 255);
  // The third frame comes after both actions have ended: 1 + 6 = 7 for x and opacity 0. The node
  // still counts as visible, since fading changes the opacity and not the visible flag.
  EXPECT_EQ(last, Json::parse(R"({"position": [7, 2], "scale": [2, 3], "rotationSkew": [0, 0],
      "opacity": 0, "visible": true})"));
  EXPECT_EQ(o["nodes"]["n"]["props"]["position"], Json({7, 2}));
  // Without the request, the frames are as before.
  o = runUiCall(R"({"fn": "slide", "method": true, "args": ["$n"], )" + env + "}", table);
  for (const Json& f : o["frames"]) EXPECT_FALSE(f.contains("motion")) << f;
  // An argument that names nothing, in method form: it is argument 2.
  o = runUiCall(R"({"fn": "slide", "method": true, "args": ["$ghost"]})", table);
  EXPECT_EQ(
      o["error"],
      "UICommon.slide: argument 2 must be a node of the right kind, not text (\"$ghost\" refers "
      "to nothing: no node of env.nodes or callback of env.callbacks is named \"ghost\")");
}

}  // namespace
}  // namespace quorin::tools
