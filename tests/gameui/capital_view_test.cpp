/*
 * Exercises a scrolling, zoomable map of building rows, function by function and as a whole.
 * `Screen` plays the calling screen: it owns the state table, hands over rows and records what the
 * callbacks receive. A build lays out the map, fills pooled items for the rows startLine to
 * endLine and starts a per-frame step. That step moves and clamps the content and, at an end,
 * shifts the window and asks for rows; nothing more is fetched until deliver() clears the flags
 * and builds again. Tests and map share the `simpleParames` table, so tests steer the map by
 * writing fields there and read its results back.
 */
#include <quorin/gameui/capital_view.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/schema/quorin_data.hpp>
#include <quorin/zero/table.hpp>
#include <quorin/zero/value_json.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using engine::Node;
using zero::Table;
using zero::TableRef;

Value key(std::string_view k) { return Value(k); }
Value num(double d) { return Value(d); }

// The `line` of a row record or table.
Value lineOf(const Value& row) {
  // A row may be a typed record or a plain table, so both forms are tried; another kind of value
  // gives nil.
  if (const zero::Record* r = row.asRecord()) return r->get("line");
  if (const Table* t = row.asTable()) return t->get(key("line"));
  return Value();
}

// A table of the record by name, or null.
Table* tab(const Value& holder, std::string_view name) {
  // Null comes back both when the holder is no table and when the field is not one. Callers that
  // dereference the result at once rely on the field having been set up.
  const Table* t = holder.asTable();
  return t ? t->get(key(name)).asTable() : nullptr;
}

// One level of a test capital. `count` is in buildings, six to a row, so 7 buildings take two
// rows; `height` is that of one row and `gap` is the space below the level's last row.
struct Level {
  int lv;
  int count;
  double height;
  double gap;
};

// The four-level capital of most tests: 2 + 5 + 3 + 10 rows, a banner of 60,
// the rows of level 1 special.
const std::vector<Level> kFourLevels = {
    {1, 12, 100, 40}, {2, 30, 100, 0}, {3, 18, 120, 50}, {4, 60, 80, 30}};

// A screen of the capital: its three nodes, its record, its callbacks and
// what they saw. Rows come as the schema's SC_JingChengBuildGroup records,
// the levels as a SC_JingChengSevCfg record.
struct Screen {
  // Held by reference, so a test must declare its Environment before its Screen.
  Environment& env;
  Node::Ptr container = Node::create();
  engine::ScrollView::Ptr content = engine::ScrollView::create();
  Node::Ptr strip = Node::create();
  // The state table handed to the functions under test. It lives as long as the screen, so pools
  // and positions carry over from one build to the next.
  Value parame{Table::make()};
  // Owns the typed records from which rows and level list are taken.
  zero::RecordRef state = schema::quorin_data().sc.new_();
  std::vector<std::pair<int, int>> rowLevels;  // by row number - 1: (level, row in level)
  struct Fill {
    Node::Ptr item;
    Value line;
    Value lv;
  };
  // One entry per setData call, in call order. It piles up over builds, so a test that counts the
  // items of one build clears it first.
  std::vector<Fill> filled;
  std::vector<std::pair<Node::Ptr, Value>> dividers;
  int fetches = 0;
  // The callbacks capture `this`, so a Screen must stay where it was constructed: a copy or a
  // moved one would still write to the old object.
  zero::FunctionRef setData = zero::Function::make([this](std::span<const Value> a) {
    filled.push_back({a[0].asObjectOf<Node>(), lineOf(a[1]), a[2]});
    return Results{};
  });
  zero::FunctionRef setDis = zero::Function::make([this](std::span<const Value> a) {
    dividers.emplace_back(a[0].asObjectOf<Node>(), a[1]);
    return Results{};
  });
  // Only counts. It does not answer the request, so a test decides when the rows arrive by calling
  // deliver().
  zero::FunctionRef getData = zero::Function::make([this](std::span<const Value>) {
    ++fetches;
    return Results{};
  });
  // The toggle returned by the latest build; unset until build() has run.
  zero::FunctionRef zoom;

  // Puts the nodes into the scene and writes a complete state, but builds nothing, so a test can
  // still change fields before its first deliver().
  explicit Screen(Environment& e, const std::vector<Level>& levels = kFourLevels, double bu = 60,
                  int spLine = 2, int start = 1, int end = 10)
      : env(e) {
    env.context().scene()->addChild(container);
    container->addChild(content);
    container->addChild(strip);
    for (const Level& l : levels)
      env.app().modules().addStandIn("jingcheng.row" + std::to_string(l.lv));

    Table& t = *parame.asTable();
    const TableRef sp = Table::make();
    // The values depend on each other: 450 is 300 * 1.5, and the expected bounds of the zoomed
    // map, 225 and 75, follow from it. `isPress` is true while no finger is down; a touch sets it
    // to false. With `jdLine` false the build zooms to no row.
    const std::pair<const char*, Value> scalars[] = {{"scrollSizeW", 300},
                                                     {"addScale", 1.5},
                                                     {"scrollSizeWAddScale", 450},
                                                     {"stHeight", 400},
                                                     {"bu", bu},
                                                     {"spLine", spLine},
                                                     {"oneTimeLine", 5},
                                                     {"initLine", 10},
                                                     {"startLine", start},
                                                     {"endLine", end},
                                                     {"isFirst", true},
                                                     {"isReUpdateInfo", false},
                                                     {"jdLine", false},
                                                     {"jdIndex", 0},
                                                     {"toLv", 0},
                                                     {"isPress", true},
                                                     {"isScaleAdd", false},
                                                     {"isScaleing", false},
                                                     {"isGetBuildListing", false},
                                                     {"isInButtomOrTop", false}};
    for (const auto& [k, v] : scalars) sp->set(key(k), v);

    zero::Record& jc = *state->get("jingcheng").asRecord();
    zero::Record& cfg = *jc.get("sevCfg").asArray()->append().asRecord();
    cfg.set("type", Value(1));
    zero::Array& list = *cfg.get("list").asArray();
    const TableRef sizes = Table::make(), gaps = Table::make(), names = Table::make();
    // Fills the level list and the three tables keyed by level in step, and notes the level of
    // each row. Rows are rounded up: (7 + 5) / 6 is 2, (6 + 5) / 6 is 1, and (0 + 5) / 6 is 0.
    for (const Level& l : levels) {
      zero::Record& entry = *list.append().asRecord();
      entry.set("count", Value(l.count));
      entry.set("lv", Value(l.lv));
      const TableRef size = Table::make();
      size->set(key("height"), num(l.height));
      sizes->set(Value(l.lv), Value(size));
      gaps->set(Value(l.lv), num(l.gap));
      names->set(Value(l.lv), Value("row" + std::to_string(l.lv)));
      for (int r = 0; r < (l.count + 5) / 6; ++r) rowLevels.emplace_back(l.lv, r);
    }
    // Key 7 shares this table with the levels and is written after them, so a test level numbered
    // 7 would lose its own gap to this margin.
    gaps->set(Value(7), num(70));  // the bottom margin
    // Follows from the levels rather than being a constant; the four-level capital has 2 + 5 + 3 +
    // 10 = 20 rows.
    sp->set(key("allLine"), Value(static_cast<std::int64_t>(rowLevels.size())));
    t.set(key("simpleParames"), Value(sp));
    t.set(key("jcConf"), Value(state->get("jingcheng").asRecord()->get("sevCfg").asArray()->at(0)));
    t.set(key("lvItemSizes"), Value(sizes));
    t.set(key("buildLvDis"), Value(gaps));
    t.set(key("itemName"), Value(names));
    const TableRef anchor = Table::make();
    anchor->set(key("x"), num(0.5));
    anchor->set(key("y"), num(1));
    t.set(key("oldAnchorPoint"), Value(anchor));
    // Positions, pools and rows start out as empty tables; the builds fill them and reuse what
    // they find there.
    for (const char* f : {"itemsPy", "itemsPyTop", "linesPy", "disPy", "lvLines", "items",
                          "spitems", "lineToIndex", "disitems", "lineItems", "datas"})
      t.set(key(f), Value(Table::make()));
  }

  const Value& sp() const { return parame.asTable()->get(key("simpleParames")); }
  // The field must exist and be a number, because the result of asNumber() is dereferenced
  // unchecked.
  double n(std::string_view k) const { return *sp().asTable()->get(key(k)).asNumber(); }
  const Value& v(std::string_view k) const { return sp().asTable()->get(key(k)); }
  // True only for a field that equals true; a nil field counts as off.
  bool on(std::string_view k) const { return v(k) == Value(true); }
  void set(std::string_view k, Value value) { sp().asTable()->set(key(k), std::move(value)); }
  // Reads an entry of one of the tables beside `simpleParames`, such as `itemsPy` by row. Field
  // and entry must both exist.
  double at(std::string_view field, Value k) const {
    return *tab(parame, field)->get(k).asNumber();
  }
  // Gives a null pointer for a slot that holds no node, but the pool itself must be a table.
  Node::Ptr node(std::string_view pool, Value k) const {
    return tab(parame, pool)->get(k).asObjectOf<Node>();
  }

  // One SC_JingChengBuildGroup for a row, its buildings of the row's level.
  Value row(int line) {
    // Each call appends another group to the schema's list, so asking twice for the same row
    // yields two separate groups.
    zero::Array& list = *state->get("jingcheng").asRecord()->get("buildList").asArray();
    Value group = list.append();
    group.asRecord()->set("line", Value(line));
    zero::Array& build = *group.asRecord()->get("build").asArray();
    for (int id = 1; id <= 2; ++id) {
      zero::Record& b = *build.append().asRecord();
      b.set("id", Value(id));
      // Rows count from 1, the vector from 0. at() throws for a row outside the map, so tests that
      // need such a row build a valid one and change its `line` afterwards.
      b.set("lv", Value(rowLevels.at(static_cast<std::size_t>(line - 1)).first));
    }
    return group;
  }
  // The window's rows into `datas`.
  void fill() {
    // Builds a fresh table for the current window, so startLine and endLine must be set first and
    // lie within the map. It replaces whatever a test had put into `datas`.
    const TableRef datas = Table::make();
    for (auto line = static_cast<int>(n("startLine")); line <= static_cast<int>(n("endLine"));
         ++line)
      datas->append(row(line));
    parame.asTable()->set(key("datas"), Value(datas));
  }
  // Runs the build on the state as it stands. Tests that spoil `datas` call this rather than
  // deliver(), which would fill in good rows again.
  void build() { zoom = upScrollList(container, content, strip, setData, getData, setDis, parame); }
  // The screen's answer to a fetch: the window's rows, both flags cleared,
  // a build; the first build is done once.
  void deliver() {
    // The order matters: rows and cleared flags must be there before the build, while `isFirst` is
    // turned off only after it, so that the first build still sees it set.
    fill();
    set("isGetBuildListing", false);
    set("isInButtomOrTop", false);
    build();
    set("isFirst", false);
  }
  // Steps the simulated clock at 60 frames a second; 21 frames make 0.35 s.
  void frames(int count) { env.context().clock().stepFrames(count); }
  engine::TouchDispatcher& touch() { return env.context().touch(); }
};

// --- geometry, bounds and the build ------------------------------------------

TEST(CapitalView, GeometryOfRowsLevelsGapsAndBanner) {
  Environment env;
  // 7 buildings take two rows, 6 one, 0 none but keep their gap.
  Screen s(env, {{1, 7, 100, 20}, {2, 6, 80, 0}, {3, 0, 50, 30}}, 40, 1, 1, 3);
  s.deliver();
  // 40 for the banner, 2 * 100 + 20 for level 1, 80 for level 2 and 30 for the gap of the empty
  // level 3. Since y grows upward, row 1 has its top edge at 370 - 40 = 330.
  EXPECT_EQ(s.n("scrollSizeH"), 370);
  const struct {
    int line;
    double top, bottom, middle;
  } rows[] = {{1, 330, 230, 280}, {2, 230, 130, 180}, {3, 110, 30, 70}};
  for (const auto& r : rows) {
    EXPECT_EQ(s.at("itemsPyTop", Value(r.line)), r.top) << r.line;
    EXPECT_EQ(s.at("itemsPy", Value(r.line)), r.bottom) << r.line;
    EXPECT_EQ(s.at("linesPy", Value(r.line)), r.middle) << r.line;
  }
  EXPECT_EQ(tab(s.parame, "itemsPy")->size(), 3u);
  // `dis` is the lower edge of the gap below a level: row 2 ends at 130, less the gap of 20 gives
  // 110. Level 3 has no rows, so it still takes its 30 down to 0 and its last row stays 3, that of
  // level 2.
  const struct {
    int lv;
    double dis;
    int last;
  } levels[] = {{1, 110, 2}, {2, 30, 3}, {3, 0, 3}};
  for (const auto& l : levels) {
    EXPECT_EQ(s.at("disPy", Value(l.lv)), l.dis) << l.lv;
    EXPECT_EQ(s.at("lvLines", Value(l.lv)), l.last) << l.lv;
  }
  EXPECT_EQ(s.content->contentSize(), (engine::Size{300, 370}));
  EXPECT_EQ(s.content->innerContainerSizeSetting(), (engine::Size{300, 370}));
  EXPECT_EQ(s.content->anchorPoint(), (engine::Vec2{0.5, 1}));
  // x is 300 * 0.5. With the anchor on the top edge, y is 0 when the map's top lies on the view's
  // top, and it grows as the map is scrolled down.
  EXPECT_EQ(s.content->position(), (engine::Vec2{150, 0}));
  EXPECT_EQ(s.strip->contentSize(), (engine::Size{26, 370}));
  EXPECT_EQ(s.strip->anchorPoint(), (engine::Vec2{0, 1}));

  // Dividers where the gap is not 0 (level 2 has none), the banner at H - bu.
  auto* dis = tab(s.parame, "disitems");
  EXPECT_EQ(dis->size(), 3u);
  EXPECT_TRUE(dis->get(Value(2)).isNil());
  const struct {
    int key;
    double y;
  } images[] = {{1, 110}, {3, 0}, {-1, 330}};
  for (const auto& i : images) {
    auto img = s.node("disitems", Value(i.key));
    ASSERT_TRUE(img) << i.key;
    EXPECT_EQ(img->kind(), engine::NodeKind::ImageView);
    EXPECT_EQ(img->position(), (engine::Vec2{0, i.y})) << i.key;
    EXPECT_EQ(img->anchorPoint(), (engine::Vec2{0, 0}));
    EXPECT_EQ(img->localZOrder(), 1000);
    EXPECT_EQ(img->parent(), s.content.get());
    EXPECT_TRUE(img->isVisible()) << i.key;
  }
  ASSERT_EQ(s.dividers.size(), 3u);
  EXPECT_EQ(s.dividers[2].second, Value(-1));  // the banner comes last

  // Items: the box of a stand-in, at the row's bottom edge, filled for its level.
  ASSERT_EQ(s.filled.size(), 3u);
  const int lvOf[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.filled[i].line, Value(i + 1));
    EXPECT_EQ(s.filled[i].lv, Value(lvOf[i]));
    EXPECT_EQ(s.filled[i].item->name(), "box");
    EXPECT_EQ(s.filled[i].item->parent(), s.content.get());
    EXPECT_EQ(s.filled[i].item->position().y, rows[i].bottom);
  }
  // With one special row, row 1 takes slot 1 of the special pool and row 2 takes slot 1 of the
  // ordinary pool: slots count separately in each.
  EXPECT_EQ(s.node("spitems", Value(1)), s.filled[0].item);
  EXPECT_EQ(s.node("items", Value(1)), s.filled[1].item);
  EXPECT_EQ(env.app().modules().made(),
            (std::vector<std::string>{"jingcheng/row1", "jingcheng/row1", "jingcheng/row2"}));

  // Row numbers: labels of the row font at (13, middle).
  for (int i = 1; i <= 3; ++i) {
    auto label = std::dynamic_pointer_cast<engine::Text>(s.node("lineItems", Value(i)));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), std::to_string(i));
    EXPECT_EQ(label->fontName(), "assetsRes/xtzt.ttf");
    EXPECT_EQ(label->fontSize(), 18);
    EXPECT_EQ(label->position(), (engine::Vec2{13, rows[i - 1].middle}));
    EXPECT_EQ(label->parent(), s.strip.get());
  }
}

// Calls the bounds function alone, on positions left by one build, so only the window and the zoom
// flag differ between cases.
TEST(CapitalView, BoundsByWindowAndZoom) {
  Environment env;
  Screen s(env, {{1, 7, 100, 20}, {2, 6, 80, 0}, {3, 0, 50, 30}}, 40, 1, 1, 3);
  s.deliver();
  // The content's x may run from `right` to `left`: unzoomed both are 150, so it cannot move
  // sideways, while at 450 wide they are 450 / 2 = 225 and 300 - 225 = 75. `top` and `bottom`
  // limit y by the edges of the window's first and last row.
  struct Case {
    int start, end;
    bool zoomed;
    double left, right, top, bottom;
  };
  // H 370, W 300, zoomed width 450, view 400 tall, margin 70 at the map's end.
  const Case cases[] = {
      {1, 3, false, 150, 150, 0, 370 - (30 - 70) - 400},
      {2, 2, false, 150, 150, 370 - 230, 370 - 130 - 400},
      {1, 3, true, 225, 75, 0, 1.5 * (370 - 30 + 70) - 400},
      {2, 2, true, 225, 75, 1.5 * (370 - 230), 1.5 * (370 - 130) - 400},
  };
  for (const Case& c : cases) {
    s.set("startLine", c.start);
    s.set("endLine", c.end);
    s.set("isScaleAdd", c.zoomed);
    getTopAndButtomEndPy(s.parame, s.content);
    EXPECT_EQ(s.n("leftEndPx"), c.left) << c.start << c.zoomed;
    EXPECT_EQ(s.n("rightEndPx"), c.right) << c.start << c.zoomed;
    EXPECT_DOUBLE_EQ(s.n("topEndPy"), c.top) << c.start << c.zoomed;
    EXPECT_DOUBLE_EQ(s.n("buttomEndPy"), c.bottom) << c.start << c.zoomed;
  }
  // From the last case: 1.5 * (370 - 230) = 210 and 1.5 * (370 - 130) - 400 = -40.
  EXPECT_EQ(env.consoleLines().back(), "上下坐标\t210\t-40");

  // Without a banner band the top bound is the top edge of row 1, and no banner is made.
  Environment env2;
  Screen plain(env2, {{1, 7, 100, 20}}, 0, 1, 1, 2);
  plain.deliver();
  EXPECT_EQ(plain.n("topEndPy"), 0);
  EXPECT_EQ(plain.at("itemsPyTop", Value(1)), plain.n("scrollSizeH"));
  EXPECT_TRUE(tab(plain.parame, "disitems")->get(Value(-1)).isNil());
}

// An item belongs to a slot, not to a row: when the window moves, the item in a slot is placed and
// filled again for another row. New items are made only when a window needs more slots than any
// before it.
TEST(CapitalView, ItemsArePooledBySlotAndMadeOnce) {
  Environment env;
  Screen s(env);
  s.deliver();  // rows 1 to 10: two special rows, eight ordinary
  EXPECT_EQ(env.app().modules().made().size(), 10u);
  EXPECT_EQ(tab(s.parame, "spitems")->size(), 2u);
  EXPECT_EQ(tab(s.parame, "items")->size(), 8u);
  // Ordinary slots start after the special rows, so row 3 has slot 1 and row 10 slot 8.
  EXPECT_EQ(s.at("lineToIndex", Value(3)), 1);
  EXPECT_EQ(s.at("lineToIndex", Value(10)), 8);
  const Node::Ptr first = s.node("items", Value(1));

  s.set("startLine", 6);
  s.set("endLine", 15);
  s.filled.clear();
  s.deliver();  // below the special rows: slots 1 to 10 of the ordinary pool
  // The window 6 to 15 has ten ordinary rows against the eight items at hand, so two are made: 10
  // + 2 = 12.
  EXPECT_EQ(env.app().modules().made().size(), 12u);
  EXPECT_EQ(s.node("items", Value(1)), first);
  EXPECT_EQ(s.at("lineToIndex", Value(6)), 1);
  EXPECT_EQ(first->position().y, s.at("itemsPy", Value(6)));
  ASSERT_EQ(s.filled.size(), 10u);
  EXPECT_EQ(s.filled[0].lv, Value(2));  // a row-2 layout serves a level-2 row...
  EXPECT_EQ(s.filled[9].lv, Value(4));
  // The two special items are kept but hidden while their rows lie outside the window, which is
  // why the way back makes nothing.
  for (int i = 1; i <= 2; ++i) EXPECT_FALSE(s.node("spitems", Value(i))->isVisible());

  s.set("startLine", 1);
  s.set("endLine", 10);
  s.deliver();  // back: nothing new, slots 9 and 10 unused
  EXPECT_EQ(env.app().modules().made().size(), 12u);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(s.node("items", Value(i))->isVisible(), i <= 8) << i;
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(s.node("spitems", Value(i))->isVisible());
  // Labels: ten, reused.
  EXPECT_EQ(tab(s.parame, "lineItems")->size(), 10u);
  EXPECT_EQ(s.strip->children().size(), 10u);
}

// With two special rows the banner shows as long as the window still holds one of them: start 2
// shows it, start 3 does not.
TEST(CapitalView, BannerFollowsTheSpecialRows) {
  Environment env;
  Screen s(env);
  s.deliver();
  const Node::Ptr banner = s.node("disitems", Value(-1));
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->isVisible());
  const int starts[] = {3, 2, 6, 1};
  const bool shown[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    s.set("startLine", starts[i]);
    s.set("endLine", starts[i] + 9);
    s.deliver();
    EXPECT_EQ(banner->isVisible(), shown[i]) << starts[i];
  }
}

// --- paging -------------------------------------------------------------------

TEST(CapitalView, PagingShiftsTheWindowAndFetchesAtTheEnds) {
  // A window before and after one call of getDataLine. `toLvLine` serves twice: it is the expected
  // value of that field and, through being 0 or not, tells whether a fetch and its two flags are
  // expected.
  struct Case {
    bool down;
    int start, end;
    int wantStart, wantEnd;
    int toLvLine;  // 0: nothing fetched
  };
  // O = 5, I = 10, P = 1, A = 30.
  const Case cases[] = {
      {true, 1, 10, 6, 15, 6},  {true, 1, 4, 1, 9, 1},     {true, 6, 28, 8, 30, 10},
      {true, 11, 28, 1, 30, 3}, {true, 21, 30, 21, 30, 0}, {false, 11, 20, 6, 15, 6},
      {false, 4, 13, 1, 10, 1}, {false, 8, 12, 3, 12, 3},  {false, 1, 10, 1, 10, 0},
  };
  // Down, the end moves by 5 but stops at 30: 1-10 becomes 6-15, and 28 becomes 30. Up, the start
  // moves by 5 but stops at 1 and the end is set to ten rows: 8-12 becomes 3-12. The starts for an
  // end cut off at 30 are fixed by value, as 6-28 gives 8 and 11-28 gives 1. A window already at
  // the map's end or start stays as it is.
  for (const Case& c : cases) {
    const TableRef sp = Table::make();
    const std::pair<const char*, Value> init[] = {
        {"oneTimeLine", 5}, {"initLine", 10},       {"spLine", 1},
        {"allLine", 30},    {"startLine", c.start}, {"endLine", c.end},
        {"toLv", 0},        {"isScaleing", false},  {"isGetBuildListing", false}};
    for (const auto& [k, v] : init) sp->set(key(k), v);
    const TableRef parame = Table::make();
    parame->set(key("simpleParames"), Value(sp));
    int calls = 0;
    getDataLine(c.down, Value(parame), zero::Function::make([&](std::span<const Value>) {
                  ++calls;
                  return Results{};
                }));
    const std::string what =
        (c.down ? "down " : "up ") + std::to_string(c.start) + "-" + std::to_string(c.end);
    EXPECT_EQ(sp->get(key("startLine")), Value(c.wantStart)) << what;
    EXPECT_EQ(sp->get(key("endLine")), Value(c.wantEnd)) << what;
    EXPECT_EQ(calls, c.toLvLine ? 1 : 0) << what;
    EXPECT_EQ(sp->get(key("isInButtomOrTop")), Value(c.toLvLine != 0)) << what;
    EXPECT_EQ(sp->get(key("isGetBuildListing")), Value(c.toLvLine != 0)) << what;
    if (c.toLvLine) {
      EXPECT_EQ(sp->get(key("toLvLine")), Value(c.toLvLine)) << what;
    }
  }
}

// The functions must work on plain tables and on typed records alike, and must create the position
// tables where the state has none.
TEST(CapitalView, RecordsServeAsTheState) {
  // Tables for the state and its scalars, typed records for the level list.
  const TableRef parame = Table::make();
  const TableRef sp = Table::make();
  const std::pair<const char*, Value> init[] = {{"oneTimeLine", 5},
                                                {"initLine", 10},
                                                {"spLine", 1},
                                                {"allLine", 30},
                                                {"startLine", 1},
                                                {"endLine", 10},
                                                {"toLv", 0},
                                                {"bu", 5},
                                                {"scrollSizeW", 8},
                                                {"isScaleing", false},
                                                {"isGetBuildListing", false}};
  for (const auto& [k, v] : init) sp->set(key(k), v);
  parame->set(key("simpleParames"), Value(sp));
  zero::RecordRef state = schema::quorin_data().sc.new_();
  Value cfg = state->get("jingcheng").asRecord()->get("sevCfg").asArray()->append();
  zero::Record& level = *cfg.asRecord()->get("list").asArray()->append().asRecord();
  level.set("lv", Value(1));
  level.set("count", Value(12));
  parame->set(key("jcConf"), cfg);
  initJCScrollViewSize(Value(parame), nullptr, nullptr, nullptr);
  // No `lvItemSizes` here, so the two rows of the 12 buildings add no height and only the banner's
  // 5 is left. The rows still get positions, as the size of `itemsPy` shows.
  EXPECT_EQ(sp->get(key("scrollSizeH")), Value(5));  // rows of no known height
  ASSERT_TRUE(parame->get(key("itemsPy")).asTable());
  EXPECT_EQ(parame->get(key("itemsPy")).asTable()->size(), 2u);
  getDataLine(true, Value(parame), nullptr);
  EXPECT_EQ(sp->get(key("startLine")), Value(6));
  EXPECT_EQ(sp->get(key("isGetBuildListing")), Value(true));
  // A typed record keeps its declared fields' forms and takes others as extras.
  initJCScrollViewSize(cfg, nullptr, nullptr, nullptr);
  EXPECT_EQ(cfg.asRecord()->get("type"), Value(0));
  EXPECT_TRUE(cfg.asRecord()->extra("itemsPy"));
}

// A running zoom, an open request or a pin to the top each suffice to stop paging, so each is set
// alone.
TEST(CapitalView, PagingWaitsForZoomFetchAndPin) {
  for (const char* blocker : {"isScaleing", "isGetBuildListing", "toLv"}) {
    const TableRef sp = Table::make();
    for (const char* k : {"isScaleing", "isGetBuildListing"}) sp->set(key(k), false);
    sp->set(key("toLv"), 0);
    sp->set(key(blocker), std::string_view(blocker) == "toLv" ? Value(3) : Value(true));
    sp->set(key("startLine"), 1);
    sp->set(key("endLine"), 10);
    sp->set(key("allLine"), 30);
    sp->set(key("oneTimeLine"), 5);
    const TableRef parame = Table::make();
    parame->set(key("simpleParames"), Value(sp));
    int calls = 0;
    getDataLine(true, Value(parame), zero::Function::make([&](std::span<const Value>) {
                  ++calls;
                  return Results{};
                }));
    EXPECT_EQ(calls, 0) << blocker;
    // The flag was never set in this table, so false rather than nil shows that a blocked call
    // still writes it.
    EXPECT_EQ(sp->get(key("isInButtomOrTop")), Value(false)) << blocker;
    EXPECT_EQ(sp->get(key("endLine")), Value(10)) << blocker;
  }
}

// --- touch and the per-frame step ----------------------------------------------

TEST(CapitalView, AMoveCountsOnlyBeyondTenPoints) {
  Environment env;
  Screen s(env);
  s.deliver();
  // The straight distance from the touch-down point counts, and it must exceed 10: (6, -8) is
  // exactly 10 and no move, while (8, 7) is about 10.6 and is one, though neither part reaches 10.
  const struct {
    double dx, dy;
    bool moved;
  } cases[] = {{10, 0, false}, {6, -8, false}, {0, 10, false},
               {11, 0, true},  {0, -11, true}, {8, 7, true}};
  for (const auto& c : cases) {
    EXPECT_TRUE(s.touch().touchDown({100, 300}));
    EXPECT_FALSE(s.on("isPress"));
    EXPECT_EQ(s.n("downX"), 100);
    s.touch().touchMove({100 + c.dx, 300 + c.dy});
    EXPECT_EQ(s.on("isMove"), c.moved) << c.dx << "," << c.dy;
    EXPECT_EQ(s.n("moveX"), 100 + c.dx);
    s.touch().touchUp({100 + c.dx, 300 + c.dy});
    // Release resets both flags, which lets the next case start afresh on the same screen.
    EXPECT_TRUE(s.on("isPress"));
    EXPECT_FALSE(s.on("isMove"));
  }
}

// Only the first finger steers. Its cancel leaves `isPress` false, so the map goes on treating it
// as held down.
TEST(CapitalView, ASecondFingerIsClaimedButIgnoredAndACancelIsNoRelease) {
  Environment env;
  Screen s(env);
  s.deliver();
  s.touch().touchDown({100, 300}, 0);
  EXPECT_TRUE(s.touch().touchDown({5, 5}, 1));  // claimed, but changes nothing
  EXPECT_EQ(s.n("downX"), 100);
  EXPECT_EQ(s.n("lastY"), 300);
  s.touch().touchCancel({5, 5}, 1);
  s.touch().touchCancel({100, 300}, 0);  // not handled: the finger counts as down
  EXPECT_FALSE(s.on("isPress"));
}

// While the finger is down the content takes over its whole movement each frame, and the speed for
// the later glide is averaged on the side.
TEST(CapitalView, FollowsTheFingerThenGlides) {
  Environment env;
  Screen s(env);
  s.deliver();
  s.touch().touchDown({100, 300});
  // A frame passes between the touch and the first move, so that the move of 30 is measured from
  // the touch-down point.
  s.frames(1);
  s.touch().touchMove({100, 330});
  s.frames(1);
  EXPECT_EQ(s.n("leadY"), 30);
  EXPECT_EQ(s.n("oneSpeedY"), 30);
  // The new speed is the mean of the old one and the frame's movement: (0 + 30) / 2 = 15, then (15
  // + 30) / 2 = 22.5.
  EXPECT_EQ(s.n("speedY"), 15);
  EXPECT_EQ(s.content->position().y, 30);
  EXPECT_EQ(s.strip->position().y, 30);
  s.touch().touchMove({140, 360});
  s.frames(1);
  EXPECT_EQ(s.n("leadY"), 60);
  EXPECT_EQ(s.n("speedY"), 22.5);
  EXPECT_EQ(s.n("leadX"), 150);  // unzoomed, x stays on the anchor
  EXPECT_EQ(s.content->position().x, 150);
  // The anchor tracks the content point on the view's top edge.
  EXPECT_DOUBLE_EQ(*tab(s.parame, "oldAnchorPoint")->get(key("y")).asNumber(),
                   1 - 60 / s.n("scrollSizeH"));
  s.touch().touchUp({140, 360});
  s.frames(1);
  // After release the speed loses its two percent first and is then added: 60 + 22.05 = 82.05.
  EXPECT_DOUBLE_EQ(s.n("leadY"), 60 + 22.5 * 0.98);
}

// Writing `leadY` and `speedY` directly stands in for a fling. The speed shrinks before it is
// applied, so the first frame moves by 9.8 and not by 10.
TEST(CapitalView, InertiaLosesTwoPercentAFrame) {
  Environment env;
  Screen s(env);
  s.deliver();
  s.set("leadY", 100);
  s.set("speedY", 10);
  s.frames(1);
  EXPECT_DOUBLE_EQ(s.n("speedY"), 9.8);
  EXPECT_DOUBLE_EQ(s.n("leadY"), 109.8);
  s.frames(1);
  EXPECT_DOUBLE_EQ(s.n("speedY"), 9.604);
  EXPECT_DOUBLE_EQ(s.n("leadY"), 119.404);
  EXPECT_DOUBLE_EQ(s.content->position().y, 119.404);
}

TEST(CapitalView, EndsClampAndFetchOnce) {
  Environment env;
  Screen s(env);
  s.deliver();
  EXPECT_EQ(s.n("topEndPy"), 0);
  // The map is 2040 high and row 10 ends at 880, so the bound is 2040 - 880 - 400 = 760.
  EXPECT_EQ(s.n("buttomEndPy"), 760);  // row 10's bottom edge on the view's bottom edge
  s.set("leadY", -50);
  s.frames(1);  // at the top of rows 1 to 10: nothing to fetch
  EXPECT_EQ(s.n("leadY"), 0);
  EXPECT_FALSE(s.on("isInButtomOrTop"));
  EXPECT_EQ(s.fetches, 0);
  s.set("speedY", 2000);
  // The first frame's 1960 already passes the end. The two further frames check that the open
  // request blocks a second one; the bound stays at 760 until new rows are built.
  s.frames(3);
  EXPECT_EQ(s.n("leadY"), 760);
  EXPECT_EQ(s.fetches, 1);  // one request until the screen answers
  EXPECT_EQ(s.n("endLine"), 15);
  EXPECT_EQ(s.n("speedY"), 2000 * 0.98 * 0.98 * 0.98);  // a clamp keeps the speed
  s.deliver();
  // Row 15 ends 1610 below the map's top, being 60 + 240 + 500 + 410 + 5 * 80, so the bound for
  // the new window is 1210.
  EXPECT_EQ(s.n("buttomEndPy"), 2040 - (2040 - 1610) - 400);
}

// A `toLv` other than 0 holds the content on the top bound of the window, whatever `leadY` was.
// Row 6 starts 600 below the map's top, so 500 is pulled to 600.
TEST(CapitalView, PinnedToTheTopUntilAFingerIsDown) {
  Environment env;
  Screen s(env);
  s.set("startLine", 6);
  s.set("endLine", 15);
  s.deliver();
  s.set("toLv", 1);
  s.set("leadY", 500);
  s.frames(2);
  EXPECT_EQ(s.n("leadY"), s.n("topEndPy"));
  EXPECT_EQ(s.fetches, 0);  // pinned at the top: no paging
  // The pin blocks paging, so it has to go before the top end can ask for the rows above; one
  // frame with the finger down clears it.
  s.touch().touchDown({10, 10});
  s.frames(1);
  EXPECT_EQ(s.n("toLv"), 0);
  s.frames(1);  // now the top end pages up
  EXPECT_EQ(s.fetches, 1);
  EXPECT_EQ(s.n("startLine"), 1);
}

// --- zoom ---------------------------------------------------------------------

TEST(CapitalView, ZoomAnimatesAndIsIgnoredDuringAFetch) {
  Environment env;
  Screen s(env);
  s.deliver();
  // A zoom during an open request is dropped, not put off: neither the flag nor an action may
  // appear.
  s.set("isGetBuildListing", true);
  (*s.zoom)({s.parame, Value(s.container), Value(s.content), Value(s.strip)});
  EXPECT_FALSE(s.on("isScaleAdd"));
  EXPECT_EQ(env.context().scheduler().runningActions(), 0u);
  s.set("isGetBuildListing", false);

  (*s.zoom)({s.parame, Value(s.container), Value(s.content), Value(s.strip)});
  EXPECT_TRUE(s.on("isScaleAdd"));
  EXPECT_TRUE(s.on("isScaleing"));
  EXPECT_EQ(s.n("leadY"), 0);
  EXPECT_EQ(s.n("leftEndPx"), 225);
  // An end reached during the zoom fetches once the zoom is over.
  s.set("leadY", 5000);
  int clearedAt = 0;
  // Checks each frame, since the request must not go out while `isScaleing` is still set, even
  // though `leadY` is far beyond the end.
  for (int f = 1; f <= 25; ++f) {
    s.frames(1);
    if (!clearedAt && !s.on("isScaleing")) clearedAt = f;
    if (!clearedAt) {
      EXPECT_EQ(s.fetches, 0) << f;
    }
  }
  EXPECT_EQ(clearedAt, 21);  // 0.35 s
  EXPECT_EQ(s.fetches, 1);
  EXPECT_EQ(s.content->scaleX(), 1.5);
  EXPECT_EQ(s.strip->scaleY(), 1.5);
  EXPECT_EQ(s.strip->anchorPoint(), (engine::Vec2{0, 1}));

  // Zooming out brings the content back to the view's width at W * anchor x.
  s.deliver();
  tab(s.parame, "oldAnchorPoint")->set(key("x"), num(0.25));
  jcAddScaleScrollNew(s.parame, s.container, s.content, s.strip);
  EXPECT_FALSE(s.on("isScaleAdd"));
  // 300 * 0.25, and the position is set at once, before a frame has run.
  EXPECT_EQ(s.n("leadX"), 75);
  EXPECT_EQ(s.content->position().x, 75);
  s.frames(21);
  EXPECT_EQ(s.content->scaleX(), 1);
  EXPECT_FALSE(s.on("isScaleing"));
}

// With `jdLine` and `jdIndex` set, the first build itself zooms in, without animation, and brings
// that building into view.
TEST(CapitalView, ZoomStraightToARow) {
  struct Case {
    int line, index;
    const char* end;  // "right", "left" or "middle"
  };
  // Of the six places in a row, 1 to 3 lead to the left end and 4 to 6 to the right end. Row 1,
  // one of the two special rows, goes to the middle even with index 6.
  const Case cases[] = {{5, 4, "right"}, {5, 5, "right"}, {5, 6, "right"}, {5, 1, "left"},
                        {5, 2, "left"},  {5, 3, "left"},  {1, 6, "middle"}};
  for (const Case& c : cases) {
    Environment env;
    Screen s(env);
    s.set("jdLine", c.line);
    s.set("jdIndex", c.index);
    s.deliver();
    EXPECT_TRUE(s.on("isScaleAdd"));
    EXPECT_FALSE(s.on("isScaleing"));  // at once, no animation
    EXPECT_EQ(s.content->scaleX(), 1.5);
    EXPECT_EQ(s.strip->scaleX(), 1.5);
    const double want = std::string_view(c.end) == "right"  ? 75
                        : std::string_view(c.end) == "left" ? 225
                                                            : 150;
    EXPECT_EQ(s.n("leadX"), want) << c.line << "/" << c.index;
    const double H = s.n("scrollSizeH");
    // The row's top edge ends up 100 below the view's top edge: row 5 starts at 1540, so 1.5 * 500
    // - 100 = 650. It is read before a frame runs, because row 1 gives 1.5 * 60 - 100 = -10, which
    // the step would clamp to the top bound 0.
    EXPECT_DOUBLE_EQ(s.n("leadY"), 1.5 * (H - s.at("itemsPyTop", Value(c.line))) - 100);
    s.frames(1);
    EXPECT_EQ(s.content->position().x, want);
  }
}

// --- rebuilds, faults and the life of the map -------------------------------------

TEST(CapitalView, ARebuildDrivesTheRecordOnce) {
  // Building again must replace the touch listener and the per-frame step rather than add another.
  // A second step would move and slow the content twice a frame.
  Environment env;
  Screen s(env);
  s.deliver();
  s.set("isReUpdateInfo", true);
  s.content->setScale(1.5);
  s.set("isScaleAdd", true);
  s.deliver();
  s.deliver();
  EXPECT_EQ(s.content->touchListeners().size(), 1u);
  EXPECT_EQ(env.context().scheduler().scheduledUpdates(), 1u);
  EXPECT_EQ(s.container->updatePriority(), 0);
  // The build resets the scale on the node but leaves the zoom flag to its owner, so the two
  // differ here until the test clears the flag.
  EXPECT_EQ(s.content->scaleX(), 1);  // back to scale 1, the zoom flag kept
  EXPECT_TRUE(s.on("isScaleAdd"));
  s.set("isScaleAdd", false);
  s.touch().touchDown({0, 0});
  s.frames(1);
  s.touch().touchMove({0, 40});
  s.frames(1);
  EXPECT_EQ(s.n("leadY"), 40);  // one step a frame, not two
  const auto lines = env.consoleLines();
  // One line from each of the three builds: the set-up ran each time, yet only one listener is
  // left.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "setJcScrollViewTouchEvent设置"), 3);
}

// A faulty entry costs only its own item; the other rows are still built, and touch, glide and
// zoom must run on the same state afterwards.
TEST(CapitalView, MissingRowsLevelsAndSlotsDoNothingForThatEntry) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto datas = [](Screen& s) { return tab(s.parame, "datas"); };
  // `spoil` runs after the good rows were filled in and before the first build. `items` counts
  // those of one build out of ten rows: a level 2 without a layout loses rows 3 to 7 and leaves 5,
  // while missing sizes or pools cost none.
  struct Case {
    const char* what;
    std::function<void(Screen&)> spoil;
    std::size_t items;  // row items filled by one build
  };
  const Case cases[] = {
      {"a row beyond the map",
       [&](Screen& s) { datas(s)->get(Value(3)).asRecord()->set("line", Value(99)); }, 9},
      {"a row without buildings",
       [&](Screen& s) {
         const TableRef bare = Table::make();
         bare->set(key("line"), Value(4));
         datas(s)->set(Value(4), Value(bare));
       },
       9},
      {"a row that is no record", [&](Screen& s) { datas(s)->set(Value(2), Value(7)); }, 9},
      {"a line of NaN",
       [&](Screen& s) { datas(s)->get(Value(5)).asRecord()->set("line", Value(nan)); }, 9},
      {"a level without a layout name",
       [](Screen& s) { tab(s.parame, "itemName")->set(Value(2), Value()); }, 5},
      {"a layout that does not exist",
       [](Screen& s) { tab(s.parame, "itemName")->set(Value(2), Value("none")); }, 5},
      {"no rows", [](Screen& s) { s.parame.asTable()->set(key("datas"), Value()); }, 0},
      {"no level list", [](Screen& s) { s.parame.asTable()->set(key("jcConf"), Value()); }, 0},
      {"no sizes", [](Screen& s) { s.parame.asTable()->set(key("lvItemSizes"), Value()); }, 10},
      {"no pools",
       [](Screen& s) {
         for (const char* f : {"items", "spitems", "lineToIndex", "disitems", "lineItems"})
           s.parame.asTable()->set(key(f), Value());
       },
       10},
      {"a NaN height",
       [nan](Screen& s) {
         tab(s.parame, "lvItemSizes")->get(Value(2)).asTable()->set(key("height"), Value(nan));
       },
       10},
      {"an end with no slot", [](Screen& s) { s.set("endLine", 40); }, 10},
      {"a start of NaN", [nan](Screen& s) { s.set("startLine", nan); }, 10},
      {"a zoom to a row beyond the map",
       [](Screen& s) {
         s.set("jdLine", 99);
         s.set("jdIndex", "x");
       },
       10},
      {"special rows reaching past the start",
       [](Screen& s) {
         s.set("spLine", 4);
         s.set("startLine", 3);
         s.set("endLine", 12);
         s.fill();
       },
       10},
      {"no anchor point",
       [](Screen& s) { s.parame.asTable()->set(key("oldAnchorPoint"), Value()); }, 10},
  };
  for (const Case& c : cases) {
    Environment env;
    Screen s(env);
    s.fill();
    c.spoil(s);
    s.build();
    const std::size_t made = env.app().modules().made().size();
    // The second build meets the same faulty state. If a pool were not kept, or a failed slot made
    // again, the number of layouts made would rise.
    s.build();
    EXPECT_EQ(env.app().modules().made().size(), made) << c.what;  // pools do not grow
    // `filled` holds both builds, hence twice the count.
    EXPECT_EQ(s.filled.size(), 2 * c.items) << c.what;
    s.touch().touchDown({0, 0});
    // From here on nothing but the listener count is checked; the drag, the glide and the zoom are
    // run to show that they get through on the spoiled state.
    s.touch().touchMove({0, 50});
    s.frames(30);
    s.touch().touchUp({0, 50});
    s.frames(30);
    (*s.zoom)({s.parame, Value(s.container), Value(s.content), Value(s.strip)});
    s.frames(30);
    EXPECT_EQ(s.content->touchListeners().size(), 1u) << c.what;
  }
}

// Each function has to accept nil, a number, a string and an empty table as its state, together
// with null nodes and nodes that hang in no scene.
TEST(CapitalView, OddArgumentsDoNoHarmAndAHugeLevelStopsAtTheLargestMap) {
  Environment env;
  const Value odd[] = {Value(), Value(5), Value("parame"), Value(Table::make())};
  for (const Value& p : odd) {
    auto container = Node::create();
    env.context().scene()->addChild(container);
    auto zoom = upScrollList(container, nullptr, nullptr, nullptr, nullptr, nullptr, p);
    // Even without a usable state the caller gets a toggle it can call.
    ASSERT_TRUE(zoom);
    (*zoom)({p, Value(container), Value(), Value()});
    getDataLine(true, p, nullptr);
    getDataLine(false, p, nullptr);
    for (const auto& n : {Node::Ptr(), Node::create()}) {
      initJCScrollViewSize(p, container, n, n);
      setJcScrollViewTouchEvent(container, n, n, p, nullptr);
      getTopAndButtomEndPy(p, n);
      addLines(p, container, n);
      addJCItems(p, n, nullptr);
      addJCDisItems(p, n, nullptr);
      setJcNoUseItem(p);
      jcAddScaleScrollNew(p, container, n, n);
    }
    env.context().clock().stepFrames(30);
  }
  // A huge level stops at the largest map.
  const Value huge = zero::readJsonValue(
      R"({"simpleParames": {"scrollSizeW": 10}, "jcConf": {"list": [{"lv": 1, "count": 1e300}]},
          "lvItemSizes": {"1": {"height": 1}}})");
  // A count of 1e300 fits no integer, so the rows must be capped before counting. With 100,000
  // rows of height 1 and no banner the height is 100,000, which also shows that the JSON key "1"
  // is found for level 1.
  initJCScrollViewSize(huge, nullptr, nullptr, nullptr);
  EXPECT_EQ(tab(huge, "itemsPy")->size(), 100'000u);
  EXPECT_EQ(*tab(huge, "simpleParames")->get(key("scrollSizeH")).asNumber(), 100'000);
}

// Plays a whole visit on one screen, each part going on from the state the previous one left:
// drag, fling, paging down to the end and back, zoom, and removal.
TEST(CapitalView, SceneOfFourLevels) {
  Environment env;
  Screen s(env);
  s.deliver();
  ASSERT_TRUE(s.zoom);
  EXPECT_EQ(s.n("allLine"), 20);

  // Drag up by 300 over three frames: the content follows exactly.
  s.touch().touchDown({150, 100});
  for (int k = 1; k <= 3; ++k) {
    s.touch().touchMove({150, 100 + 100.0 * k});
    s.frames(1);
    EXPECT_EQ(s.content->position().y, 100 * k);
  }
  // Fling: release and glide to the bottom end of rows 1 to 10, then page down.
  s.touch().touchUp({150, 400});
  // By the averaging rule the release speed is 87.5, which glides for more than 4000 points if not
  // stopped, so the end at 760 is sure to be reached. The limit of 600 frames keeps a failure from
  // looping for ever.
  int f = 0;
  while (s.fetches == 0 && f < 600) s.frames(1), ++f;
  ASSERT_EQ(s.fetches, 1);
  EXPECT_EQ(s.n("leadY"), 760);
  EXPECT_EQ(s.n("startLine"), 6);
  EXPECT_EQ(s.n("endLine"), 15);
  s.frames(5);
  EXPECT_EQ(s.fetches, 1);  // waits for the screen
  s.deliver();

  // Keep flinging down to the map's end: the last page grows the window.
  for (int page = 0; page < 5 && s.n("endLine") < 20; ++page) {
    // The speed is set anew for each page, since the glide slows down and a short rest might not
    // reach the next end. deliver() must follow each request, or the next page would wait for
    // ever.
    s.set("speedY", 500);
    const int before = s.fetches;
    for (int k = 0; k < 600 && s.fetches == before; ++k) s.frames(1);
    ASSERT_EQ(s.fetches, before + 1);
    s.deliver();
  }
  EXPECT_EQ(s.n("endLine"), 20);
  EXPECT_EQ(s.n("startLine"), 11);
  s.set("speedY", 500);
  s.frames(30);  // at the map's end: nothing more
  EXPECT_EQ(s.n("leadY"), s.n("buttomEndPy"));
  // Row 20 ends at 30, above its level's gap. At the map's last row the margin of 70 is added, so
  // the bound is 2040 + 40 - 400 = 1680.
  EXPECT_EQ(s.n("buttomEndPy"), 2040 - (30 - 70) - 400);
  const int atEnd = s.fetches;
  EXPECT_FALSE(s.on("isInButtomOrTop"));

  // Drag back to the top and page up until the window starts at row 1.
  for (int page = 0; page < 6 && s.n("startLine") > 1; ++page) {
    // A negative speed moves towards the top; the window goes from 11 to 6 and then to 1.
    s.set("speedY", -800);
    const int before = s.fetches;
    for (int k = 0; k < 600 && s.fetches == before; ++k) s.frames(1);
    ASSERT_EQ(s.fetches, before + 1);
    s.deliver();
  }
  EXPECT_GT(s.fetches, atEnd);
  EXPECT_EQ(s.n("startLine"), 1);
  EXPECT_TRUE(s.node("disitems", Value(-1))->isVisible());

  // Zoom in and out with the returned toggle.
  (*s.zoom)({s.parame, Value(s.container), Value(s.content), Value(s.strip)});
  s.frames(21);
  EXPECT_EQ(s.content->scaleX(), 1.5);
  (*s.zoom)({s.parame, Value(s.container), Value(s.content), Value(s.strip)});
  s.frames(10);  // leave the zoom running

  // The screen goes: every step, listener and action goes with its nodes.
  s.container->removeFromParent();
  EXPECT_EQ(env.context().scheduler().scheduledUpdates(), 0u);
  EXPECT_EQ(env.context().scheduler().runningActions(), 0u);
  EXPECT_TRUE(s.content->touchListeners().empty());
  EXPECT_FALSE(s.container->isUpdateScheduled());
  // Copied by value, because v() returns a reference and one into the live table could not reveal
  // a change.
  const Value leadY = s.v("leadY");
  EXPECT_FALSE(s.touch().touchDown({150, 100}));
  s.frames(30);
  EXPECT_EQ(s.v("leadY"), leadY);
}

// --- paths and the helper table -------------------------------------------------

TEST(CapitalView, PathsFollowTheTypesFolderAndTheLevel) {
  // The type picks the folder, 1 to 4 having one each, and an unknown type such as 9 leaves that
  // part of the path empty. The level may be a number or a string. For dividers, level -1 is the
  // banner, whose path does not depend on the type.
  const struct {
    const char* fn;
    Value type, lv;
    bool isBreak;
    const char* want;
  } cases[] = {
      {"bg", 1, 3, false, "assetsRes/res/jingcheng/jc/bglv3.jpg"},
      {"bg", 4, "2", false, "assetsRes/res/jingcheng/guanyuan/bglv2.jpg"},
      {"build", 2, 5, false, "assetsRes/res/jingcheng/shuyuan/itemlv5.png"},
      {"build", 3, 5, true, "assetsRes/res/jingcheng/danyuan/itemlv5_B.png"},
      {"dis", 3, -1, false, "assetsRes/res/jingcheng/mainUi/bu.jpg"},
      {"dis", 2, 7, false, "assetsRes/res/jingcheng/shuyuan/fglv7.jpg"},
      {"dis", 9, 7, false, "assetsRes/res/jingcheng//fglv7.jpg"},
  };
  for (const auto& c : cases) {
    const std::string fn = c.fn;
    const std::string got = fn == "bg"      ? getJcItemBg(c.type, c.lv)
                            : fn == "build" ? getJcItemBuild(c.type, c.lv, c.isBreak)
                                            : getJcDisItemBg(c.type, c.lv);
    EXPECT_EQ(got, c.want);
  }
}

// Checks the names under which the functions are registered, and that each one called by name
// copes with missing arguments.
TEST(CapitalView, AllThirteenInTheTableTakeWhateverTheScreenPasses) {
  Environment env;
  const auto& ui = HelperTable::get();
  const std::set<std::string> thirteen = {"upScrollList",
                                          "jcAddScaleScrollNew",
                                          "getDataLine",
                                          "getTopAndButtomEndPy",
                                          "initJCScrollViewSize",
                                          "setJcScrollViewTouchEvent",
                                          "addLines",
                                          "addJCItems",
                                          "addJCDisItems",
                                          "setJcNoUseItem",
                                          "getJcItemBg",
                                          "getJcItemBuild",
                                          "getJcDisItemBg"};
  testing::expectEveryHelperOf("capital_view", thirteen, "the thirteen");
  // Through the table with no arguments at all: every parameter takes nil.
  for (const std::string& name : thirteen) {
    EXPECT_TRUE(ui->find(name)) << name;
    EXPECT_NO_THROW(ui->call(name, {})) << name;
  }
  // Calls by name return a list of results; the path is the first.
  EXPECT_EQ(ui->call("getJcItemBuild", {Value(1), Value(2), Value(true)}).at(0),
            Value("assetsRes/res/jingcheng/jc/itemlv2_B.png"));
}

TEST(CapitalViewCases, ThroughTheUiTool) { testing::runUiCases("capital_view.jsonl"); }

TEST(CapitalViewCases, EveryHelperHasACase) {
  testing::expectEveryHelperHasACase("capital_view.jsonl", "capital_view");
}

using Json = nlohmann::ordered_json;

// Runs the build through the JSON interface, where nodes, callbacks and layouts are described in
// the call and the changed state comes back as JSON.
TEST(CapitalView, ThroughTheUiTool) {
  // A build of rows 2 and 3, and 30 frames: the window's top lies below the
  // view's top edge, so the first frame pages up.
  const Json parame = Json::parse(R"({
    "simpleParames": {"scrollSizeW": 300, "addScale": 1.5, "scrollSizeWAddScale": 450,
      "stHeight": 150, "bu": 20, "allLine": 3, "spLine": 0, "oneTimeLine": 1, "initLine": 2,
      "startLine": 2, "endLine": 3, "isFirst": true, "isReUpdateInfo": false, "jdLine": null,
      "toLv": 0, "isPress": true, "isScaleAdd": false, "isScaleing": false,
      "isGetBuildListing": false, "isInButtomOrTop": false, "speedY": 10},
    "jcConf": {"type": 1, "list": [{"lv": 1, "count": 13}]},
    "lvItemSizes": {"1": {"height": 100}}, "buildLvDis": {"1": 10, "7": 0},
    "itemName": {"1": "row"}, "oldAnchorPoint": {"x": 0.5, "y": 1},
    "datas": [{"line": 2, "build": [{"lv": 1}]}, {"line": 3, "build": [{"lv": 1}]}],
    "itemsPy": {}, "itemsPyTop": {}, "linesPy": {}, "disPy": {}, "lvLines": {}, "items": {},
    "spitems": {}, "lineToIndex": {}, "disitems": {}, "lineItems": {}})");
  // An argument such as "$f" refers to the node or callback of that name under "env"; `parame` is
  // the seventh argument, hence index 6 in "args_after".
  Json call = {{"fn", "upScrollList"},
               {"args", {"$f", "$c", "$l", "$set", "$get", "$dis", parame}},
               {"env",
                {{"nodes",
                  {{"f", {{"kind", "node"}}},
                   {"c", {{"kind", "scrollView"}, {"parent", "f"}}},
                   {"l", {{"kind", "node"}, {"parent", "f"}}}}},
                 {"callbacks", {"set", "get", "dis"}},
                 {"layouts", {"jingcheng.row"}},
                 {"advance_frames", 30}}}};
  const Json out = tools::runUiCall(call.dump());
  ASSERT_FALSE(out.contains("error")) << out.dump();
  EXPECT_EQ(out["returns"][0], (Json{{"$function", true}}));
  EXPECT_EQ(out["layouts_made"], (Json{"jingcheng/row", "jingcheng/row"}));
  EXPECT_EQ(out["calls"]["set"], 2);
  EXPECT_EQ(out["calls"]["dis"], 2);  // the level's divider and the banner
  // One request in 30 frames, as the callback does not answer it and the open request holds back
  // further ones.
  EXPECT_EQ(out["calls"]["get"], 1);
  EXPECT_EQ(out["console"][0], "setJcScrollViewTouchEvent设置");
  const Json& after = out["args_after"][6];
  // 20 for the banner, three rows of 100 for 13 buildings and a gap of 10. Row 2 has its top edge
  // at 210, so the top bound of the window 2-3 is 330 - 210 = 120.
  EXPECT_EQ(after["simpleParames"]["scrollSizeH"], 330);
  EXPECT_EQ(after["simpleParames"]["startLine"], 1);
  EXPECT_EQ(after["simpleParames"]["endLine"], 2);
  EXPECT_EQ(after["simpleParames"]["leadY"], 120);  // the top of row 2 on the view's top edge
  // The keys run from 1 to 3 without a break, so the table comes out as a JSON array.
  EXPECT_EQ(after["itemsPy"], (Json{210, 110, 10}));
  EXPECT_EQ(out["nodes"]["c"]["children"].size(), 4u);  // two items, divider, banner

  const Json path = tools::runUiCall(R"({"fn": "getJcDisItemBg", "args": [2, 3]})");
  EXPECT_EQ(path["returns"], (Json{"assetsRes/res/jingcheng/shuyuan/fglv3.jpg"}));
  // The state leaves out `isScaleing` and `isGetBuildListing`; missing flags do not block paging.
  // From 4 the start stops at 1, and the end follows at 10.
  const Json paging = tools::runUiCall(
      R"({"fn": "getDataLine", "args": [false, {"simpleParames": {"startLine": 4, "endLine": 13,
          "oneTimeLine": 5, "initLine": 10, "spLine": 1, "allLine": 30, "toLv": 0}}, "$g"],
          "env": {"callbacks": ["g"]}})");
  EXPECT_EQ(paging["args_after"][1]["simpleParames"]["endLine"], 10);
  EXPECT_EQ(paging["calls"]["g"], 1);
}

}  // namespace
}  // namespace quorin::gameui
