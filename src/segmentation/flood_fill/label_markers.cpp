// Marker labelling: one fill for each component, all on the same plane of open pixels.

#include "segmentation/flood_fill/span_fill.h"

namespace vyx::fill {
namespace {

// The forms whose types agree work in place.
template <typename T, typename Label>
Status LabelMarkers(Rows<const T> src, Rows<Label> dst, ImageSize roi, int minLabel, int maxLabel, NormType norm,
                    int* number, u8* buffer) {
  if (AnyNull(number, buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;
  // Labels start at 1 because 0 is the background. The type's highest value is refused as well, so
  // 8-bit labels end at 254, and label + 1 cannot overflow.
  if (minLabel < 1 || minLabel > maxLabel || maxLabel >= kHighest<Label> || !IsOneOf(norm, NormInf, NormL1))
    return StatusBadArgument;

  // The background is written as its row is reached, just before the labels are.
  const auto testRow = [&](i64 y) {
    // In place, the background is 0 already, and clearing the row would wipe out the markers
    // before they are tested.
    if constexpr (!kIs<T, Label>) SetZeroUnchecked(dst[y], roi.width);
    // Equal marks the zero pixels, and the exclusive or turns the bits over, so a pixel is open if
    // its marker is not 0.
    return [row = src[y]](i64 x, i64 count) {
      return TestPixels<T, 1>(count, [&](int i, auto lanes) {
        return LaneBits(Equal(Load(row + x + i, lanes), Splat<T>(0))) ^ LowBits(kLanes<T>);
      });
    };
  };

  Scratch scratch(buffer);
  // The open pixels take their scratch memory before the stack gets the rest.
  OpenPixels open(roi, 0, scratch);
  const SpanStack stack(roi, scratch.Rest());
  auto label = static_cast<Label>(minLabel);
  // `label` is captured by reference, so each fill paints with the value set after the one before.
  const auto paint = [&](Span span) { SetRow<sizeof label>(&label, dst[span.y] + span.begin, span.end - span.begin); };
  int components = 0;
  for (int y = 0; y < roi.height; ++y) {
    open.Reach(y, testRow);
    // A fill takes in its whole component, so a pixel that is still open belongs to a new one. `x`
    // need not be moved on, since the pixel there is no longer open after the fill.
    for (i64 x = 0; (x = open.FirstOpen({y, x, roi.width})) < roi.width; ++components) {
      FillConnected(open, stack, roi, {static_cast<int>(x), y}, norm == NormL1 ? 4 : 8, testRow, paint);
      // Labels are used again when they run out. With labels 1 to 3, five components get 1, 2, 3,
      // 1 and 2, and the number reported is still 5.
      label = static_cast<Label>(label == maxLabel ? minLabel : label + 1);
    }
  }
  *number = components;
  return StatusOk;
}

}  // namespace
}  // namespace vyx::fill

using namespace vyx;
using namespace vyx::fill;

Status vyxiLabelMarkersGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetSpanBufferSize(roiSize, pBufferSize);
}

Status vyxiLabelMarkersGetBufferSize_16u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetSpanBufferSize(roiSize, pBufferSize);
}

Status vyxiLabelMarkersGetBufferSize_8u32s_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetSpanBufferSize(roiSize, pBufferSize);
}

// Source and destination are the same rows, so the labels replace the markers.
Status vyxiLabelMarkers_8u_C1IR(uint8_t* pMarker, int markerStep, ImageSize roiSize, int minLabel, int maxLabel,
                                NormType norm, int* pNumber, uint8_t* pBuffer) {
  return LabelMarkers<u8, u8>({pMarker, markerStep}, {pMarker, markerStep}, roiSize, minLabel, maxLabel, norm, pNumber,
                              pBuffer);
}

Status vyxiLabelMarkers_16u_C1IR(uint16_t* pMarker, int markerStep, ImageSize roiSize, int minLabel, int maxLabel,
                                 NormType norm, int* pNumber, uint8_t* pBuffer) {
  return LabelMarkers<u16, u16>({pMarker, markerStep}, {pMarker, markerStep}, roiSize, minLabel, maxLabel, norm,
                                pNumber, pBuffer);
}

Status vyxiLabelMarkers_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, ImageSize roiSize,
                                  int minLabel, int maxLabel, NormType norm, int* pNumber, uint8_t* pBuffer) {
  return LabelMarkers<u8, i32>({pSrc, srcStep}, {pDst, dstStep}, roiSize, minLabel, maxLabel, norm, pNumber, pBuffer);
}
