// Watershed lines after a distance flood: of two neighbours with different labels, the one that was reached later
// becomes line. Each mark changes what later tests see, so the order of the scan is part of the result.
#pragma once

#include "segmentation/watershed/floods.h"

namespace vyx::watershed {

// isLater(a, b) says whether the flood reached point a after point b. Serves as WatershedBoundary, with its
// WatershedBoundaryRow4 and WatershedBoundaryRow8, on integer keys, and as WatershedLines on float levels.
template <typename Marker, typename IsLater>
void DrawLines(Rows<Marker> markers, ImageSize roi, Lines lines, IsLater isLater) {
  if (lines == Lines::kNone) return;
  constexpr Marker kLine = kHighest<Marker>;

  // Returns whether the second pixel, which a tie goes against, has become line.
  const auto separate = [&](ImagePoint first, ImagePoint second) {
    Marker &a = markers[first.y][first.x], &b = markers[second.y][second.x];
    if (a == b || (first.y != second.y && a == kLine)) return false;
    const bool firstIsLater = isLater(first, second);
    (firstIsLater ? a : b) = kLine;
    return !firstIsLater;
  };

  for (int y = 0; y < roi.height; ++y) {
    for (int x = 0; x < roi.width; ++x) {
      if (y > 0 && separate({x, y - 1}, {x, y})) continue;
      if (x + 1 < roi.width && separate({x, y}, {x + 1, y})) ++x;
    }
    if (y == 0 || lines != Lines::kEight) continue;
    for (int x = 0; x < roi.width; ++x) {
      if (markers[y][x] == kLine || (x > 0 && separate({x - 1, y - 1}, {x, y}))) continue;
      if (x + 1 < roi.width) separate({x + 1, y - 1}, {x, y});
    }
  }
}

}  // namespace vyx::watershed
