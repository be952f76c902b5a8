// One touch (down and up) on a chain of N nodes with a listener on every
// level that claims nothing, so that the touch is offered to all N: plain
// listeners whose began handler answers false, or buttons the touch misses.
// And one touch offered to N listeners of one node, each of which removes
// the next. The cost of each should be linear in N.

#include <cstddef>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/engine/button.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/touch.hpp>

namespace {

using namespace quorin::engine;

void BM_TouchDownChain(benchmark::State& state, bool widgets) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  Context ctx;
  Node* last = ctx.scene().get();
  for (std::size_t i = 0; i < depth; ++i) {
    Node::Ptr next;
    if (widgets) {
      auto b = Button::create();
      b->setContentSize({10, 10});
      next = b;
    } else {
      next = Node::create();
      auto l = std::make_shared<TouchListener>();
      l->onTouchBegan = [](const Touch&) { return false; };
      next->addTouchListener(std::move(l));
    }
    next->setPosition({1, 0});
    Node* raw = next.get();
    last->addChild(std::move(next));
    last = raw;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ctx.touch().touchDown({-100, -100}));
    ctx.touch().touchUp({-100, -100});
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * depth));
}
BENCHMARK_CAPTURE(BM_TouchDownChain, listeners, false)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TouchDownChain, widgets, true)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);

void BM_ListenersRemovingTheNext(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  std::vector<std::shared_ptr<TouchListener>> all(n);
  for (auto _ : state) {
    state.PauseTiming();
    node->removeAllTouchListeners();
    for (auto& l : all) l = std::make_shared<TouchListener>();
    for (std::size_t i = 0; i < n; ++i) {
      all[i]->onTouchBegan = [&all, &node, i, n](const Touch&) {
        if (i + 1 < n) node->removeTouchListener(all[i + 1].get());
        return false;
      };
      node->addTouchListener(all[i]);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(ctx.touch().touchDown({0, 0}));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ListenersRemovingTheNext)->Arg(20'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

}  // namespace
