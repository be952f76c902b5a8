// The scheduler's and a node's bookkeeping under many entries that come and
// go in one frame: each shape costs time linear in N (the setting up is not
// timed).

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>

namespace {

using namespace quorin::engine;

// A scene node with n children, each with a per-frame update.
Node::Ptr updatingChildren(Context& ctx, int n, std::int64_t& ran) {
  auto parent = Node::create();
  parent->reserveChildren(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto c = Node::create();
    c->scheduleUpdate([&ran](double) { ++ran; });
    parent->addChild(c);
  }
  ctx.scene()->addChild(parent);
  return parent;
}

// Removing a parent whose children each have a per-frame update.
void BM_RemoveParentOfUpdatingChildren(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Context>();
    Context& ctx = *made;
    std::int64_t ran = 0;
    auto parent = updatingChildren(ctx, n, ran);
    state.ResumeTiming();
    parent->removeFromParent();
    state.PauseTiming();
    if (ctx.scheduler().scheduledUpdates() != 0) state.SkipWithError("an update is left");
    parent.reset();
    made.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// One frame in which each of n updates unschedules itself, or schedules a
// new one (of a lower priority than every other).
template <bool Reschedule>
void BM_UpdatesReplacingThemselves(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Context>();
    Context& ctx = *made;
    std::int64_t ran = 0;
    auto parent = updatingChildren(ctx, n, ran);
    int k = 0;
    for (const auto& c : parent->children()) {
      Node* node = c.get();
      const int priority = -(k++);
      node->scheduleUpdate([node, priority](double) {
        if (Reschedule)
          node->scheduleUpdate([](double) {}, priority);
        else
          node->unscheduleUpdate();
      });
    }
    state.ResumeTiming();
    ctx.clock().stepFrames(1);
    state.PauseTiming();
    if (ctx.scheduler().scheduledUpdates() != (Reschedule ? static_cast<std::size_t>(n) : 0u))
      state.SkipWithError("wrong count of updates");
    parent.reset();
    made.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Scheduling n updates of falling priority on running nodes, and a frame.
void BM_UpdatesOfFallingPriority(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Context>();
    Context& ctx = *made;
    std::vector<Node::Ptr> nodes;
    for (int i = 0; i < n; ++i) {
      nodes.push_back(Node::create());
      ctx.scene()->addChild(nodes.back());
    }
    std::int64_t ran = 0;
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) nodes[i]->scheduleUpdate([&ran](double) { ++ran; }, n - i);
    ctx.clock().stepFrames(1);
    state.PauseTiming();
    if (ran != n) state.SkipWithError("an update did not run");
    nodes.clear();
    made.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// One frame in which n actions of one node end, or each stops the next.
template <bool StopNext>
void BM_ActionsOfOneNodeInOneFrame(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Context>();
    Context& ctx = *made;
    auto node = Node::create();
    ctx.scene()->addChild(node);
    std::vector<Action*> actions(static_cast<std::size_t>(n) + 1, nullptr);
    for (int i = 0; i < n; ++i) {
      if (StopNext)
        actions[i] = node->runAction(CallFunc::create([&actions, &node, i] {
          if (actions[i + 1]) node->stopAction(actions[i + 1]);
        }));
      else
        actions[i] = node->runAction(DelayTime::create(0));
    }
    state.ResumeTiming();
    ctx.clock().stepFrames(1);
    state.PauseTiming();
    if (node->numberOfRunningActions() != 0) state.SkipWithError("an action is left");
    node.reset();
    made.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// One frame in which n delayed calls of one node fall due and each cancels
// the next.
void BM_DelayedCallsCancellingTheNext(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Context ctx;
  auto node = Node::create();
  ctx.scene()->addChild(node);
  std::vector<int> ids(static_cast<std::size_t>(n) + 1, 0);
  std::int64_t ran = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i)
      ids[i] = node->scheduleOnce(
          [&, i] {
            ++ran;
            node->unschedule(ids[i + 1]);
          },
          0);
    ids[n] = 0;
    state.ResumeTiming();
    ctx.clock().stepFrames(1);
  }
  if (ran != state.iterations() * ((n + 1) / 2)) state.SkipWithError("wrong count of calls");
  state.SetItemsProcessed(state.iterations() * n);
}

// Removing n children of a running node one by one, the first each time.
void BM_ChildrenRemovedFromTheFront(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto made = std::make_unique<Context>();
    Context& ctx = *made;
    auto parent = Node::create();
    parent->reserveChildren(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) parent->addChild(Node::create());
    ctx.scene()->addChild(parent);
    state.ResumeTiming();
    while (!parent->children().empty()) parent->children().front()->removeFromParent();
    state.PauseTiming();
    parent.reset();
    made.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define QUORIN_SIZES ->Arg(20'000)->Arg(160'000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_RemoveParentOfUpdatingChildren) QUORIN_SIZES;
BENCHMARK_TEMPLATE(BM_UpdatesReplacingThemselves, false)
    ->Name("BM_UpdatesUnscheduling") QUORIN_SIZES;
BENCHMARK_TEMPLATE(BM_UpdatesReplacingThemselves, true)
    ->Name("BM_UpdatesRescheduling") QUORIN_SIZES;
BENCHMARK(BM_UpdatesOfFallingPriority) QUORIN_SIZES;
BENCHMARK_TEMPLATE(BM_ActionsOfOneNodeInOneFrame, false)
    ->Name("BM_ActionsEndingTogether") QUORIN_SIZES;
BENCHMARK_TEMPLATE(BM_ActionsOfOneNodeInOneFrame, true)
    ->Name("BM_ActionsStoppingTheNext") QUORIN_SIZES;
BENCHMARK(BM_DelayedCallsCancellingTheNext) QUORIN_SIZES;
BENCHMARK(BM_ChildrenRemovedFromTheFront) QUORIN_SIZES;

}  // namespace
