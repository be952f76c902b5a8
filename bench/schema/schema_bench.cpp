// Building the state and request trees, against a deep copy of a built tree
// and against the same tree built as an nlohmann::json value; and the memory
// one tree takes, counted as the bytes allocated while a fresh thread (whose
// block pool is empty) builds it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include <quorin/schema/internal/schema.hpp>

// The replaced operator new allocates with malloc, so free is the matching
// release; GCC cannot see that across the replacement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Allocation counting, per thread.
thread_local std::size_t gBytes = 0;
thread_local std::size_t gAllocs = 0;

}  // namespace

void* operator new(std::size_t n) {
  gBytes += n;
  ++gAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using quorin::schema::Default;
using quorin::schema::Schema;
using quorin::schema::TypeDesc;

nlohmann::json buildJson(const Schema& s, const TypeDesc& t, bool lite) {
  nlohmann::json obj = nlohmann::json::object();
  obj["$type"] = t.name;
  obj["$build"] = lite ? "lite" : "data";
  for (auto& f : t.fields) {
    const Default& d = f.value;
    switch (d.kind) {
      case Default::Kind::Number:
        obj[f.name] = d.number;
        break;
      case Default::Kind::Text:
        obj[f.name] = d.text;
        break;
      case Default::Kind::Record:
        obj[f.name] = buildJson(s, *s.findType(d.typeName), lite);
        break;
      case Default::Kind::Enum:
        obj[f.name] = {{"$enum", d.typeName}, {"index", d.enumIndex}};
        break;
      case Default::Kind::Array: {
        nlohmann::json a = nlohmann::json::object();
        if (!lite && d.key)
          a["key"] = *d.key;
        else
          a["key"] = nullptr;
        if (d.scalarTemplate)
          a["template"] = d.textTemplate ? nlohmann::json("") : nlohmann::json(0);
        else
          a["template"] = buildJson(s, *s.findType(d.typeName), false);
        a["elements"] = nlohmann::json::array();
        obj[f.name] = std::move(a);
        break;
      }
    }
  }
  return obj;
}

// `root` is "SC", "CS" or a single type's constructor name.
quorin::zero::RecordRef build(const Schema& s, const std::string& what) {
  if (what == "SC") return s.module().sc.new_();
  if (what == "CS") return s.module().cs.new_();
  return s.run(what);
}

void BM_New(benchmark::State& state, std::string what) {
  const Schema& s = quorin::schema::loadedSchema();
  build(s, what);  // resolve references once
  for (auto _ : state) benchmark::DoNotOptimize(build(s, what));
}

void BM_DeepCopy(benchmark::State& state, std::string what) {
  const Schema& s = quorin::schema::loadedSchema();
  quorin::zero::RecordRef tree = build(s, what);
  for (auto _ : state) benchmark::DoNotOptimize(tree->clone());
}

// `new` and a deep copy timed in turn within each iteration (the order
// alternating), so that both see the same load; the counters are the medians
// of each and of their ratio per iteration.
void BM_NewAgainstCopy(benchmark::State& state, std::string what) {
  using Clock = std::chrono::steady_clock;
  const Schema& s = quorin::schema::loadedSchema();
  quorin::zero::RecordRef tree = build(s, what);
  std::vector<double> news, copies, ratios;
  bool newFirst = true;
  for (auto _ : state) {
    double took[2];
    for (int k = 0; k < 2; ++k) {
      const bool isNew = (k == 0) == newFirst;
      const auto t0 = Clock::now();
      {
        quorin::zero::RecordRef r = isNew ? build(s, what) : tree->clone();
        benchmark::DoNotOptimize(r.get());
      }
      took[isNew ? 0 : 1] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    }
    news.push_back(took[0]);
    copies.push_back(took[1]);
    ratios.push_back(took[0] / took[1]);
    newFirst = !newFirst;
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  state.counters["new_us"] = median(news);
  state.counters["copy_us"] = median(copies);
  state.counters["new_per_copy"] = median(ratios);
}

void BM_Nlohmann(benchmark::State& state, std::string what) {
  const Schema& s = quorin::schema::loadedSchema();
  const bool lite = what == "CS" || what.rfind("CST_", 0) == 0;
  std::string type = what == "SC" || what == "CS" ? what : what.substr(4);
  const TypeDesc& t = *s.findType(type);
  for (auto _ : state) benchmark::DoNotOptimize(buildJson(s, t, lite));
}

// Bytes and allocations of one tree, built on a fresh thread.
template <class Build>
void measure(benchmark::State& state, Build build) {
  std::size_t bytes = 0, allocs = 0;
  for (auto _ : state) {
    std::thread([&] {
      const std::size_t b0 = gBytes, a0 = gAllocs;
      auto tree = build();
      bytes = gBytes - b0;
      allocs = gAllocs - a0;
      benchmark::DoNotOptimize(tree);
    }).join();
  }
  state.counters["bytes_per_tree"] = static_cast<double>(bytes);
  state.counters["allocs_per_tree"] = static_cast<double>(allocs);
}

void BM_MemoryNew(benchmark::State& state, std::string what) {
  const Schema& s = quorin::schema::loadedSchema();
  build(s, what);
  measure(state, [&] { return build(s, what); });
}

void BM_MemoryNlohmann(benchmark::State& state, std::string what) {
  const Schema& s = quorin::schema::loadedSchema();
  const bool lite = what == "CS";
  const TypeDesc& t = *s.findType(what);
  measure(state, [&] { return buildJson(s, t, lite); });
}

// Loading the shipped description: reading (with every check) and the Schema
// made from it.
void BM_ReadDescription(benchmark::State& state) {
  const std::string_view text = quorin::schema::embeddedDescription();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        quorin::schema::readDescription(text, quorin::schema::kDescriptionFile));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadSchema(benchmark::State& state) {
  const std::string_view text = quorin::schema::embeddedDescription();
  for (auto _ : state)
    Schema s(quorin::schema::readDescription(text, quorin::schema::kDescriptionFile));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// One type of 100,000 fields: the duplicate-field check grows linearly.
void BM_ReadManyFields(benchmark::State& state) {
  std::string text = "type A - 100000\n";
  for (int i = 0; i < 100000; ++i) text += "  f" + std::to_string(i) + " 0\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(quorin::schema::readDescription(text, "many.schema"));
}

BENCHMARK(BM_ReadDescription);
BENCHMARK(BM_ReadManyFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSchema);
BENCHMARK_CAPTURE(BM_New, sc, std::string("SC"));
BENCHMARK_CAPTURE(BM_DeepCopy, sc, std::string("SC"));
BENCHMARK_CAPTURE(BM_Nlohmann, sc, std::string("SC"));
BENCHMARK_CAPTURE(BM_NewAgainstCopy, sc, std::string("SC"));
BENCHMARK_CAPTURE(BM_New, cs, std::string("CS"));
BENCHMARK_CAPTURE(BM_DeepCopy, cs, std::string("CS"));
BENCHMARK_CAPTURE(BM_Nlohmann, cs, std::string("CS"));
BENCHMARK_CAPTURE(BM_NewAgainstCopy, cs, std::string("CS"));
BENCHMARK_CAPTURE(BM_MemoryNew, sc, std::string("SC"))->Iterations(3);
BENCHMARK_CAPTURE(BM_MemoryNlohmann, sc, std::string("SC"))->Iterations(3);
BENCHMARK_CAPTURE(BM_MemoryNew, cs, std::string("CS"))->Iterations(3);
BENCHMARK_CAPTURE(BM_MemoryNlohmann, cs, std::string("CS"))->Iterations(3);
BENCHMARK_CAPTURE(BM_New, SCT_SC_Club, std::string("SCT_SC_Club"));
BENCHMARK_CAPTURE(BM_DeepCopy, SCT_SC_Club, std::string("SCT_SC_Club"));
BENCHMARK_CAPTURE(BM_Nlohmann, SCT_SC_Club, std::string("SCT_SC_Club"));
BENCHMARK_CAPTURE(BM_New, CST_CS_Club, std::string("CST_CS_Club"));
BENCHMARK_CAPTURE(BM_DeepCopy, CST_CS_Club, std::string("CST_CS_Club"));
BENCHMARK_CAPTURE(BM_Nlohmann, CST_CS_Club, std::string("CST_CS_Club"));

}  // namespace
