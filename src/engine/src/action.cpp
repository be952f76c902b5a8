/*
 * Changes a node over a number of frames, or at a single moment, through action objects. The
 * create functions turn seconds into whole frames; start() then binds the target and records its
 * present state, and update(t) writes the state for progress t, so start() has to come first.
 * Groups and wrappers turn their own t into one for the actions they hold and pass detach() down
 * to them. An eased t may leave the range 0 to 1, and target_ may become null during a child's
 * call, so both are allowed for throughout.
 */
#include <quorin/engine/action.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include <quorin/engine/clock.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {

namespace {

// Sets how far the Back curves swing past their ends: BackOut peaks near 1.1 and BackIn dips to
// about -0.1.
constexpr double kOvershoot = 1.70158;

// Rounded to the nearest whole value within 0..255.
std::uint8_t channel(double v) {
  // Clamping comes first because an eased t can push v out of range; adding 0.5 before the
  // truncating cast then rounds, so 127.5 gives 128 and 255.5 still fits as 255.
  return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// Guards the frame arithmetic of the composites: kForever is a marker, not a length, so it must
// not enter a sum or a maximum.
void checkChild(const Action::Ptr& a, const char* what) {
  if (!a) throw Error(std::string(what) + ": null action");
  if (a->frames() == Action::kForever)
    throw Error(std::string(what) + ": a RepeatForever cannot be part of it");
}

}  // namespace

// Pins both ends exactly: t at or below 0, or NaN, gives 0, and t from 1 up gives 1. An ease
// nested in a Back ease therefore flattens the overshoot it receives.
double ease(Ease kind, double t) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (kind) {
    case Ease::BackOut: {
      const double u = t - 1;
      // With u from -1 to 0 the result passes 1 before settling: t = 0.5 gives about 1.088.
      return u * u * ((kOvershoot + 1) * u + kOvershoot) + 1;
    }
    case Ease::BackIn:
      return t * t * ((kOvershoot + 1) * t - kOvershoot);
    case Ease::SineIn:
      return 1 - std::cos(t * std::numbers::pi / 2);
    case Ease::SineInOut:
      return (1 - std::cos(t * std::numbers::pi)) / 2;
  }
  return t;
}

void Action::start(Node& target) {
  target_ = &target;
  elapsed_ = 0;
}

// --- interval actions -----------------------------------------------------

std::unique_ptr<MoveBy> MoveBy::create(double seconds, Vec2 delta) {
  return std::unique_ptr<MoveBy>(new MoveBy(frameCount(seconds), delta));
}

// A finite action ends on exactly 1.0, so its end value does not depend on frame division. An
// endless one restarts its count and lets stepForever() decide.
bool Action::finalStep() {
  if (frames_ == kForever) {
    elapsed_ = 0;
    return stepForever();
  }
  update(1.0);
  return true;
}

void MoveBy::start(Node& target) {
  Action::start(target);
  start_ = previous_ = target.position();
}

// Lets other movers act on the same node: whatever moved it since the last update is added to
// start_. With delta 10, t = 0.5 puts x at 5; if something else then moves the node to 8, start_
// becomes 3 and t = 0.6 gives 9.
void MoveBy::update(double t) {
  if (!target_) return;
  const Vec2 now = target_->position();
  start_ = {start_.x + now.x - previous_.x, start_.y + now.y - previous_.y};
  previous_ = {start_.x + delta_.x * t, start_.y + delta_.y * t};
  target_->setPosition(previous_);
}

std::unique_ptr<MoveTo> MoveTo::create(double seconds, Vec2 end) {
  return std::unique_ptr<MoveTo>(new MoveTo(frameCount(seconds), end));
}

void MoveTo::start(Node& target) {
  MoveBy::start(target);
  // Needs the start_ that MoveBy::start has just recorded. As update() is inherited, a move made
  // by others meanwhile shifts the final position away from end_ too.
  delta_ = {end_.x - start_.x, end_.y - start_.y};
}

std::unique_ptr<ScaleTo> ScaleTo::create(double seconds, double scale) {
  return create(seconds, scale, scale);
}
std::unique_ptr<ScaleTo> ScaleTo::create(double seconds, double sx, double sy) {
  return std::unique_ptr<ScaleTo>(new ScaleTo(frameCount(seconds), {sx, sy}));
}

void ScaleTo::start(Node& target) {
  Action::start(target);
  start_ = {target.scaleX(), target.scaleY()};
}

// Blends between absolute values, so unlike MoveBy it overwrites scale changes made by others
// while it runs.
void ScaleTo::update(double t) {
  if (!target_) return;
  target_->setScale(start_.x + (end_.x - start_.x) * t, start_.y + (end_.y - start_.y) * t);
}

std::unique_ptr<RotateBy> RotateBy::create(double seconds, double degrees) {
  return std::unique_ptr<RotateBy>(new RotateBy(frameCount(seconds), degrees));
}

void RotateBy::start(Node& target) {
  Action::start(target);
  start_ = target.rotationSkew();
}

void RotateBy::update(double t) {
  if (!target_) return;
  target_->setRotationSkew(start_.x + delta_ * t, start_.y + delta_ * t);
}

std::unique_ptr<TintBy> TintBy::create(double seconds, int dr, int dg, int db) {
  return std::unique_ptr<TintBy>(new TintBy(frameCount(seconds), dr, dg, db));
}

void TintBy::start(Node& target) {
  Action::start(target);
  start_ = target.color();
}

// Works from the starting colour each time, so rounding never builds up. A channel at 200 with a
// change of 100 reaches 250 at t = 0.5 and stops at 255.
void TintBy::update(double t) {
  if (!target_) return;
  target_->setColor({channel(start_.r + delta_[0] * t), channel(start_.g + delta_[1] * t),
                     channel(start_.b + delta_[2] * t)});
}

std::unique_ptr<FadeTo> FadeTo::create(double seconds, std::uint8_t opacity) {
  return std::unique_ptr<FadeTo>(new FadeTo(frameCount(seconds), opacity));
}
std::unique_ptr<FadeIn> FadeIn::create(double seconds) {
  return std::unique_ptr<FadeIn>(new FadeIn(frameCount(seconds)));
}
std::unique_ptr<FadeOut> FadeOut::create(double seconds) {
  return std::unique_ptr<FadeOut>(new FadeOut(frameCount(seconds)));
}

void FadeTo::start(Node& target) {
  Action::start(target);
  from_ = target.opacity();
}

void FadeTo::update(double t) {
  if (target_) target_->setOpacity(channel(from_ + (to_ - from_) * t));
}

std::unique_ptr<DelayTime> DelayTime::create(double seconds) {
  return std::unique_ptr<DelayTime>(new DelayTime(frameCount(seconds)));
}

// --- instant actions ------------------------------------------------------

void InstantAction::start(Node& target) {
  Action::start(target);
  fired_ = false;
}

// Fires once per start(), and only when t reaches 1. fired_ is set before the call so that a
// re-entrant update cannot fire again.
void InstantAction::update(double t) {
  if (fired_ || !target_ || t < 1) return;
  fired_ = true;
  fire(*target_);
}

std::unique_ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
  return std::unique_ptr<CallFunc>(new CallFunc(std::move(fn)));
}
void CallFunc::fire(Node&) {
  if (fn_) fn_();
}

void changes::removeSelf(Node& target) { target.removeFromParent(true); }
void changes::show(Node& target) { target.setVisible(true); }
void changes::hide(Node& target) { target.setVisible(false); }

// --- composites -----------------------------------------------------------

namespace {
// a + b, at most the longest duration a frame count holds.
int addFrames(int a, int b) {
  // Adding in 64 bits keeps the sum from overflowing before it is capped.
  return static_cast<int>(
      std::min<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<int>::max()));
}
int sumFrames(const std::vector<Action::Ptr>& v) {
  int n = 0;
  for (const auto& a : v) {
    checkChild(a, "Sequence");
    n = addFrames(n, a->frames());
  }
  return n;
}
int maxFrames(const std::vector<Action::Ptr>& v) {
  int n = 0;
  for (const auto& a : v) {
    checkChild(a, "Spawn");
    n = std::max(n, a->frames());
  }
  return n;
}
}  // namespace

void ActionGroup::detach() {
  Action::detach();
  for (auto& a : actions_) a->detach();
}

std::unique_ptr<Sequence> Sequence::create(std::vector<Action::Ptr> actions) {
  if (actions.empty()) throw Error("Sequence: no actions");
  // Summed in a statement of its own because the next one moves the vector away; the sum also
  // rejects null and endless children.
  const int frames = sumFrames(actions);
  return std::unique_ptr<Sequence>(new Sequence(frames, std::move(actions)));
}

// begin_ holds the frame at which each child starts: lengths 10, 0 and 5 give 0, 10 and 10.
Sequence::Sequence(int frames, std::vector<Action::Ptr> actions)
    : ActionGroup(frames, std::move(actions)) {
  int at = 0;
  for (const auto& a : actions_) {
    begin_.push_back(at);
    at = addFrames(at, a->frames());
  }
}

// Starts only the first child. Later ones start when reached, so they record the state their
// predecessor left.
void Sequence::start(Node& target) {
  Action::start(target);
  current_ = 0;
  lastDone_ = false;
  actions_[0]->start(target);  // the first part starts with the sequence
  started_ = true;
}

// One call may finish several children. With lengths 10, 0 and 5, t = 0.8 means frame 12: the
// first two get update(1) and the third gets (12 - 10) / 5 = 0.4. Finished children are not
// revisited if t falls back.
void Sequence::update(double t) {
  const double at = t * frames_;
  const std::size_t last = actions_.size() - 1;
  while (target_) {
    Action& a = *actions_[current_];
    if (!started_) {
      a.start(*target_);
      started_ = true;
      if (!target_) return;
    }
    const double end = addFrames(begin_[current_], a.frames());
    if (current_ < last) {
      if (at >= end) {  // this child ends here; go on to the next
        a.update(1);
        ++current_;
        started_ = false;
        continue;
      }
      a.update(a.frames() == 0 ? 1 : (at - begin_[current_]) / a.frames());
      return;
    }
    // The last child follows t to the end, overshoot included.
    if (a.frames() == 0) {
      // current_ never moves past the last child, so lastDone_ is what keeps a child without
      // length from being completed again on later updates.
      if (!lastDone_ && at >= begin_[current_]) {
        lastDone_ = true;
        a.update(1);
      }
    } else {
      a.update((at - begin_[current_]) / a.frames());
    }
    return;
  }
}

std::unique_ptr<Spawn> Spawn::create(std::vector<Action::Ptr> actions) {
  if (actions.empty()) throw Error("Spawn: no actions");
  const int frames = maxFrames(actions);
  return std::unique_ptr<Spawn>(new Spawn(frames, std::move(actions)));
}

// done_ takes its size from actions_, the base's member, because the parameter has already been
// moved from.
Spawn::Spawn(int frames, std::vector<Action::Ptr> actions)
    : ActionGroup(frames, std::move(actions)), done_(actions_.size(), false) {}

void Spawn::start(Node& target) {
  Action::start(target);
  std::fill(done_.begin(), done_.end(), false);
  for (auto& a : actions_) {
    if (!target_) return;
    a->start(target);
  }
}

void Spawn::update(double t) {
  const double at = t * frames_;
  for (std::size_t i = 0; i < actions_.size() && target_; ++i) {
    if (done_[i]) continue;
    Action& a = *actions_[i];
    if (a.frames() == frames_ && frames_ > 0) {  // the longest follow t, overshoot included
      a.update(t);
      continue;
    }
    const double local = a.frames() == 0 ? 1 : at / a.frames();
    if (local >= 1 && t >= 0) {
      done_[i] = true;
      a.update(1);
    } else {
      a.update(local);
    }
  }
}

std::unique_ptr<RepeatForever> RepeatForever::create(Action::Ptr action) {
  checkChild(action, "RepeatForever");
  return std::unique_ptr<RepeatForever>(new RepeatForever(std::move(action)));
}

void RepeatForever::start(Node& target) {
  Action::start(target);
  inner_->start(target);
}

bool RepeatForever::stepForever() {
  // Restarting records the node's present state, so a repeated MoveBy travels on from where it
  // ended instead of jumping back. The target is checked because the inner step may have detached
  // this action.
  if (inner_->step() && target_) inner_->start(*target_);
  return false;
}

void RepeatForever::detach() {
  Action::detach();
  inner_->detach();
}

std::unique_ptr<EaseAction> EaseAction::create(Ease kind, Action::Ptr action) {
  checkChild(action, "EaseAction");
  return std::unique_ptr<EaseAction>(new EaseAction(kind, std::move(action)));
}

// The base is initialised before inner_, so the frame count is read before the pointer is moved.
EaseAction::EaseAction(Ease kind, Action::Ptr a)
    : Action(a->frames()), kind_(kind), inner_(std::move(a)) {}

void EaseAction::start(Node& target) {
  Action::start(target);
  inner_->start(target);
}

void EaseAction::update(double t) { inner_->update(ease(kind_, t)); }

void EaseAction::detach() {
  Action::detach();
  inner_->detach();
}

}  // namespace quorin::engine
