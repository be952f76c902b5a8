#include <quorin/engine/scheduler.hpp>

#include <algorithm>

#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::engine {

namespace {

thread_local Scheduler* outermostStep = nullptr;

// Marks a frame step of a scheduler; the outermost one keeps the mark.
class SteppingMark {
 public:
  explicit SteppingMark(Scheduler* s) : outer_(outermostStep) {
    if (!outer_) outermostStep = s;
  }
  SteppingMark(const SteppingMark&) = delete;
  SteppingMark& operator=(const SteppingMark&) = delete;
  ~SteppingMark() { outermostStep = outer_; }

 private:
  Scheduler* outer_;
};

}  // namespace

Scheduler::~Scheduler() = default;

Scheduler* Scheduler::stepping() { return outermostStep; }

void Scheduler::letGo(std::unique_ptr<Action> a, Scheduler* own) {
  // A callback of an action of any context may be what dropped it: it must
  // outlive every frame step running now, and the outermost ends last.
  if (Scheduler* s = outermostStep ? outermostStep : own) s->retire(std::move(a));
}

std::size_t Scheduler::workingNodes() const {
  return static_cast<std::size_t>(
      std::count_if(working_.begin(), working_.end(), [](const Node* n) { return n; }));
}

void Scheduler::addRunning(Action& a) {
  if (a.slot_ >= 0) return;
  a.slot_ = static_cast<std::int32_t>(running_.size());
  running_.push_back(&a);
}

void Scheduler::removeRunning(Action& a) {
  if (a.slot_ < 0) return;
  running_[static_cast<std::size_t>(a.slot_)] = nullptr;
  a.slot_ = -1;
  ++runningHoles_;
}

std::size_t Scheduler::scheduledUpdates() const {
  return pendingUpdates_.size() +
         static_cast<std::size_t>(std::count_if(updates_.begin(), updates_.end(),
                                                [](const UpdateEntry& e) { return e.node; }));
}

void Scheduler::addWorking(Node& n) {
  if (n.workSlot_ >= 0) return;
  n.workSlot_ = static_cast<std::int32_t>(working_.size());
  working_.push_back(&n);
}

void Scheduler::removeWorking(Node& n) {
  if (callsOf_ == &n) endCalls();
  if (n.workSlot_ < 0) return;
  working_[static_cast<std::size_t>(n.workSlot_)] = nullptr;
  n.workSlot_ = -1;
  ++holes_;
}

void Scheduler::addUpdate(Node& n) {
  if (n.updateSlot_ >= 0) return;
  n.updateSlot_ = 0;
  n.update_.addedFrame = ctx_.clock().frame();
  const UpdateEntry e{&n, n.update_.priority, nextSeq_++};
  if (ctx_.clock().isStepping()) {  // merged when the frame ends
    pendingUpdates_.push_back(e);
    return;
  }
  insertUpdate(e);
}

void Scheduler::insertUpdate(const UpdateEntry& e) {
  auto at = std::upper_bound(updates_.begin(), updates_.end(), e, [](const auto& a, const auto& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
  });
  updates_.insert(at, e);
}

void Scheduler::removeUpdate(Node& n) {
  if (n.updateSlot_ < 0) return;
  n.updateSlot_ = -1;
  for (UpdateEntry& e : updates_)
    if (e.node == &n) e.node = nullptr;
  std::erase_if(pendingUpdates_, [&](const UpdateEntry& e) { return e.node == &n; });
  updatesDirty_ = true;
}

// One frame of the running action at index i.
[[gnu::always_inline]] inline void Scheduler::stepRunning(std::size_t i) {
  Action* a = running_[i];
  if (a && a->step()) endRunning(i, a);
}

// The running action at index i has ended: unless it was stopped meanwhile
// (a stopped action leaves the list) or paused (and maybe runs in another
// context now, where it ends when it is stepped next), it leaves its node
// and its end callback runs.
void Scheduler::endRunning(std::size_t i, Action* a) {
  if (running_[i] != a) return;
  auto& list = a->target_->actions_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == a; });
  std::unique_ptr<Action> ended = std::move(*it);
  list.erase(it);
  removeRunning(*ended);
  ended->detach();
  std::function<void()> end = ended->onEnd_ ? std::move(*ended->onEnd_) : nullptr;
  retire(std::move(ended));
  if (end) {
    end();
    retire(std::move(end));
  }
}

void Scheduler::endCalls() {
  if (emptied_ > 0) std::erase_if(callsOf_->timers_, [](const Node::Timer& t) { return !t.fn; });
  callsOf_ = nullptr;
  emptied_ = 0;
}

void Scheduler::runFrame(std::int64_t frame) {
  const SteppingMark mark(this);
  // 1. Actions, in the order they started. Those started during this frame
  // lie past `actions`: they first run on the next frame. The actions lie
  // apart in memory: each is fetched kAhead entries ahead (a prefetch of a
  // null entry faults nothing).
  constexpr std::size_t kAhead = 24;
  const std::size_t actions = running_.size();
  std::size_t i = 0;
  for (; i + kAhead < actions; ++i) {
    const auto ahead = reinterpret_cast<std::uintptr_t>(running_[i + kAhead]);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
    stepRunning(i);
  }
  for (; i < actions; ++i) stepRunning(i);
  const std::size_t nodes = working_.size();
  // 2. Updates, by priority.
  const std::size_t count = updates_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Node* node = updates_[i].node;
    if (!node || node->update_.addedFrame >= frame) continue;
    auto fn = node->update_.fn;  // a copy: the update may replace or drop itself
    fn(kFrameSeconds);
    retire(std::move(fn));
  }
  // 3. Delayed calls: a node's due calls in order, in one pass. Each is
  // taken out as it runs, leaving its entry empty, as a call cancelled
  // meanwhile does; calls made meanwhile lie past `made` and are not due.
  // The pass ends early when the node stops running or dies (removeWorking).
  for (std::size_t i = 0; i < nodes && i < working_.size(); ++i) {
    Node* node = working_[i];
    if (!node) continue;
    callsOf_ = node;
    const std::size_t made = node->timers_.size();
    for (std::size_t k = 0; k < made && callsOf_ == node; ++k) {
      Node::Timer& t = node->timers_[k];
      if (!t.fn || t.dueFrame > frame) continue;
      std::function<void()> fn = std::move(t.fn);
      t.fn = nullptr;
      ++emptied_;
      fn();
      retire(std::move(fn));
    }
    if (callsOf_ != node) continue;
    endCalls();
    if (node->timers_.empty()) removeWorking(*node);
  }
}

void Scheduler::compact() {
  if (callsOf_) endCalls();  // a call threw
  if (runningHoles_ > 0) {
    std::size_t out = 0;
    for (Action* a : running_) {
      if (!a) continue;
      a->slot_ = static_cast<std::int32_t>(out);
      running_[out++] = a;
    }
    running_.resize(out);
    runningHoles_ = 0;
  }
  if (holes_ > 0) {
    std::size_t out = 0;
    for (Node* n : working_) {
      if (!n) continue;
      n->workSlot_ = static_cast<std::int32_t>(out);
      working_[out++] = n;
    }
    working_.resize(out);
    holes_ = 0;
  }
  if (updatesDirty_) {
    std::erase_if(updates_, [](const UpdateEntry& e) { return !e.node; });
    updatesDirty_ = false;
  }
  for (const UpdateEntry& e : pendingUpdates_) insertUpdate(e);
  pendingUpdates_.clear();
  retiredActions_.clear();
  retiredUpdates_.clear();
  retiredCalls_.clear();
}

}  // namespace quorin::engine
