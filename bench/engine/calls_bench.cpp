// One frame step in which N delayed calls, all made on one node, fall due
// together; the calls are made outside the timing.

#include <cstdint>

#include <benchmark/benchmark.h>

#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>

namespace {

using namespace quorin::engine;

void BM_DueCallsOnOneNode(benchmark::State& state) {
  const auto calls = static_cast<int>(state.range(0));
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  std::int64_t ran = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < calls; ++i) node->scheduleOnce([&ran] { ++ran; }, 0);
    state.ResumeTiming();
    ctx.clock().stepFrames(1);
  }
  if (ran != state.iterations() * calls) state.SkipWithError("a call did not run");
  state.SetItemsProcessed(ran);
}
BENCHMARK(BM_DueCallsOnOneNode)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Arg(80'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
