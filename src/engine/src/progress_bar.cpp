/*
 * Makes progress bar widgets whose percentage stays within 0 to 100, from the constructor on.
 */
#include <quorin/engine/progress_bar.hpp>

#include <algorithm>
#include <cmath>
#include "anchors.hpp"

namespace quorin::engine {

ProgressBar::ProgressBar(std::string texture, double percent)
    : Widget(NodeKind::ProgressBar, kCentre, false), texture_(std::move(texture)) {
  setPercent(percent);
}
ProgressBar::Ptr ProgressBar::create(std::string texture, double percent) {
  return makeNode<ProgressBar>(std::move(texture), std::move(percent));
}

// NaN compares false with both limits and would pass through clamp unchanged, so it becomes 0
// first.
void ProgressBar::setPercent(double p) { percent_ = std::isnan(p) ? 0 : std::clamp(p, 0.0, 100.0); }

}  // namespace quorin::engine
