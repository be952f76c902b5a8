#pragma once
// Plain value types of the scene graph: points, sizes, rectangles, colours
// and the 2D affine transform that places a node in its parent.

#include <cstdint>

namespace quorin::engine {

/// A point or vector in points, x to the right and y upwards; adds,
/// subtracts and scales component by component.
struct Vec2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
  friend constexpr Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
  friend constexpr Vec2 operator*(double k, Vec2 a) { return {k * a.x, k * a.y}; }
  friend constexpr Vec2 operator/(Vec2 a, double k) { return {a.x / k, a.y / k}; }
  constexpr Vec2& operator+=(Vec2 b) { return *this = *this + b; }
  constexpr Vec2& operator-=(Vec2 b) { return *this = *this - b; }
  constexpr Vec2& operator*=(double k) { return *this = *this * k; }
  constexpr Vec2& operator/=(double k) { return *this = *this / k; }
};

/// A width and a height in points.
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

/// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
  Vec2 origin;
  Size size;
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  /// The middle of the rectangle: (midX, midY).
  Vec2 middle() const { return {midX(), midY()}; }
  /// True when p lies inside the rectangle or on its edge.
  bool contains(Vec2 p) const {
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Red, green and blue from 0 to 255.
struct Color3 {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  friend bool operator==(const Color3&, const Color3&) = default;
};

/// Colour with alpha, as used by text outlines.
struct Color4 {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;
  friend bool operator==(const Color4&, const Color4&) = default;
};

/// Colour with alpha, each channel from 0 to 1 (draw nodes).
struct Color4F {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
  friend bool operator==(const Color4F&, const Color4F&) = default;
};

inline constexpr Color3 kWhite{255, 255, 255};
inline constexpr Color3 kBlack{0, 0, 0};

/// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// this after `inner`: (this * inner)(p) == this(inner(p)).
  AffineTransform operator*(const AffineTransform& inner) const {
    return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
            a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
  }
  /// The inverse transform. REQUIRES: the transform is not singular.
  AffineTransform inverted() const {
    const double det = a * d - b * c;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  /// The axis-aligned bounding box of `r` under this transform.
  Rect apply(const Rect& r) const;
};

}  // namespace quorin::engine
