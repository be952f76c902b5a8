// Reading layout texts from 100 KB to 6 MB: the cost per byte should not
// grow with the text. Two shapes: a top node with many plain children (read
// and planned), and many empty objects under an unknown key (refused once
// the JSON is read).

#include <benchmark/benchmark.h>

#include <string>

#include <quorin/error.hpp>
#include <quorin/stu/description.hpp>

namespace {

const std::string kHead = R"({"module": "stu/bench/flat", "style": "plain", "file": "flat.json",
  "animation": {"duration": 0, "speed": 1},
  "root": {"kind": "node", "name": "Node", )";

// A layout of about `bytes` bytes: a top node with plain children.
std::string flatLayout(std::size_t bytes) {
  std::string text = kHead + R"("children": [)";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i) text += ", ";
    text += R"({"kind": "node", "name": "c)" + std::to_string(i) +
            R"(", "props": {"position": [1, 2]}})";
  }
  return text + "]}}";
}

// About `bytes` bytes of empty objects in a list under a key no layout has.
std::string unknownKeyLayout(std::size_t bytes) {
  std::string text = kHead + R"("extra": [)";
  while (text.size() < bytes) text += "{}, ";
  return text + "{}]}}";
}

void readLoop(benchmark::State& state, const std::string& text, bool valid) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(quorin::stu::parseLayout(text, "bench.json"));
      if (!valid) state.SkipWithError("accepted");
    } catch (const quorin::Error&) {
      if (valid) state.SkipWithError("refused");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(text.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Arg: the text's size in KB.
void BM_ReadFlatLayout(benchmark::State& state) {
  readLoop(state, flatLayout(static_cast<std::size_t>(state.range(0)) * 1000), true);
}
void BM_RefuseUnknownKey(benchmark::State& state) {
  readLoop(state, unknownKeyLayout(static_cast<std::size_t>(state.range(0)) * 1000), false);
}

BENCHMARK(BM_ReadFlatLayout)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseUnknownKey)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
