#pragma once
// The scheduler: the context's lists of the running actions, the running
// nodes with delayed calls and those with a per-frame update, stepped once
// per frame by the clock.
//
// Nodes attach work through their own calls (Node::runAction,
// Node::scheduleUpdate, Node::scheduleOnce); the scheduler only drives it.
// Work that ends or is stopped during a frame is freed when the frame ends,
// so a callback may stop, remove or drop its own node safely. An action let
// go of while any frame step runs on the thread (its node destroyed, paused
// and dropped, moved to another context, ...) is freed when the outermost
// of those steps ends, and an action being stepped is not stepped again by a
// nested step until its step returns; a node's due delayed calls are run in
// one pass. Adding, ending and stopping work costs constant time: emptied
// entries are swept once a frame or once they are half of a list.
//
// Example:
//   #include <quorin/engine/context.hpp>
//   engine::Context ctx;
//   auto n = engine::Node::create();
//   ctx.scene()->addChild(n);  // work runs only on nodes in the scene
//   int updates = 0;
//   bool called = false;
//   n->scheduleUpdate([&](double) { ++updates; });
//   n->runAction(engine::MoveBy::create(0.5, {30, 0}));  // 30 frames
//   n->scheduleOnce([&] { called = true; }, 0.25);        // on frame 15
//   ctx.clock().stepFrames(30);
//   // updates == 30, called, n->position().x == 30, and the move has ended:
//   // ctx.scheduler().runningActions() == 0, scheduledUpdates() == 1
//   n->removeFromParent();  // stops the node's work

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <quorin/engine/action.hpp>

namespace quorin::engine {

class Action;
class Node;
class Context;

class Scheduler {
 public:
  explicit Scheduler(Context& ctx) : ctx_(ctx) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  /// Actions of running nodes.
  std::size_t runningActions() const { return running_.size() - runningHoles_; }
  /// Running nodes with delayed calls.
  std::size_t workingNodes() const { return working_.size() - holes_; }
  /// Running nodes with a per-frame update.
  std::size_t scheduledUpdates() const { return liveUpdates_; }

 private:
  friend class Node;
  friend class FrameClock;
  friend class Context;

  struct UpdateEntry {
    Node* node;
    int priority;
    std::uint64_t seq;
  };

  void runFrame(std::int64_t frame);
  template <bool Nested>
  void stepActions();
  template <bool Nested>
  void stepRunning(std::size_t i);
  [[gnu::noinline]] void endRunning(std::size_t i, Action* a);
  void addRunning(Action& a);
  void removeRunning(Action& a);
  void addWorking(Node& n);
  void removeWorking(Node& n);
  void addUpdate(Node& n);
  void removeUpdate(Node& n);
  // Takes a node's work out of the lists while it pauses (its slots stay
  // empty until the frame step ends), and puts it back in the same slots
  // when the node runs here again before then: work attached before a frame
  // began keeps its frame and its place wherever its node moved meanwhile.
  void park(Node& n);
  void unpark(Node& n);
  // Merges the updates scheduled meanwhile into the ordered list and drops
  // its empty entries; not while the updates are being run.
  void mergeUpdates();
  // Frees the empty entries of the lists once they outnumber the rest, when
  // no frame step walks them.
  void tidy();
  void retire(std::unique_ptr<Action> a) { retiredActions_.push_back(std::move(a)); }
  void retire(std::function<void(double)> f) { retiredUpdates_.push_back(std::move(f)); }
  void retire(std::function<void()> f) { retiredCalls_.push_back(std::move(f)); }
  // The outermost scheduler stepping a frame on this thread, or null.
  static Scheduler* stepping();
  // Frees a detached action when the outermost frame step running on this
  // thread ends; when none runs, when `own` next compacts (now without one).
  static void letGo(std::unique_ptr<Action> a, Scheduler* own);
  // Whether `n`'s due delayed calls are being run; then a call taken or
  // cancelled leaves its entry empty until the pass ends.
  bool runsCallsOf(const Node& n) const { return callsOf_ == &n; }
  void endCalls();
  void compact();

  Context& ctx_;
  std::vector<Action*> running_;
  std::size_t runningHoles_ = 0;  // null entries of running_
  std::vector<Node*> working_;
  std::size_t holes_ = 0;  // null entries of working_
  // Ordered by priority, then order of scheduling; an entry left empty by
  // a node that stopped updating stays until the next merge.
  std::vector<UpdateEntry> updates_;
  // Scheduled since the last merge, in order of scheduling.
  std::vector<UpdateEntry> pendingUpdates_;
  std::size_t updateHoles_ = 0;  // empty entries of both
  std::size_t liveUpdates_ = 0;
  std::uint64_t nextSeq_ = 0;
  std::uint64_t step_ = 0;  // the frame step running now (unique on the thread), or 0
  std::vector<std::unique_ptr<Action>> retiredActions_;
  std::vector<std::function<void(double)>> retiredUpdates_;
  std::vector<std::function<void()>> retiredCalls_;
  Node* callsOf_ = nullptr;  // the node whose due calls are being run
};

}  // namespace quorin::engine
