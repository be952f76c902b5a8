#pragma once
// Slider: a progress bar with a draggable ball.

#include <string>

#include <quorin/engine/widget.hpp>

namespace quorin::engine {

class Slider : public Widget {
 public:
  using Ptr = std::shared_ptr<Slider>;
  /// An empty slider: anchor (0.5, 0.5), touch on, percent 0.
  static Ptr create();
  bool hasGreyState() const override { return true; }

  /// The track; empty when the slider draws none of its own.
  const std::string& barTexture() const { return bar_; }
  void loadBarTexture(std::string f) { bar_ = std::move(f); }
  /// The filled part.
  const std::string& progressBarTexture() const { return progress_; }
  void loadProgressBarTexture(std::string f) { progress_ = std::move(f); }
  const std::string& ballNormalTexture() const { return ballNormal_; }
  void loadSlidBallTextureNormal(std::string f) { ballNormal_ = std::move(f); }
  const std::string& ballPressedTexture() const { return ballPressed_; }
  void loadSlidBallTexturePressed(std::string f) { ballPressed_ = std::move(f); }
  const std::string& ballDisabledTexture() const { return ballDisabled_; }
  void loadSlidBallTextureDisabled(std::string f) { ballDisabled_ = std::move(f); }

  /// The filled share and the ball's place, 0 to 100.
  int percent() const { return percent_; }
  /// Sets the percent, clamped to 0..100.
  void setPercent(int p) { percent_ = p < 0 ? 0 : (p > 100 ? 100 : p); }

 protected:
  Slider();
  Slider(const Slider&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Slider>(*this); }

 private:
  std::string bar_, progress_, ballNormal_, ballPressed_, ballDisabled_;
  int percent_ = 0;
};

}  // namespace quorin::engine
