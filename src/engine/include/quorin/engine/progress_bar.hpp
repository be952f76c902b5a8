#pragma once
// Progress bar: a widget that fills a share of its image.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

enum class BarDirection : std::uint8_t { Left = 0, Right = 1 };

class ProgressBar : public Widget {
 public:
  using Ptr = std::shared_ptr<ProgressBar>;
  /// A bar of that image (empty for none) at that percent: anchor (0.5, 0.5), touch off.
  static Ptr create(std::string texture = {}, double percent = 0);
  bool hasGreyState() const override { return true; }

  const std::string& texture() const { return texture_; }
  void loadTexture(std::string f) { texture_ = std::move(f); }
  /// The filled share, 0 to 100.
  double percent() const { return percent_; }
  /// Sets the percent. A value below 0 is kept as 0, above 100 as 100, and
  /// NaN as 0: percent() reads back the value kept.
  void setPercent(double p);
  BarDirection direction() const { return direction_; }
  void setDirection(BarDirection d) { direction_ = d; }

 protected:
  ProgressBar(std::string texture, double percent);
  ProgressBar(const ProgressBar&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<ProgressBar>(*this); }

 private:
  std::string texture_;
  double percent_ = 0;
  BarDirection direction_ = BarDirection::Left;
};

}  // namespace quorin::engine
