// Maxima (kDilate) or minima (kErode) of two rows, and of a window that slides along one.
// The three templates serve as MaxEvery and MinEvery, MaxWindowRow and MinWindowRow, MaxWindow3Row and MinWindow3Row.
#pragma once

#include "morphology/kernels/fold.h"

namespace vyx {

// `dst` may be either source. For floats, b's element where the two are equal or either is a NaN.
template <MorphOp Op, typename T>
void MinMaxEvery(const T* a, const T* b, T* dst, i64 length) {
  ForEachBlock<kLanes<T>>(length, [=](i64 x, auto lanes) {
    Store(dst + x, Extremum<Op, T>(Load(a + x, lanes), Load(b + x, lanes)), lanes);
  });
}

// The window of output x is `size` elements from x - anchor on, cut off at the ends of the row. The rows are apart.
template <MorphOp Op, typename T>
void MinMaxWindowRow(const T* src, T* dst, i64 length, i64 size, i64 anchor) {
  for (i64 x = 0; x < length; ++x) {
    const i64 end = std::min(x - anchor + size, length);
    T extremum = src[x];
    for (i64 i = std::max<i64>(x - anchor, 0); i < end; ++i) extremum = Extremum<Op, T>(src[i], extremum);
    dst[x] = extremum;
  }
}

// The same for size 3 and anchor 1, in a row of at least two elements.
template <MorphOp Op, typename T>
void MinMaxWindow3Row(const T* src, T* dst, i64 length) {
  dst[0] = Extremum<Op, T>(src[0], src[1]);
  ForEachOverlappingBlock<kLanes<T>>(length - 2, [=](i64 x, auto lanes) {
    const Vector<T> sides = Extremum<Op, T>(Load(src + x, lanes), Load(src + x + 2, lanes));
    Store(dst + x + 1, Extremum<Op, T>(sides, Load(src + x + 1, lanes)), lanes);
  });
  dst[length - 1] = Extremum<Op, T>(src[length - 2], src[length - 1]);
}

}  // namespace vyx
