#include <quorin/gameui/portraits.hpp>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <quorin/app/app.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/tables/table_store.hpp>
#include <quorin/zero/table.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using engine::Size;
using zero::Value;

const std::string kRes = "assetsRes/res/";
const std::string kClear = "assetsRes/res/dress/ui/touMing.png";

Value table(std::initializer_list<std::pair<const char*, Value>> fields) {
  zero::TableRef t = zero::Table::make();
  for (const auto& [k, v] : fields) t->set(Value(k), v);
  return Value(t);
}

// The in-memory proxy of the current app at a path.
template <class M>
M& memory(std::string_view path) {
  return dynamic_cast<M&>(*app::current().facade().getProxy(path));
}

Value dressRow(int id, int step) { return table({{"id", id}, {"step", step}}); }

// One environment with servant 7 in dress 401 (stage 3), wife 31 in dress
// 612 (stage 4), their pictures, and an image widget in the running scene.
class Portraits : public ::testing::Test {
 protected:
  Portraits() {
    auto& f = env.app().facade();
    f.serverinfo().uid = Value(42);
    memory<app::MemoryServantProxy>(app::ProxyPaths::servant).dressed["7"] = dressRow(401, 3);
    memory<app::MemoryWifeProxy>(app::ProxyPaths::wife).dressed["31"] = dressRow(612, 4);
    auto& dress = memory<app::MemoryDressProxy>(app::ProxyPaths::dress);
    dress.servantDress["16"] = dressRow(16, 1);
    dress.servantDress["401"] = dressRow(401, 3);
    dress.servantDress["612"] = dressRow(612, 4);
    dress.wifeDress["612"] = dressRow(612, 4);
    dress.wifeDress["1"] = dressRow(1, 1);
    for (const std::string& p :
         {kRes + "disciple/whole/7.png", kRes + "dress/servantfull/401.png",
          kRes + "dress/servantfull/16.png", kRes + "dress/servantfull/612.png",
          kRes + "dress/wifefull/612.png", kRes + "beauty/dress/31.png"})
      env.files().addFile(p, {"", Size{300, 400}});
    env.files().addFile(kClear, {"", Size{2, 2}});
    img->setContentSize({100, 120});
    env.context().scene()->addChild(img);
  }

  Value servant(Value skin = {}) {
    return skin.isNil() ? table({{"heroid", 7}}) : table({{"heroid", 7}, {"skinVO", skin}});
  }
  Value wife(Value skin = {}) {
    return skin.isNil() ? table({{"wid", 31}}) : table({{"wid", 31}, {"skinVO", skin}});
  }
  engine::Node::Ptr actor() const { return img->nodeValue(kActorKey); }
  std::string atlas() const {
    const Value* v = img->value(kActorAtlasKey);
    return v && v->asText() ? std::string(*v->asText()) : std::string();
  }
  void frames(int n) { env.context().clock().stepFrames(n); }

  Environment env;
  engine::ImageView::Ptr img = engine::ImageView::create();
};

TEST(PortraitCases, ThroughTheUiTool) { testing::runUiCases("portraits.jsonl"); }

TEST(PortraitCases, EveryHelperIsInTheTableAndCalledByACase) {
  testing::expectEveryHelperHasACase("portraits.jsonl", "portraits");
  const auto& t = HelperTable::get();
  for (const char* name : {"getServantfullDressImgUrl",
                           "getServantheadDressImgUrl",
                           "getServantheadDressImgUrl2",
                           "getWifefullDressImgUrl",
                           "getWifeheadDressImgUrl",
                           "getWifenodressDressImgUrl",
                           "getWifebackdropDressImgUrl",
                           "getDressQualityImgUrl",
                           "getWifeIconUrl1",
                           "getTouMingPng",
                           "getWifeDynamicSkinImgPath",
                           "getWifeDynamicNoDressSkinImgPath",
                           "getServantDynamicSkinImgPath",
                           "isOpenNoDress",
                           "setServantImg",
                           "setWifeImg",
                           "setWifeNodressImg",
                           "setWifebackdropImg",
                           "setWifeHeadImg",
                           "setServantIcon",
                           "forServantFace",
                           "isDynamicSkin",
                           "isDynamicSkinWithDt",
                           "pureImgActor",
                           "getSkinface"}) {
    const HelperDef* d = t->find(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_FALSE(d->method) << name;
  }
}

// The road of one event: a servant record with a stage-3 skin, the servant
// and dress proxies answering from a dress table, and the actor over the
// widget with the transparent picture; with "dressOff" + uid, the still
// dress image and no actor.
class TableDressProxy final : public app::DressProxy {
 public:
  explicit TableDressProxy(std::shared_ptr<const tables::Table> t) : table_(std::move(t)) {}
  Value getWifeDressByDid(const Value& did) const override { return row("wifeDress", did); }
  Value getServantDressByDid(const Value& did) const override { return row("servantDress", did); }

 private:
  Value row(std::string_view sheet, const Value& did) const {
    const std::optional<std::int64_t> id = did.asInteger();
    if (!id) return {};
    const auto r = table_->rowById(sheet, *id);
    if (!r) return {};
    zero::TableRef out = zero::Table::make();
    for (const char* f : {"id", "step"})
      if (auto n = r->whole(f)) out->set(Value(f), Value(*n));
    return Value(out);
  }
  std::shared_ptr<const tables::Table> table_;
};

TEST_F(Portraits, TheWornSkinFromTheTablesShowsItsActorUnlessDressIsOff) {
  const tables::TableStore store(std::string(QUORIN_SOURCE_DIR) + "/tests/gameui/fixtures/skin");
  const auto dressTable = store.load("auto", "dress");
  ASSERT_TRUE(dressTable);
  env.app().facade().setProxy(app::ProxyPaths::dress,
                              std::make_shared<TableDressProxy>(dressTable));

  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "dressOff" : "skeletal");
    auto w = engine::ImageView::create();
    w->setContentSize({100, 120});
    env.context().scene()->addChild(w);
    env.platform().storage().setBool("dressOff42", off);
    // The record carries the skin the servant proxy says it wears.
    const Value worn = env.app().facade().proxy<app::ServantProxy>().getCurrentDressedSkin(7);
    setServantImg(w, servant(worn));
    if (off) {
      EXPECT_EQ(w->texture(), kRes + "dress/servantfull/401.png");
      EXPECT_EQ(w->contentSize(), (Size{300, 400}));
      EXPECT_TRUE(w->children().empty());
      EXPECT_FALSE(w->hasValue(kActorKey));
      continue;
    }
    ASSERT_EQ(w->children().size(), 1u);
    auto a = std::dynamic_pointer_cast<engine::SkeletalActor>(w->children()[0]);
    ASSERT_TRUE(a);
    EXPECT_EQ(w->nodeValue(kActorKey), a);
    EXPECT_EQ(a->jsonFile(), "dynamicSkin/servant/servant401.json");
    EXPECT_EQ(a->atlasFile(), "dynamicSkin/servant/servant401.atlas");
    EXPECT_EQ(*w->value(kActorAtlasKey), Value("dynamicSkin/servant/servant401.atlas"));
    EXPECT_EQ(a->skeletonScale(), 1);
    ASSERT_NE(a->current(0), nullptr);
    EXPECT_EQ(*a->current(0), (engine::TrackEntry{"animation", true}));
    EXPECT_EQ(a->localZOrder(), 100);
    EXPECT_EQ(a->tag(), 100);
    EXPECT_EQ(a->position(), (engine::Vec2{260, -120}));
    EXPECT_EQ(a->scaleX(), 1);
    EXPECT_EQ(w->texture(), kClear);
    EXPECT_EQ(w->contentSize(), (Size{460, 494}));
  }
  EXPECT_TRUE(env.traceLines().empty());
}

TEST_F(Portraits, ServantTakesTheFixedSizeAndAWifeKeepsHers) {
  for (const Size start : {Size{100, 120}, Size{0, 0}, Size{900, 30}}) {
    auto s = engine::ImageView::create();
    s->setContentSize(start);
    isDynamicSkinWithDt(s, Value(401), Value(1), Value(1));
    EXPECT_EQ(s->contentSize(), (Size{460, 494}));

    auto w = engine::ImageView::create();
    w->setContentSize(start);
    isDynamicSkinWithDt(w, Value(612), Value(1), Value(2));
    EXPECT_EQ(w->contentSize(), start);
    auto a = w->nodeValue(kActorKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->position(), (engine::Vec2{50 + start.width / 2, -120}));
    EXPECT_EQ(a->scaleX(), 1.4);
    EXPECT_EQ(a->scaleY(), 1.4);
  }
  // A wife widget sized by its still picture keeps that size under the actor.
  setWifeImg(img, wife(dressRow(612, 4)));
  EXPECT_EQ(img->contentSize(), (Size{300, 400}));
  EXPECT_EQ(actor()->position(), (engine::Vec2{200, -120}));
  EXPECT_EQ(img->texture(), kClear);
  // Any type but 2 is a servant.
  auto other = engine::ImageView::create();
  isDynamicSkinWithDt(other, Value("x"), Value(1), Value(7));
  EXPECT_EQ(*other->value(kActorAtlasKey), Value("dynamicSkin/servant/servantx.atlas"));
}

TEST_F(Portraits, AButtonGetsTheTransparentPictureAsItsNormalImage) {
  auto b = engine::Button::create();
  b->setContentSize({50, 50});
  setServantImg(b, servant(dressRow(401, 3)));
  EXPECT_EQ(b->normalTexture(), kClear);
  EXPECT_EQ(b->contentSize(), (Size{460, 494}));
  ASSERT_TRUE(b->nodeValue(kActorKey));
}

TEST_F(Portraits, RemovalHidesAtOnceAndRemovesAfterTheHundredth) {
  setServantImg(img, servant(dressRow(401, 3)));
  auto first = actor();
  ASSERT_TRUE(first);
  // Another skin in the same call: the old actor hidden, the new one added.
  setServantImg(img, servant(dressRow(612, 4)));
  auto second = actor();
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(atlas(), "dynamicSkin/servant/servant612.atlas");
  EXPECT_EQ(img->children().size(), 2u);
  EXPECT_EQ(first->parent(), img.get());
  frames(1);  // 0.01 s is one frame at 60 a second
  EXPECT_EQ(first->parent(), nullptr);
  ASSERT_EQ(img->children().size(), 1u);
  EXPECT_EQ(img->children()[0], second);
  EXPECT_EQ(actor(), second);

  pureImgActor(img);
  EXPECT_FALSE(img->hasValue(kActorKey));
  EXPECT_FALSE(img->hasValue(kActorAtlasKey));
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(second->parent(), img.get());
  frames(1);
  EXPECT_TRUE(img->children().empty());
  // A widget without an actor is left alone.
  img->setValue("actorResAtlas", Value("kept"));
  pureImgActor(img);
  EXPECT_EQ(atlas(), "kept");
  pureImgActor(nullptr);
}

TEST_F(Portraits, TheSameSkinMakesNoNewActor) {
  setServantImg(img, servant(dressRow(401, 3)));
  auto first = actor();
  const std::size_t nodes = env.context().scene()->subtreeSize();
  img->loadTexture("other.png");  // would be reloaded if the call loaded
  for (int i = 0; i < 3; ++i) setServantImg(img, servant(dressRow(401, 3)));
  setServantImg(img, servant(), dressRow(401, 3));
  EXPECT_EQ(actor(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(env.context().scene()->subtreeSize(), nodes);
  EXPECT_EQ(img->texture(), "other.png");
}

// Step order of setServantImg: the actor goes first with canUpdateImg, even
// for a nil record; a widget with an actor is not reloaded; then the dress
// record decides.
TEST_F(Portraits, SetterStepOrder) {
  setServantImg(img, servant(dressRow(401, 3)));
  auto a = actor();
  setServantImg(img, Value(), Value(), true);
  EXPECT_FALSE(img->hasValue(kActorKey));
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(img->texture(), kClear);  // nothing loaded for a nil record

  // canUpdateImg, then the same skin: a fresh actor, the still picture first.
  setServantImg(img, servant(dressRow(401, 3)));
  a = actor();
  setServantImg(img, servant(dressRow(401, 3)), Value(), true);
  ASSERT_TRUE(actor());
  EXPECT_NE(actor(), a);
  EXPECT_EQ(img->texture(), kClear);

  // A given dress record of id 0: the own image, no actor.
  setServantImg(img, servant(dressRow(401, 3)), table({{"id", 0}}));
  EXPECT_FALSE(img->hasValue(kActorKey));
  EXPECT_EQ(img->texture(), kRes + "disciple/whole/7.png");

  // A given dress record: the caller's object keeps no skinVO.
  const Value vo = servant();
  setServantImg(img, vo, dressRow(612, 4));
  EXPECT_TRUE(zero::fieldOf(vo, "skinVO").isNil());
  EXPECT_EQ(atlas(), "dynamicSkin/servant/servant612.atlas");
  EXPECT_EQ(img->texture(), kClear);

  // A given dress the proxy does not know leaves the skeletal layer alone.
  a = actor();
  setServantImg(img, servant(), dressRow(8, 3));
  EXPECT_EQ(actor(), a);
  EXPECT_TRUE(a->isVisible());
}

// Every state and transition of a portrait widget.
TEST_F(Portraits, AnActorFromStageThreeStaysUntilASetterLeavesItForTheStillPicture) {
  // still -> still: a stage below 3.
  setServantImg(img, servant(dressRow(16, 1)));
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kRes + "dress/servantfull/401.png");  // the proxy's dress

  // still -> skeletal.
  setServantImg(img, servant(dressRow(401, 3)));
  ASSERT_TRUE(actor());

  // skeletal stays skeletal for a stage below 3: the caller's to clear.
  auto a = actor();
  setServantImg(img, servant(dressRow(16, 1)));
  EXPECT_EQ(actor(), a);
  EXPECT_EQ(img->texture(), kClear);

  // skeletal -> still through pureImgActor; the next setter loads the picture.
  pureImgActor(img);
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kClear);
  setServantImg(img, servant(dressRow(16, 1)));
  EXPECT_EQ(img->texture(), kRes + "dress/servantfull/401.png");

  struct Leave {
    const char* how;
    Value vo, dressVO;
    bool canUpdate;
    std::string picture;
  };
  const Leave leaves[] = {
      {"canUpdateImg, then a still dress",
       servant(dressRow(16, 1)),
       {},
       true,
       kRes + "dress/servantfull/401.png"},
      {"a given dress of id 0", servant(), table({{"id", 0}}), false,
       kRes + "disciple/whole/7.png"},
      {"no skinVO", servant(), {}, false, kRes + "dress/servantfull/401.png"},
      {"a skinVO the dress proxy lacks",
       servant(dressRow(8, 3)),
       {},
       false,
       kRes + "dress/servantfull/401.png"},
  };
  for (const Leave& l : leaves) {
    SCOPED_TRACE(l.how);
    setServantImg(img, servant(dressRow(401, 3)), Value(), true);
    a = actor();
    ASSERT_TRUE(a);
    setServantImg(img, l.vo, l.dressVO, l.canUpdate);
    EXPECT_FALSE(actor());
    EXPECT_FALSE(img->hasValue(kActorAtlasKey));
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(img->texture(), l.picture);  // in the same call
    EXPECT_EQ(img->contentSize(), (Size{300, 400}));
    frames(1);
    EXPECT_TRUE(img->children().empty());
  }

  // isDynamicSkin called alone knows no still picture: the actor goes and
  // the transparent picture stays until a setter loads one.
  setServantImg(img, servant(dressRow(401, 3)));
  ASSERT_TRUE(actor());
  isDynamicSkin(img, servant(dressRow(8, 3)), Value(1));
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kClear);

  // The same for wives, through setWifeImg.
  setWifeImg(img, wife(dressRow(612, 4)));
  ASSERT_TRUE(actor());
  setWifeImg(img, wife(dressRow(99, 4)));
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kRes + "dress/wifefull/612.png");
  setWifeImg(img, wife(dressRow(612, 4)));
  setWifeImg(img, wife(), table({{"id", 0}}));
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kRes + "beauty/dress/31.png");
}

TEST_F(Portraits, DressOffIsReadForTheCurrentUser) {
  env.platform().storage().setBool("dressOff42", true);
  setServantImg(img, servant(dressRow(612, 4)));
  EXPECT_FALSE(actor());
  EXPECT_EQ(img->texture(), kRes + "dress/servantfull/401.png");

  // Switched off after an actor was shown: the actor stays.
  env.platform().storage().setBool("dressOff42", false);
  setServantImg(img, servant(dressRow(612, 4)));
  auto a = actor();
  ASSERT_TRUE(a);
  env.platform().storage().setBool("dressOff42", true);
  setServantImg(img, servant(dressRow(401, 3)));
  EXPECT_EQ(actor(), a);
  EXPECT_EQ(atlas(), "dynamicSkin/servant/servant612.atlas");

  // Another user's flag is not this one's; without a uid nothing is read.
  env.app().facade().serverinfo().uid = Value("43");
  setServantImg(img, servant(dressRow(401, 3)));
  EXPECT_EQ(atlas(), "dynamicSkin/servant/servant401.atlas");
  env.app().facade().serverinfo().uid = Value();
  setServantImg(img, servant(dressRow(612, 4)));
  EXPECT_EQ(atlas(), "dynamicSkin/servant/servant612.atlas");
}

TEST_F(Portraits, NodressSkinAndStillPictures) {
  // The nodress pair follows the flag alone, whatever the switch says.
  memory<app::MemoryPlayerProxy>(app::ProxyPaths::player).userRecord = table({{"vip", 0}});
  memory<app::MemorySwitchProxy>(app::ProxyPaths::switches).switches["isHideNoDress"] = Value(1);
  env.files().addFile(kRes + "beauty/nodress/31.png", {"", Size{10, 10}});
  setWifeNodressImg(img, wife(dressRow(612, 4)));
  EXPECT_EQ(atlas(), "dynamicSkin/wife/jiarentuoyi612.atlas");
  // Loaded whether or not an actor is there.
  setWifeNodressImg(img, wife(dressRow(612, 4)));
  EXPECT_EQ(img->texture(), kRes + "dress/wifefull/612.png");
  EXPECT_EQ(env.traceLines().size(), 0u);

  isDynamicSkinWithDt(img, Value(612), Value(1), Value(2), Value(1));  // not exactly true
  EXPECT_EQ(atlas(), "dynamicSkin/wife/jiarenweituoyi612.atlas");

  // isDynamicSkin with a type other than 1 and 2 does nothing.
  pureImgActor(img);
  isDynamicSkin(img, servant(dressRow(401, 3)), Value(3));
  EXPECT_FALSE(actor());
}

TEST_F(Portraits, MissingTransparentPictureHidesTheWidgetWithItsActor) {
  Environment bare;
  memory<app::MemoryDressProxy>(app::ProxyPaths::dress).servantDress["401"] = dressRow(401, 3);
  auto w = engine::ImageView::create();
  bare.context().scene()->addChild(w);
  setServantImg(w, servant(dressRow(401, 3)));
  ASSERT_TRUE(w->nodeValue(kActorKey));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->nodeValue(kActorKey)->isVisibleInTree());
  ASSERT_EQ(bare.traceLines().size(), 2u);
  EXPECT_EQ(bare.traceLines()[0], "Texture file assetsRes/res/disciple/whole/7.png does not exist");
  EXPECT_EQ(bare.traceLines()[1], "Texture file " + kClear + " does not exist");
}

TEST_F(Portraits, ServantFaceAndIcon) {
  auto box = engine::ImageView::create();
  auto face = engine::ImageView::create();
  face->setName("face");
  box->addChild(face);
  env.files().addFile(kRes + "dress/servanthead/401.png", {"", Size{5, 6}});
  forServantFace(box, table({{"heroid", 7}, {"senior", 3}}), Value(false));
  EXPECT_EQ(face->texture(), kRes + "dress/servanthead/401.png");
  EXPECT_EQ(box->texture(), kRes + "disciple/statusBg/3.png");  // no file test
  EXPECT_EQ(env.traceLines().size(), 0u);

  // setServantIcon returns the path only without a widget.
  EXPECT_EQ(setServantIcon(nullptr, servant(), Value(), Value(true)),
            kRes + "dress/servanthead2/401.png");
  EXPECT_EQ(setServantIcon(face, servant()), std::nullopt);
  EXPECT_EQ(setServantIcon(nullptr, Value()), std::nullopt);

  // A box without a "face" child still gets its frame.
  auto bare = engine::ImageView::create();
  forServantFace(bare, table({{"heroid", 7}, {"senior", 1}}));
  EXPECT_EQ(bare->texture(), kRes + "disciple/statusBg/1.png");
}

TEST_F(Portraits, MirrorInADuel) {
  const Value duel = table({{"pkID", 5}, {"face", 1}});
  getSkinface(duel, Value(zero::Table::makeList({table({{"heroid", 4}})})), img);
  EXPECT_EQ(img->rotationSkew(), (engine::Vec2{0, 0}));
  getSkinface(table({}), Value(zero::Table::makeList({table({{"heroid", 5}})})), img);
  EXPECT_EQ(img->rotationSkew(), (engine::Vec2{0, 0}));
  img->setRotationSkew(10, 0);
  getSkinface(duel, Value(zero::Table::makeList({table({{"heroid", 4}}), table({{"wid", 5}})})),
              img);
  EXPECT_EQ(img->rotationSkew(), (engine::Vec2{10, 180}));
  // Nothing clears it.
  getSkinface(table({{"pkID", 5}, {"face", 0}}),
              Value(zero::Table::makeList({table({{"heroid", 5}})})), img);
  EXPECT_EQ(img->rotationSkew(), (engine::Vec2{10, 180}));
}

}  // namespace
}  // namespace quorin::gameui
