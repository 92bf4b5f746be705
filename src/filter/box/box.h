// The box mean of a float image, for corner detection. It is not exported.
//
// Output (x, y) is the mean of the mask.width x mask.height pixels around it. An even mask reaches one pixel further
// right and down than left and up.
//
// The sums are running sums in single precision, and are never formed afresh. So a large value leaves its rounding
// error behind, which can make the mean of non-negative pixels negative, and an infinity or a NaN spoils outputs below
// and to the right of its windows. The last bits depend on which kernel the sizes of the mask and the region select:
// an image of ones gives 1.0000001 under 11 x 5 and 0.99999994 under 10 x 11.
#pragma once

#include "core/rows.h"

namespace vyx {

// The filter itself serves one channel of DataType32f, and into a separate destination uses only a part of this size.
//
// Statuses, in order: StatusNullPointer; StatusBadSize; StatusBadMaskSize for a side below 1; StatusBadDataType unless
// 8u, 16u, 16s or 32f; StatusChannelCount unless 1, 3 or 4; StatusSizeOverflow.
Status FilterBoxBorderGetBufferSize(ImageSize roi, ImageSize mask, DataType type, int channels, int* size);

// Works in place, at the step of `dst`, when both images have the same address; otherwise `dst` must not overlap what
// is read. Steps must cover a row, and count in whole floats. The buffer may have any address. The border is replicate,
// mirror or constant with any in-memory flags, or BorderInMemory. It is built around the region together with the sides
// that are in memory.
//
// Statuses, in order: StatusNullPointer for an image or the buffer; StatusBadStep for a step below 1; StatusBadSize;
// StatusBadMaskSize; StatusBadBorder; StatusNullPointer for the value of BorderConstant, even with all sides in memory.
Status FilterBoxBorder_32f_C1R(Rows<const float> src, Rows<float> dst, ImageSize roi, ImageSize mask, BorderType border,
                               const float* borderValue, u8* buffer);

}  // namespace vyx
