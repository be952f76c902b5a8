#pragma once
// Blend functions: OpenGL blend-factor numbers for source and destination.

#include <cstdint>

namespace quorin::engine {

struct BlendFunc {
  // OpenGL's blend factors, by the numbers OpenGL gives them.
  static constexpr std::uint32_t kZero = 0;
  static constexpr std::uint32_t kOne = 1;
  static constexpr std::uint32_t kSrcColor = 768;
  static constexpr std::uint32_t kOneMinusSrcColor = 769;
  static constexpr std::uint32_t kSrcAlpha = 770;
  static constexpr std::uint32_t kOneMinusSrcAlpha = 771;
  static constexpr std::uint32_t kDstAlpha = 772;
  static constexpr std::uint32_t kOneMinusDstAlpha = 773;
  static constexpr std::uint32_t kDstColor = 774;
  static constexpr std::uint32_t kOneMinusDstColor = 775;
  static constexpr std::uint32_t kSrcAlphaSaturate = 776;
  static constexpr std::uint32_t kConstantColor = 32769;
  static constexpr std::uint32_t kOneMinusConstantColor = 32770;
  static constexpr std::uint32_t kConstantAlpha = 32771;
  static constexpr std::uint32_t kOneMinusConstantAlpha = 32772;

  /// True for the number of one of the factors above.
  static constexpr bool isFactor(std::uint32_t n) {
    return n <= kOne || (n >= kSrcColor && n <= kSrcAlphaSaturate) ||
           (n >= kConstantColor && n <= kOneMinusConstantAlpha);
  }

  std::uint32_t src = kOne;
  std::uint32_t dst = kOneMinusSrcAlpha;
  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

/// Blending of images with premultiplied alpha: (one, one minus source alpha).
inline constexpr BlendFunc kBlendPremultiplied{BlendFunc::kOne, BlendFunc::kOneMinusSrcAlpha};
/// Blending of images with straight alpha: (source alpha, one minus source alpha).
inline constexpr BlendFunc kBlendAlpha{BlendFunc::kSrcAlpha, BlendFunc::kOneMinusSrcAlpha};

}  // namespace quorin::engine
