// Subtraction, multiplication by a constant and conversion to float, on regions.
//
// An integer result is the exact one times 2^-scaleFactor, rounded with ties to even and saturated; floats are never
// scaled. The destination may be a source of the same type. The statuses are StatusNullPointer, then StatusBadSize.
#pragma once

#include "image/region.h"

namespace vyx {

// dst = src2 - src1 on rows of size.width elements, for u8, u16, i16 and float.
template <typename T>
Status SubElements(Rows<const T> src1, Rows<const T> src2, Rows<T> dst, ImageSizeL size, int scaleFactor);

// The same on a run.
template <typename T>
Status Sub(const T* src1, const T* src2, T* dst, i64 length, int scaleFactor = 0) {
  return SubElements<T>({src1, 0}, {src2, 0}, {dst, 0}, {length, 1}, scaleFactor);
}

// The same on pixels. With several channels, the width is tested before the pointers.
template <typename T, int Channels = 1>
Status Sub(SourceRows<T> src1, SourceRows<T> src2, Rows<T> dst, ImageSizeL size, int scaleFactor = 0) {
  if (Channels > 1 && size.width < 1) return StatusBadSize;
  return SubElements(src1, src2, dst, {size.width * Channels, size.height}, scaleFactor);
}

// The same, except that an empty region is no error if a step or its area is beyond 32-bit sizes.
template <typename T, int Channels = 1>
Status Sub_L(SourceRows<T> src1, SourceRows<T> src2, Rows<T> dst, ImageSizeL size, int scaleFactor = 0) {
  const auto isLarge = [](i128 count, i64 unit = 1) {
    return (count < 0 ? -count : count) > (kHighest<i32> - 1) / unit;
  };
  const bool large = isLarge(src1.step) || isLarge(src2.step) || isLarge(dst.step) ||
                     isLarge(i128{size.width} * size.height, Channels * kSizeOf<T>);
  if (large && IsEmpty(size)) return StatusOk;
  return Sub<T, Channels>(src1, src2, dst, size, scaleFactor);
}

Status MulC_16s_C1RSfs(Rows<const i16> src, i16 value, Rows<i16> dst, ImageSizeL size, int scaleFactor);
Status MulC_32f_C1R(Rows<const float> src, float value, Rows<float> dst, ImageSizeL size);

// Lastly StatusBadStep for a step below 1.
Status Convert_16u32f_C1R(Rows<const u16> src, Rows<float> dst, ImageSizeL size);

}  // namespace vyx
