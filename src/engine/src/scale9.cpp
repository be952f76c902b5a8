/*
 * Cuts a target rectangle into nine: corners keep their image size, and the middle row and column
 * take what is left.
 */
#include <quorin/engine/scale9.hpp>

#include <algorithm>

namespace quorin::engine {

std::array<Rect, 9> scale9Slices(Size image, Rect insets, Size target) {
  // Column widths and row heights (rows from the top) of the destination.
  const double left = insets.origin.x;
  const double right = image.width - insets.origin.x - insets.size.width;
  const double top = insets.origin.y;
  const double bottom = image.height - insets.origin.y - insets.size.height;
  // With side insets 10 and 15, a target 100 wide gives 10, 75, 15; at 20 wide the middle is 0.
  const double cols[3] = {left, std::max(0.0, target.width - left - right), right};
  const double rows[3] = {top, std::max(0.0, target.height - top - bottom), bottom};
  std::array<Rect, 9> out;
  // y points up, so the rows, listed from the top, are placed downwards from the target's height.
  double y = target.height;
  for (int r = 0; r < 3; ++r) {
    y -= rows[r];
    double x = 0;
    for (int c = 0; c < 3; ++c) {
      out[r * 3 + c] = {{x, y}, {cols[c], rows[r]}};
      x += cols[c];
    }
  }
  return out;
}

}  // namespace quorin::engine
