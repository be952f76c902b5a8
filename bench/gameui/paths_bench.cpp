// Path builders against the bare concatenation of the same pieces into a
// std::string, for ids as numbers and as texts.

#include <array>
#include <string>

#include <benchmark/benchmark.h>

#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/paths.hpp>

namespace gameui = quorin::gameui;
using quorin::zero::Value;

namespace {

// Ids that the compiler cannot fold: 1 to 1024.
const std::array<int, 1024>& numbers() {
  // A function-local static, so the first call fills the array and later calls only return the
  // reference. The benchmarks call this inside the timed loop, where the first iteration of the
  // first user pays for the filling.
  static const std::array<int, 1024> ids = [] {
    std::array<int, 1024> a{};
    // Slot 0 holds 1 and slot 1023 holds 1024, so no id is zero.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int>(i) + 1;
    return a;
  }();
  return ids;
}

const std::array<std::string, 1024>& texts() {
  static const std::array<std::string, 1024> ids = [] {
    std::array<std::string, 1024> a;
    // Slot 0 becomes "s1" and slot 1023 "s1024"; the leading letter keeps each id from being a
    // plain number.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = "s" + std::to_string(i + 1);
    return a;
  }();
  return ids;
}

}  // namespace

static void BM_BuilderNumber(benchmark::State& state) {
  // The mask 1023 works because the array length, 1024, is a power of two: an index of 1024 wraps
  // to 0. Another length needs another mask here and in the other loops.
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(gameui::getServantFullIconUrl(numbers()[i++ & 1023]));
}
BENCHMARK(BM_BuilderNumber);

static void BM_ConcatNumber(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize("assetsRes/res/disciple/whole/" +
                             std::to_string(numbers()[i++ & 1023]) + ".png");
}
BENCHMARK(BM_ConcatNumber);

static void BM_BuilderText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(gameui::getServantFullIconUrl(texts()[i++ & 1023]));
}
BENCHMARK(BM_BuilderText);

// A text id is joined as it is, so this baseline has no std::to_string cost, unlike the number
// one.
static void BM_ConcatText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize("assetsRes/res/disciple/whole/" + texts()[i++ & 1023] + ".png");
}
BENCHMARK(BM_ConcatText);

// A row with a prefix and a suffix.
static void BM_BuilderPrefixSuffix(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(gameui::getHeroinesBtnPressImgUrl(numbers()[i++ & 1023]));
}
BENCHMARK(BM_BuilderPrefixSuffix);

// For id 7 the result is "assetsRes/res/activity/12/btn7_p.png". The pieces are literals here and
// do not follow a change in the builder.
static void BM_ConcatPrefixSuffix(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize("assetsRes/res/activity/12/btn" +
                             std::to_string(numbers()[i++ & 1023]) + "_p.png");
}
BENCHMARK(BM_ConcatPrefixSuffix);

// The same builder called by name through the helper table, for scale.
static void BM_BuilderThroughTable(benchmark::State& state) {
  // Fetched before the loop, so the timing covers the call by name and the wrapping of its
  // argument, but not getting the table.
  const auto& ui = gameui::HelperTable::get();
  std::size_t i = 0;
  for (auto _ : state) {
    const Value args[] = {Value(numbers()[i++ & 1023])};
    benchmark::DoNotOptimize(ui->call("getServantFullIconUrl", args));
  }
}
BENCHMARK(BM_BuilderThroughTable);
