// A row of derivatives to the levels and directions that suppression works on.
#pragma once

#include <bit>
#include <cmath>

#include "core/float_block.h"
#include "features/canny/sweep.h"

namespace vyx {

enum class CannyMeasure { kSum, kSquare, kRoot };

// Whether the levels are the magnitudes themselves, not the bits of floats.
template <typename T, CannyMeasure Measure>
inline constexpr bool kCannyLevelsAreIntegers = kIs<T, i16>&& Measure != CannyMeasure::kRoot;

// The slopes between the directions: the tangents of 22.5 and 67.5 degrees.
inline constexpr double kCannyShallowSlope = 0.41421356237309503, kCannySteepSlope = 2.414213562373095;

// The highest level that does not exceed `threshold`. Nothing exceeds a NaN.
template <typename T, CannyMeasure Measure>
CannyLevel CannyLevelOf(float threshold) {
  if constexpr (kCannyLevelsAreIntegers<T, Measure>) {
    return threshold < 0x1p31f ? TruncateToInt(threshold) : kHighest<CannyLevel>;
  } else {
    return std::bit_cast<CannyLevel>(std::abs(threshold));
  }
}

// The levels of eight pixels, in two halves.
template <CannyMeasure Measure, typename T, typename Lanes>
VYX_INLINE std::pair<I32x4, I32x4> CannyLevels(const T* dx, const T* dy, Lanes lanes) {
  if constexpr (!kCannyLevelsAreIntegers<T, Measure>) {
    const F32x8 a = LoadAsFloat(dx, lanes), b = LoadAsFloat(dy, lanes);
    F32x8 magnitude = Measure == CannyMeasure::kSum ? Abs(a) + Abs(b) : a * a + b * b;
    if constexpr (Measure == CannyMeasure::kRoot) magnitude = _mm256_sqrt_ps(magnitude);
    const __m256i bits = _mm256_castps_si256(_mm256_and_ps(magnitude, Equal(magnitude, magnitude)));  // NaN to 0
    return {_mm256_castsi256_si128(bits), _mm256_extractf128_si256(bits, 1)};
  } else if constexpr (Measure == CannyMeasure::kSquare) {
    const I16x8 limit = Splat<i16>(-kHighest<i16>);  // two squares of -32768 would overflow
    const I16x8 a = Max(Load(dx, lanes), limit), b = Max(Load(dy, lanes), limit);
    const __m128i low = _mm_unpacklo_epi16(a, b), high = _mm_unpackhi_epi16(a, b);
    return {_mm_madd_epi16(low, low), _mm_madd_epi16(high, high)};
  } else {
    const auto widen = [](U16x8 v) {
      return std::pair<I32x4, I32x4>{_mm_cvtepu16_epi32(v), _mm_unpackhi_epi16(v, _mm_setzero_si128())};
    };
    const U16x8 a = _mm_abs_epi16(Load(dx, lanes)), b = _mm_abs_epi16(Load(dy, lanes));
    // Only whole blocks saturate: callers rely on these results.
    if constexpr (kIsWhole<Lanes>) return widen(AddSaturated(a, b));
    return {widen(a).first + widen(b).first, widen(a).second + widen(b).second};
  }
}

VYX_INLINE F32x8 CannyDirections(F32x8 dx, F32x8 dy) {
  // The two diagonals lie one to either side of the vertical.
  const F32x8 signOfProduct = _mm256_and_ps(_mm256_xor_ps(dx, dy), Splat(-0.0f));
  const F32x8 diagonal = Splat<float>(kCannyVertical) + _mm256_or_ps(signOfProduct, Splat(1.0f));
  const F32x8 steep = Greater(Abs(dy), Abs(dx) * static_cast<float>(kCannySteepSlope));
  const F32x8 shallow = Greater(Abs(dx) * static_cast<float>(kCannyShallowSlope), Abs(dy));
  return Select(steep, Splat<float>(kCannyVertical), Select(shallow, Splat<float>(kCannyHorizontal), diagonal));
}

// With a measure chosen by the norm, serves as CannyMagnitudeRowNorm.
template <CannyMeasure Measure, typename T>
[[gnu::flatten]] void CannyMagnitudeRow(const T* dx, const T* dy, CannyLevel* levels, u8* directions, i64 width,
                                        CannyLevel low) {
  const I32x4 cut = Splat(low);
  ForEachBlock<8>(width, [=](i64 x, auto lanes) {
    const auto [first, second] = CannyLevels<Measure>(dx + x, dy + x, lanes);
    const F32x8 codes = CannyDirections(LoadAsFloat(dx + x, lanes), LoadAsFloat(dy + x, lanes));
    Store(levels + x, first & Greater(first, cut), lanes.template Slice<4>(0));
    Store(levels + x + 4, second & Greater(second, cut), lanes.template Slice<4>(4));
    StoreFromFloat(directions + x, codes, lanes);
  });
}

}  // namespace vyx
