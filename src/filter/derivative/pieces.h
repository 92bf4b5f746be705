// Covers a region with pieces whose whole neighbourhood is in memory, so that kernels need know nothing of borders.
//
// Along each side that has to be built lies a strip as thick as the mask reaches, which is filtered from a bordered
// copy. The rest, nearly all of a large region, is filtered where it lies.
#pragma once

#include "core/border.h"

namespace vyx {

enum class PieceSource { kImage, kStripCopy, kWholeCopy };

template <typename T>
struct Piece {
  Rows<const T> src;  // the pixel under the first output
  ImageRect rect;     // the outputs, within the region
  PieceSource source;

  ImageSize size() const { return {rect.width, rect.height}; }
};

// Copies the pixels of `rect`, and `radius` more all round, into packed rows at any address. Returns the copy of the
// rectangle's first pixel.
template <typename T>
Rows<const T> DerivBorderBuildRows(Rows<const T> src, ImageSize roi, BorderType border, T borderValue, ImageRect rect,
                                   i64 radius, u8* block) {
  const BorderAxis columns = BorderAxis::Horizontal(border, roi.width), rows = BorderAxis::Vertical(border, roi.height);
  const i64 left = rect.x - radius, right = rect.x + radius + rect.width, length = right - left;
  const i64 insideLeft = std::max<i64>(left, 0), insideRight = std::min<i64>(right, roi.width);

  auto* dst = reinterpret_cast<Unaligned<T>*>(block);
  for (i64 y = rect.y - radius; y < rect.y + radius + rect.height; ++y, dst += length) {
    if (const auto readable = rows.Source(y)) {
      const T* const row = src[*readable];
      ExtendRow<1>(row, columns, &borderValue, left, insideLeft, dst);
      std::memcpy(dst + (insideLeft - left), row + insideLeft, (insideRight - insideLeft) * sizeof(T));
      ExtendRow<1>(row, columns, &borderValue, insideRight, right, dst + (insideRight - left));
    } else {
      std::fill_n(dst, length, borderValue);
    }
  }
  return Rows<const T>{reinterpret_cast<const T*>(block), length * kSizeOf<T>}.From(radius, radius);
}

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
