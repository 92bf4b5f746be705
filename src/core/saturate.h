// Scalar conversions that are defined for every input.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <concepts>

#include "core/types.h"

namespace vyx {

template <std::integral T>
constexpr T Saturate(i64 value) {
  return static_cast<T>(std::clamp<i64>(value, kLowest<T>, kHighest<T>));
}

// As the processor converts: a NaN, or a value that does not fit, gives the lowest integer.
// Rounding follows the current mode.
VYX_INLINE i32 RoundToInt(float value) { return _mm_cvtss_si32(_mm_set_ss(value)); }
VYX_INLINE i32 RoundToInt(double value) { return _mm_cvtsd_si32(_mm_set_sd(value)); }
VYX_INLINE i32 TruncateToInt(float value) { return _mm_cvttss_si32(_mm_set_ss(value)); }
VYX_INLINE i32 TruncateToInt(double value) { return _mm_cvttsd_si32(_mm_set_sd(value)); }

// The processor's minimum and maximum: b when the two are equal or either is a NaN.
template <typename T>
requires std::is_arithmetic_v<T>
constexpr T Min(T a, T b) { return a < b ? a : b; }

template <typename T>
requires std::is_arithmetic_v<T>
constexpr T Max(T a, T b) { return a > b ? a : b; }

// Into the range of an 8- or 16-bit type; a NaN gives its lowest value.
template <typename T>
constexpr float ClampTo(float value) {
  return Min<float>(Max<float>(value, kLowest<T>), kHighest<T>);
}

}  // namespace vyx
