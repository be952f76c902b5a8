// The `quorin ui` runner over the helper tests' case files (their "want"
// keys taken out), and one long line of arguments.

#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <quorin/tools/ui_calls.hpp>

namespace {

// The calls of a case file, one a line.
std::string calls(const std::string& file) {
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/tests/gameui/cases/" + file);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    auto call = nlohmann::ordered_json::parse(l);
    for (auto it = call.begin(); it != call.end();)
      it = it.key().starts_with("want") ? call.erase(it) : std::next(it);
    out += call.dump() + "\n";
  }
  return out;
}

void BM_UiCaseFile(benchmark::State& state, const std::string& file) {
  const std::string input = calls(file);
  for (auto _ : state) {
    std::istringstream in(input);
    std::ostringstream out, err;
    benchmark::DoNotOptimize(quorin::tools::runUiStream({}, in, out, err));
  }
}
BENCHMARK_CAPTURE(BM_UiCaseFile, formatting, std::string("formatting.jsonl"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UiCaseFile, paths, std::string("paths.jsonl"))->Unit(benchmark::kMillisecond);

// A call whose arguments are 100,000 numbers: parsing, reading and writing them.
void BM_UiLongArgs(benchmark::State& state) {
  std::string line = R"({"fn": "getIconUrl", "args": [1)";
  for (int i = 0; i < 100000; ++i) line += ", " + std::to_string(i);
  line += "]}";
  for (auto _ : state) benchmark::DoNotOptimize(quorin::tools::runUiCall(line));
}
BENCHMARK(BM_UiLongArgs)->Unit(benchmark::kMillisecond);

}  // namespace
