/*
 * Checks the helpers that choose title colours, chat backgrounds, VIP art and the offline tag of a
 * chat row. Most tests walk a table of inputs and expected results; those whose helper depends on
 * switches, player data or files first build an Environment and fill its in-memory proxies. The
 * helpers get no environment argument, so the Environment has to be alive, and filled, before the
 * call. The offline tag tests build a small row of nodes and compare the tag's position, image and
 * visibility after setOfflineCh. The last test sends the same helpers through the JSON tool.
 */
#include <quorin/gameui/titles.hpp>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/loaders.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using engine::Color3;
using Json = nlohmann::ordered_json;

// Builds a table value with text keys, standing for a config row or player record. An empty list
// gives a table without fields, which the VIP rows use for a record whose vipver is nil.
Value record(std::initializer_list<std::pair<const char*, Value>> fields) {
  auto t = zero::Table::make();
  for (const auto& [k, v] : fields) t->set(Value(k), v);
  return Value(t);
}

// The cast is to a reference, so an environment whose switch proxy is not the in-memory kind
// throws std::bad_cast at once instead of handing back a null pointer.
app::MemorySwitchProxy& switches(Environment& env) {
  return dynamic_cast<app::MemorySwitchProxy&>(env.app().facade().proxy<app::SwitchProxy>());
}
app::MemoryPlayerProxy& player(Environment& env) {
  return dynamic_cast<app::MemoryPlayerProxy&>(env.app().facade().proxy<app::PlayerProxy>());
}

// Titles come in as loose values, so the rows cover integers, nil, a fraction and texts. A numeric
// text is looked up as its number: "12" gets the colours of 12, while "abc" and 12.5 fall back to
// the default. Titles 35 to 37 share one pair whose red is 225, not the 255 of title 22, although
// the outline is the same.
TEST(Titles, ColoursByTitle) {
  const std::optional<Color3> none;
  const struct {
    Value title;
    Color3 text;
    std::optional<Color3> outline;
  } rows[] = {
      {1, {255, 220, 119}, Color3{93, 67, 56}},
      {2, {135, 10, 0}, none},
      {3, {192, 72, 0}, none},
      {4, {20, 68, 155}, none},
      {5, {90, 145, 167}, none},
      {10, {130, 77, 196}, none},
      {11, {66, 19, 120}, none},
      {12, {19, 89, 217}, Color3{255, 219, 185}},
      {13, {227, 241, 255}, Color3{73, 110, 128}},
      {15, {232, 86, 128}, none},
      {17, {255, 230, 157}, Color3{135, 65, 0}},
      {18, {17, 91, 98}, none},
      {20, {255, 53, 53}, Color3{247, 217, 190}},
      {21, {9, 127, 45}, Color3{247, 217, 190}},
      {22, {255, 220, 130}, Color3{156, 79, 17}},
      {23, {51, 123, 206}, none},
      {25, {232, 86, 128}, Color3{247, 217, 190}},
      {27, {17, 91, 98}, Color3{247, 217, 190}},
      {29, {139, 52, 0}, Color3{255, 219, 185}},
      {30, {9, 89, 69}, none},
      {31, {49, 11, 91}, none},
      {32, {139, 54, 6}, none},
      {33, {251, 191, 113}, Color3{129, 64, 29}},
      {35, {225, 220, 130}, Color3{156, 79, 17}},
      {36, {225, 220, 130}, Color3{156, 79, 17}},
      {37, {225, 220, 130}, Color3{156, 79, 17}},
      // Outside the table: the default colour, no outline.
      {0, {61, 21, 13}, none},
      {Value(), {61, 21, 13}, none},
      {6, {61, 21, 13}, none},
      {34, {61, 21, 13}, none},
      {38, {61, 21, 13}, none},
      {2001, {61, 21, 13}, none},
      {-1, {61, 21, 13}, none},
      {12.5, {61, 21, 13}, none},
      {"abc", {61, 21, 13}, none},
      {"12", {19, 89, 217}, Color3{255, 219, 185}},  // a text that is a number
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(zero::dump(r.title));
    // An empty optional means no outline at all, which is a different result from a black outline.
    const ChenghaoColor got = getChenghaoColor(r.title);
    EXPECT_EQ(got.text, r.text);
    EXPECT_EQ(got.outline, r.outline);
  }
}

// The result is a background number, with 0 for a title that has none. Having an outline colour
// does not imply a background: 1, 13 and 21 have outlines above but give 0 here, while 23, 30 and
// 31 have no outline and give 1.
TEST(Titles, ChatBackgroundsByTitle) {
  const struct {
    Value title;
    int want;
  } rows[] = {{12, 1}, {17, 1},      {20, 1},   {23, 1},  {25, 1}, {27, 1}, {30, 1},
              {31, 1}, {33, 1},      {22, 2},   {29, 2},  {35, 3}, {36, 3}, {37, 3},
              {0, 0},  {Value(), 0}, {1, 0},    {13, 0},  {21, 0}, {32, 0}, {34, 0},
              {38, 0}, {"x", 0},     {"22", 2}, {2001, 0}};
  for (const auto& r : rows) EXPECT_EQ(getChenghaoChatBg(r.title), r.want) << zero::dump(r.title);
}

// Two inputs decide the art. In these rows the "_1" suffix appears when isNewVip is 1 or nil and
// vipver is 1 or nil; isNewVip 2, also as the text "2", or a vipver of 2 or 3 gives the plain
// name. For example, isNewVip 1 with vipver 2 and id 5 gives vip5.png, but with vipver 1 it gives
// vip5_1.png.
TEST(Titles, VipArtByVersion) {
  const Value absent;
  const struct {
    Value isNewVip;
    Value banben;
    Value val;
    std::string want;
  } rows[] = {
      {2, absent, 5, "assetsRes/res/vip/vip5.png"},
      {2, record({{"vipver", 1}}), 5, "assetsRes/res/vip/vip5.png"},
      {2, record({{"vipver", 2}}), 5, "assetsRes/res/vip/vip5.png"},
      {1, record({{"vipver", 2}}), 5, "assetsRes/res/vip/vip5.png"},
      {1, absent, 5, "assetsRes/res/vip/vip5_1.png"},
      {absent, absent, 5, "assetsRes/res/vip/vip5_1.png"},
      {1, record({}), 5, "assetsRes/res/vip/vip5_1.png"},  // vipver nil
      {1, record({{"vipver", 1}}), 5, "assetsRes/res/vip/vip5_1.png"},
      {0, record({{"vipver", 3}}), 0, "assetsRes/res/vip/vip0.png"},
      {1, record({{"vipver", 1}}), "x", "assetsRes/res/vip/vipx_1.png"},
      {"2", absent, 12, "assetsRes/res/vip/vip12.png"},
  };
  for (const auto& r : rows) {
    // A new Environment for each row keeps the switch and the player record of one row from
    // leaking into the next.
    Environment env;
    switches(env).newVip = r.isNewVip;
    player(env).banbenRecord = r.banben;
    // Each val in the rows has to be a text or an integer. Any other kind would leave nothing
    // behind the second dereference.
    const auto id = r.val.asText() ? PathId(*r.val.asText()) : PathId(*r.val.asInteger());
    EXPECT_EQ(getVipIconUrl(id), r.want) << zero::dump(r.isNewVip) << " " << zero::dump(r.banben);
  }
}

// Levels 9 and 10 have their own tag image; the other values tried, nil and 11 included, share
// t_v0.png. These calls run before an Environment is built, whereas the banner's name depends on a
// switch and needs one.
TEST(Titles, VipTagsAndTitleBanners) {
  const struct {
    Value vip;
    std::string want;
  } tags[] = {{9, "assetsRes/res/role/t_v9.png"},  {10, "assetsRes/res/role/t_v10.png"},
              {8, "assetsRes/res/role/t_v0.png"},  {11, "assetsRes/res/role/t_v0.png"},
              {0, "assetsRes/res/role/t_v0.png"},  {Value(), "assetsRes/res/role/t_v0.png"},
              {"9", "assetsRes/res/role/t_v9.png"}};
  for (const auto& t : tags) EXPECT_EQ(getVIPIcon(t.vip), t.want) << zero::dump(t.vip);

  Environment env;
  // With the switch missing the banner keeps its plain name. This has to be checked before the
  // loop, which puts the key in and leaves it there.
  EXPECT_EQ(getUserTitle1IconUrl(7), "assetsRes/res/player/headline/7.png");
  for (const Value& on : {Value(0), Value(1), Value(false), Value("")}) {
    switches(env).switches["isShowNewTitle"] = on;  // present: any value counts
    EXPECT_EQ(getUserTitle1IconUrl(7), "assetsRes/res/player/headline/7_1.png") << zero::dump(on);
  }
}

TEST(Titles, LabelShownByTheFashionSheet) {
  Environment env;
  auto& rows = player(env).conf["fashion"];
  // Rows are keyed by the id as text while the helper is asked with a number, so finding row 5
  // also shows that the id is turned into its text key.
  rows["4"] = record({{"id", 4}, {"type", 0}});
  rows["5"] = record({{"id", 5}, {"type", 2}});
  rows["6"] = record({{"id", 6}});
  EXPECT_FALSE(getIsShowChengHao(3));  // no row
  EXPECT_FALSE(getIsShowChengHao(4));  // type 0
  EXPECT_TRUE(getIsShowChengHao(5));
  EXPECT_TRUE(getIsShowChengHao(6));  // no type: shown
  EXPECT_FALSE(getIsShowChengHao(Value()));
}

// A chat row: a title image, a VIP image and the name.
struct Row {
  // The three widgets have different x and y values, so a tag position tells which of them it was
  // placed by.
  engine::Node::Ptr box = engine::Node::create();
  engine::ImageView::Ptr ch = engine::ImageView::create();
  engine::ImageView::Ptr vip = engine::ImageView::create();
  engine::Text::Ptr name = engine::Text::create();
  Row() {
    ch->setPosition({200, 40});
    ch->setContentSize({60, 20});
    ch->setAnchorPoint({0.25, 0.5});
    // Here ox is the distance from the anchor to the right edge, with the scale counted: (1 -
    // 0.25) * 60 * 2 = 90.
    ch->setScale(2);  // ox = 0.75 * 60 * 2 = 90
    vip->setPosition({150, 44});
    vip->setContentSize({30, 20});
    vip->setAnchorPoint({0, 0.5});  // ox = 30
    name->setPosition({100, 48});
    name->setContentSize({70, 20});
    // A braced list in a range-for needs a single element type, so the image and text pointers are
    // converted to node pointers first.
    for (const engine::Node::Ptr& n :
         {engine::Node::Ptr(ch), engine::Node::Ptr(vip), engine::Node::Ptr(name)})
      box->addChild(n);
  }
  // Reads the tag the way the helper stores it, as a node value on the box under kOfflineChImg.
  // The result is null when no tag was stored or the value is no image view.
  engine::ImageView::Ptr tag() const {
    return std::dynamic_pointer_cast<engine::ImageView>(box->nodeValue(kOfflineChImg));
  }
};

// A visible title image decides the place first, then a visible VIP image, then the name. isMy
// puts the tag on the left, otherwise it goes to the right. isCross changes x only for one's own
// row beside the title image: 200 - 90 - 40 = 70 with it, 200 - 90 - 20 = 90 without. The name
// case subtracts half the tag's width, 20 of 40, and takes its y from the VIP image even though
// that is hidden.
TEST(Titles, OfflineTagPlacements) {
  const struct {
    bool chShown, vipShown, isMy, isCross;
    engine::Vec2 want;
  } rows[] = {
      // Beside the title image; the tag is 40 wide.
      {true, true, true, true, {200 - 90 - 40, 40}},
      {true, true, true, false, {200 - 90 - 20, 40}},
      {true, true, false, true, {200 + 90, 40}},
      {true, false, false, false, {200 + 90, 40}},
      // Beside the VIP image.
      {false, true, true, false, {150 - 30, 44}},
      {false, true, true, true, {150 - 30, 44}},
      {false, true, false, false, {150 + 30, 44}},
      // After the name, at the VIP image's y.
      {false, false, true, false, {100 - 70 - 10 - 20 - 50, 44}},
      {false, false, true, true, {100 - 70 - 10 - 20 - 50, 44}},
      {false, false, false, false, {100 + 70 + 10, 44}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.chShown << r.vipShown << r.isMy << r.isCross);
    Environment env;
    env.files().addFile("assetsRes/res/player/headline/newTag5.png");
    Row row;
    // A tag made earlier, 40 wide, is reused.
    auto tag = engine::ImageView::create();
    // The expected x values depend on this width, so changing it means changing the rows that
    // subtract 40 or 20 as half of it.
    tag->setContentSize({40, 30});
    // Reuse needs both steps: the tag must be a child of the row and be stored under
    // kOfflineChImg. OfflineTagLists shows that a stored tag without a parent is replaced.
    row.box->addChild(tag);
    row.box->setValue(std::string(kOfflineChImg), Value(tag));
    row.ch->setVisible(r.chShown);
    row.vip->setVisible(r.vipShown);
    setOfflineCh(row.box, row.ch, row.vip, row.name, "5", r.isMy, r.isCross);
    // Compares pointers: the row must still hold the very tag made above, not a new one.
    ASSERT_EQ(row.tag(), tag);
    EXPECT_EQ(tag->position(), r.want);
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->texture(), "assetsRes/res/player/headline/newTag5.png");
    EXPECT_TRUE(env.traceLines().empty());
  }
}

// A tag the helper makes takes its image's size, so the placements that
// subtract the tag's width see it.
TEST(Titles, OfflineTagMadeTakesItsImageWidth) {
  const struct {
    bool chShown, vipShown;
    engine::Vec2 want;
  } rows[] = {
      {true, true, {200 - 90 - 36, 40}},
      {false, false, {100 - 70 - 10 - 18 - 50, 44}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.chShown << r.vipShown);
    Environment env;
    // The file is registered with a size, which the new tag must have before it is placed. Width
    // 36 gives 200 - 90 - 36 = 74 beside the title image, and half of it, 18, gives -48 beside the
    // name.
    env.files().addFile("assetsRes/res/player/headline/newTag5.png", {"", engine::Size{36, 24}});
    Row row;
    row.ch->setVisible(r.chShown);
    row.vip->setVisible(r.vipShown);
    setOfflineCh(row.box, row.ch, row.vip, row.name, "5", true, true);
    ASSERT_NE(row.tag(), nullptr);
    EXPECT_EQ(row.tag()->contentSize(), (engine::Size{36, 24}));
    EXPECT_EQ(row.tag()->position(), r.want);
  }
}

// Follows one row through a series of calls, so the order matters: later steps rely on the tag and
// the texture that earlier ones left behind.
TEST(Titles, OfflineTagLists) {
  Environment env;
  // Number 9 is left out on purpose, because a later step needs an image that cannot be found.
  for (int v : {4, 5, 7, 12})
    env.files().addFile("assetsRes/res/player/headline/newTag" + std::to_string(v) + ".png");
  Row row;
  setOfflineCh(row.box, row.ch, row.vip, row.name, "", false, false);
  EXPECT_EQ(row.tag(), nullptr);
  setOfflineCh(row.box, row.ch, row.vip, row.name, Value(), false, false);
  EXPECT_EQ(row.tag(), nullptr);
  setOfflineCh(row.box, row.ch, row.vip, row.name, "1,2,3", false, false);
  EXPECT_EQ(row.tag(), nullptr);  // nothing above 3: no tag made

  // 2 is not above 3 and is passed over, so 5 picks the image. This is the first call here that
  // makes a tag.
  setOfflineCh(row.box, row.ch, row.vip, row.name, "2,5", false, false);
  const auto tag = row.tag();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->parent(), row.box.get());
  EXPECT_EQ(tag->anchorPoint(), (engine::Vec2{0, 0.5}));
  EXPECT_EQ(tag->texture(), "assetsRes/res/player/headline/newTag5.png");
  EXPECT_TRUE(tag->isVisible());

  // An earlier tag is hidden by a list without titles above 3.
  setOfflineCh(row.box, row.ch, row.vip, row.name, "1,2,3", false, false);
  EXPECT_FALSE(tag->isVisible());
  // The last entry above 3 stays; entries that are no numbers are skipped.
  setOfflineCh(row.box, row.ch, row.vip, row.name, "7,x,, 4 ,3,12.0,y", false, false);
  // Of this list 7, 4 and 12 count: blanks around a number are ignored and 12.0 is read as 12. 12
  // comes last, so its image stays.
  EXPECT_EQ(row.tag(), tag);
  // Title image, VIP image and name make three children; the tag is the fourth.
  EXPECT_EQ(row.box->children().size(), 4u);  // one tag, reused
  EXPECT_EQ(tag->texture(), "assetsRes/res/player/headline/newTag12.png");
  EXPECT_TRUE(tag->isVisible());
  EXPECT_TRUE(env.traceLines().empty());

  // A missing tag image: the loader's line, the tag hidden.
  setOfflineCh(row.box, row.ch, row.vip, row.name, "9", false, false);
  // The trace was empty up to here, so comparing the whole list also shows that the failed load is
  // reported just once.
  EXPECT_EQ(env.traceLines(),
            std::vector<std::string>{
                "Texture file assetsRes/res/player/headline/newTag9.png does not exist"});
  EXPECT_FALSE(tag->isVisible());
  // A failed load leaves the former texture in place, so hiding the tag is what keeps the image of
  // 12 from standing in for 9.
  EXPECT_EQ(tag->texture(), "assetsRes/res/player/headline/newTag12.png");

  // A tag taken out of the row is made again.
  tag->removeFromParent();
  setOfflineCh(row.box, row.ch, row.vip, row.name, "4", false, false);
  ASSERT_NE(row.tag(), nullptr);
  // The local pointer keeps the old tag alive, so a new tag cannot happen to get the same address
  // and the comparison is sound.
  EXPECT_NE(row.tag(), tag);
  EXPECT_EQ(row.tag()->parent(), row.box.get());
}

// Each node argument may be null. Without a box the call does nothing; with a box alone the tag is
// still made and shown, but stays at the origin.
TEST(Titles, OfflineTagWithoutNodes) {
  Environment env;
  env.files().addFile("assetsRes/res/player/headline/newTag5.png");
  setOfflineCh(nullptr, nullptr, nullptr, nullptr, "5", true, false);  // nothing to do
  auto box = engine::Node::create();
  setOfflineCh(box, nullptr, nullptr, nullptr, "5", true, false);
  const auto tag = box->nodeValue(kOfflineChImg);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->position(), (engine::Vec2{0, 0}));  // no name or VIP node to place by
  EXPECT_TRUE(tag->isVisible());
}

// Runs the helpers as JSON calls. A name with a dollar sign refers to a node described under env.
// The returns are an array of results: a colour without outline gives one entry, title 36 gives
// two, and setOfflineCh gives none.
TEST(Titles, ThroughTheUiTool) {
  const struct {
    const char* call;
    Json returns;
  } rows[] = {
      {R"({"fn":"getChenghaoColor","args":[2]})", Json::parse(R"([{"r":135,"g":10,"b":0}])")},
      {R"({"fn":"getChenghaoColor","args":[36]})",
       Json::parse(R"([{"r":225,"g":220,"b":130},{"r":156,"g":79,"b":17}])")},
      {R"({"fn":"getChenghaoChatBg","args":[29]})", Json::array({2})},
      {R"({"fn":"getVIPIcon","args":[10]})", Json::array({"assetsRes/res/role/t_v10.png"})},
      {R"({"fn":"getVipIconUrl","args":[5],"env":{"isNewVip":1,"banben":{"vipver":2}}})",
       Json::array({"assetsRes/res/vip/vip5.png"})},
      {R"({"fn":"getUserTitle1IconUrl","args":[3],"env":{"switch":{"isShowNewTitle":0}}})",
       Json::array({"assetsRes/res/player/headline/3_1.png"})},
      {R"({"fn":"getIsShowChengHao","args":[8],"env":{"conf":{"fashion":{"8":{"id":8,"type":1}}}}})",
       Json::array({true})},
      {R"({"fn":"setOfflineCh","args":["$box","$ch","$vip","$name","2,6",true,false],
           "env":{"files":["assetsRes/res/player/headline/newTag6.png"],
                  "nodes":{"box":{},"ch":{"kind":"imageView","x":10,"width":20,"anchor":[0.5,0.5],
                                          "parent":"box"},
                           "vip":{"kind":"imageView","parent":"box"},
                           "name":{"kind":"text","parent":"box"}}}})",
       Json::array()},
  };
  std::set<std::string> called;
  // The names are collected from the rows themselves, so dropping a row also drops its helper from
  // the set that is checked.
  for (const auto& r : rows) called.insert(Json::parse(r.call)["fn"].get<std::string>());
  testing::expectEveryHelperOf("titles", called, "the rows");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.call);
    Json call = Json::parse(r.call);
    const Json out = tools::runUiCall(call.dump());
    // Stops before the result is read: indexing a const Json object with a missing key is
    // undefined, so a call that failed must not reach the lines below.
    ASSERT_FALSE(out.contains("error")) << out["error"];
    EXPECT_EQ(out["returns"], r.returns);
    if (call["fn"] == "setOfflineCh") {
      const Json& values = out["nodes"]["box"]["values"];
      ASSERT_TRUE(values.contains("offlineChImg")) << out["nodes"].dump();
      const Json& tag = values["offlineChImg"]["$node"];
      EXPECT_EQ(tag["props"]["image"], "assetsRes/res/player/headline/newTag6.png") << tag.dump();
      // The title image has x 10, width 20 and anchor 0.5, so ox is 10 and the tag lands at 10 -
      // 10 - 20 = -20.
      EXPECT_EQ(tag["props"]["position"][0], 10 - 10 - 20) << tag.dump();  // x - ox - 20
    }
  }
}

}  // namespace
}  // namespace quorin::gameui
