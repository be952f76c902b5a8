#pragma once
// Actions: timed changes of a node's properties, run by Node::runAction and
// stepped by the context's frame clock.
//
// Timing. A timed action of d seconds lasts N = frameCount(d) = round(60 d)
// frames. It is stepped once per frame from the first frame step after
// runAction; its k-th step applies it at t = k / N, so its last step, at
// t = 1 exactly, lands on the N-th frame step after the start (a 0.35 s
// ScaleTo: N = 21, done on frame step 21). An action of 0 frames (a
// zero-length timed action or an instant one: CallFunc, RemoveSelf, Show,
// Hide) applies at t = 1 on the first frame step. Start values (position,
// scale, opacity, ...) are taken when the action starts: at runAction (a
// Sequence's first child too), or, for a later child of a Sequence, on the
// frame the child before it ends.
// - Sequence: N = the sum; child i ends on frame S_i + N_i (S_i the frames
//   of the children before it); a zero-length child runs on the frame where
//   the child before it ends (the first frame step when it leads). Sums
//   saturate at 2^31-1 frames, the longest duration: a child past that
//   point runs on the sequence's last frame.
// - Spawn: N = the longest child; every child starts together and runs at
//   its own length. Under an easing the longest children follow the eased
//   t (overshoot included); a shorter one stops at its end.
// - RepeatForever: the inner action restarts on the frame after it ends, so
//   a cycle of N frames repeats exactly every N frames (an inner action of 0
//   frames runs once a frame). It never ends.
// - Easing: maps the inner action's t through the easing (ease(), below).
// An action ends after its last step: it leaves its node and its end
// callback, if set, runs. A stopped action ends without its callback.
//
//   node->runAction(Sequence::create(ScaleTo::create(0.35, 1.2),
//                                    CallFunc::create([] { /* on frame 21 */ })));

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

class Node;

/// The easings of EaseAction: back-out and back-in overshoot by 1.70158.
enum class Ease : std::uint8_t { BackOut, BackIn, SineIn, SineInOut };

/// The eased value of t: 0 for t <= 0 and 1 for t >= 1 exactly;
/// back-out (t-1)^2 (2.70158 (t-1) + 1.70158) + 1, back-in t^2 (2.70158 t - 1.70158),
/// sine-in 1 - cos(t pi/2), sine-in-out (1 - cos(t pi)) / 2.
double ease(Ease kind, double t);

// Aligned to a cache line: a frame step touches every running action, and
// an action that starts on a line boundary spans the fewest lines.
class alignas(64) Action {
 public:
  using Ptr = std::unique_ptr<Action>;
  /// The frames of RepeatForever.
  static constexpr int kForever = -1;

  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  /// Frames this action lasts; kForever for RepeatForever.
  int frames() const { return frames_; }
  /// The node it runs on; null before it starts and after it is stopped.
  Node* target() const { return target_; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  /// Runs once when the action ends by itself (not when it is stopped).
  void setEndCallback(std::function<void()> fn) {
    onEnd_ = fn ? std::make_unique<std::function<void()>>(std::move(fn)) : nullptr;
  }

  // The driving calls, made by the scheduler and by enclosing actions.
  /// Takes the start values of `target` and resets the elapsed frames.
  virtual void start(Node& target);
  /// Applies the action at t (0 = start, 1 = end; eased t may pass either).
  virtual void update(double t) = 0;
  /// One frame: applies the action at the next t; true when it has ended.
  bool step() {
    if (++elapsed_ < frames_) {
      update(elapsed_ * perFrame_);
      return false;
    }
    return finalStep();  // the last step, or one of an action that never ends
  }
  /// Lets go of the target (stopped, or its node is gone).
  virtual void detach() { target_ = nullptr; }

 protected:
  explicit Action(int frames) : frames_(frames), perFrame_(frames > 0 ? 1.0 / frames : 0) {}
  /// The step of an action that never ends (RepeatForever).
  virtual bool stepForever() { return false; }

  Node* target_ = nullptr;
  int frames_;
  int elapsed_ = 0;
  double perFrame_;  ///< 1 / frames_: t = elapsed_ * perFrame_

 private:
  friend class Node;
  friend class Scheduler;
  bool finalStep();
  int tag_ = -1;
  std::int32_t slot_ = -1;                        // index in the scheduler's running list
  std::int32_t parkedSlot_ = -1;                  // the index it left while its node pauses
  std::uint32_t nodeSlot_ = 0;                    // index in its node's actions
  bool stepping_ = false;                         // a frame step is stepping it
  std::unique_ptr<std::function<void()>> onEnd_;  // rare: kept out of line
};

/// Moves by a distance; moves of the node made meanwhile are kept (two
/// MoveBy add up).
class MoveBy : public Action {
 public:
  static std::unique_ptr<MoveBy> create(double seconds, Vec2 delta);
  void start(Node& target) override;
  void update(double t) override;

 protected:
  MoveBy(int frames, Vec2 delta) : Action(frames), delta_(delta) {}
  Vec2 delta_, start_, previous_;
};

/// Moves to a point: a MoveBy of (end - position at start).
class MoveTo : public MoveBy {
 public:
  static std::unique_ptr<MoveTo> create(double seconds, Vec2 end);
  void start(Node& target) override;

 private:
  MoveTo(int frames, Vec2 end) : MoveBy(frames, {}), end_(end) {}
  Vec2 end_;
};

/// Scales to a factor, uniform or per axis.
class ScaleTo : public Action {
 public:
  static std::unique_ptr<ScaleTo> create(double seconds, double scale);
  static std::unique_ptr<ScaleTo> create(double seconds, double sx, double sy);
  void start(Node& target) override;
  void update(double t) override;

 private:
  ScaleTo(int frames, Vec2 end) : Action(frames), end_(end) {}
  Vec2 end_, start_;
};

/// Turns by an angle in degrees (clockwise), both skew angles alike.
class RotateBy : public Action {
 public:
  static std::unique_ptr<RotateBy> create(double seconds, double degrees);
  void start(Node& target) override;
  void update(double t) override;

 private:
  RotateBy(int frames, double d) : Action(frames), delta_(d) {}
  double delta_;
  Vec2 start_;
};

/// Changes the colour by signed amounts; each channel is kept within 0..255.
class TintBy : public Action {
 public:
  static std::unique_ptr<TintBy> create(double seconds, int dr, int dg, int db);
  void start(Node& target) override;
  void update(double t) override;

 private:
  TintBy(int frames, int dr, int dg, int db) : Action(frames), delta_{dr, dg, db} {}
  int delta_[3];
  Color3 start_;
};

/// Changes the opacity from its value at start to a value, rounded and kept
/// within 0..255.
class FadeTo : public Action {
 public:
  static std::unique_ptr<FadeTo> create(double seconds, std::uint8_t opacity);
  void start(Node& target) override;
  void update(double t) override;

 protected:
  FadeTo(int frames, std::uint8_t to) : Action(frames), to_(to) {}
  std::uint8_t to_;
  std::uint8_t from_ = 0;
};

/// FadeTo 255.
class FadeIn : public FadeTo {
 public:
  static std::unique_ptr<FadeIn> create(double seconds);

 private:
  explicit FadeIn(int frames) : FadeTo(frames, 255) {}
};

/// FadeTo 0.
class FadeOut : public FadeTo {
 public:
  static std::unique_ptr<FadeOut> create(double seconds);

 private:
  explicit FadeOut(int frames) : FadeTo(frames, 0) {}
};

/// Waits.
class DelayTime : public Action {
 public:
  static std::unique_ptr<DelayTime> create(double seconds);
  void update(double) override {}

 private:
  explicit DelayTime(int frames) : Action(frames) {}
};

/// An action of 0 frames that does its work once, at t = 1.
class InstantAction : public Action {
 public:
  void start(Node& target) override;
  void update(double t) override;

 protected:
  InstantAction() : Action(0) {}
  virtual void fire(Node& target) = 0;

 private:
  bool fired_ = false;
};

/// Calls a function.
class CallFunc : public InstantAction {
 public:
  static std::unique_ptr<CallFunc> create(std::function<void()> fn);

 private:
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
  void fire(Node&) override;
  std::function<void()> fn_;
};

/// An instant action that makes one fixed change to its target.
template <void (*Change)(Node&)>
class NodeChange : public InstantAction {
 public:
  static std::unique_ptr<NodeChange> create() {
    return std::unique_ptr<NodeChange>(new NodeChange());
  }

 private:
  NodeChange() = default;
  void fire(Node& target) override { Change(target); }
};

namespace changes {
void removeSelf(Node& target);  ///< from its parent, with cleanup
void show(Node& target);
void hide(Node& target);
}  // namespace changes

/// Removes the node from its parent, with cleanup.
using RemoveSelf = NodeChange<&changes::removeSelf>;
/// Shows the node.
using Show = NodeChange<&changes::show>;
/// Hides the node.
using Hide = NodeChange<&changes::hide>;

/// An action made of others; detaching it detaches them all.
class ActionGroup : public Action {
 public:
  void detach() override;

 protected:
  ActionGroup(int frames, std::vector<Action::Ptr> actions)
      : Action(frames), actions_(std::move(actions)) {}
  /// The actions as one list, in order.
  template <class... A>
  static std::vector<Action::Ptr> list(std::unique_ptr<A>... actions) {
    std::vector<Action::Ptr> v;
    (v.push_back(std::move(actions)), ...);
    return v;
  }
  std::vector<Action::Ptr> actions_;
};

/// Runs its actions one after another. Throws quorin::Error for no actions,
/// a null one or a RepeatForever.
class Sequence : public ActionGroup {
 public:
  static std::unique_ptr<Sequence> create(std::vector<Action::Ptr> actions);
  template <class... A>
  static std::unique_ptr<Sequence> create(std::unique_ptr<A>... actions) {
    return create(list(std::move(actions)...));
  }
  void start(Node& target) override;
  void update(double t) override;

 private:
  Sequence(int frames, std::vector<Action::Ptr> actions);
  std::vector<int> begin_;
  std::size_t current_ = 0;
  bool started_ = false;  // of actions_[current_]
  bool lastDone_ = false;
};

/// Runs its actions together. Throws quorin::Error for no actions, a null
/// one or a RepeatForever.
class Spawn : public ActionGroup {
 public:
  static std::unique_ptr<Spawn> create(std::vector<Action::Ptr> actions);
  template <class... A>
  static std::unique_ptr<Spawn> create(std::unique_ptr<A>... actions) {
    return create(list(std::move(actions)...));
  }
  void start(Node& target) override;
  void update(double t) override;

 private:
  Spawn(int frames, std::vector<Action::Ptr> actions);
  std::vector<bool> done_;
};

/// Repeats its action forever. Throws quorin::Error for a null action or a
/// RepeatForever.
class RepeatForever : public Action {
 public:
  static std::unique_ptr<RepeatForever> create(Action::Ptr action);
  void start(Node& target) override;
  void update(double) override {}
  void detach() override;

 private:
  bool stepForever() override;
  explicit RepeatForever(Action::Ptr a) : Action(kForever), inner_(std::move(a)) {}
  Action::Ptr inner_;
};

/// Runs its action with eased time. Throws quorin::Error for a null action
/// or a RepeatForever.
class EaseAction : public Action {
 public:
  static std::unique_ptr<EaseAction> create(Ease kind, Action::Ptr action);
  Ease kind() const { return kind_; }
  void start(Node& target) override;
  void update(double t) override;
  void detach() override;

 private:
  EaseAction(Ease kind, Action::Ptr a);
  Ease kind_;
  Action::Ptr inner_;
};

inline std::unique_ptr<EaseAction> EaseBackOut(Action::Ptr a) {
  return EaseAction::create(Ease::BackOut, std::move(a));
}
inline std::unique_ptr<EaseAction> EaseBackIn(Action::Ptr a) {
  return EaseAction::create(Ease::BackIn, std::move(a));
}
inline std::unique_ptr<EaseAction> EaseSineIn(Action::Ptr a) {
  return EaseAction::create(Ease::SineIn, std::move(a));
}
inline std::unique_ptr<EaseAction> EaseSineInOut(Action::Ptr a) {
  return EaseAction::create(Ease::SineInOut, std::move(a));
}

}  // namespace quorin::engine
