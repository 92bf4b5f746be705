// How the sizes of neighbouring levels relate. Each coarse size owns a range of fine sizes, and the ranges follow one
// another without gap or overlap.
//
// `Size` is ImageSize or ImageSizeL throughout.
#pragma once

#include "core/checks.h"

namespace vyx::pyramid {

constexpr bool IsRate(float rate) { return rate > 1 && rate <= 10; }

constexpr bool IsSameSize(auto a, auto b) { return a.width == b.width && a.height == b.height; }

i128 LargestFine(i64 coarse, float rate);
inline i128 SmallestFine(i64 coarse, float rate) { return coarse == 1 ? 1 : LargestFine(coarse - 1, rate) + 1; }

// The one whose range holds `fine`. It is smaller than `fine` unless that is 1.
i64 Coarse(i64 fine, float rate);

template <typename Size>
Size CoarseSize(Size fine, float rate) {
  using Int = decltype(fine.width);
  return {static_cast<Int>(Coarse(fine.width, rate)), static_cast<Int>(Coarse(fine.height, rate))};
}

// The steps from `size` down to 1 x 1, but no more than `limit`.
template <typename Size>
i64 CountSteps(Size size, float rate, i64 limit = kHighest<i64>) {
  i64 steps = 0;
  for (; steps < limit && !IsSameSize(size, Size{1, 1}); ++steps) size = CoarseSize(size, rate);
  return steps;
}

// Writes `size` and each coarser one down to 1 x 1, at any address, and returns the number of steps.
template <typename Size>
i64 WriteSizeChain(Size size, float rate, u8* chain) {
  for (i64 steps = 0;; ++steps, size = CoarseSize(size, rate)) {
    WriteUnaligned(chain + steps * kSizeOf<Size>, size);
    if (IsSameSize(size, Size{1, 1})) return steps;
  }
}

template <typename Size>
i128 SizeChainBytes(Size size) {
  return i128{size.width > size.height ? size.width : size.height} * kSizeOf<Size>;
}

}  // namespace vyx::pyramid
