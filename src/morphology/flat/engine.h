// Erosion and dilation of a region with its border, for 8u, 16u, 16s and 32f. Nothing is tested here.
#pragma once

#include "core/rows.h"
#include "morphology/element/struct_elem.h"
#include "morphology/kernels/fold.h"

namespace vyx {

// The border is replicate, mirror or constant unless it is all in memory; only its low eight bits count.
// `buffer` holds GetStructElemBufSize bytes.
template <MorphOp Op, typename T>
void MorphEngine(Rows<const T> src, Rows<T> dst, ImageSizeL roi, int channels, BorderType border, const T* borderValue,
                 const StructElem& element, u8* buffer);

}  // namespace vyx
