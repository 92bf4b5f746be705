// One derivative of a single-channel image, with a border: u8 to i16, which is exact, or float to float.
//
// The borders are those of IsFilterBorder. Steps may be zero or negative and are not compared with the row. The float
// filters work in place, where their last bits differ. The filters' statuses, in order: StatusNullPointer,
// StatusBadSize, StatusMisalignedStep, StatusBadMaskSize, StatusBadBorder.
#pragma once

#include "core/byte_count.h"
#include "core/rows.h"

namespace vyx {

template <typename T>
using Derivative = std::conditional_t<kIs<T, u8>, i16, float>;

// Every y derivative is below minus above. The Sobel kinds are 3x3 or 5x5, the others 3x3.
enum DerivFilterKind {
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

}  // namespace vyx
