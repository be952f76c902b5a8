// One frame step of 10,000 running nodes that each run a MoveBy and a
// FadeOut, against the same interpolation applied to a plain array of
// 10,000 structs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>

namespace {

using namespace quorin::engine;

// The stated case is 10,000 nodes; 1,000 (in cache) shows the cost of the
// work itself.
constexpr int kNodes = 10'000;
// Long enough that no action ends while the benchmark runs.
constexpr double kSeconds = 100'000;

void BM_EngineFrame(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  Context ctx;
  for (int i = 0; i < nodes; ++i) {
    auto n = Node::create();
    n->setPosition({static_cast<double>(i), 0});
    ctx.scene()->addChild(n);
    n->runAction(MoveBy::create(kSeconds, {100, 50}));
    n->runAction(FadeOut::create(kSeconds));
  }
  for (auto _ : state) ctx.clock().stepFrames(1);
  const Node& last = *ctx.scene()->children().back();
  benchmark::DoNotOptimize(last.position());
  state.counters["actions"] = 2.0 * nodes;
  state.counters["running"] = static_cast<double>(last.numberOfRunningActions());
}
BENCHMARK(BM_EngineFrame)->Arg(kNodes)->Arg(1'000)->Unit(benchmark::kMicrosecond);

// The same work on plain data: a MoveBy (which keeps moves made meanwhile)
// and a FadeTo 0, each stepped by one frame.
struct Plain {
  double x, y;
  double startX, startY, prevX, prevY, dx, dy;
  int moveElapsed, moveFrames;
  std::uint8_t opacity, from, to;
  int fadeElapsed, fadeFrames;
};

// One frame of the plain array; kept out of line so that callgrind counts it
// per call, as it counts FrameClock::stepFrames.
[[gnu::noinline]] void plainFrame(std::vector<Plain>& items) {
  for (Plain& p : items) {
    ++p.moveElapsed;
    const double t = std::min(1.0, static_cast<double>(p.moveElapsed) / p.moveFrames);
    p.startX += p.x - p.prevX;
    p.startY += p.y - p.prevY;
    p.prevX = p.startX + p.dx * t;
    p.prevY = p.startY + p.dy * t;
    p.x = p.prevX;
    p.y = p.prevY;
    ++p.fadeElapsed;
    const double u = std::min(1.0, static_cast<double>(p.fadeElapsed) / p.fadeFrames);
    p.opacity =
        static_cast<std::uint8_t>(std::clamp(p.from + (p.to - p.from) * u, 0.0, 255.0) + 0.5);
  }
}

void BM_PlainArrayFrame(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const int frames = frameCount(kSeconds);
  std::vector<Plain> items(static_cast<std::size_t>(nodes));
  for (int i = 0; i < nodes; ++i) {
    Plain& p = items[static_cast<std::size_t>(i)];
    p = {static_cast<double>(i),
         0,
         static_cast<double>(i),
         0,
         static_cast<double>(i),
         0,
         100,
         50,
         0,
         frames,
         255,
         255,
         0,
         0,
         frames};
  }
  for (auto _ : state) {
    plainFrame(items);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(items.back().x);
  state.counters["actions"] = 2.0 * nodes;
}
BENCHMARK(BM_PlainArrayFrame)->Arg(kNodes)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace
