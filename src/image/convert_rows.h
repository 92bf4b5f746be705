// Rows from one element type to another. Source and destination are apart, and nothing is tested.
#pragma once

#include "core/float_block.h"
#include "image/layout.h"

namespace vyx {

// One vector of an 8- or 16-bit type, saturated, from quad(first, lanes): the 32-bit lanes first .. first + 3.
template <typename T, typename Lanes, typename Quad>
VYX_INLINE Vector<T> PackSaturated(Lanes lanes, Quad quad) {
  const auto words = [&](int first) __attribute__((always_inline)) {
    const I32x4 low = quad(first, lanes.template Slice<4>(first));
    const I32x4 high = quad(first + 4, lanes.template Slice<4>(first + 4));
    return kIs<T, u16> ? _mm_packus_epi32(low, high) : _mm_packs_epi32(low, high);
  };
  if constexpr (sizeof(T) == 2) {
    return words(0);
  } else {
    return PackTo8Bits<T>(words(0), words(8));
  }
}

// Widening to i32 or float is exact. Narrowing from them saturates; a float is rounded in the current mode, and a NaN
// gives the highest value. `length` counts elements.
template <PixelLayout Layout = PixelLayout::kC1, typename From, typename To>
[[gnu::flatten]] void ConvertRow(const From* src, To* dst, i64 length, Stores stores = Stores::kOrdinary) {
  WriteRow<Layout>(dst, length, stores, [=](i64 x, auto lanes) -> Vector<To> {
    if constexpr (kIs<To, float>) {
      return LoadAsFloat(src + x, lanes);
    } else if constexpr (kIs<To, i32>) {
      return LoadAsInt32(src + x, lanes);
    } else {
      return PackSaturated<To>(lanes, [&](int first, auto four) -> I32x4 {
        const __m128i bits = LoadBits(src + x + first, four);
        if constexpr (kIs<From, i32>) return bits;
        __m128 value = _mm_castsi128_ps(bits);
        if constexpr (Layout == PixelLayout::kAC4) value = _mm_blend_ps(value, _mm_setzero_ps(), 8);  // raises no flag
        return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(value, _mm_set1_ps(kHighest<To>)), _mm_set1_ps(kLowest<To>)));
      });
    }
  });
  Fence(stores);
}

}  // namespace vyx
