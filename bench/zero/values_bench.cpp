// Records given many extra fields of distinct names: each name is set once,
// then all are read back, on a fresh record each round.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <quorin/zero/value.hpp>

namespace {

using quorin::zero::Record;
using quorin::zero::RecordRef;
using quorin::zero::RecordType;
using quorin::zero::Value;

void BM_ExtraFields(benchmark::State& state) {
  static const RecordType type("Vo", {});
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) names.push_back("field" + std::to_string(i));
  for (auto _ : state) {
    RecordRef r = Record::make(type);
    for (std::size_t i = 0; i < n; ++i) r->setExtra(names[i], Value(static_cast<std::int64_t>(i)));
    for (const std::string& name : names) benchmark::DoNotOptimize(r->extra(name));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_ExtraFields)->Arg(1'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
