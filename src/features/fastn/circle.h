// The digital circles of the FastN detector.
#pragma once

#include <array>
#include <span>

#include "core/rows.h"

namespace vyx {

inline constexpr int kMaxCircleCount = 52;

// A circle starts below its centre and goes through the left, the top and the right. Each quarter is the one before,
// turned.
template <size_t Quarter>
constexpr std::array<ImagePoint, 4 * Quarter> CircleFromQuarter(const ImagePoint (&first)[Quarter]) {
  std::array<ImagePoint, 4 * Quarter> circle = {};
  for (size_t i = 0; i < circle.size(); ++i)
    circle[i] = i < Quarter ? first[i] : ImagePoint{-circle[i - Quarter].y, circle[i - Quarter].x};
  return circle;
}

// Empty for a radius that is not accepted.
std::span<const ImagePoint> FastNCircle(int radius);

inline int FastNCircleCount(int radius) { return static_cast<int>(FastNCircle(radius).size()); }

// A circle in one image.
struct FastNRing {
  int count;
  int arc;                                // N
  i64 offsets[2 * kMaxCircleCount] = {};  // from the centre, for two turns, so that no arc has to wrap

  FastNRing(int radius, int arcLength, i64 step) : count(FastNCircleCount(radius)), arc(arcLength) {
    const std::span<const ImagePoint> circle = FastNCircle(radius);
    for (int i = 0; i < count; ++i) offsets[i] = offsets[count + i] = circle[i].y * step + circle[i].x;
  }

  // The usual detector, which has its own paths.
  bool IsNineOfSixteen() const { return count == 16 && arc == 9; }
};

}  // namespace vyx
