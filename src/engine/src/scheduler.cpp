#include <quorin/engine/scheduler.hpp>

#include <algorithm>
#include <atomic>

#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::engine {

namespace {

thread_local Scheduler* outermostStep = nullptr;
// Numbers the frame steps of every scheduler, so that a step's number tells
// it apart from every other step, nested or not.
std::atomic<std::uint64_t> lastStep{0};

// Marks a frame step of a scheduler; the outermost one keeps the mark.
class SteppingMark {
 public:
  SteppingMark(Scheduler* s, std::uint64_t& step) : outer_(outermostStep), step_(step) {
    if (!outer_) outermostStep = s;
    step_ = lastStep.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  SteppingMark(const SteppingMark&) = delete;
  SteppingMark& operator=(const SteppingMark&) = delete;
  ~SteppingMark() {
    outermostStep = outer_;
    step_ = 0;
  }

 private:
  Scheduler* outer_;
  std::uint64_t& step_;
};

// Whether a list's empty entries are worth sweeping now.
bool worthSweeping(std::size_t holes, std::size_t size) { return holes >= 64 && holes * 2 > size; }

}  // namespace

Scheduler::~Scheduler() = default;

Scheduler* Scheduler::stepping() { return outermostStep; }

void Scheduler::letGo(std::unique_ptr<Action> a, Scheduler* own) {
  // A callback of an action of any context may be what dropped it: it must
  // outlive every frame step running now, and the outermost ends last.
  if (Scheduler* s = outermostStep ? outermostStep : own) s->retire(std::move(a));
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
  if (!step_ && worthSweeping(runningHoles_, running_.size())) tidy();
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
  if (!step_ && worthSweeping(holes_, working_.size())) tidy();
}

void Scheduler::addUpdate(Node& n) {
  if (n.updateSlot_ != -1) return;
  n.updateSlot_ = -2 - static_cast<std::int32_t>(pendingUpdates_.size());
  pendingUpdates_.push_back({&n, n.update_.priority, nextSeq_++});
  ++liveUpdates_;
}

void Scheduler::removeUpdate(Node& n) {
  if (n.updateSlot_ == -1) return;
  if (n.updateSlot_ >= 0)
    updates_[static_cast<std::size_t>(n.updateSlot_)].node = nullptr;
  else
    pendingUpdates_[static_cast<std::size_t>(-2 - n.updateSlot_)].node = nullptr;
  n.updateSlot_ = -1;
  ++updateHoles_;
  --liveUpdates_;
  if (!step_ && worthSweeping(updateHoles_, updates_.size() + pendingUpdates_.size())) tidy();
}

void Scheduler::mergeUpdates() {
  if (pendingUpdates_.empty() && updateHoles_ == 0) return;
  const auto empty = [](const UpdateEntry& e) { return !e.node; };
  std::erase_if(updates_, empty);
  std::erase_if(pendingUpdates_, empty);
  // Scheduled later than every entry of the list: of equal priority, they
  // go after it, among themselves in order of scheduling.
  const auto before = [](const UpdateEntry& a, const UpdateEntry& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
  };
  std::sort(pendingUpdates_.begin(), pendingUpdates_.end(), before);
  const std::size_t kept = updates_.size();
  updates_.insert(updates_.end(), pendingUpdates_.begin(), pendingUpdates_.end());
  std::inplace_merge(updates_.begin(), updates_.begin() + static_cast<std::ptrdiff_t>(kept),
                     updates_.end(), before);
  pendingUpdates_.clear();
  updateHoles_ = 0;
  for (std::size_t i = 0; i < updates_.size(); ++i)
    updates_[i].node->updateSlot_ = static_cast<std::int32_t>(i);
}

void Scheduler::park(Node& n) {
  // Outside a frame step the slots are not kept: work that comes back then
  // runs in the order it came back.
  const bool keep = step_ != 0;
  n.parkedStep_ = step_;
  n.parkedWork_ = keep ? n.workSlot_ : -1;
  n.parkedUpdate_ = keep && n.updateSlot_ >= 0 ? n.updateSlot_ : -1;
  removeWorking(n);
  removeUpdate(n);
  for (auto& a : n.actions_) {
    if (!a) continue;
    a->parkedSlot_ = keep ? a->slot_ : -1;
    removeRunning(*a);
  }
}

namespace {
// Puts `item` back into entry `parked` of `list` when that entry is still the
// empty one it left and `item` holds no other; false when it cannot.
template <class T>
bool refill(std::vector<T*>& list, std::size_t& holes, T& item, std::int32_t parked,
            std::int32_t& slot) {
  const auto at = static_cast<std::size_t>(parked);
  if (parked < 0 || slot >= 0 || at >= list.size() || list[at]) return false;
  list[at] = &item;
  slot = parked;
  --holes;
  return true;
}
}  // namespace

void Scheduler::unpark(Node& n) {
  // Back in the step that paused it: its slots are still empty, as nothing
  // sweeps the lists during a step.
  const bool back = step_ != 0 && n.parkedStep_ == step_;
  n.parkedStep_ = 0;
  for (auto& p : n.actions_) {
    if (!p) continue;
    Action& a = *p;
    if (!(back && refill(running_, runningHoles_, a, a.parkedSlot_, a.slot_))) addRunning(a);
    a.parkedSlot_ = -1;
  }
  if (!n.timers_.empty() && !(back && refill(working_, holes_, n, n.parkedWork_, n.workSlot_)))
    addWorking(n);
  if (n.update_.fn) {
    const auto at = static_cast<std::size_t>(n.parkedUpdate_);
    if (back && n.parkedUpdate_ >= 0 && n.updateSlot_ == -1 && at < updates_.size() &&
        !updates_[at].node && updates_[at].priority == n.update_.priority) {
      updates_[at].node = &n;
      n.updateSlot_ = n.parkedUpdate_;
      --updateHoles_;
      ++liveUpdates_;
    } else {
      addUpdate(n);
    }
  }
  n.parkedWork_ = n.parkedUpdate_ = -1;
}

// One frame of the running action at index i. In a step nested in another
// context's, an action already being stepped (by an outer step, whose
// callback moved it here) is left to that step; in the outermost step no
// action can be.
template <bool Nested>
[[gnu::always_inline]] inline void Scheduler::stepRunning(std::size_t i) {
  Action* a = running_[i];
  if (!a || (Nested && a->stepping_)) return;
  a->stepping_ = true;
  bool ended;
  try {
    ended = a->step();
  } catch (...) {
    a->stepping_ = false;  // frees wait for the outermost step: it is alive
    throw;
  }
  a->stepping_ = false;
  if (ended) endRunning(i, a);
}

// The running action at index i has ended: unless it was stopped meanwhile
// (a stopped action leaves the list) or paused (and maybe runs in another
// context now, where it ends when it is stepped next), it leaves its node
// and its end callback runs.
void Scheduler::endRunning(std::size_t i, Action* a) {
  if (running_[i] != a) return;
  std::unique_ptr<Action> ended = a->target_->takeAction(*a);
  removeRunning(*ended);
  ended->detach();
  std::function<void()> end = ended->onEnd_ ? std::move(*ended->onEnd_) : nullptr;
  // An outer frame step may be stepping it still (this one runs inside it).
  letGo(std::move(ended), this);
  if (end) {
    end();
    retire(std::move(end));
  }
}

void Scheduler::endCalls() {
  if (callsOf_->timerHoles_ > 0) callsOf_->sweepTimers();
  callsOf_ = nullptr;
}

// Those started during this frame lie past `actions`: they first run on the
// next frame. The actions lie apart in memory: each is fetched kAhead entries
// ahead (a prefetch of a null entry faults nothing).
template <bool Nested>
void Scheduler::stepActions() {
  constexpr std::size_t kAhead = 24;
  const std::size_t actions = running_.size();
  std::size_t i = 0;
  for (; i + kAhead < actions; ++i) {
    const auto ahead = reinterpret_cast<std::uintptr_t>(running_[i + kAhead]);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
    stepRunning<Nested>(i);
  }
  for (; i < actions; ++i) stepRunning<Nested>(i);
}

void Scheduler::runFrame(std::int64_t frame) {
  const SteppingMark mark(this, step_);
  mergeUpdates();  // those scheduled since the last frame
  // 1. Actions, in the order they started.
  if (outermostStep == this)
    stepActions<false>();
  else
    stepActions<true>();
  const std::size_t nodes = working_.size();
  // 2. Updates, by priority. Those scheduled during this frame wait in the
  // pending list for the next.
  const std::size_t count = updates_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Node* node = updates_[i].node;
    if (!node) continue;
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
      node->emptyTimer(t);
      fn();
      retire(std::move(fn));
    }
    if (callsOf_ != node) continue;
    endCalls();
    if (node->timers_.empty()) removeWorking(*node);
  }
}

void Scheduler::tidy() {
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
  mergeUpdates();
}

void Scheduler::compact() {
  if (callsOf_) endCalls();  // a call threw
  tidy();
  retiredActions_.clear();
  retiredUpdates_.clear();
  retiredCalls_.clear();
}

}  // namespace quorin::engine
