// The fixed-kernel filters below their checks.
#pragma once

#include "core/byte_count.h"
#include "core/rows.h"

namespace vyx {

enum class FixedFilter { kLaplacian, kLowpass, kSobelCross };

// T is u8 or float, and the mask is 3x3 or 5x5.
template <typename T>
ByteCount FixedFilterBufferSize(FixedFilter filter, int width, MaskSizeCode mask);

template <FixedFilter Filter, typename T, typename Dst>
void FixedFilterDriver(Rows<const T> src, Rows<Dst> dst, ImageSize roi, MaskSizeCode mask, BorderType border,
                       T borderValue, u8* buffer);

}  // namespace vyx
