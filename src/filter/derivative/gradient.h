// Both derivatives of a single-channel image in one sweep, with their magnitude and angle: u8 to i16, or float.
//
// The borders are those of IsFilterBorder. No step is compared with its row, and no output may overlap the source.
#pragma once

#include "filter/derivative/derivative.h"

namespace vyx {

// An output that is null is not produced, and its step is ignored.
template <typename T>
struct GradientOutputs {
  Rows<Derivative<T>> dx = {};  // Sobel: left minus right; Scharr: right minus left
  Rows<Derivative<T>> dy = {};  // below minus above
  Rows<Derivative<T>> magnitude = {};
  Rows<float> angle = {};  // atan2(dy, dx), in radians
  GradientNorm norm = GradientNormL2;
};

// Statuses, in order: StatusBadBorder; for the source StatusNullPointer, StatusBadStep (below 1) and
// StatusMisalignedStep; StatusNullPointer for the buffer; the two step statuses for each output in turn, with
// StatusBadArgument for the norm after the magnitude's; StatusBadSize; StatusBadMaskSize.
template <typename T>
Status DerivSobelBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, MaskSizeCode mask,
                        BorderType border, T borderValue, u8* buffer);

// 3x3 only.
template <typename T>
Status DerivScharrBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, MaskSizeCode mask,
                         BorderType border, T borderValue, u8* buffer);

// The work buffer, for valid arguments. A thin region can need more than a larger one. With all four sides in memory
// and both derivatives asked for, the buffer is not touched.
ByteCount DerivBorderBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels = 1);

// The same with checks, in order: StatusNullPointer, StatusBadSize, StatusBadMaskSize, StatusBadDataType (unless 8u,
// 16u, 16s or 32f), StatusChannelCount (unless 1 or 3), StatusSizeOverflow.
Status DerivBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels, int* size);

}  // namespace vyx
