// A loader called directly against the same call through the helper table
// (name lookup, argument adapters, results).

#include <benchmark/benchmark.h>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/loaders.hpp>

namespace gameui = quorin::gameui;
using quorin::zero::Value;

// The baseline: the file is registered and the image made before the loop, so that only the loader
// call is timed.
static void BM_LoaderDirect(benchmark::State& state) {
  gameui::Environment env;
  env.files().addFile("assetsRes/res/a.png");
  auto img = quorin::engine::ImageView::create();
  for (auto _ : state) gameui::loadExternalTexture(img, "assetsRes/res/a.png");
}
BENCHMARK(BM_LoaderDirect);

static void BM_LoaderThroughTable(benchmark::State& state) {
  gameui::Environment env;
  env.files().addFile("assetsRes/res/a.png");
  const auto& ui = gameui::HelperTable::get();
  // Wrapped once, outside the loop, so the difference from the direct call is the table's own cost
  // and not that of making an image or a Value. The path is the one registered above.
  const Value args[] = {Value(quorin::engine::ImageView::create()), Value("assetsRes/res/a.png")};
  for (auto _ : state) benchmark::DoNotOptimize(ui->call("loadExternalTexture", args));
}
BENCHMARK(BM_LoaderThroughTable);
