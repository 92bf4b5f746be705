// Boundaries between the segments of a label image. A pixel becomes boundary if a neighbour before it in raster order
// has another label, and a boundary pixel then counts as no label.

#include <algorithm>

#include "core/checks.h"
#include "vyxkq/watershed.h"

namespace vyx {
namespace {

// `Reach` is 1 if the diagonal neighbours count. `above` is null in the first row.
template <typename T, int Reach>
void BoundSegmentsRow(const T* above, T* row, i64 width, T boundary) {
  T left = boundary;
  for (i64 x = 0; x < width; ++x) {
    const T own = row[x];
    const auto differs = [&](T other) { return other != own && other != boundary; };
    bool onEdge = differs(left);
    if (above != nullptr)
      for (int dx = -Reach; dx <= Reach; ++dx) onEdge |= differs(above[std::clamp<i64>(x + dx, 0, width - 1)]);
    row[x] = left = onEdge ? boundary : own;
  }
}

template <typename T>
Status BoundSegments(Rows<T> markers, ImageSize roi, T boundary, NormType norm) {
  if (const Status status = CheckImages(roi, 1, markers)) return status;
  if (!IsOneOf(norm, NormInf, NormL1)) return StatusBadArgument;

  const auto boundRow = norm == NormInf ? BoundSegmentsRow<T, 1> : BoundSegmentsRow<T, 0>;
  for (int y = 0; y < roi.height; ++y) boundRow(y > 0 ? markers[y - 1] : nullptr, markers[y], roi.width, boundary);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiBoundSegments_8u_C1IR(uint8_t* pMarker, int markerStep, ImageSize roiSize, uint8_t val, NormType norm) {
  return BoundSegments<u8>({pMarker, markerStep}, roiSize, val, norm);
}

Status vyxiBoundSegments_16u_C1IR(uint16_t* pMarker, int markerStep, ImageSize roiSize, uint16_t val, NormType norm) {
  return BoundSegments<u16>({pMarker, markerStep}, roiSize, val, norm);
}
