/*
 * Turns time into whole frames and steps the scheduler through them. stepSeconds() keeps the
 * unused part of a frame in carry_ and hands the whole frames to stepFrames(), which refuses to be
 * called from within its own step.
 */
#include <quorin/engine/clock.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <quorin/engine/context.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {

int frameCount(double seconds) {
  if (!(seconds > 0)) return 0;
  const double frames = std::round(seconds * kFramesPerSecond);
  // Capped before the cast, as converting a double beyond the int range is undefined.
  return frames >= 2147483647.0 ? 2147483647 : static_cast<int>(frames);
}

namespace {
void refuseInsideAStep(bool stepping, const char* call) {
  if (stepping)
    throw Error(std::string("FrameClock::") + call +
                ": called during a frame step of the same clock (from one of its callbacks)");
}
}  // namespace

void FrameClock::stepFrames(int n) {
  refuseInsideAStep(stepping_, "stepFrames");
  for (int i = 0; i < n; ++i) {
    // Stepping until the frame's retired work is freed too.
    stepping_ = true;
    ++frame_;
    try {
      ctx_.scheduler().runFrame(frame_);
    } catch (...) {
      // A throwing frame still has its retired work freed and the flag cleared, so the clock can
      // be stepped again; the remaining frames are dropped.
      ctx_.scheduler().compact();
      stepping_ = false;
      throw;
    }
    ctx_.scheduler().compact();
    stepping_ = false;
  }
}

void FrameClock::stepSeconds(double seconds) {
  refuseInsideAStep(stepping_, "stepSeconds");
  auto shown = [seconds] {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", seconds);
    return std::string(text);
  };
  if (!std::isfinite(seconds))
    throw Error("FrameClock::stepSeconds: " + shown() + " seconds is not a finite number");
  if (!(seconds > 0)) return;
  // Time worth 1.5 frames steps 1 and carries 0.5; the same again makes 2.0 and steps 2. A total
  // within 1e-9 below a whole frame counts as that frame, so rounding errors do not delay it.
  double total = carry_ + seconds * kFramesPerSecond;
  double whole = std::floor(total);
  if (total - whole > 1 - 1e-9) whole += 1;
  constexpr double kMost = std::numeric_limits<int>::max();
  if (whole > kMost)
    throw Error("FrameClock::stepSeconds: " + shown() + " seconds make more than the " +
                std::to_string(std::numeric_limits<int>::max()) + " frames one call steps");
  carry_ = std::max(0.0, total - whole);
  if (carry_ < 1e-9) carry_ = 0;
  stepFrames(static_cast<int>(whole));
}

}  // namespace quorin::engine
