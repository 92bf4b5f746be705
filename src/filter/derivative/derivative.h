// The derivative filters, as the rest of the library sees them: one derivative of a single-channel image, or both
// derivatives in one sweep with their magnitude and angle; u8 to i16, which is exact, or float to float.
//
// The borders are those of IsFilterBorder. No step is compared with its row.
#pragma once

#include "core/byte_count.h"
#include "core/rows.h"

namespace vyx {

template <typename T>
using Derivative = std::conditional_t<kIs<T, u8>, i16, float>;

// ---- One derivative

// Every y derivative is below minus above. The Sobel kinds are 3x3 or 5x5, the others 3x3. Any 32-bit value may be
// passed; the filters refuse those that name no kind.
enum DerivFilterKind : i32 {
  DerivKindSobelX,  // left minus right
  DerivKindSobelY,
  DerivKindScharrX,  // right minus left
  DerivKindScharrY,
  DerivKindPrewittX,  // left minus right
  DerivKindPrewittY,
  DerivKindDiagonal,      // the pixel minus its upper left neighbour
  DerivKindAntiDiagonal,  // the pixel minus its upper right neighbour
  DerivKindSobelXX,
  DerivKindSobelYY,
  DerivKindSobelNegX,  // right minus left
};

// Steps may be zero or negative. The float filters work in place, where their last bits differ. Statuses, in order:
// StatusNullPointer, StatusBadSize, StatusMisalignedStep, StatusBadArgument (no such kind), StatusBadMaskSize,
// StatusBadBorder.
template <typename T>
Status FilterDerivBorder(DerivFilterKind kind, Rows<const T> src, Rows<Derivative<T>> dst, ImageSize roi,
                         MaskSizeCode mask, BorderType border, T borderValue, u8* buffer);

// The same with its kind fixed: FilterSobelXBorder<u8>(src, dst, roi, mask, border, borderValue, buffer).
template <DerivFilterKind Kind, typename T>
Status FilterDerivBorderOfKind(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize roi, MaskSizeCode mask,
                               BorderType border, T borderValue, u8* buffer) {
  return FilterDerivBorder<T>(Kind, src, dst, roi, mask, border, borderValue, buffer);
}

template <typename T>
inline constexpr auto& FilterSobelXBorder = FilterDerivBorderOfKind<DerivKindSobelX, T>;
template <typename T>
inline constexpr auto& FilterSobelNegXBorder = FilterDerivBorderOfKind<DerivKindSobelNegX, T>;
template <typename T>
inline constexpr auto& FilterSobelYBorder = FilterDerivBorderOfKind<DerivKindSobelY, T>;
template <typename T>
inline constexpr auto& FilterScharrXBorder = FilterDerivBorderOfKind<DerivKindScharrX, T>;
template <typename T>
inline constexpr auto& FilterScharrYBorder = FilterDerivBorderOfKind<DerivKindScharrY, T>;

// The work buffer of any kind, for valid arguments. `srcType` is 8u, 16s or 32f.
ByteCount FilterDerivBorderBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType);

// The same with checks, in order: StatusNullPointer, StatusBadSize, StatusBadMaskSize, StatusBadDataType (unless 8u to
// 16s, 16s to 16s or 32f to 32f), StatusChannelCount (unless 1), StatusSizeOverflow.
Status FilterDerivBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                      int channels, int* size);
// Refuses a 16s source before anything else.
Status FilterDerivBorderGetBufferSizeNo16s(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                           int channels, int* size);
// Refuses any mask but 3x3 before anything else.
Status FilterScharrBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                       int channels, int* size);

// ---- Both derivatives, with their magnitude and angle. No output may overlap the source.

// An output that is null is not produced, and its step is ignored.
template <typename T>
struct GradientOutputs {
  Rows<Derivative<T>> dx = {};  // Sobel: left minus right; Scharr and central: right minus left
  Rows<Derivative<T>> dy = {};  // below minus above; central: above minus below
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

// The central differences, not halved, into dx and dy alone. It checks nothing. The buffer holds one bordered copy: of
// the whole region where a side is one pixel, and otherwise of a strip one pixel thick along a side.
template <typename T>
void DerivCentralBorder(Rows<const T> src, const GradientOutputs<T>& outputs, ImageSize roi, BorderType border,
                        T borderValue, u8* buffer);

// The work buffer of the Sobel and Scharr forms, for valid arguments. A thin region can need more than a larger one.
// With all four sides in memory and both derivatives asked for, the buffer is not touched.
ByteCount DerivBorderBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels = 1);

// The same with checks, in order: StatusNullPointer, StatusBadSize, StatusBadMaskSize, StatusBadDataType (unless 8u,
// 16u, 16s or 32f), StatusChannelCount (unless 1 or 3), StatusSizeOverflow.
Status DerivBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, int channels, int* size);

// ---- The bordered copy that the filters make of what lies along a built side, for callers that filter row by row

// Copies the pixels of `rect`, and `radius` more all round, into packed rows at any address in `block`. Returns the
// copy of the rectangle's first pixel. T is u8 or float.
template <typename T>
Rows<const T> DerivBorderBuildRows(Rows<const T> src, ImageSize roi, BorderType border, T borderValue, ImageRect rect,
                                   i64 radius, u8* block);

}  // namespace vyx
