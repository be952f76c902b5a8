// Building and tearing down trees of one node count in two shapes: a chain
// (each node under the last) and a wide tree (every node under the root).
// The chain should cost about what the wide tree does. A chain of stencils
// (each clipping node the stencil of the one above) is built, entered,
// copied and torn down the same way, and should cost about what the chain
// of plain nodes does.

#include <cstddef>

#include <benchmark/benchmark.h>

#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>

namespace {

using namespace quorin::engine;

Node::Ptr build(std::size_t nodes, bool chain) {
  Node::Ptr root = Node::create();
  Node* last = root.get();
  for (std::size_t i = 1; i < nodes; ++i) {
    Node::Ptr n = Node::create();
    Node* raw = n.get();
    last->addChild(std::move(n));
    if (chain) last = raw;
  }
  return root;
}

// Built top-down and destroyed.
void BM_BuildDestroy(benchmark::State& state, bool chain) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Node::Ptr root = build(nodes, chain);
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK_CAPTURE(BM_BuildDestroy, chain, true)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildDestroy, wide, false)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Built (not timed), entered into a running scene, detached and destroyed.
void BM_EnterDetachDestroy(benchmark::State& state, bool chain) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  Context ctx;
  for (auto _ : state) {
    state.PauseTiming();
    Node::Ptr root = build(nodes, chain);
    state.ResumeTiming();
    ctx.scene()->addChild(root);
    root->removeFromParent();
    root.reset();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK_CAPTURE(BM_EnterDetachDestroy, chain, true)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EnterDetachDestroy, wide, false)->Arg(100'000)->Unit(benchmark::kMillisecond);

Node::Ptr buildStencils(std::size_t nodes) {
  ClippingNode::Ptr root = ClippingNode::create();
  ClippingNode* last = root.get();
  for (std::size_t i = 1; i < nodes; ++i) {
    ClippingNode::Ptr n = ClippingNode::create();
    ClippingNode* raw = n.get();
    last->setStencil(std::move(n));
    last = raw;
  }
  return root;
}

void BM_StencilsBuildDestroy(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    Node::Ptr root = buildStencils(nodes);
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK(BM_StencilsBuildDestroy)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_StencilsEnterDetachDestroy(benchmark::State& state) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  Context ctx;
  for (auto _ : state) {
    state.PauseTiming();
    Node::Ptr root = buildStencils(nodes);
    state.ResumeTiming();
    ctx.scene()->addChild(root);
    root->removeFromParent();
    root.reset();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK(BM_StencilsEnterDetachDestroy)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A built tree (not timed) copied and the copy destroyed.
void BM_CloneDestroy(benchmark::State& state, int shape) {
  const auto nodes = static_cast<std::size_t>(state.range(0));
  const Node::Ptr root = shape == 2 ? buildStencils(nodes) : build(nodes, shape == 0);
  for (auto _ : state) {
    Node::Ptr copy = root->clone();
    benchmark::DoNotOptimize(copy.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * nodes));
}
BENCHMARK_CAPTURE(BM_CloneDestroy, chain, 0)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CloneDestroy, wide, 1)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CloneDestroy, stencils, 2)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
