// Memory of a table store loading one large generated table: the peak while
// loading and what the store keeps afterwards, both per MB of input.
//
// kept_heap: heap in use (mallinfo2, mapped blocks counted whole) after the
// load minus before it; kept_rss: the same for the resident set.
// peak_rss: the resident-set peak during the load (VmHWM, reset before the
// load through /proc/self/clear_refs) minus the resident set before it.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <quorin/tables/table_store.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr double kMB = 1024.0 * 1024.0;

// Rows shaped like the shipped tables: ids, short texts, reals, a list of
// records; an index sheet over the first sheet.
fs::path generate(std::size_t megabytes) {
  const fs::path dir =
      fs::temp_directory_path() / ("quorin_table_memory_" + std::to_string(getpid()));
  fs::create_directories(dir / "big");
  const fs::path file = dir / "big" / "t.json";
  std::ofstream out(file);
  const std::size_t target = megabytes * 1024 * 1024;
  std::size_t written = 0, rows = 0;
  std::string row;
  out << "{\"s\":[";
  while (written < target) {
    row = rows == 0 ? "" : ",";
    row += "{\"_id\":" + std::to_string(rows) + ",\"id\":" + std::to_string(rows + 1000) +
           ",\"name\":\"item " + std::to_string(rows) +
           " of the generated sheet\",\"lv\":" + std::to_string(rows % 90) + ",\"rate\":0." +
           std::to_string(rows % 997 + 1) +
           ",\"rwd\":[{\"kind\":1,\"id\":" + std::to_string(rows % 5000) +
           ",\"count\":3},{\"kind\":2,\"id\":7,\"count\":" + std::to_string(rows % 100) + "}]}";
    out << row;
    written += row.size();
    ++rows;
  }
  out << "],\"s_index\":{";
  for (std::size_t i = 0; i < rows; ++i) {
    out << (i == 0 ? "" : ",") << "\"id_" << i + 1000 << "\":" << i;
  }
  out << "}}";
  return dir;
}

std::size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A field of /proc/self/status, in bytes.
double statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) * 1024.0;
  }
  return 0;
}

void BM_StoreMemory(benchmark::State& state) {
  const fs::path root = generate(static_cast<std::size_t>(state.range(0)));
  const double input = static_cast<double>(fs::file_size(root / "big" / "t.json"));
  double kept = 0, keptRss = 0, peak = 0;
  for (auto _ : state) {
    quorin::tables::TableStore store(root);
    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const double rssBefore = statusBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    auto table = store.load("big", "t");
    benchmark::DoNotOptimize(table.get());
    peak = statusBytes("VmHWM") - rssBefore;
    kept = static_cast<double>(heapInUse() - heapBefore);
    keptRss = statusBytes("VmRSS") - rssBefore;
  }
  fs::remove_all(root);
  state.counters["input_MB"] = input / kMB;
  state.counters["peak_rss_per_MB"] = peak / input;
  state.counters["kept_heap_per_MB"] = kept / input;
  state.counters["kept_rss_per_MB"] = keptRss / input;
}
BENCHMARK(BM_StoreMemory)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
