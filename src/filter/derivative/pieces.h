// Covers a region with pieces whose whole neighbourhood is in memory, so that kernels need know nothing of borders.
//
// Along each side that has to be built lies a strip as thick as the mask reaches, which is filtered from a bordered
// copy. The rest, nearly all of a large region, is filtered where it lies.
#pragma once

#include "core/border.h"
#include "filter/derivative/derivative.h"

namespace vyx {

enum class PieceSource { kImage, kStripCopy, kWholeCopy };

template <typename T>
struct Piece {
  Rows<const T> src;  // the pixel under the first output
  ImageRect rect;     // the outputs, within the region
  PieceSource source;

  ImageSize size() const { return {rect.width, rect.height}; }
};

// Calls filter(piece) for the top, bottom, left and right strips and then the interior, as far as they exist; or once
// for the whole of a `small` region, which any with a side below 2 * radius must be. `block` holds one copy at a time.
template <typename T, typename Filter>
void ForEachPiece(Rows<const T> src, ImageSize roi, BorderType border, T borderValue, int radius, bool small, u8* block,
                  Filter filter) {
  const auto filterCopy = [&](ImageRect rect, PieceSource source) {
    if (rect.width < 1 || rect.height < 1) return;
    filter(Piece<T>{DerivBorderBuildRows(src, roi, border, borderValue, rect, radius, block), rect, source});
  };
  if (small && !IsAllInMemory(border)) return filterCopy({0, 0, roi.width, roi.height}, PieceSource::kWholeCopy);

  const auto thickness = [&](BorderType side) { return (border & side) != 0 ? 0 : radius; };
  const int top = thickness(BorderInMemoryTop), bottom = thickness(BorderInMemoryBottom);
  const int left = thickness(BorderInMemoryLeft), right = thickness(BorderInMemoryRight);
  const ImageRect inner = {left, top, roi.width - left - right, roi.height - top - bottom};

  filterCopy({0, 0, roi.width, top}, PieceSource::kStripCopy);
  filterCopy({0, roi.height - bottom, roi.width, bottom}, PieceSource::kStripCopy);
  filterCopy({0, top, left, inner.height}, PieceSource::kStripCopy);
  filterCopy({roi.width - right, top, right, inner.height}, PieceSource::kStripCopy);
  if (inner.width > 0 && inner.height > 0) filter(Piece<T>{src.From(left, top), inner, PieceSource::kImage});
}

}  // namespace vyx
