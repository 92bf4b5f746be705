// How the Harris response and line suppression cut a region: strips along the sides whose border has to be built, and
// an interior of tiles whose planes stay in the cache. The cut shows only in the rounding of the window sums.
#pragma once

#include "core/border.h"

namespace vyx {

// How far a result depends on the source, before and after its pixel. An even window is longer after it.
struct HarrisMargins {
  int leading, trailing;

  constexpr HarrisMargins(MaskSizeCode mask, int window)
      : leading((window - 1) / 2 + (mask == MaskSize5x5 ? 2 : 1)), trailing(leading + (window % 2 == 0 ? 1 : 0)) {}

  constexpr bool LeaveInterior(ImageSize roi) const {
    return i64{leading} + trailing < std::min(roi.width, roi.height);
  }
};

ImageSize HarrisGetTileSize(ImageSize size, int window, DataType type);

Status HarrisGetBufferSize(ImageSize roi, MaskSizeCode mask, int window, DataType type, int channels, int* size);

// Calls work(rectangle, its border type) for each strip and tile.
template <typename Work>
void ForEachStripAndTile(ImageSize roi, MaskSizeCode mask, int window, DataType type, BorderType border, Work work) {
  const HarrisMargins margins(mask, window);
  if (!margins.LeaveInterior(roi)) return work({0, 0, roi.width, roi.height}, border);

  const auto thickness = [&](BorderType side, int margin) { return (border & side) != 0 ? 0 : margin; };
  const int top = thickness(BorderInMemoryTop, margins.leading), left = thickness(BorderInMemoryLeft, margins.leading);
  const int bottom = roi.height - thickness(BorderInMemoryBottom, margins.trailing);
  const int right = roi.width - thickness(BorderInMemoryRight, margins.trailing);

  const auto strip = [&](ImageRect rect, BorderType innerSides) {
    if (rect.width > 0 && rect.height > 0) work(rect, border | innerSides);
  };
  strip({0, 0, roi.width, top}, BorderInMemoryBottom);
  strip({0, top, left, bottom - top}, BorderInMemory ^ BorderInMemoryLeft);
  strip({right, top, roi.width - right, bottom - top}, BorderInMemory ^ BorderInMemoryRight);
  strip({0, bottom, roi.width, roi.height - bottom}, BorderInMemoryTop);

  const ImageSize tile = HarrisGetTileSize({right - left, bottom - top}, window, type);
  for (int y = top, height = 0; y < bottom; y += height) {
    height = std::min(tile.height, bottom - y);
    for (int x = left, width = 0; x < right; x += width) {
      width = std::min(tile.width, right - x);
      work({x, y, width, height}, BorderInMemory);
    }
  }
}

}  // namespace vyx
