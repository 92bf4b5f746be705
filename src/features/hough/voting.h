// What the Hough transforms share: the grid of angles and distances, and the search for the pixels that vote.
#pragma once

#include <bit>
#include <optional>

#include "core/vector.h"
#include "vyxkq/hough.h"

namespace vyx {

// Slightly less than pi, and part of the results.
inline constexpr double kHoughHalfTurn = 3.14159;

struct HoughGrid {
  i32 lastAngle;
  i32 distances;

  i64 angles() const { return i64{lastAngle} + 1; }
  i32 origin() const { return (distances - 1) / 2; }  // the index of distance 0

  // Nothing if a step is not positive, or so fine that a count does not fit.
  static std::optional<HoughGrid> For(ImageSize roi, ImagePointPolar delta) {
    if (!(delta.rho > 0 && delta.theta > 0)) return std::nullopt;
    const double lastAngle = kHoughHalfTurn / delta.theta;
    const float distances = static_cast<float>(2 * (i64{roi.width} + roi.height) + 1) / delta.rho;
    if (lastAngle >= 0x1p31 || distances >= 0x1p31f) return std::nullopt;
    return HoughGrid{static_cast<i32>(lastAngle), static_cast<i32>(distances)};
  }
};

}  // namespace vyx
