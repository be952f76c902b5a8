// Creating the palette from its description against deep-copying its
// finished tree: the two ways a screen can get a fresh set of templates.

#include <benchmark/benchmark.h>

#include <quorin/stu/registry.hpp>

namespace {

using quorin::stu::create;

void BM_CreateLibrary(benchmark::State& state) {
  create("chat/library");  // parse the description once, outside the loop
  for (auto _ : state) {
    auto result = create("chat/library");
    benchmark::DoNotOptimize(result.root().get());
  }
  state.counters["nodes"] = static_cast<double>(create("chat/library").root()->subtreeSize());
}
BENCHMARK(BM_CreateLibrary);

void BM_CloneLibraryTree(benchmark::State& state) {
  const auto finished = create("chat/library");
  for (auto _ : state) {
    auto copy = finished.root()->clone();
    benchmark::DoNotOptimize(copy.get());
  }
  state.counters["nodes"] = static_cast<double>(finished.root()->subtreeSize());
}
BENCHMARK(BM_CloneLibraryTree);

void BM_CreateNewMainView(benchmark::State& state) {
  create("activity/newAnniversary/newMainView");
  for (auto _ : state) {
    auto result = create("activity/newAnniversary/newMainView");
    benchmark::DoNotOptimize(result.root().get());
  }
}
BENCHMARK(BM_CreateNewMainView);

}  // namespace
