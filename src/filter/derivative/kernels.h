// The derivative kernels, by kind. Each filters a block whose whole neighbourhood is readable, and reads nothing else.
#pragma once

#include "filter/derivative/derivative.h"

namespace vyx {

// For floats `work` holds 2 * radius rows of the block's width, each rounded up to 32 bytes, and dst may be src.
template <typename T>
using DerivKernel = void (*)(Rows<const T> src, Rows<Derivative<T>> dst, ImageSize size, MaskSizeCode mask, u8* work);

// The two forms differ in the last bits of float results, on which callers rely: a strip kernel takes the row pass
// first, and a region kernel the column pass, unless it works in place.
template <typename T>
struct DerivKernels {
  DerivKernel<T> strip;
  DerivKernel<T> region;
};

template <typename T>
DerivKernels<T> DerivKernelsOf(DerivFilterKind kind);

}  // namespace vyx
