// The capital map's per-frame step with a window of 10 rows against one of
// 1,000 rows (one level of 6,000 buildings, 1,000 rows, rows 1 to N in the
// window): one frame of the engine's clock, in which the container's step
// runs. The step's cost must not depend on the window.

#include <string>

#include <benchmark/benchmark.h>

#include <quorin/engine/scroll_view.hpp>
#include <quorin/gameui/capital_view.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/zero/table.hpp>

namespace gameui = quorin::gameui;
namespace engine = quorin::engine;
using quorin::zero::Table;
using quorin::zero::TableRef;
using quorin::zero::Value;

namespace {

// Builds one map and keeps it alive for a whole benchmark run. The constructor hangs the nodes in
// the running scene, fills the parameter tables, calls upScrollList once and then sets the glide;
// after that the benchmarks drive it only through the clock and touches. env is declared first, so
// it is built before the nodes and tables and destroyed after them.
struct Map {
  gameui::Environment env;
  engine::Node::Ptr container = engine::Node::create();
  engine::ScrollView::Ptr content = engine::ScrollView::create();
  engine::Node::Ptr strip = engine::Node::create();
  TableRef parame = Table::make();
  TableRef sp = Table::make();

  // window must lie between 1 and the 1,000 rows of the whole list.
  explicit Map(int window) {
    env.context().scene()->addChild(container);
    container->addChild(content);
    container->addChild(strip);
    env.app().modules().addStandIn("jingcheng.row");
    // Fixed for both windows, so that the list's full length stays the same and only the rows held
    // in the window differ.
    const int rows = 1000;
    const std::pair<const char*, Value> scalars[] = {{"scrollSizeW", 300},
                                                     {"addScale", 1.5},
                                                     {"scrollSizeWAddScale", 450},
                                                     {"stHeight", 400},
                                                     {"bu", 60},
                                                     {"allLine", rows},
                                                     {"spLine", 0},
                                                     {"oneTimeLine", 5},
                                                     {"initLine", 10},
                                                     {"startLine", 1},
                                                     {"endLine", window},
                                                     {"isFirst", true},
                                                     {"toLv", 0},
                                                     {"isPress", true},
                                                     {"isScaleAdd", false},
                                                     {"isScaleing", false},
                                                     {"isGetBuildListing", false},
                                                     {"isInButtomOrTop", false}};
    for (const auto& [k, v] : scalars) sp->set(Value(k), v);
    // The member keeps sp reachable after it goes into parame: the glide is written, and leadY
    // read back, through it.
    parame->set(Value("simpleParames"), Value(sp));
    const TableRef level = Table::make(), list = Table::make(), conf = Table::make();
    level->set(Value("lv"), Value(1));
    level->set(Value("count"), Value(6 * rows));
    list->append(Value(level));
    conf->set(Value("list"), Value(list));
    parame->set(Value("jcConf"), Value(conf));
    const TableRef size = Table::make(), sizes = Table::make(), gaps = Table::make(),
                   names = Table::make(), anchor = Table::make(), datas = Table::make();
    size->set(Value("height"), Value(100));
    // Key 1 in sizes, gaps and names matches the lv of the only level and of each building.
    sizes->set(Value(1), Value(size));
    gaps->set(Value(1), Value(40));
    names->set(Value(1), Value("row"));
    anchor->set(Value("x"), Value(0.5));
    anchor->set(Value("y"), Value(1));
    // Counts from 1 up to and including window, so datas holds exactly the lines that startLine
    // and endLine name.
    for (int line = 1; line <= window; ++line) {
      const TableRef row = Table::make(), build = Table::make(), b = Table::make();
      b->set(Value("lv"), Value(1));
      build->append(Value(b));
      row->set(Value("line"), Value(line));
      row->set(Value("build"), Value(build));
      datas->append(Value(row));
    }
    parame->set(Value("lvItemSizes"), Value(sizes));
    parame->set(Value("buildLvDis"), Value(gaps));
    parame->set(Value("itemName"), Value(names));
    parame->set(Value("oldAnchorPoint"), Value(anchor));
    parame->set(Value("datas"), Value(datas));
    // Needs the filled tables and the attached nodes, so it comes after both; being in the
    // constructor, it stays out of the timed loop.
    gameui::upScrollList(container, content, strip, nullptr, nullptr, nullptr, Value(parame));
    // Glide without reaching an end, so that no paging step runs.
    sp->set(Value("topEndPy"), Value(-1e12));
    sp->set(Value("buttomEndPy"), Value(1e12));
    // Each end is 1e12 / 1e6 = a million times the speed away from zero.
    sp->set(Value("speedY"), Value(1e6));
  }
};

void BM_CapitalFrameStep(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  Map map(window);
  // Too few items would make the comparison of windows meaningless. SkipWithError does not return:
  // the loop below then runs no iterations, but the lines after it still run.
  if (map.content->children().size() < static_cast<std::size_t>(window))
    state.SkipWithError("the window's items were not made");
  for (auto _ : state) map.env.context().clock().stepFrames(1);
  benchmark::DoNotOptimize(map.sp->get(Value("leadY")));
  state.counters["items"] = static_cast<double>(map.content->children().size());
}
BENCHMARK(BM_CapitalFrameStep)->Arg(10)->Arg(1000);

// The same step while a finger is down.
void BM_CapitalFrameStepDragging(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  Map map(window);
  // Never lifted, so the finger stays down for every timed frame.
  map.env.context().touch().touchDown({0, 0});
  double y = 0;
  for (auto _ : state) {
    // Moves on by 1 each time, so no frame sees a resting finger: frame 3 is at y = 3. The time
    // measured covers the touchMove as well as the step.
    y += 1;
    map.env.context().touch().touchMove({0, y});
    map.env.context().clock().stepFrames(1);
  }
  benchmark::DoNotOptimize(map.sp->get(Value("leadY")));
}
BENCHMARK(BM_CapitalFrameStepDragging)->Arg(10)->Arg(1000);

}  // namespace
