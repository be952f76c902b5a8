// The quorin tool's per-command costs inside one process: one `quorin ui`
// call of a path builder (a fresh environment each time), and `quorin dump`
// of sc and cs into memory.

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include <quorin/tools/ui_calls.hpp>
#include "commands.hpp"

static void BM_UiPathBuilderCall(benchmark::State& state) {
  const std::string line = R"({"fn": "getYamenSkillUrl", "args": [12]})";
  for (auto _ : state) benchmark::DoNotOptimize(quorin::tools::runUiCall(line));
}
BENCHMARK(BM_UiPathBuilderCall)->Unit(benchmark::kMicrosecond);

static void BM_UiLocalTimeCall(benchmark::State& state) {
  // A call that reads local time in a named zone: the zone's calendar is made.
  const std::string line =
      R"({"fn": "reallyTime", "args": ["20240131"], "env": {"tz": "Asia/Shanghai"}})";
  for (auto _ : state) benchmark::DoNotOptimize(quorin::tools::runUiCall(line));
}
BENCHMARK(BM_UiLocalTimeCall)->Unit(benchmark::kMicrosecond);

static void BM_Dump(benchmark::State& state) {
  const std::vector<std::string> args{state.range(0) ? "cs" : "sc"};
  std::ostringstream err;
  for (auto _ : state) {
    std::ostringstream out;
    quorin::tools::runDump(args, out, err);
    benchmark::DoNotOptimize(out.tellp());
  }
  state.SetLabel(args[0]);
}
BENCHMARK(BM_Dump)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
