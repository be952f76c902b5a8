#pragma once
// The action timeline: timelines of frames that drive property groups of
// bound nodes, played on the context's frames.
//
// An action timeline advances only while it runs on a node (runOn): each
// frame step of that node's context moves it on by the time speed in frames
// and applies its timelines. It is made stopped and attached to nothing.
//
//   auto timeline = ActionTimeline::create();
//   timeline->setDuration(60);
//   timeline->runOn(*root);          // root lies in ctx's scene
//   timeline->gotoFrameAndPlay(0);
//   ctx.clock().stepFrames(30);      // timeline->currentFrame() == 30

#include <memory>
#include <string_view>
#include <vector>

#include <quorin/engine/action.hpp>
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
  /// Adds a frame; frames are kept in the order of their index, which may be
  /// any int.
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

class ActionTimeline : public std::enable_shared_from_this<ActionTimeline> {
 public:
  using Ptr = std::shared_ptr<ActionTimeline>;
  static Ptr create() { return std::make_shared<ActionTimeline>(); }
  ActionTimeline() = default;
  ActionTimeline(const ActionTimeline&) = delete;
  ActionTimeline& operator=(const ActionTimeline&) = delete;
  ~ActionTimeline();

  /// Duration in frames.
  int duration() const { return duration_; }
  void setDuration(int frames) { duration_ = frames; }
  double timeSpeed() const { return speed_; }
  /// Frames the timeline moves on each frame step. Throws quorin::Error for
  /// a NaN or infinite speed, which would leave no frame to stand on.
  void setTimeSpeed(double s);

  void addTimeline(const Timeline::Ptr& t) { timelines_.push_back(t); }
  const std::vector<Timeline::Ptr>& timelines() const { return timelines_; }

  /// Drives this timeline from `host`'s frames: runs an action on `host`
  /// (owned by it, returned) that, on every frame step while the timeline
  /// plays, advances it by the time speed in frames and applies the
  /// timelines; past the duration it stops, or wraps when looping. The
  /// action never ends by itself: it stops with its node (or stopAction),
  /// and then the timeline stands still. Work attached to a node that does
  /// not run waits until it does. Throws quorin::Error when the timeline
  /// already runs on a node.
  Action* runOn(Node& host);
  /// The node the timeline runs on, or null.
  Node* host() const;

  /// Applies every timeline at `frame` and starts playing from there.
  void gotoFrameAndPlay(int frame, bool loop = false);
  /// Applies every timeline at `frame` and stays there.
  void gotoFrameAndPause(int frame);
  bool isPlaying() const { return playing_; }
  double currentFrame() const { return current_; }

 private:
  class Driver;
  void advanceFrame();
  void applyAll() const;

  Driver* driver_ = nullptr;  // the action of runOn, while it lives
  int duration_ = 0;
  double speed_ = 1.0;
  std::vector<Timeline::Ptr> timelines_;
  bool playing_ = false;
  bool loop_ = false;
  double current_ = 0;
};

}  // namespace quorin::engine
