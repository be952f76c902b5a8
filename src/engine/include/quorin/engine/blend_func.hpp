#pragma once
// Blend functions: OpenGL blend-factor numbers for source and destination.

#include <cstdint>

namespace quorin::engine {

struct BlendFunc {
  static constexpr std::uint32_t kOne = 1;
  static constexpr std::uint32_t kOneMinusSrcAlpha = 771;
  static constexpr std::uint32_t kDstColor = 774;

  std::uint32_t src = kOne;
  std::uint32_t dst = kOneMinusSrcAlpha;
  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

/// Blending of images with premultiplied alpha: (one, one minus source alpha).
inline constexpr BlendFunc kBlendPremultiplied{BlendFunc::kOne, BlendFunc::kOneMinusSrcAlpha};

}  // namespace quorin::engine
