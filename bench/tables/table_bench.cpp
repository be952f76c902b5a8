// Loading the tables of the set auto, measured against the raw JSON parse of
// the same bytes, and row lookups by id.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <quorin/tables/table_store.hpp>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using quorin::tables::TableLoader;
using quorin::tables::TableStore;

std::filesystem::path skinDir() {
  const char* env = std::getenv("QUORIN_SKIN_DIR");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env)
                                        : std::filesystem::path(QUORIN_SOURCE_DIR) / "skin";
}

struct AutoFiles {
  std::vector<std::string> names;
  std::vector<simdjson::padded_string> bytes;
  std::size_t total = 0;
};

const AutoFiles& autoFiles() {
  static const AutoFiles files = [] {
    AutoFiles f;
    TableStore store(skinDir());
    for (const std::string& name : store.tableNames("auto")) {
      auto text = simdjson::padded_string::load((skinDir() / "auto" / (name + ".json")).string());
      if (text.error()) std::abort();
      f.bytes.push_back(std::move(text).value_unsafe());
      f.total += f.bytes.back().size();
      f.names.push_back(name);
    }
    return f;
  }();
  return files;
}

void BM_RawParseAuto(benchmark::State& state) {
  const AutoFiles& files = autoFiles();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const simdjson::padded_string& bytes : files.bytes) {
      auto root = parser.parse(bytes);
      if (root.error()) std::abort();
      benchmark::DoNotOptimize(root.value_unsafe());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.total));
  state.counters["files"] = static_cast<double>(files.bytes.size());
}
BENCHMARK(BM_RawParseAuto);

void BM_LoadAuto(benchmark::State& state) {
  const AutoFiles& files = autoFiles();
  TableLoader loader;
  for (auto _ : state) {
    for (std::size_t i = 0; i < files.bytes.size(); ++i) {
      auto table = loader.parse(std::string_view(files.bytes[i]), files.names[i]);
      benchmark::DoNotOptimize(table.get());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.total));
}
BENCHMARK(BM_LoadAuto);

void BM_LoadAutoFromFiles(benchmark::State& state) {
  const AutoFiles& files = autoFiles();
  for (auto _ : state) {
    TableStore store(skinDir());
    for (const std::string& name : files.names) benchmark::DoNotOptimize(store.load("auto", name));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.total));
}
BENCHMARK(BM_LoadAutoFromFiles);

// How a lookup finds its row: by sheet name on the table, through a sheet
// handle resolved once, or in a plain hash map of the same ids to row
// pointers (the baseline).
enum class Lookup { ByName, BySheet, UnorderedMap };

// Looks up every id of the sheet in a shuffled order, one lookup per iteration.
void rowById(benchmark::State& state, const char* tableName, const char* sheetName,
             std::vector<std::int64_t> ids, Lookup how) {
  TableStore store(skinDir());
  auto table = store.load("auto", tableName);
  if (!table || ids.empty()) std::abort();
  const quorin::tables::Sheet sheet = *table->sheet(sheetName);
  std::unordered_map<std::int64_t, const void*> map;
  std::vector<quorin::tables::Row> rows;
  rows.reserve(ids.size());
  for (std::int64_t id : ids) rows.push_back(*sheet.rowById(id));
  for (std::size_t i = 0; i < ids.size(); ++i) map.emplace(ids[i], &rows[i]);
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  std::size_t i = 0;
  switch (how) {
    case Lookup::ByName:
      for (auto _ : state) {
        auto row = table->rowById(sheetName, ids[i]);
        benchmark::DoNotOptimize(row);
        if (++i == ids.size()) i = 0;
      }
      break;
    case Lookup::BySheet:
      for (auto _ : state) {
        auto row = sheet.rowById(ids[i]);
        benchmark::DoNotOptimize(row);
        if (++i == ids.size()) i = 0;
      }
      break;
    case Lookup::UnorderedMap:
      for (auto _ : state) {
        auto it = map.find(ids[i]);
        const void* row = it == map.end() ? nullptr : it->second;
        benchmark::DoNotOptimize(row);
        if (++i == ids.size()) i = 0;
      }
      break;
  }
  state.SetItemsProcessed(state.iterations());
}

std::vector<std::int64_t> smallPveIds() {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = 1; id <= 10000; ++id) ids.push_back(id);
  return ids;
}

std::vector<std::int64_t> storyIds() {
  TableStore store(skinDir());
  return store.load("auto", "story")->sheet("story_index")->ids();
}

// smallPve: no index sheet (the id map built at load); story: through story_index.
void BM_RowByIdSmallPve(benchmark::State& state) {
  rowById(state, "pve", "smallPve", smallPveIds(), Lookup::ByName);
}
BENCHMARK(BM_RowByIdSmallPve);

void BM_SheetRowByIdSmallPve(benchmark::State& state) {
  rowById(state, "pve", "smallPve", smallPveIds(), Lookup::BySheet);
}
BENCHMARK(BM_SheetRowByIdSmallPve);

void BM_UnorderedMapSmallPve(benchmark::State& state) {
  rowById(state, "pve", "smallPve", smallPveIds(), Lookup::UnorderedMap);
}
BENCHMARK(BM_UnorderedMapSmallPve);

void BM_RowByIdStory(benchmark::State& state) {
  rowById(state, "story", "story", storyIds(), Lookup::ByName);
}
BENCHMARK(BM_RowByIdStory);

void BM_SheetRowByIdStory(benchmark::State& state) {
  rowById(state, "story", "story", storyIds(), Lookup::BySheet);
}
BENCHMARK(BM_SheetRowByIdStory);

void BM_UnorderedMapStory(benchmark::State& state) {
  rowById(state, "story", "story", storyIds(), Lookup::UnorderedMap);
}
BENCHMARK(BM_UnorderedMapStory);

}  // namespace
