// The counting helpers at growing counts: shuffle of an n-entry list,
// getCharNum of n characters, and randomx of n distinct numbers from a range
// of exactly n (every number drawn: the most repeats) and from a vast range.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/formatting.hpp>
#include <quorin/zero/table.hpp>

namespace gameui = quorin::gameui;
using quorin::zero::Table;
using quorin::zero::Value;

static void BM_Shuffle(benchmark::State& state) {
  gameui::Environment env;
  const auto n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) items.emplace_back(i);
    const Value list(Table::makeList(std::move(items)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(gameui::shuffle(list));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_Shuffle)->RangeMultiplier(10)->Range(100, 100'000)->Unit(benchmark::kMicrosecond);

static void BM_GetCharNum(benchmark::State& state) {
  gameui::Environment env;
  for (auto _ : state) benchmark::DoNotOptimize(gameui::getCharNum(3, state.range(0)));
}
BENCHMARK(BM_GetCharNum)
    ->Arg(6)
    ->Arg(1'000)
    ->Arg(gameui::kMaxDrawCount)
    ->Unit(benchmark::kMicrosecond);

static void BM_RandomxWholeRange(benchmark::State& state) {
  gameui::Environment env;
  const auto n = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(gameui::randomx(1, n, n));
}
BENCHMARK(BM_RandomxWholeRange)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(gameui::kMaxDrawCount)
    ->Unit(benchmark::kMicrosecond);

static void BM_RandomxVastRange(benchmark::State& state) {
  gameui::Environment env;
  const auto n = state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(gameui::randomx(INT64_MIN, INT64_MAX, n));
}
BENCHMARK(BM_RandomxVastRange)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(gameui::kMaxDrawCount)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
