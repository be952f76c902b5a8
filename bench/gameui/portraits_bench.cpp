// A screen refresh: setServantImg on 100 widgets that already show their
// skeletal skin, against the same calls on 100 widgets of servants without a
// skin. The refresh must make no node; the counter "nodes_made" says so.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/app/app.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/portraits.hpp>
#include <quorin/zero/table.hpp>

namespace gameui = quorin::gameui;
namespace app = quorin::app;
using quorin::zero::Table;
using quorin::zero::Value;

namespace {

constexpr int kWidgets = 100;

// Each call makes a new table, so two dresses with the same id and step are equal in content but
// separate objects.
Value dress(int id, int step) {
  auto t = Table::make();
  t->set(Value("id"), Value(id));
  t->set(Value("step"), Value(step));
  return Value(t);
}

// The proxy registered at the path must really be an M: a cast to a reference throws std::bad_cast
// for another type.
template <class M>
M& memory(std::string_view path) {
  return dynamic_cast<M&>(*app::current().facade().getProxy(path));
}

// 100 servants on 100 image widgets in the scene; with `skinned`, each wears
// a stage-3 dress and its widget already shows the actor.
struct Screen {
  explicit Screen(bool skinned) {
    env.app().facade().serverinfo().uid = Value(42);
    auto& servants = memory<app::MemoryServantProxy>(app::ProxyPaths::servant);
    auto& dresses = memory<app::MemoryDressProxy>(app::ProxyPaths::dress);
    env.files().addFile(gameui::getTouMingPng(), {"", quorin::engine::Size{2, 2}});
    for (int i = 1; i <= kWidgets; ++i) {
      // Dress ids run from 401 to 500, apart from the servant ids 1 to 100; servant 7 wears dress
      // 407.
      const int did = 400 + i;
      auto vo = Table::make();
      vo->set(Value("heroid"), Value(i));
      if (skinned) {
        // The dress is entered under the servant's id, under its own id and in the servant's
        // table, each time as a separate table.
        servants.dressed[std::to_string(i)] = dress(did, 3);
        dresses.servantDress[std::to_string(did)] = dress(did, 3);
        vo->set(Value("skinVO"), dress(did, 3));
        env.files().addFile(gameui::getServantfullDressImgUrl(did),
                            {"", quorin::engine::Size{300, 400}});
      } else {
        env.files().addFile(gameui::getServantFullIconUrl(i), {"", quorin::engine::Size{300, 400}});
      }
      auto img = quorin::engine::ImageView::create();
      env.context().scene()->addChild(img);
      widgets.push_back(img);
      // Stored before the first call, so that call gets the same value that refresh passes later.
      vos.emplace_back(vo);
      gameui::setServantImg(img, vos.back());
    }
    // Runs one frame before the caller takes its node count, so work left for the next frame by
    // the first calls is not charged to the refresh.
    env.context().clock().stepFrames(1);
  }

  void refresh() {
    for (int i = 0; i < kWidgets; ++i) gameui::setServantImg(widgets[i], vos[i]);
  }
  std::size_t nodes() { return env.context().scene()->subtreeSize(); }

  // Declared first, so it is built before the constructor body uses it and destroyed after the
  // widgets and values below.
  gameui::Environment env;
  std::vector<quorin::engine::ImageView::Ptr> widgets;
  std::vector<Value> vos;
};

void run(benchmark::State& state, bool skinned) {
  Screen screen(skinned);
  // Taken once the constructor has dressed the widgets, so their first nodes belong to the
  // starting count.
  const std::size_t before = screen.nodes();
  for (auto _ : state) screen.refresh();
  // Outside the timed loop but before the count, so nodes that appear only on a frame step are
  // counted too.
  screen.env.context().clock().stepFrames(1);
  state.counters["nodes_made"] = static_cast<double>(screen.nodes() - before);
  // Each iteration makes 100 calls, so 1000 iterations in half a second report 200,000 calls per
  // second.
  state.counters["calls"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWidgets,
                                               benchmark::Counter::kIsRate);
  // Only the skinned run fails on a changed count; the other just reports its counter.
  if (skinned && screen.nodes() != before) state.SkipWithError("the refresh made nodes");
}

}  // namespace

static void BM_RefreshSkinnedWidgets(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_RefreshSkinnedWidgets);

static void BM_RefreshWidgetsWithoutSkin(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_RefreshWidgetsWithoutSkin);
