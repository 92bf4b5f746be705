// The Laplacian, low-pass and cross-Sobel filters and their size queries, as vyxkq/fixed_filters.h describes them.
#pragma once

#include "core/border.h"
#include "filter/fixed/driver.h"

namespace vyx {

template <typename T>
Status FixedFilterGetBufferSize(FixedFilter filter, ImageSize roi, MaskSizeCode mask, int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;
  return ReportSize(FixedFilterBufferSize<T>(filter, roi.width, mask), size);
}

template <FixedFilter Filter, typename T, typename Dst>
Status FixedFilterBorder(Rows<const T> src, Rows<Dst> dst, ImageSize roi, MaskSizeCode mask, BorderType border,
                         T borderValue, u8* buffer) {
  if (AnyNull(src, dst, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(roi.width, src, dst)) return StatusBadStep;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  if (!IsFilterBorder(border)) return StatusBadBorder;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;

  FixedFilterDriver<Filter>(src, dst, roi, mask, border, borderValue, buffer);
  return StatusOk;
}

// The box mean, which corner detection stands on. T is u8 or float. With BorderReplicate, dst may be src.
template <typename T>
Status FilterLowpassBorder(Rows<const T> src, Rows<T> dst, ImageSize roi, MaskSizeCode mask, BorderType border,
                           T borderValue, u8* buffer) {
  return FixedFilterBorder<FixedFilter::kLowpass>(src, dst, roi, mask, border, borderValue, buffer);
}

// Its buffer, for a width and a mask that are valid.
template <typename T>
ByteCount FilterLowpassBufferSize(int width, MaskSizeCode mask) {
  return FixedFilterBufferSize<T>(FixedFilter::kLowpass, width, mask);
}

}  // namespace vyx
