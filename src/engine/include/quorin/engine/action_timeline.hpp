#pragma once
// The action timeline: timelines of frames that drive property groups of
// bound nodes.

#include <memory>
#include <string_view>
#include <vector>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

enum class TimelineKind : std::uint8_t { Position, Scale, RotationSkew };

/// "PositionTimeline", "ScaleTimeline" or "RotationSkewTimeline".
std::string_view timelineKindName(TimelineKind kind);

/// One key frame: position (x, y), scale (x, y) or rotation-skew (x, y).
struct Frame {
  int index = 0;
  bool tween = true;  ///< on: values move linearly towards the next frame
  int tweenType = 0;  ///< 0 linear (the only easing modelled)
  double x = 0;
  double y = 0;
};

/// Drives one property group of one node with frames of one kind.
class Timeline {
 public:
  using Ptr = std::shared_ptr<Timeline>;
  static Ptr create(TimelineKind kind) { return std::make_shared<Timeline>(kind); }
  explicit Timeline(TimelineKind kind) : kind_(kind) {}

  TimelineKind kind() const { return kind_; }
  /// Adds a frame; frames are kept in the order of their index.
  void addFrame(const Frame& f);
  const std::vector<Frame>& frames() const { return frames_; }

  /// Binds the node this timeline drives; the timeline does not keep it alive.
  void bind(const Node::Ptr& node) { target_ = node; }
  Node::Ptr target() const { return target_.lock(); }

  /// Sets the target's property group to its value at `frame`: the value of
  /// the last frame at or before it, tweened towards the next when on. No-op
  /// without frames or target.
  void apply(double frame) const;

 private:
  TimelineKind kind_;
  std::vector<Frame> frames_;
  std::weak_ptr<Node> target_;
};

class ActionTimeline {
 public:
  using Ptr = std::shared_ptr<ActionTimeline>;
  static Ptr create() { return std::make_shared<ActionTimeline>(); }

  /// Duration in frames.
  int duration() const { return duration_; }
  void setDuration(int frames) { duration_ = frames; }
  double timeSpeed() const { return speed_; }
  void setTimeSpeed(double s) { speed_ = s; }

  void addTimeline(const Timeline::Ptr& t) { timelines_.push_back(t); }
  const std::vector<Timeline::Ptr>& timelines() const { return timelines_; }

  /// Applies every timeline at `frame` and starts playing from there.
  void gotoFrameAndPlay(int frame, bool loop = false);
  /// Applies every timeline at `frame` and stays there.
  void gotoFrameAndPause(int frame);
  /// Advances by `seconds` at 60 frames a second times the time speed and
  /// applies the timelines; past the duration it stops, or wraps when looping.
  void step(double seconds);
  bool isPlaying() const { return playing_; }
  double currentFrame() const { return current_; }

 private:
  void applyAll() const;

  int duration_ = 0;
  double speed_ = 1.0;
  std::vector<Timeline::Ptr> timelines_;
  bool playing_ = false;
  bool loop_ = false;
  double current_ = 0;
};

}  // namespace quorin::engine
