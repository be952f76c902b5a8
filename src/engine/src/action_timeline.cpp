/*
 * Plays keyframed positions, scales and rotation skews on nodes. A Timeline holds the sorted
 * frames for one node and one property, and an ActionTimeline moves a shared frame position
 * through all its timelines. runOn() puts a Driver action on a host node, whose steps call
 * advanceFrame(); without it, the goto functions still apply their frame at once.
 */
#include <quorin/engine/action_timeline.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

std::string_view timelineKindName(TimelineKind kind) {
  switch (kind) {
    case TimelineKind::Position:
      return "PositionTimeline";
    case TimelineKind::Scale:
      return "ScaleTimeline";
    case TimelineKind::RotationSkew:
      return "RotationSkewTimeline";
  }
  return "PositionTimeline";
}

// Keeps frames_ sorted by index, which apply() relies on for its search; a frame with an index
// already present goes after the earlier one.
void Timeline::addFrame(const Frame& f) {
  auto at = std::upper_bound(frames_.begin(), frames_.end(), f.index,
                             [](int index, const Frame& g) { return index < g.index; });
  frames_.insert(at, f);
}

// Does nothing once the target node is gone. Before the first frame the first one's values hold,
// and after the last the last one's. Frames at 0 with x = 0 and at 10 with x = 50 give x = 20 at
// frame 4, if the earlier one tweens.
void Timeline::apply(double frame) const {
  Node::Ptr node = target_.lock();
  if (!node || frames_.empty()) return;
  auto next = std::upper_bound(frames_.begin(), frames_.end(), frame,
                               [](double t, const Frame& g) { return t < g.index; });
  const Frame& from = next == frames_.begin() ? *next : *(next - 1);
  double x = from.x, y = from.y;
  if (next != frames_.begin() && next != frames_.end() && from.tween) {
    const double u = (frame - from.index) / (static_cast<double>(next->index) - from.index);
    x += (next->x - from.x) * u;
    y += (next->y - from.y) * u;
  }
  switch (kind_) {
    case TimelineKind::Position:
      node->setPosition({x, y});
      break;
    case TimelineKind::Scale:
      node->setScale(x, y);
      break;
    case TimelineKind::RotationSkew:
      node->setRotationSkew(x, y);
      break;
  }
}

// The action that advances a timeline once a frame; it never ends.
class ActionTimeline::Driver : public Action {
 public:
  // The driver shares ownership of the timeline, while the timeline keeps only a raw pointer back,
  // so release() must clear that pointer before the driver dies.
  explicit Driver(ActionTimeline::Ptr timeline) : Action(kForever), timeline_(std::move(timeline)) {
    timeline_->driver_ = this;
  }
  ~Driver() override { release(); }
  void update(double) override {}
  // Stopped or its node gone: the timeline may run on a node again.
  void detach() override {
    Action::detach();
    release();
  }

 protected:
  bool stepForever() override {
    timeline_->advanceFrame();
    return false;
  }

 private:
  void release() {
    // A detached driver may be destroyed after the timeline has a new one, so it clears only its
    // own registration.
    if (timeline_->driver_ == this) timeline_->driver_ = nullptr;
  }

  ActionTimeline::Ptr timeline_;
};

ActionTimeline::~ActionTimeline() = default;

// Allows one driver at a time. The timeline must be owned by a shared_ptr for shared_from_this().
Action* ActionTimeline::runOn(Node& host) {
  if (driver_)
    throw Error("ActionTimeline::runOn: the timeline already runs on node '" +
                (driver_->target() ? driver_->target()->name() : std::string()) + "'");
  return host.runAction(std::make_unique<Driver>(shared_from_this()));
}

void ActionTimeline::setTimeSpeed(double s) {
  if (!std::isfinite(s))
    throw Error("ActionTimeline::setTimeSpeed: " + std::to_string(s) + " is not a finite speed");
  speed_ = s;
}

Node* ActionTimeline::host() const { return driver_ ? driver_->target() : nullptr; }

void ActionTimeline::applyAll() const {
  for (const Timeline::Ptr& t : timelines_) t->apply(current_);
}

void ActionTimeline::gotoFrameAndPlay(int frame, bool loop) {
  current_ = frame;
  loop_ = loop;
  playing_ = true;
  applyAll();
}

void ActionTimeline::gotoFrameAndPause(int frame) {
  current_ = frame;
  playing_ = false;
  applyAll();
}

// With duration 60 and speed 1, position 59.5 becomes 60.5: looping wraps it to 0.5, otherwise it
// stops at 60 and that last pose is still applied. The duration_ > 0 test keeps fmod from dividing
// by zero.
void ActionTimeline::advanceFrame() {
  if (!playing_) return;
  current_ += speed_;
  if (current_ >= duration_) {
    if (loop_ && duration_ > 0) {
      current_ = std::fmod(current_, duration_);
    } else {
      current_ = duration_;
      playing_ = false;
    }
  }
  applyAll();
}

}  // namespace quorin::engine
