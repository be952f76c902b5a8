// Asking a library of 10,000 modules for a name it does not hold: the error
// names the nearest modules, so every path is compared with the name.

#include <benchmark/benchmark.h>

#include <string>

#include <quorin/error.hpp>
#include <quorin/stu/layout_library.hpp>

namespace {

using quorin::stu::LayoutLibrary;

const LayoutLibrary& manyModules() {
  static const LayoutLibrary library = [] {
    LayoutLibrary l;
    for (int i = 0; i < 10000; ++i)
      l.registerModule("gen/group" + std::to_string(i % 97) + "/module" + std::to_string(i),
                       [] { return quorin::stu::LayoutDesc{}; });
    return l;
  }();
  return library;
}

// Arg: the name's length; a misspelt module path, padded with 'q'.
void BM_UnknownName(benchmark::State& state) {
  const LayoutLibrary& library = manyModules();
  std::string name = "gen/group3/modul17";
  name.resize(static_cast<std::size_t>(state.range(0)), 'q');
  std::size_t bytes = 0;
  for (auto _ : state) {
    try {
      library.description(name);
    } catch (const quorin::Error& e) {
      bytes = e.message().size();
    }
  }
  state.counters["message bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_UnknownName)->Arg(18)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
