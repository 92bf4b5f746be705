#pragma once

#include "core/byte_count.h"
#include "filter/gaussian/spec.h"

namespace vyx {

ByteCount GaussianGetBufferSize64(i64 width, int kernelSize, int channels);

// Filters a region whose arguments have been checked. T is u8, u16, i16 or float; Channels is 1 or 3.
template <typename T, int Channels>
void FilterGaussianWorker(Rows<const T> src, Rows<T> dst, ImageSizeL roi, BorderType border, const T* borderValue,
                          GaussianHalfKernel kernel, u8* buffer);

}  // namespace vyx
