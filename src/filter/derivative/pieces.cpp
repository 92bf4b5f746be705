// The bordered copies of the pieces along the sides that are built.

#include "filter/derivative/pieces.h"
#include "core/runs.h"

namespace vyx {

// The copy is rect widened by radius on every side, its rows packed without padding, so block must
// hold (rect.width + 2 * radius) * (rect.height + 2 * radius) pixels. A 10 by 2 strip with radius
// 2 takes 14 * 6 = 84.
template <typename T>
Rows<const T> DerivBorderBuildRows(Rows<const T> src, ImageSize roi, BorderType border, T borderValue, ImageRect rect,
                                   i64 radius, u8* block) {
  const BorderAxis columns = BorderAxis::Horizontal(border, roi.width), rows = BorderAxis::Vertical(border, roi.height);
  const i64 left = rect.x - radius, right = rect.x + radius + rect.width, length = right - left;
  // Columns between these two are copied as they lie, the others come from the border. For a
  // 10-wide region with rect.x 0 and radius 2, left is -2 and right 12, so two pixels are extended
  // at each end.
  const i64 insideLeft = std::max<i64>(left, 0), insideRight = std::min<i64>(right, roi.width);

  auto* dst = reinterpret_cast<Unaligned<T>*>(block);
  for (i64 y = rect.y - radius; y < rect.y + radius + rect.height; ++y, dst += length) {
    if (const auto readable = rows.Source(y)) {
      const T* const row = src[*readable];
      ExtendRow<1>(row, columns, &borderValue, left, insideLeft, dst);
      CopyBytes(row + insideLeft, dst + (insideLeft - left), (insideRight - insideLeft) * kSizeOf<T>);
      ExtendRow<1>(row, columns, &borderValue, insideRight, right, dst + (insideRight - left));
    } else {
      std::fill_n(dst, length, borderValue);
    }
  }
  // The origin moves to the pixel under the first output, so kernels can index backwards by
  // radius.
  return Rows<const T>{reinterpret_cast<const T*>(block), length * kSizeOf<T>}.From(radius, radius);
}

template Rows<const u8> DerivBorderBuildRows(Rows<const u8>, ImageSize, BorderType, u8, ImageRect, i64, u8*);
template Rows<const float> DerivBorderBuildRows(Rows<const float>, ImageSize, BorderType, float, ImageRect, i64, u8*);

}  // namespace vyx
