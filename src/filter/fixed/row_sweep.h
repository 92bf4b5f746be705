// How the fixed-kernel and derivative filters walk along a row: in blocks of eight pixels, and one pixel at a time
// where a block does not fit.
#pragma once

#include "core/streaming.h"
#include "filter/fixed/stencils.h"

namespace vyx {

// Calls body(x, lanes) for begin .. end - 1. The blocks start at multiples of N, which keeps their stores aligned,
// but for a first and a last one that overlap their neighbours.
template <int N, typename Body>
VYX_INLINE void ForEachAlignedBlock(i64 begin, i64 end, Body body) {
  if (end - begin < N) {
    for (i64 x = begin; x < end; ++x) body(x, Single{});
    return;
  }
  if (begin % N != 0) body(begin, Whole<N>{});
#pragma GCC unroll 2
  for (i64 x = AlignUp(begin, N); x <= end - N; x += N) body(x, Whole<N>{});
  if (end % N != 0) body(end - N, Whole<N>{});
}

// ForEachBlock with single pixels after the last whole block: each pixel is visited once and in order, as kernels that
// overwrite their input need.
template <typename Body>
VYX_INLINE void ForEachBlockThenPixel(i64 width, Body body) {
  i64 x = 0;
  for (; x + 8 <= width; x += 8) body(x, Eight{});
  for (; x < width; ++x) body(x, Single{});
}

// ForEachOverlappingBlock from `begin` on: blocks, the last stepped back to end the row; or each pixel of a row
// narrower than a block. Some pixels are visited twice.
template <typename Body>
VYX_INLINE void ForEachOverlappingBlockFrom(i64 begin, i64 width, Body body) {
  if (width >= 8) {
    for (i64 x = begin; x < width; x += 8) body(std::min(x, width - 8), Eight{});
  } else {
    for (i64 x = begin; x < width; ++x) body(x, Single{});
  }
}

// Calls body(x, window, lanes) for the pixels of a row, some of them twice. pixelAt(x) is the row with its borders.
template <int Radius, typename T, typename PixelAt, typename Body>
VYX_INLINE void ForEachRowWindow(const T* row, i64 width, PixelAt pixelAt, Body body) {
  const auto nearAnEnd = [&](i64 x) {
    T pixels[2 * Radius + 1];
    for (int offset = -Radius; offset <= Radius; ++offset) pixels[Radius + offset] = pixelAt(x + offset);
    body(x, RowWindow<Radius>(pixels + Radius, Single{}), Single{});
  };
  const i64 begin = std::min<i64>(Radius, width), end = std::max(width - Radius, begin);
  for (i64 x = 0; x < begin; ++x) nearAnEnd(x);
  ForEachAlignedBlock<8>(begin, end, [&](i64 x, auto lanes) { body(x, RowWindow<Radius>(row + x, lanes), lanes); });
  for (i64 x = end; x < width; ++x) nearAnEnd(x);
}

// When streaming, a whole vector at an aligned address goes past the caches. The caller fences.
template <typename T, typename Lanes>
VYX_INLINE void StoreOrStream(T* dst, Vector<T> value, Lanes lanes, Stores stores) {
  if (kIs<Lanes, Whole<kLanes<T>>> && stores == Stores::kStreaming && IsAligned(dst, sizeof value))
    return StoreStreaming(dst, value);
  Store(dst, value, lanes);
}

}  // namespace vyx
