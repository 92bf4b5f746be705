// The separable filter once its arguments have been checked.
#pragma once

#include "core/byte_count.h"
#include "core/rows.h"
#include "filter/separable/spec.h"

namespace vyx {

ByteCount SeparableWorkerBufferSize(i64 width, ImageSize kernelSize, i64 tapBytes, int channels);

template <typename Src, typename Dst, int Channels>
void FilterSeparableWorker(Rows<const Src> src, Rows<Dst> dst, ImageSizeL roi, BorderType border,
                           const Src* borderValue, SeparableKernels<SeparableTap<Src>> kernels, u8* buffer);

}  // namespace vyx
