#pragma once
// The frame clock: the engine's time, in whole frames of 1/60 s.
//
// The host and tests advance it by frames or by seconds; each frame step runs,
// in this order: every running action (in the order the actions started, or
// began running with their node), every scheduled update (ascending priority,
// equal priorities in order of scheduling), every due delayed call (nodes in
// the order their first pending call was made, a node's calls in order). Work attached during a
// frame step is first run on the next frame step. Work attached before a frame
// step began runs in it, in its place, even when a callback of that step moves
// its node (pauses it with removeFromParent(false) and adds it again, in this
// context).

#include <cstdint>

namespace quorin::engine {

class Context;

inline constexpr int kFramesPerSecond = 60;
inline constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;

/// The whole frames a duration lasts: round(60 * seconds) (0.35 s is 21
/// frames, 0.01 s is 1, 0.005 s is 0); 0 for zero, negative or NaN seconds,
/// at most 2^31-1 (about 414 days) for longer ones.
int frameCount(double seconds);

class FrameClock {
 public:
  explicit FrameClock(Context& ctx) : ctx_(ctx) {}
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  /// Frames stepped so far; the frame being stepped during a step.
  std::int64_t frame() const { return frame_; }
  /// frame() / 60, in seconds.
  double seconds() const { return static_cast<double>(frame_) * kFrameSeconds; }
  /// Steps `n` frames (none for n <= 0). Throws quorin::Error when called
  /// during a frame step of this clock (from one of its callbacks).
  void stepFrames(int n = 1);
  /// Steps the whole frames that `seconds` and the fraction carried from
  /// earlier calls make; the rest of a frame is carried to the next call.
  /// A total within 1e-9 frames of a whole number counts as that number;
  /// zero or negative seconds step nothing. Throws quorin::Error, stepping
  /// and carrying nothing, for NaN or infinite seconds, for a total past
  /// 2^31-1 frames (about 414 days; what stepFrames takes at most), and when
  /// called during a frame step of this clock.
  void stepSeconds(double seconds);
  /// True while a frame step runs.
  bool isStepping() const { return stepping_; }

 private:
  Context& ctx_;
  std::int64_t frame_ = 0;
  double carry_ = 0;  // frames, in [0, 1)
  bool stepping_ = false;
};

}  // namespace quorin::engine
