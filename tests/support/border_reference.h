// The border rule, the slow way, for references.
#pragma once

#include <optional>
#include <vector>

#include "support/image.h"

namespace vyx::test {

// The position that stands for i along an extent of n pixels, or nothing for the border value.
inline std::optional<int> BorderPosition(int i, int n, BorderType kind, bool lowInMemory, bool highInMemory) {
  while ((i < 0 && !lowInMemory) || (i >= n && !highInMemory)) {
    if (kind == BorderConstant) return std::nullopt;
    if (kind == BorderReplicate || (n == 1 && !lowInMemory && !highInMemory)) return i < 0 ? 0 : n - 1;
    i = i < 0 ? -i : 2 * (n - 1) - i;
  }
  return i;
}

inline std::optional<int> BorderColumn(int x, int width, BorderType border) {
  return BorderPosition(x, width, border & 15, border & BorderInMemoryLeft, border & BorderInMemoryRight);
}

inline std::optional<int> BorderRow(int y, int height, BorderType border) {
  return BorderPosition(y, height, border & 15, border & BorderInMemoryTop, border & BorderInMemoryBottom);
}

// An element of the image as extended without end. `value` has one element for each channel.
template <typename T>
T Extended(const Image<T>& image, int x, int y, int c, BorderType border, const T* value) {
  const auto column = BorderColumn(x, image.width(), border), row = BorderRow(y, image.height(), border);
  return column && row ? image(*column, *row, c) : value[c];
}

// Replicate, mirror and constant, each with no side in memory, each single side and the two opposite pairs; and all
// four.
inline const std::vector<BorderType> kBordersAndInMemorySides = [] {
  std::vector<BorderType> borders = {BorderInMemory};
  for (const BorderType kind : {BorderReplicate, BorderMirror, BorderConstant})
    for (const BorderType sides : {0x00, 0x10, 0x20, 0x40, 0x80, 0x30, 0xC0}) borders.push_back(kind | sides);
  return borders;
}();

}  // namespace vyx::test
