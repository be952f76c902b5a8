// The platform services on their hot paths: a file-existence test, a local
// storage read and durable write, a local date-time to epoch seconds; and the
// default services made afresh, as each `quorin ui` call makes them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <quorin/engine/platform/file_service.hpp>
#include <quorin/engine/platform/local_storage.hpp>
#include <quorin/engine/platform/local_time.hpp>
#include <quorin/engine/platform/platform.hpp>
#include <quorin/engine/platform/random.hpp>

namespace platform = quorin::engine::platform;

static void BM_FileExistsInMemory(benchmark::State& state) {
  platform::DefaultFileService files;
  for (int i = 0; i < state.range(0); ++i)
    files.addFile("assetsRes/res/package/itemicon/" + std::to_string(i) + ".png");
  const std::string probe =
      "assetsRes/res/package/itemicon/" + std::to_string(state.range(0) / 2) + ".png";
  for (auto _ : state) benchmark::DoNotOptimize(files.isFileExist(probe));
}
BENCHMARK(BM_FileExistsInMemory)->Arg(10)->Arg(1000);

static void BM_StorageRead(benchmark::State& state) {
  platform::SqliteLocalStorage store;
  store.setBool("dressOff1001", true);
  for (auto _ : state) benchmark::DoNotOptimize(store.getBool("dressOff1001"));
}
BENCHMARK(BM_StorageRead);

static void BM_StorageDurableWrite(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("quorin_bench_" + std::to_string(::getpid()) + ".db");
  {
    platform::SqliteLocalStorage store(file.string());
    bool v = false;
    for (auto _ : state) store.setBool("dressOff1001", v = !v);
  }
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
}
BENCHMARK(BM_StorageDurableWrite)->Unit(benchmark::kMicrosecond);

static void BM_LocalToEpoch(benchmark::State& state) {
  platform::IcuLocalTime time("Asia/Shanghai");
  for (auto _ : state) benchmark::DoNotOptimize(time.toEpoch({2026, 12, 26, 12, 0, 0}));
}
BENCHMARK(BM_LocalToEpoch);

static void BM_RandomDraw(benchmark::State& state) {
  platform::DefaultRandom rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(rng.next(1, 100));
}
BENCHMARK(BM_RandomDraw);

static void BM_FreshPlatform(benchmark::State& state) {
  // Arg 1: the fresh services also convert a local time and write one key.
  const bool use = state.range(0) != 0;
  platform::PlatformOptions options;
  options.zone = "Asia/Shanghai";
  for (auto _ : state) {
    platform::Platform p(options);
    if (use) {
      benchmark::DoNotOptimize(p.time().toEpoch({2024, 1, 31, 12, 0, 0}));
      p.storage().setBool("k", true);
    }
  }
}
BENCHMARK(BM_FreshPlatform)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
