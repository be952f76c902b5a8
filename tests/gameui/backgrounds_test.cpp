/*
 * Checks how background helpers choose files and place actors, mostly by calling them directly on
 * nodes made inside an in-memory environment. Data records are built as tables, the helpers attach
 * actors or set textures, and the resulting actor is read back from the value stored on the node.
 * The broad set of plain inputs runs from a case file through the ui tool. The tests here cover
 * what needs several calls, node sizes, or a look at the trace.
 */
#include <quorin/gameui/backgrounds.hpp>

#include <string>

#include <gtest/gtest.h>

#include <quorin/app/app.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/zero/table.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using engine::Size;
using engine::Vec2;
using zero::Value;

// Builds the table a helper would receive as its data argument. Fields left out are absent rather
// than zero, which matters where a test gives only one of beijing and setbj.
Value record(std::initializer_list<std::pair<const char*, Value>> fields) {
  zero::TableRef t = zero::Table::make();
  for (const auto& [k, v] : fields) t->set(Value(k), v);
  return Value(t);
}

// Returns the actor most recently stored on the node, not the first child. The cast gives null if
// the stored node is of another kind, so callers check the result before using it.
engine::SkeletalActor::Ptr actorOf(const engine::Node& n) {
  return std::dynamic_pointer_cast<engine::SkeletalActor>(n.nodeValue(kActorKey));
}

TEST(BackgroundCases, ThroughTheUiTool) { testing::runUiCases("backgrounds.jsonl"); }

TEST(BackgroundCases, EveryHelperIsInTheTableAndCalledByACase) {
  // Two separate guards: each registered background helper must have a case in the file, and each
  // name below must be in the table as a plain function rather than a method.
  testing::expectEveryHelperHasACase("backgrounds.jsonl", "backgrounds");
  const auto& t = HelperTable::get();
  for (const char* name : {"getDefaultServantBgUrl",
                           "getDefaultWifeBgUrl",
                           "getDefaultWifeRoomBgUrl",
                           "getServantBgUrl",
                           "getWifeBgUrl",
                           "getWifeRoomBgUrl",
                           "getWifeFrontViewBgUrl",
                           "getBeastDynamicImgPath",
                           "getCourtyardDynamicImgPath",
                           "getPetDynamicImgPath",
                           "getCityDynamicImgPath",
                           "getActivityDynamicImgPath",
                           "getHomeDynamicImgPath",
                           "getUserDynamicImgPath",
                           "setServantBackgroundImg",
                           "setWifeBackgroundImg",
                           "setWifeRoomBackgroundImg",
                           "setSkinQuality",
                           "dealUserDynamic",
                           "dealUserDynamic1"}) {
    const HelperDef* d = t->find(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_FALSE(d->method) << name;
  }
}

TEST(Backgrounds, DoubleBackgroundPlacesTwoActors) {
  Environment env;
  auto n1 = engine::Node::create();
  auto n2 = engine::Node::create();
  n1->setContentSize({200, 100});
  n2->setContentSize({300, 100});
  // The value 1000 selects the double background from either field: here it stands in beijing with
  // setbj at 0, in the next call setbj carries it alone. Ids may be numbers or text, so 7 and b8
  // both become file names.
  dealUserDynamic(record({{"beijing", 1000}, {"setbj", 0}}), Value(7), Value("b8"), n1, n2);
  const auto a1 = actorOf(*n1);
  const auto a2 = actorOf(*n2);
  ASSERT_TRUE(a1 && a2);
  EXPECT_EQ(a1->jsonFile(), "dynamicSkin/userBg/7.json");
  EXPECT_EQ(a2->atlasFile(), "dynamicSkin/userBg/b8.atlas");
  EXPECT_EQ(*n2->value(kActorAtlasKey), Value("dynamicSkin/userBg/b8.atlas"));
  EXPECT_EQ(*a1->current(0), (engine::TrackEntry{"animation", true}));
  EXPECT_EQ(a1->skeletonScale(), 1);
  EXPECT_EQ(a1->position(), (Vec2{100, 200}));
  EXPECT_EQ(a2->position(), (Vec2{170, 250}));
  EXPECT_EQ(a1->localZOrder(), 100);
  EXPECT_EQ(a1->tag(), 100);
  EXPECT_EQ(a2->localZOrder(), 200);
  EXPECT_EQ(a2->tag(), 200);

  // Kept as the behaviour stands: a second call adds a second actor, and
  // `actor` names the later one.
  dealUserDynamic(record({{"setbj", 1000}}), Value(9), Value(10), n1, n2);
  EXPECT_EQ(n1->children().size(), 2u);
  EXPECT_EQ(n2->children().size(), 2u);
  EXPECT_NE(actorOf(*n1), a1);
  EXPECT_EQ(actorOf(*n1)->jsonFile(), "dynamicSkin/userBg/9.json");
  EXPECT_TRUE(a1->isVisible());

  // The flag "dressOff" is not read here.
  env.app().facade().serverinfo().uid = Value(1);
  // The key is the flag's name followed by the uid, here 1. Even with it set, the actor is still
  // added. The null second node is skipped without stopping the first.
  env.platform().storage().setBool("dressOff1", true);
  auto n3 = engine::Node::create();
  dealUserDynamic(record({{"beijing", 1000}}), Value(1), Value(2), n3, nullptr);
  EXPECT_EQ(n3->children().size(), 1u);
}

TEST(Backgrounds, SingleBackgroundWithItsLayout) {
  Environment env;
  // Registers the layout for skin id 5, so the helper has something to build before it adds the
  // actor.
  env.app().modules().setScript("user/skin5", false, true);
  env.app().modules().addStandIn("user.skin5");
  for (const bool playerView : {false, true}) {
    auto n = engine::Node::create();
    dealUserDynamic1(record({{"beijing", 1101}}), Value(5), n, playerView);
    ASSERT_EQ(n->children().size(), 2u);
    EXPECT_EQ(n->children()[0]->name(), "skin5");  // the layout first
    const auto a = actorOf(*n);
    ASSERT_TRUE(a);
    EXPECT_EQ(n->children()[1], a);
    EXPECT_EQ(a->jsonFile(), "dynamicSkin/userBg/beijing5.json");
    EXPECT_EQ(a->position(), (Vec2{350, 0}));
    EXPECT_EQ(a->localZOrder(), 0);
    EXPECT_FALSE(a->tag());
    EXPECT_EQ(a->scaleX(), playerView ? 1.08 : 1);
    EXPECT_EQ(a->scaleY(), playerView ? 1.05 : 1);
    // A second call adds a second layout and actor.
    dealUserDynamic1(record({{"setbj", 1101}}), Value("5"), n, playerView);
    // The id given as the text 5 leads to the same layout as the number. Each call adds one layout
    // and one actor, so two calls make four children.
    EXPECT_EQ(n->children().size(), 4u);
  }
  // Two rounds of the loop with two calls each made four layouts. The count is taken before the
  // calls below add to it.
  EXPECT_EQ(env.app().modules().made().size(), 4u);
  EXPECT_TRUE(env.traceLines().empty());

  // A whole id written as a real is the same id; a fraction is refused.
  auto n = engine::Node::create();
  dealUserDynamic1(record({{"beijing", 1101}}), Value(5.0), n);
  EXPECT_EQ(n->children().size(), 2u);
  // The node is tested before the id, so a bad id is not reported when there is no node to fill.
  dealUserDynamic1(record({{"beijing", 1101}}), Value(5.5), nullptr);
  EXPECT_TRUE(env.traceLines().empty());  // nothing to do without a node
  // With a node the fraction leaves one trace line and adds nothing, so the count stays at the two
  // children of the earlier call.
  dealUserDynamic1(record({{"beijing", 1101}}), Value(5.5), n);
  ASSERT_EQ(env.traceLines().size(), 1u);
  EXPECT_EQ(env.traceLines()[0], "dealUserDynamic1: skin id a number is not a whole number");
  EXPECT_EQ(n->children().size(), 2u);
}

TEST(Backgrounds, DressBackgroundChosenByItsFile) {
  Environment env;
  const std::string scene = "assetsRes/res/dress/scenceBg/";
  env.files().addFile(scene + "wife/4/skinBg612.jpg", {"", Size{640, 1136}});
  env.files().addFile("assetsRes/res/dress/ui/bj2.jpg", {"", Size{720, 1280}});
  // The wid is the number 31 in the record, but the proxy is keyed by its text. The cast to a
  // reference throws if the proxy is of another type, so a wrong setup fails right here.
  dynamic_cast<app::MemoryWifeProxy&>(*env.app().facade().getProxy(app::ProxyPaths::wife))
      .dressed["31"] = record({{"id", 612}, {"step", 4}});
  auto img = engine::ImageView::create();
  // Step and id form the path: step 4 and id 612 give wife/4/skinBg612.jpg. The image also takes
  // over the file's size.
  setWifeBackgroundImg(img, record({{"wid", 31}}));
  EXPECT_EQ(img->texture(), scene + "wife/4/skinBg612.jpg");
  EXPECT_EQ(img->contentSize(), (Size{640, 1136}));
  // Another player's dress, whose file is missing: the default, and no trace
  // for the file that was only tested.
  setWifeBackgroundImg(img, record({{"wid", 31}}), record({{"id", 611}, {"step", 4}}));
  EXPECT_EQ(img->texture(), "assetsRes/res/dress/ui/bj2.jpg");
  EXPECT_EQ(img->contentSize(), (Size{720, 1280}));
  EXPECT_TRUE(env.traceLines().empty());
  setWifeBackgroundImg(nullptr, record({{"wid", 31}}));
}

}  // namespace
}  // namespace quorin::gameui
