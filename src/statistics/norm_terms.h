// What a norm is taken of: the magnitudes of a channel's selected values, or of the differences of two channels.
//
// Integer pixels that are not selected become zero. Float ones are multiplied by zero, so one that is not finite
// leaves a NaN.
#pragma once

#include "statistics/channel.h"

namespace vyx::statistics {

// Not Abs: -0.0 and NaN pass unchanged.
VYX_INLINE F32x8 Magnitude(F32x8 value) { return Max(-value, value); }

VYX_INLINE F32x8 MaskFactor(Mask mask, i64 x, i64 y, auto lanes) {
  return _mm256_andnot_ps(ExcludedEight(mask, x, y, lanes), Splat(1.0f));
}

template <typename T, int Channels>
struct Values {
  Channel<T, Channels> a;
  Mask mask;

  VYX_INLINE __m128i Block(i64 x, i64 y, auto lanes) const { return SelectedBlock(a, mask, x, y, lanes); }
  VYX_INLINE F32x8 Eight(i64 x, i64 y, auto lanes) const {
    return Magnitude(a.Eight(x, y, lanes)) * MaskFactor(mask, x, y, lanes);
  }
};

template <typename T, int Channels>
struct Differences {
  Channel<T, Channels> a, b;
  Mask mask;

  VYX_INLINE __m128i Block(i64 x, i64 y, auto lanes) const {
    return _mm_andnot_si128(Excluded<T>(mask, x, y, lanes),
                            AbsDifference<T>(a.Block(x, y, lanes), b.Block(x, y, lanes)));
  }
  VYX_INLINE F32x8 Eight(i64 x, i64 y, auto lanes) const {
    return Magnitude((a.Eight(x, y, lanes) - b.Eight(x, y, lanes)) * MaskFactor(mask, x, y, lanes));
  }
};

// Which export a quantity is for. Where rounding or a NaN can show the order of work, each has its own.
enum class Operation { kNorm, kDiff, kRel };

}  // namespace vyx::statistics
