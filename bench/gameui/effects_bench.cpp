// One typewriter tick: a frame of the clock in which a flashText label shows
// its next character (a tick every frame), for texts of 32 and 1,024
// characters (ASCII and three-byte characters alternating); a frame with no
// work as the baseline.

#include <string>

#include <benchmark/benchmark.h>

#include <quorin/engine/text.hpp>
#include <quorin/gameui/effects.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/zero/table.hpp>

namespace gameui = quorin::gameui;
namespace engine = quorin::engine;

static void BM_FlashTextTick(benchmark::State& state) {
  gameui::Environment env;
  auto label = engine::Text::create();
  env.context().scene()->addChild(label);
  std::string txt;
  for (int i = 0; i < state.range(0); ++i) txt += (i % 2 ? "\xe4\xb8\xad" : "a");
  auto finished = [&] {
    const auto* r = label->value(gameui::kFlashText)->asTable();
    return r->get(quorin::zero::Value("idOver")) == quorin::zero::Value(true);
  };
  gameui::flashText(label, txt, 0.01, nullptr);
  for (auto _ : state) {
    env.context().clock().stepFrames(1);
    if (finished()) {
      state.PauseTiming();
      gameui::flashText(label, txt, 0.01, nullptr);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlashTextTick)->Arg(32)->Arg(1024);

static void BM_EmptyFrame(benchmark::State& state) {
  gameui::Environment env;
  env.context().scene()->addChild(engine::Text::create());
  for (auto _ : state) env.context().clock().stepFrames(1);
}
BENCHMARK(BM_EmptyFrame);
