// Loading the tables of the set auto, measured against the raw JSON parse of
// the same bytes; loads of keys chosen against the loader's hashes beside
// plain keys; and row lookups by id.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <quorin/tables/table_store.hpp>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "hash_collisions.hpp"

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

// The same parse with a parser made for each file, as a load has (a loader
// keeps nothing between loads).
void BM_RawParseAutoFreshParser(benchmark::State& state) {
  const AutoFiles& files = autoFiles();
  for (auto _ : state) {
    for (const simdjson::padded_string& bytes : files.bytes) {
      simdjson::dom::parser parser;
      auto root = parser.parse(bytes);
      if (root.error()) std::abort();
      benchmark::DoNotOptimize(root.value_unsafe());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.total));
}
BENCHMARK(BM_RawParseAutoFreshParser);

#define QUORIN_NAME_OF(x) #x
#define QUORIN_NAME(x) QUORIN_NAME_OF(x)
// The implementation this source's On-Demand code is built for.
constexpr const char* kOnDemandImplementation = QUORIN_NAME(SIMDJSON_BUILTIN_IMPLEMENTATION);

// simdjson's On-Demand front end visiting every key and value of the same
// bytes and writing nothing, with a parser made for each file: what a load
// through On-Demand cannot go below.
std::size_t visit(simdjson::ondemand::value value) {
  switch (value.type().value_unsafe()) {
    case simdjson::ondemand::json_type::object: {
      std::size_t n = 0;
      for (auto member : value.get_object().value_unsafe()) {
        auto field = std::move(member).value_unsafe();
        n += field.unescaped_key().value_unsafe().size() + visit(field.value());
      }
      return n;
    }
    case simdjson::ondemand::json_type::array: {
      std::size_t n = 0;
      for (auto element : value.get_array().value_unsafe()) n += visit(element.value_unsafe());
      return n;
    }
    case simdjson::ondemand::json_type::number:
      return static_cast<std::size_t>(value.get_number().value_unsafe().get_number_type());
    case simdjson::ondemand::json_type::string:
      return value.get_string().value_unsafe().size();
    default:
      return 0;
  }
}

void BM_OnDemandVisitAuto(benchmark::State& state) {
  const AutoFiles& files = autoFiles();
  for (auto _ : state) {
    for (const simdjson::padded_string& bytes : files.bytes) {
      simdjson::ondemand::parser parser;
      auto doc = parser.iterate(bytes).value_unsafe();
      std::size_t n = 0;
      for (auto member : doc.get_object().value_unsafe()) {
        auto field = std::move(member).value_unsafe();
        n += field.unescaped_key().value_unsafe().size() + visit(field.value());
      }
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.total));
  state.SetLabel(kOnDemandImplementation);
}
BENCHMARK(BM_OnDemandVisitAuto);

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

// Keys chosen by a reader of an unkeyed loader against keys of the same
// shape and size: a row sheet of 150,000 rows whose ids share the top bits of
// their product with 2^64 over the golden ratio (so slot 0 of any
// multiply-shift table by that constant), against ids 3, 6, 9, ... (sparse,
// so also hashed); one record of 40,000 field names that share their length,
// first and last eight bytes and std::hash value, against names of the same
// length that differ in their ends.
constexpr std::size_t kChosenRows = 150000;
constexpr std::size_t kChosenNames = 40000;

std::string rowsWithIds(bool aimed) {
  constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;
  std::uint64_t inverse = golden;  // Newton's iteration for the inverse modulo 2^64
  for (int i = 0; i < 6; ++i) inverse *= 2 - golden * inverse;
  std::string json = R"({"s":[)";
  for (std::uint64_t p = 0; p < kChosenRows; ++p) {
    const auto id = static_cast<std::int64_t>(aimed ? (p + 1) * inverse : 3 * (p + 1));
    json += (p == 0 ? "{" : ",{") + std::string(R"("_id":)") + std::to_string(p) + R"(,"id":)" +
            std::to_string(id) + R"(,"v":1})";
  }
  return json + "]}";
}

std::string recordWithNames(bool colliding) {
  std::vector<std::string> names;
  if (colliding) {
    names = quorin::testing::collidingTexts(kChosenNames, "field_n_", "_of_row_");
  } else {
    for (std::size_t i = 0; i < kChosenNames; ++i) {
      std::string n = std::to_string(i);
      names.push_back(n + std::string(32 - 2 * n.size(), '_') + n);
    }
  }
  std::string json = R"({"s":[{"_id":0)";
  for (const std::string& name : names) json += ",\"" + name + "\":1";
  return json + "}]}";
}

void loadText(benchmark::State& state, const std::string& text) {
  TableLoader loader;
  for (auto _ : state) benchmark::DoNotOptimize(loader.parse(text, "chosen").get());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadAimedIds(benchmark::State& state) { loadText(state, rowsWithIds(true)); }
BENCHMARK(BM_LoadAimedIds)->Unit(benchmark::kMillisecond);

void BM_LoadPlainIds(benchmark::State& state) { loadText(state, rowsWithIds(false)); }
BENCHMARK(BM_LoadPlainIds)->Unit(benchmark::kMillisecond);

void BM_LoadCollidingNames(benchmark::State& state) { loadText(state, recordWithNames(true)); }
BENCHMARK(BM_LoadCollidingNames)->Unit(benchmark::kMillisecond);

void BM_LoadPlainNames(benchmark::State& state) { loadText(state, recordWithNames(false)); }
BENCHMARK(BM_LoadPlainNames)->Unit(benchmark::kMillisecond);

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
      // The name as a caller writes it: a literal, its length known.
      for (const std::string_view name = sheetName; auto _ : state) {
        auto row = table->rowById(name, ids[i]);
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
