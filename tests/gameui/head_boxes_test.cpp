/*
 * Checks how role figures, head masks, head pictures and frames are built from records, first
 * through direct C++ calls and then through the JSON UI tool. The helpers take no environment
 * argument; they work on the current Environment, so a case creates one, fills its files, caches
 * and config tables, calls a helper, then reads the node tree and the logged lines. Console lines
 * tell of frames missing from the cache, and trace lines tell of refused ids and malformed
 * atlases. Both logs grow for the life of an Environment, so the expected counts depend on the
 * order of calls within a case.
 */
#include <quorin/gameui/head_boxes.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/zero/table.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using engine::Node;
using engine::Sprite;
using engine::Vec2;
using Json = nlohmann::ordered_json;

// Fields are set in list order on one new table, and the returned Value wraps that table. The same
// builder serves player records and config rows.
Value record(std::initializer_list<std::pair<const char*, Value>> fields) {
  auto t = zero::Table::make();
  for (const auto& [k, v] : fields) t->set(Value(k), v);
  return Value(t);
}

// The cast is to a reference, so an environment wired with another proxy type throws std::bad_cast
// here instead of handing back null. Callers write headConf and frameConf through the returned
// reference.
app::MemoryPlayerProxy& player(Environment& env) {
  return dynamic_cast<app::MemoryPlayerProxy&>(env.app().facade().proxy<app::PlayerProxy>());
}

// An atlas file in memory holding those frames.
void addAtlas(Environment& env, const std::string& path, const std::vector<std::string>& frames) {
  // The second member is the picture size, left empty because an atlas description is text.
  env.files().addFile(path, {tools::atlasPlist(frames, path), std::nullopt});
}

// The frame a figure part was made of: the cache frame's name, or the loose file.
std::string source(const Node::Ptr& n) {
  // A failed cast gives null, which is turned into words so that a failed comparison prints
  // something readable. A sprite with neither a frame name nor a texture yields an empty string,
  // which is how the cases recognise an empty sprite.
  auto s = std::dynamic_pointer_cast<Sprite>(n);
  if (!s) return "not a sprite";
  return s->spriteFrameName().empty() ? s->texture() : s->spriteFrameName();
}

// A file service that records every path asked for.
struct RecordingFiles final : engine::platform::FileService {
  engine::platform::DefaultFileService inner;
  // Mutable because the overrides below are const yet must append to it.
  mutable std::vector<std::string> asked;
  bool isFileExist(std::string_view p) const override {
    // Recorded before the real look-up, so a question about a file that does not exist counts too.
    asked.emplace_back(p);
    return inner.isFileExist(p);
  }
  std::string fullPathForFilename(std::string_view p) const override {
    asked.emplace_back(p);
    return inner.fullPathForFilename(p);
  }
  std::optional<engine::Size> imageSize(std::string_view p) const override {
    asked.emplace_back(p);
    return inner.imageSize(p);
  }
  std::optional<std::string> readFile(std::string_view p) const override {
    asked.emplace_back(p);
    return inner.readFile(p);
  }
};

// A figure frame cache holding every frame the cases use.
class Figures : public ::testing::Test {
 protected:
  // Fills the frame cache directly, without going through cacheSpritePlist, so these frames have
  // no recorded atlas behind them.
  void SetUp() override {
    std::vector<std::string> names;
    // c40.png and m9.png are absent on purpose: the loose-file case needs a costume and a head
    // that are not cached.
    for (const char* n : {"m1.png", "m3.png", "w3.png", "w1.png", "o0.png", "o1.png", "o5.png",
                          "c12.png", "c36.png", "c2000.png"})
      names.emplace_back(n);
    env.context().spriteFrames().addSpriteFramesWithFile(
        "plist/role.plist", tools::atlasPlist(names, "plist/role.plist"));
  }
  Environment env;
};

// Each row gives a record and type with the parts they must yield. The costume is "o" plus the
// level, "c" plus a title that has its own dress, or c2000.png for type 2000. The head is "m" or
// "w" plus the job. For example sex 1, job 3, level 5, title 0 gives o5.png under m3.png.
TEST_F(Figures, FramesByRecord) {
  const Value absent;
  const struct {
    Value obj;
    Value type;
    // The costume is the figure's first child and the head its second. An empty head name means
    // the figure has one child.
    std::string costume, head;
    // Kept apart from the head name because the two can differ: title 36 with type 2000 puts
    // m3.png in the figure but returns no head.
    bool headReturned;
    double y;
  } rows[] = {
      {record({{"sex", 1}, {"job", 3}, {"level", 5}, {"chenghao", 0}}), absent, "o5.png", "m3.png",
       true, -30},
      {record({{"sex", 1}, {"job", 3}, {"level", 5}, {"chenghao", 12}}), absent, "c12.png",
       "m3.png", true, -30},
      // Title 2001 dresses by level, like title 0.
      {record({{"sex", 1}, {"job", 3}, {"level", 5}, {"chenghao", 2001}}), absent, "o5.png",
       "m3.png", true, -30},
      // Any sex but 1 is a woman; absent fields count as 1 (title 0); a 0 is used as 0.
      {record({{"sex", 0}, {"job", 3}, {"level", 5}}), absent, "o5.png", "w3.png", true, -30},
      {record({{"sex", 2}}), absent, "o1.png", "w1.png", true, -30},
      {record({}), absent, "o1.png", "m1.png", true, -30},
      {record({{"level", 0}}), absent, "o0.png", "m1.png", true, -30},
      {record({{"sex", "1"}, {"job", "3"}, {"level", 5.0}}), absent, "o5.png", "m3.png", true, -30},
      // The country figure.
      {record({{"job", 3}, {"chenghao", 12}}), 2000, "c2000.png", "m3.png", true, -30},
      {record({{"job", 3}, {"level", 5}}), 2000, "c2000.png", "m3.png", true, -30},
      // The emperor titles: no head, no offset; with type 2000 the head, still no offset.
      {record({{"job", 3}, {"chenghao", 36}}), absent, "c36.png", "", false, 0},
      {record({{"job", 3}, {"chenghao", 36}}), 2000, "c2000.png", "m3.png", false, 0},
  };
  for (const auto& r : rows) {
    // The rows share one loop body, so the trace names the record and type that failed.
    SCOPED_TRACE(zero::dump(r.obj) + " type " + zero::dump(r.type));
    const RoleImg got = getRoleImg(r.obj, r.type);
    ASSERT_NE(got.figure, nullptr);
    const auto& parts = got.figure->children();
    // Must be an ASSERT: the lines below index parts[1], which does not exist when the count is
    // wrong.
    ASSERT_EQ(parts.size(), r.head.empty() ? 1u : 2u);
    EXPECT_EQ(source(parts[0]), r.costume);
    if (!r.head.empty()) {
      EXPECT_EQ(source(parts[1]), r.head);
    }
    EXPECT_EQ(got.head != nullptr, r.headReturned);
    if (got.head) {
      // The returned head is the very node inside the figure, not a second sprite, so a change
      // made through it shows in the figure.
      EXPECT_EQ(got.head, parts[1]);
    }
    EXPECT_EQ(got.figure->position(), (Vec2{0, r.y}));
    // The figure takes its size from the costume and has no picture of its own; it acts as the
    // holder of its parts.
    EXPECT_EQ(got.figure->contentSize(), parts[0]->contentSize());
    EXPECT_TRUE(got.figure->texture().empty());
  }
  EXPECT_TRUE(env.consoleLines().empty());  // every frame was in the cache
}

// Titles 12 and 36 would change the costume, head or offset in getRoleImg without a type. Here all
// three titles give c2000.png, a head and the -30 offset. Sex 0 also shows the woman's head,
// w3.png.
TEST_F(Figures, CountryFigureIgnoresTheTitle) {
  for (const Value& title : {Value(0), Value(12), Value(36)}) {
    const auto figure = getCountryRoleImg(record({{"sex", 0}, {"job", 3}, {"chenghao", title}}));
    ASSERT_EQ(figure->children().size(), 2u);
    EXPECT_EQ(source(figure->children()[0]), "c2000.png");
    EXPECT_EQ(source(figure->children()[1]), "w3.png");
    EXPECT_EQ(figure->position(), (Vec2{0, -30}));
  }
}

TEST_F(Figures, FramesComeFromALooseFileElseTheirRecordedAtlasElseAnEmptySprite) {
  // A loose file comes first, sized by the file.
  env.files().addFile("plist/c12.png", {"", engine::Size{200, 300}});
  // c12.png is in the cache as well, so this shows that the loose file wins over a cached frame.
  // The 200 by 300 size can come only from the file entry.
  RoleImg got = getRoleImg(record({{"job", 3}, {"chenghao", 12}}));
  EXPECT_EQ(source(got.figure->children()[0]), "plist/c12.png");
  EXPECT_EQ(got.figure->contentSize(), (engine::Size{200, 300}));

  // A frame in no file, no cache and no recorded atlas: an empty sprite.
  got = getRoleImg(record({{"job", 9}, {"chenghao", 40}}));
  // Missing pictures do not shorten the figure: both parts are still there, so code that indexes
  // the children keeps working.
  ASSERT_EQ(got.figure->children().size(), 2u);
  for (const Node::Ptr& part : got.figure->children()) {
    ASSERT_EQ(part->kind(), engine::NodeKind::Sprite);
    EXPECT_EQ(source(part), "");
  }
  // Two lines in all, since the call with the loose file wrote none. The costume is looked up
  // before the head, hence c40.png first.
  EXPECT_EQ(env.consoleLines(),
            (std::vector<std::string>{"framename__\tc40.png", "framename__\tm9.png"}));
  EXPECT_TRUE(env.traceLines().empty());

  // A frame the engine dropped comes back from its recorded atlas.
  addAtlas(env, "plist/extra.plist", {"c40.png", "m9.png"});
  // Recording has to come before the next getRoleImg, which uses the record to find the atlas to
  // load again.
  cacheSpritePlist("plist/extra.plist");
  EXPECT_FALSE(env.context().spriteFrames().hasFrame("c40.png"));  // recorded, not cached
  got = getRoleImg(record({{"job", 9}, {"chenghao", 40}}));
  EXPECT_EQ(source(got.figure->children()[0]), "c40.png");
  EXPECT_EQ(source(got.figure->children()[1]), "m9.png");  // the one reload brought both
  // Two earlier lines plus one. The costume's miss loads the whole atlas, so m9.png is already
  // cached when the head is looked up and adds no line.
  EXPECT_EQ(env.consoleLines().size(), 3u);
  EXPECT_EQ(env.consoleLines().back(), "framename__\tc40.png");
}

// Follows the record from frame name to atlas path through first use, repetition, overlap, failure
// and reload. The steps share one environment, so later counts include the lines written by
// earlier steps.
TEST(FrameAtlasRecord, RecordsOncePerAtlas) {
  Environment env;
  // The two atlases overlap in a2.png, which lets the case show who owns a shared frame.
  addAtlas(env, "plist/a.plist", {"a1.png", "a2.png"});
  addAtlas(env, "plist/b.plist", {"a2.png", "b1.png"});
  // The text breaks off inside the frames key, so it exists as a file but cannot be parsed.
  env.files().addFile("plist/bad.plist", {"<plist><dict><key>frames</key>", std::nullopt});

  cacheSpritePlist("plist/a.plist");
  EXPECT_EQ(recordedAtlas("a1.png"), "plist/a.plist");
  EXPECT_EQ(recordedAtlas("a2.png"), "plist/a.plist");
  // Recording notes which atlas holds a frame but does not put the frame in the cache.
  EXPECT_EQ(env.context().spriteFrames().size(), 0u);
  cacheSpritePlist("plist/a.plist");
  // The second call for the same atlas writes this line instead of recording again.
  EXPECT_EQ(env.consoleLines(), std::vector<std::string>{"Frames Already added:\tplist/a.plist"});

  // A later atlas takes over a frame both hold.
  cacheSpritePlist("plist/b.plist");
  EXPECT_EQ(recordedAtlas("a2.png"), "plist/b.plist");
  EXPECT_EQ(recordedAtlas("b1.png"), "plist/b.plist");
  // a2.png now belongs to the other atlas, but one frame still pointing here is enough for the
  // atlas to count as added. That makes the second console line.
  cacheSpritePlist("plist/a.plist");  // a1 still recorded for it
  EXPECT_EQ(env.consoleLines().size(), 2u);

  // A missing atlas records nothing and logs nothing; a malformed one traces.
  cacheSpritePlist("plist/none.plist");
  // Had this path been taken for plist/a.plist, another "already added" line would bring the count
  // to 3.
  cacheSpritePlist("../plist/a.plist");
  EXPECT_EQ(env.consoleLines().size(), 2u);
  EXPECT_TRUE(env.traceLines().empty());
  cacheSpritePlist("plist/bad.plist");
  EXPECT_EQ(env.traceLines().size(), 1u);
  EXPECT_NE(env.traceLines()[0].find("plist/bad.plist"), std::string::npos);

  // checkFrame: a cached frame is left alone; a recorded one is reloaded.
  checkFrame("b1.png");
  // The reload goes to plist/b.plist and brings in both of its frames, a2.png and b1.png, which is
  // why the cache holds 2 at the end.
  EXPECT_TRUE(env.context().spriteFrames().hasFrame("b1.png"));
  EXPECT_EQ(env.consoleLines().back(), "framename__\tb1.png");
  // Taken before the repeated call, so the check measures that call alone.
  const std::size_t lines = env.consoleLines().size();
  checkFrame("b1.png");
  EXPECT_EQ(env.consoleLines().size(), lines);
  reload("nothing.png");  // none recorded: nothing added
  EXPECT_EQ(env.context().spriteFrames().size(), 2u);

  // Each app has its own record.
  Environment other;
  // The first environment still exists and still has its record. The helpers now answer for the
  // newer one, which has recorded nothing.
  EXPECT_EQ(recordedAtlas("a1.png"), std::nullopt);
}

// Both masks take the role picture out of its present parent and put it under a clipping node. The
// same role goes through both, so the second call also shows it being taken out of the first mask.
TEST(Masks, HeadPicturesClipToACircleOrATiltedSquare) {
  Environment env;
  auto parent = Node::create();
  auto role = Sprite::create("x.png");
  parent->addChild(role);
  const auto clip = getHeadImg(role);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(role->parent(), clip.get());  // taken from its old parent
  EXPECT_TRUE(parent->children().empty());
  // The mask sets the picture's anchor itself, and each of the two masks sets a different one, so
  // a caller's own anchor is lost.
  EXPECT_EQ(role->anchorPoint(), (Vec2{-0.006, 0.40}));
  EXPECT_FALSE(clip->isInverted());
  EXPECT_EQ(clip->alphaThreshold(), 0);
  auto stencil = std::dynamic_pointer_cast<Sprite>(clip->stencil());
  ASSERT_NE(stencil, nullptr);
  EXPECT_EQ(stencil->texture(), "assetsRes/res/beijing/head/bgMask.png");

  const auto pointed = getHeadImg1(role);
  EXPECT_EQ(role->parent(), pointed.get());
  EXPECT_EQ(role->anchorPoint(), (Vec2{0, 0.3}));
  EXPECT_FALSE(pointed->isInverted());
  EXPECT_EQ(pointed->alphaThreshold(), 1);
  auto rect = std::dynamic_pointer_cast<engine::DrawNode>(pointed->stencil());
  ASSERT_NE(rect, nullptr);
  // A 240 by 240 square turned by 45 degrees stands on a corner, which gives the pointed outline.
  EXPECT_EQ(rect->rotation(), -45);
  EXPECT_EQ(rect->position(), (Vec2{0, -90}));
  ASSERT_EQ(rect->polygons().size(), 1u);
  EXPECT_EQ(rect->polygons()[0].points,
            (std::vector<Vec2>{{0, 0}, {0, 240}, {240, 240}, {240, 0}}));
  EXPECT_EQ(rect->polygons()[0].fill, kDrawRectColor);
  // A border of 0 is passed on as 0; a missing one would have become 2.
  EXPECT_EQ(rect->polygons()[0].borderWidth, 0);

  // Without a role there is nothing to clip, so the result is null and not an empty mask.
  EXPECT_EQ(getHeadImg(nullptr), nullptr);
  EXPECT_EQ(getHeadImg1(nullptr), nullptr);
}

// Checks the rule for each argument: a missing border becomes 2 while an explicit 0 stays 0, the
// colour goes to the border in each row, and the fill is fully transparent unless asked for.
TEST(Masks, DrawRectBordersTwoByDefaultAndFillsOnlyWhenAsked) {
  const engine::Color4F blue{0, 0, 1, 1};
  const engine::Color4F clear{0, 0, 0, 0};
  const struct {
    // Optional, so that "not given" and "zero" stay two different inputs.
    std::optional<double> border;
    engine::Color4F color;
    bool fill;
    double wantBorder;
    engine::Color4F wantFill;
  } rows[] = {
      {std::nullopt, kDrawRectColor, false, 2, clear},
      {std::nullopt, kDrawRectColor, true, 2, kDrawRectColor},
      {0, blue, true, 0, blue},
      {5, blue, false, 5, clear},
  };
  for (const auto& r : rows) {
    const auto node = drawrect({{10, 20}, {30, 40}}, r.border, r.color, r.fill);
    ASSERT_EQ(node->polygons().size(), 1u);
    const engine::Polygon& p = node->polygons()[0];
    // Corners run from the origin up, across and down. Origin (10, 20) with size 30 by 40 gives a
    // far corner of (40, 60).
    EXPECT_EQ(p.points, (std::vector<Vec2>{{10, 20}, {10, 60}, {40, 60}, {40, 20}}));
    EXPECT_EQ(p.borderWidth, r.wantBorder);
    EXPECT_EQ(p.border, r.color);
    EXPECT_EQ(p.fill, r.wantFill);
  }
  EXPECT_EQ(kDrawRectColor, (engine::Color4F{1, 0, 0, 0.5}));
}

// Adds a head box and config rows to the cached figures. The rows cover the kinds of spine value:
// 1 for a still picture, a text for a skeletal actor and 0 for no frame.
class HeadBoxes : public Figures {
 protected:
  void SetUp() override {
    // Must be called here, since overriding SetUp hides the base version and the figure frames
    // would otherwise not be cached.
    Figures::SetUp();
    // Width and height differ so that their halves, 50 and 60, show which side a position was
    // worked out from.
    box->setContentSize({100, 120});
    box->addChild(Node::create());  // an old part
    // The config keys are text, while the records below ask with the number 7; the look-up has to
    // match the two.
    player(env).headConf["7"] = record({{"icon", "h7"}});
    player(env).frameConf["30001"] = record({{"spine", 1}, {"icon", "f1"}});
    player(env).frameConf["5"] = record({{"spine", "ring"}, {"icon", "f5"}});
    player(env).frameConf["6"] = record({{"spine", 0}, {"icon", "f6"}});
    // The atlas alone is enough for addSpine to accept the spine; no JSON file is added beside it.
    env.files().addFile("dynamicSkin/head/ring.atlas");
  }
  template <class T>
  std::shared_ptr<T> part(std::string_view key) const {
    // Null either when the key is not set or when the node under it has another type, so a
    // non-null result checks both.
    return std::dynamic_pointer_cast<T>(box->nodeValue(key));
  }
  Node::Ptr box = Node::create();
};

// The head sits at half the box size, raised by 43 and shifted by frame. Frame 0 gives (50 - 2, 60
// + 43 - 3) = (48, 100), and frame 30001 gives (47, 103). In clear mode 30001 keeps its shift
// while frames 0 and 5 both use (-2, 0).
TEST_F(HeadBoxes, FigurePlacedByFrame) {
  const Value absent;
  const struct {
    Value frame;
    bool isClear;
    double dx, dy;
  } rows[] = {
      {0, false, -2, -3},   {30001, false, -3, 0}, {5, false, -2, 5},    {absent, false, -2, 5},
      {"0", false, -2, -3}, {0, true, -2, 0},      {30001, true, -3, 0}, {5, true, -2, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(zero::dump(r.frame) + (r.isClear ? " clear" : ""));
    // The box is reused from row to row, so each call must also remove what the row before put in.
    addHeadImg(box, record({{"job", 3}, {"frame", r.frame}}), r.isClear);
    const auto masked = part<engine::ClippingNode>(kBoxHead);
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->parent(), box.get());
    EXPECT_EQ(box->children()[0], masked);  // the old parts are gone
    EXPECT_EQ(masked->position(), (Vec2{50 + r.dx, 60 + 43 + r.dy}));
    EXPECT_EQ(masked->scaleX(), 0.93);
    EXPECT_EQ(masked->scaleY(), 0.93);
    ASSERT_EQ(masked->children().size(), 1u);
    // The path is mask, then figure, then costume. The record has no level, so it counts as 1 and
    // gives o1.png.
    EXPECT_EQ(source(masked->children()[0]->children()[0]), "o1.png");
  }
}

// Walks through the choice between figure and head picture, and through both kinds of frame, on
// one box. Child order matters because the frame has to lie over the head.
TEST_F(HeadBoxes, HeadPictureAndFrame) {
  // A head picture: no figure; the picture, then the frame.
  addHeadImg(box, record({{"head", 7}, {"frame", 5}}), false);
  ASSERT_EQ(box->children().size(), 2u);
  const auto img = part<engine::ImageView>(kBoxImgHead);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(box->children()[0], img);
  EXPECT_EQ(img->texture(), "assetsRes/res/player/head/h7.png");
  // With a 100 by 120 box, x is 120 / 2 = 60 and y is 100 / 2 + 8 = 58.
  EXPECT_EQ(img->position(), (Vec2{60, 50 + 8}));  // x from the height, y from the width
  const auto actor = part<engine::SkeletalActor>(kBoxActor);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(box->children()[1], actor);
  EXPECT_EQ(actor->jsonFile(), "dynamicSkin/head/ring.json");
  EXPECT_EQ(actor->atlasFile(), "dynamicSkin/head/ring.atlas");
  EXPECT_EQ(actor->skeletonScale(), 1);
  ASSERT_NE(actor->current(0), nullptr);
  EXPECT_EQ(*actor->current(0), (engine::TrackEntry{"animation", true}));
  EXPECT_EQ(actor->position(), (Vec2{60, 50}));
  // With a head picture chosen, the masked figure is not built and its key stays unset.
  EXPECT_EQ(box->nodeValue(kBoxHead), nullptr);

  // Clear: the figure although a head picture is chosen, and nothing else.
  addHeadImg(box, record({{"head", 7}, {"frame", 5}}), true);
  // One child means that clear mode drops the frame as well as the picture, even though frame 5
  // has a usable spine.
  ASSERT_EQ(box->children().size(), 1u);
  EXPECT_EQ(box->children()[0], part<engine::ClippingNode>(kBoxHead));

  // No head picture: the figure, then the still frame of a spine-1 row.
  addHeadImg(box, record({{"head", 0}, {"frame", 30001}}), false);
  ASSERT_EQ(box->children().size(), 2u);
  EXPECT_EQ(box->children()[0], part<engine::ClippingNode>(kBoxHead));
  // The still picture is stored under the same key as the skeletal actor, so a reader of that key
  // must be ready for either type.
  const auto still = part<engine::ImageView>(kBoxActor);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(box->children()[1], still);
  EXPECT_EQ(still->texture(), "assetsRes/res/player/frame/f1_1.png");
  EXPECT_EQ(still->position(), (Vec2{60, 50}));
  EXPECT_TRUE(env.traceLines().empty());  // loaded without the file test
}

// Frame 0, as a number or as text, lifts the picture by 5, and other or absent frames by 8. From
// half the width that is 50 + 5 = 55 or 50 + 8 = 58.
TEST_F(HeadBoxes, HeadPictureOffsetByFrame) {
  const Value absent;
  const struct {
    Value frame;
    double y;
  } rows[] = {{0, 55}, {"0", 55}, {6, 58}, {absent, 58}};
  for (const auto& r : rows) {
    // A new node per row, so a picture from an earlier row cannot satisfy the look-up.
    auto item = Node::create();
    item->setContentSize({100, 120});
    addImgHead(item, record({{"head", 7}, {"frame", r.frame}}));
    const auto img = std::dynamic_pointer_cast<engine::ImageView>(item->nodeValue(kBoxImgHead));
    ASSERT_NE(img, nullptr) << zero::dump(r.frame);
    EXPECT_EQ(img->position(), (Vec2{60, r.y})) << zero::dump(r.frame);
  }
  auto item = Node::create();
  addImgHead(item, record({{"head", 0}}));
  // An absent head is treated like head 0: nothing is added.
  addImgHead(item, record({}));
  EXPECT_TRUE(item->children().empty());
}

// Covers frame 0, no frame, a row with spine 0, a spine whose atlas is missing, a row without a
// spine and an id with no row. These are ordinary cases, so they pass without a trace line, unlike
// the malformed spines in the refusal table.
TEST_F(HeadBoxes, FramesWithoutASpineOrItsAtlasAddNothing) {
  const Value absent;
  // The name is a plain stem and so is accepted; it is the missing atlas that stops it.
  player(env).frameConf["8"] = record({{"spine", "gone"}});  // no .atlas file
  player(env).frameConf["9"] = record({{"icon", "f9"}});     // no spine
  for (const Value& frame : {Value(0), absent, Value(6), Value(8), Value(9), Value(404)}) {
    auto item = Node::create();
    addSpine(item, frame);
    EXPECT_TRUE(item->children().empty()) << zero::dump(frame);
    EXPECT_EQ(item->nodeValue(kBoxActor), nullptr);
  }
  EXPECT_TRUE(env.traceLines().empty());
}

TEST_F(HeadBoxes, LightHeadBoxShinesBehindTheHead) {
  // The movement has to be registered before the call, because the armature starts playing while
  // the box is being built.
  env.context().armatures().addArmatureData("touxiang", {{"shine", 0, true}});
  addLightHeadImg(box, record({{"frame", 0}}), false);
  const auto light = part<engine::Armature>(kBoxArmature);
  ASSERT_NE(light, nullptr);
  // The box began with an old child, so a count of 2 shows that it was cleared before the light
  // and the head went in.
  ASSERT_EQ(box->children().size(), 2u);
  // The light comes first among the children, which places it behind the head.
  EXPECT_EQ(box->children()[0], light);
  EXPECT_EQ(box->children()[1], part<engine::ClippingNode>(kBoxHead));
  EXPECT_EQ(light->armatureName(), "touxiang");
  EXPECT_EQ(light->anchorPoint(), (Vec2{0, 0}));
  EXPECT_EQ(light->position(), (Vec2{-55, -45}));
  EXPECT_TRUE(light->animation().isPlaying());
  EXPECT_EQ(light->animation().currentMovementID(), "shine");
  EXPECT_TRUE(light->animation().isLooping());
  // Same position as in the plain head box for frame 0, so the light does not move the head.
  EXPECT_EQ(part<engine::ClippingNode>(kBoxHead)->position(), (Vec2{48, 100}));

  // Creating this makes it the current environment, so the next call no longer sees the armature
  // data registered above.
  Environment bare;  // no animation data: the armature, not playing
  auto other = Node::create();
  addLightHeadImg(other, record({}), true);
  const auto still = std::dynamic_pointer_cast<engine::Armature>(other->nodeValue(kBoxArmature));
  ASSERT_NE(still, nullptr);
  EXPECT_FALSE(still->animation().isPlaying());
}

// Sex 2 picks the girl folder and 1 the boy folder, with the picture number taken from cpoto.
TEST_F(HeadBoxes, AdultChildIconIsMaskedAndChosenBySex) {
  Value child = record({{"cpoto", 3}, {"sex", 2}});
  addChildAdultIcon(box, child);
  ASSERT_EQ(box->children().size(), 1u);
  // Found by its place among the children rather than by a key.
  const auto masked = std::dynamic_pointer_cast<engine::ClippingNode>(box->children()[0]);
  ASSERT_NE(masked, nullptr);
  // Half of 100, and half of 120 plus 43. No frame shift applies here.
  EXPECT_EQ(masked->position(), (Vec2{50, 103}));
  const auto img = std::dynamic_pointer_cast<engine::ImageView>(masked->children()[0]);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->texture(), "assetsRes/res/child/chengnian/girl/3.png");
  // Called on the same box again: the new icon being child 0 shows that the girl's icon was
  // removed first.
  addChildAdultIcon(box, record({{"cpoto", 4}, {"sex", 1}}));
  EXPECT_EQ(
      std::dynamic_pointer_cast<engine::ImageView>(box->children()[0]->children()[0])->texture(),
      "assetsRes/res/child/chengnian/boy/4.png");
  EXPECT_TRUE(env.traceLines().empty());
}

// Ids that would choose files outside their folders, or are no ids at all:
// the helper does nothing, writes one line, and asks for no file.
TEST(OutsideIds, RefusedBeforeAnyFileOrCache) {
  const Value absent;
  const struct {
    // Selects the branch in the loop below, and is also the prefix of the expected line.
    const char* helper;
    // What this stands for depends on the helper: the player's record, the child's record, or a
    // config row. For addImgHead a nil means that no row is stored.
    Value bad;
    const char* line;
  } rows[] = {
      {"getRoleImg", record({{"job", "../x"}}), "getRoleImg: job \"../x\" is not a whole number"},
      {"getRoleImg", record({{"level", 1.5}}), "getRoleImg: level 1.5 is not a whole number"},
      {"getRoleImg", record({{"chenghao", "a/b"}}),
       "getRoleImg: chenghao \"a/b\" is not a whole number"},
      {"getRoleImg", record({{"job", true}}), "getRoleImg: job true is not a whole number"},
      {"getCountryRoleImg", record({{"job", "1x"}}),
       "getCountryRoleImg: job \"1x\" is not a whole number"},
      {"addImgHead", record({{"icon", "../../etc/x"}}),
       "addImgHead: icon \"../../etc/x\" is not a whole number or a plain file stem"},
      {"addImgHead", record({{"icon", "a\\b"}}),
       "addImgHead: icon \"a\\b\" is not a whole number or a plain file stem"},
      {"addImgHead", record({{"icon", ""}}),
       "addImgHead: icon \"\" is not a whole number or a plain file stem"},
      {"addImgHead", record({{"icon", 2.5}}),
       "addImgHead: icon 2.5 is not a whole number or a plain file stem"},
      {"addImgHead", absent, "addImgHead: icon null is not a whole number or a plain file stem"},
      {"addHeadFrame", record({{"icon", "x/y"}}),
       "addHeadFrame: icon \"x/y\" is not a whole number or a plain file stem"},
      {"addSpine", record({{"spine", "../../../secret"}}),
       "addSpine: spine \"../../../secret\" is not a whole number or a plain file stem"},
      {"addSpine", record({{"spine", "sub/ring"}}),
       "addSpine: spine \"sub/ring\" is not a whole number or a plain file stem"},
      {"addSpine", record({{"spine", 0.5}}),
       "addSpine: spine 0.5 is not a whole number or a plain file stem"},
      {"addChildAdultIcon", record({{"cpoto", "../3"}, {"sex", 1}}),
       "addChildAdultIcon: cpoto \"../3\" is not a whole number"},
      {"addChildAdultIcon", record({{"sex", 1}}),
       "addChildAdultIcon: cpoto null is not a whole number"},
      {"addChildAdultIcon", record({{"cpoto", 3}, {"sex", 3}}),
       "addChildAdultIcon: sex 3 is not 1 or 2"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.helper) + " " + zero::dump(r.bad));
    Environment env;
    auto files = std::make_unique<RecordingFiles>();
    // Ownership of the service moves to the platform below, so this reference is what keeps the
    // recorded paths readable afterwards.
    RecordingFiles& seen = *files;
    env.platform().setFiles(std::move(files));
    auto box = Node::create();
    box->setContentSize({100, 100});
    // An existing child shows that a refused id is caught before the box is cleared; otherwise the
    // box would end up empty.
    auto old = Node::create();
    box->addChild(old);
    const std::string helper = r.helper;
    if (helper == "getRoleImg" || helper == "getCountryRoleImg") {
      const Sprite::Ptr figure =
          helper == "getRoleImg" ? getRoleImg(r.bad).figure : getCountryRoleImg(r.bad);
      ASSERT_NE(figure, nullptr);
      // A refusal still returns a figure, so callers need no null check, but it has neither parts
      // nor a texture.
      EXPECT_TRUE(figure->children().empty());
      EXPECT_TRUE(figure->texture().empty());
      EXPECT_EQ(getRoleImg(r.bad).head, nullptr);
      // Two lines because getRoleImg has just been called once more for its head. The first line
      // belongs to the helper under test and is the one compared below.
      EXPECT_EQ(env.traceLines().size(), 2u);
      EXPECT_TRUE(env.consoleLines().empty());  // no cache look-up
    } else {
      if (helper == "addImgHead") {
        // With no row stored for head 7 the icon reads as null, which is refused like a malformed
        // one.
        if (!r.bad.isNil()) player(env).headConf["7"] = r.bad;
        addImgHead(box, record({{"head", 7}}));
      } else if (helper == "addHeadFrame") {
        // This helper is given the row itself, whereas addSpine below gets a frame id and looks
        // the row up.
        addHeadFrame(box, r.bad);
      } else if (helper == "addSpine") {
        player(env).frameConf["5"] = r.bad;
        addSpine(box, 5);
      } else {
        addChildAdultIcon(box, r.bad);
      }
      ASSERT_EQ(box->children().size(), 1u);
      EXPECT_EQ(box->children()[0], old);
      // No key may be set either, or later code would find a part that was never added.
      EXPECT_TRUE(box->values().empty());
      EXPECT_EQ(env.traceLines().size(), 1u);
    }
    // Guards the index on the next line.
    ASSERT_FALSE(env.traceLines().empty());
    EXPECT_EQ(env.traceLines()[0], r.line);
    // The streamed part is evaluated only when the check fails, so asked[0] is not read from an
    // empty list.
    EXPECT_TRUE(seen.asked.empty()) << seen.asked[0];
  }
}

// The other side of the refusals: a whole number may be an integer, a float such as 12.0 or digits
// in text, and a stem may hold an underscore or an inner dot.
TEST(OutsideIds, WholeNumbersAndPlainStemsAccepted) {
  Environment env;
  for (const Value& icon : {Value(12), Value(12.0), Value("12"), Value("ring_2"), Value("a.b")}) {
    auto item = Node::create();
    addHeadFrame(item, record({{"icon", icon}}));
    const auto img = std::dynamic_pointer_cast<engine::ImageView>(item->nodeValue(kBoxActor));
    ASSERT_NE(img, nullptr) << zero::dump(icon);
    // Text is passed on as text and numbers as integers, so 12, 12.0 and "12" are all expected to
    // be accepted as path ids.
    EXPECT_EQ(img->texture(),
              getUserFrameAnim(icon.asText() ? PathId(*icon.asText()) : PathId(*icon.asInteger())));
  }
  EXPECT_TRUE(env.traceLines().empty());
  // A negative job is still a whole number and gives m-2.png, and level "7" gives o7.png. Neither
  // is cached here, so both parts are empty sprites and each leaves a console line.
  const RoleImg r = getRoleImg(record({{"job", -2}, {"level", "7"}}));
  EXPECT_EQ(r.figure->children().size(), 2u);
  EXPECT_EQ(env.consoleLines(),
            (std::vector<std::string>{"framename__\to7.png", "framename__\tm-2.png"}));
}

TEST(HeadBoxTable, EveryHelperThroughTheUiTool) {
  const struct {
    // A JSON request. A "$box" argument refers to the node named box under env, and the other env
    // entries fill files and config tables for that call.
    const char* call;
    // One array entry per returned value, so a helper that returns nothing gives an empty array.
    Json returns;
  } rows[] = {
      {R"({"fn":"junJiChuSetNeedProperty","args":[3]})",
       Json::array({"assetsRes/res/imperialTask/3.png"})},
      {R"({"fn":"junJiChuSetNeedBgProperty","args":["b"]})",
       Json::array({"assetsRes/res/imperialTask/event/b.png"})},
      {R"({"fn":"cacheSpritePlist","args":["plist/r.plist"],
           "env":{"files":[{"path":"plist/r.plist","frames":["m1.png"]}]}})",
       Json::array()},
      {R"({"fn":"checkFrame","args":["m1.png"]})", Json::array()},
      {R"({"fn":"reload","args":["m1.png"]})", Json::array()},
      {R"({"fn":"addHeadImg","args":["$box",{"head":7,"frame":0},false],
           "env":{"nodes":{"box":{"width":80,"height":80}},"headConf":{"7":{"icon":9}}}})",
       Json::array()},
      {R"({"fn":"addLightHeadImg","args":["$box",{},true],"env":{"nodes":{"box":{}}}})",
       Json::array()},
      {R"({"fn":"addImgHead","args":["$box",{"head":7}],
           "env":{"nodes":{"box":{}},"headConf":{"7":{"icon":"../9"}}}})",
       Json::array()},
      {R"({"fn":"addSpine","args":["$box",4],
           "env":{"nodes":{"box":{}},"frameConf":{"4":{"spine":1,"icon":2}}}})",
       Json::array()},
      {R"({"fn":"addHeadFrame","args":["$box",{"icon":2}],"env":{"nodes":{"box":{}}}})",
       Json::array()},
      {R"({"fn":"addChildAdultIcon","args":["$box",{"cpoto":2,"sex":1}],
           "env":{"nodes":{"box":{}}}})",
       Json::array()},
  };
  // With the figures, masks and rectangle below, every helper of the file.
  std::set<std::string> called{"getRoleImg", "getCountryRoleImg", "getHeadImg", "getHeadImg1",
                               "drawrect"};
  // Names are read from the calls themselves, so the set cannot list a row that is no longer
  // there.
  for (const auto& r : rows) called.insert(Json::parse(r.call)["fn"].get<std::string>());
  testing::expectEveryHelperOf("head_boxes", called, "this test");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.call);
    // Parsing and dumping again turns the multi-line literal into compact JSON and fails early on
    // a typing mistake in a row.
    const Json out = tools::runUiCall(Json::parse(r.call).dump());
    // The streamed look-up runs only on failure, when the error key is known to be present.
    ASSERT_FALSE(out.contains("error")) << out["error"];
    EXPECT_EQ(out["returns"], r.returns);
    const std::string fn = Json::parse(r.call)["fn"];
    if (fn == "checkFrame" || fn == "reload") {
      // A fresh environment: nothing recorded by the call before.
      EXPECT_EQ(out["console"],
                fn == "checkFrame" ? Json::array({"framename__\tm1.png"}) : Json::array());
    } else if (fn == "addImgHead") {
      // The icon "../9" is refused: one trace line, and the box stays without children.
      EXPECT_EQ(out["trace"].size(), 1u);
      EXPECT_FALSE(out["nodes"]["box"].contains("children")) << out["nodes"].dump();
    } else if (fn == "addHeadImg") {
      const Json& values = out["nodes"]["box"]["values"];
      EXPECT_EQ(values["imgHead"]["$node"]["props"]["image"], "assetsRes/res/player/head/9.png");
      // The box is 80 by 80 and the frame is 0, so the position is (40, 40 + 5).
      EXPECT_EQ(values["imgHead"]["$node"]["props"]["position"], Json::array({40, 45}));
    } else if (fn == "addSpine" || fn == "addHeadFrame") {
      // A spine-1 row reached by id and a row passed directly lead to the same still picture.
      EXPECT_EQ(out["nodes"]["box"]["values"]["actor"]["$node"]["props"]["image"],
                "assetsRes/res/player/frame/2_1.png");
    } else if (fn == "addLightHeadImg") {
      // The clear flag is true here, and the light is still added along with the head.
      EXPECT_TRUE(out["nodes"]["box"]["values"].contains("armature"));
      EXPECT_TRUE(out["nodes"]["box"]["values"].contains("head"));
    } else if (fn == "addChildAdultIcon") {
      EXPECT_EQ(out["nodes"]["box"]["children"].size(), 1u);
    }
  }

  // Figures, masks and rectangles come back as nodes.
  Json out = tools::runUiCall(
      R"({"fn":"getRoleImg","args":[{"job":2,"chenghao":35}],"env":{"files":["plist/m2.png","plist/c35.png"]}})");
  ASSERT_EQ(out["returns"].size(), 1u) << out.dump();  // no head for title 35
  // A file for m2.png is supplied too, so the absence of a head comes from the title and not from
  // a missing picture.
  EXPECT_EQ(out["returns"][0]["$node"]["children"][0]["props"]["image"], "plist/c35.png");
  out = tools::runUiCall(R"({"fn":"getRoleImg","args":[{"job":2}]})");
  // Figure and head both come back, although no files were given; missing pictures give empty
  // sprites.
  EXPECT_EQ(out["returns"].size(), 2u);
  out = tools::runUiCall(R"({"fn":"getCountryRoleImg","args":[{}]})");
  // The country figure comes back alone, without a separate head value.
  EXPECT_EQ(out["returns"].size(), 1u);
  // The two masks differ in their stencils but share the node kind, so one request pattern serves
  // both.
  for (const char* fn : {"getHeadImg", "getHeadImg1"}) {
    out = tools::runUiCall(std::string(R"({"fn":")") + fn +
                           R"(","args":["$r"],"env":{"nodes":{"r":{"kind":"sprite"}}}})");
    ASSERT_FALSE(out.contains("error")) << out["error"];
    EXPECT_EQ(out["returns"][0]["$node"]["kind"], "clippingNode") << out.dump();
  }
  // The null stands for the border that is not given, followed by the colour and the fill flag.
  out = tools::runUiCall(
      R"({"fn":"drawrect","args":[{"x":1,"y":2,"width":3,"height":4},null,{"r":0,"g":1,"b":0,"a":1},true]})");
  ASSERT_FALSE(out.contains("error")) << out["error"];
  EXPECT_EQ(out["returns"][0]["$node"]["kind"], "drawNode") << out.dump();

  const auto& table = HelperTable::get();
  // Checks registration by name, including helpers that the calls above do not run.
  for (const char* name : {"getRoleImg",
                           "getCountryRoleImg",
                           "junJiChuSetNeedProperty",
                           "junJiChuSetNeedBgProperty",
                           "cacheSpritePlist",
                           "checkFrame",
                           "reload",
                           "getHeadImg",
                           "getHeadImg1",
                           "drawrect",
                           "addHeadImg",
                           "addLightHeadImg",
                           "addImgHead",
                           "addSpine",
                           "addHeadFrame",
                           "addChildAdultIcon",
                           "getUserTitle1IconUrl",
                           "getVipIconUrl",
                           "getVIPIcon",
                           "getChenghaoColor",
                           "getChenghaoChatBg",
                           "getIsShowChengHao",
                           "setOfflineCh"}) {
    const HelperDef* d = table->find(name);
    // Stops before the pointer is read when a name is not registered.
    ASSERT_NE(d, nullptr) << name;
    // These are registered as plain functions, to be called without an object in front.
    EXPECT_FALSE(d->method) << name;
  }
}

}  // namespace
}  // namespace quorin::gameui
