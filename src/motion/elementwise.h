// The loop of the operations whose every output depends only on the inputs at the same place.
#pragma once

#include "core/blocks.h"
#include "core/rows.h"

namespace vyx {

// Whether writing one row can change an element of another that a block has read too early.
template <typename Out, typename In>
bool PartlyOverlap(const Out* dst, const In* src, i64 length) {
  const auto to = reinterpret_cast<std::uintptr_t>(dst), from = reinterpret_cast<std::uintptr_t>(src);
  if (to == from && sizeof(Out) == sizeof(In)) return false;
  return to < from + length * sizeof(In) && from < to + length * sizeof(Out);
}

// Calls step(lanes, dst, sources...) with pointers to each block of N elements, in raster order. Rows that partly
// overlap go one element at a time, so that the result does not depend on N.
template <int N, typename Step, typename Out, typename... In>
[[gnu::flatten]] void ForEachElement(i64 length, i64 height, Step step, Rows<Out> dst, Rows<In>... sources) {
  for (i64 y = 0; y < height; ++y) {
    const auto block = [&](i64 x, auto lanes) { step(lanes, dst[y] + x, sources[y] + x...); };
    if ((PartlyOverlap(dst[y], sources[y], length) || ...)) {
      for (i64 x = 0; x < length; ++x) block(x, Partial<N>{1});
    } else {
      ForEachBlock<N>(length, block);
    }
  }
}

}  // namespace vyx
