// Deep copies with and without a copy map, and a list used as a pool of
// slots: an entry cleared and filled again, near the front of a long list.

#include <benchmark/benchmark.h>

#include <cstdint>

#include <quorin/zero/table.hpp>
#include <quorin/zero/value.hpp>

namespace {

using quorin::zero::Copies;
using quorin::zero::RecordRef;
using quorin::zero::RecordType;
using quorin::zero::Table;
using quorin::zero::TableRef;
using quorin::zero::Value;

const RecordType kPair("Pair", {});

// A list of n entries, each a table holding a record and a two-entry list:
// 3n + 1 containers, each held once.
TableRef forest(std::int64_t n) {
  TableRef root = Table::make();
  for (std::int64_t i = 0; i < n; ++i) {
    TableRef leaf = Table::make();
    leaf->set("id", i);
    RecordRef r = quorin::zero::Record::make(kPair);
    r->setExtra("n", i);
    leaf->set("r", Value(r));
    leaf->set("l", Value(Table::makeList({Value(i), Value("x")})));
    root->append(Value(leaf));
  }
  return root;
}

void BM_Clone(benchmark::State& state) {
  const Value tree(forest(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(tree.clone());
  state.SetItemsProcessed(state.iterations() * (3 * state.range(0) + 1));
}

void BM_DeepCopyWithMap(benchmark::State& state) {
  const TableRef tree = forest(state.range(0));
  for (auto _ : state) {
    Copies copies;
    benchmark::DoNotOptimize(tree->deepCopy(copies));
  }
  state.SetItemsProcessed(state.iterations() * (3 * state.range(0) + 1));
}

// One refill: clear an entry near the front and set it again.
void BM_RefillNearTheFront(benchmark::State& state) {
  TableRef t = Table::make();
  for (std::int64_t i = 1; i <= state.range(0); ++i) t->append(i);
  std::int64_t k = 0;
  for (auto _ : state) {
    k = k % 8 + 1;
    t->set(k, Value());
    t->set(k, k);
  }
  if (t->length() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("length");
}

}  // namespace

BENCHMARK(BM_Clone)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_DeepCopyWithMap)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_RefillNearTheFront)->Arg(1'000)->Arg(40'000);
