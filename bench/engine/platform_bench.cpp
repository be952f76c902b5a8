// The platform services on their hot paths: a file-existence test (in memory
// and on disk, with an image's size and bytes read from disk), a local
// storage read and durable write, a local date-time to epoch seconds; and the
// default services made afresh, as each `quorin ui` call makes them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// A file four folders down a folder on disk: arg 0 tests it exists, 1 reads
// its image size, 2 reads its bytes.
static void BM_FileOnDisk(benchmark::State& state) {
  const auto root =
      std::filesystem::temp_directory_path() / ("quorin_bench_files_" + std::to_string(::getpid()));
  const std::string rel = "assetsRes/res/package/itemicon/5.png";
  std::filesystem::create_directories((root / rel).parent_path());
  {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0", 29);
    png.resize(4096, '\0');
    std::ofstream(root / rel, std::ios::binary) << png;
  }
  platform::DefaultFileService files;
  files.addFolder(root);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0:
        benchmark::DoNotOptimize(files.isFileExist(rel));
        break;
      case 1:
        benchmark::DoNotOptimize(files.imageSize(rel));
        break;
      default:
        benchmark::DoNotOptimize(files.readFile(rel));
        break;
    }
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_FileOnDisk)->Arg(0)->Arg(1)->Arg(2);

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
