// Extremes and where they first occur.
//
// Every search has two stages: a pass over the rows that keeps the first row of each extreme, and a scan of that row.
#pragma once

#include <optional>

#include "statistics/channel.h"

namespace vyx::statistics {

struct Extreme {
  float value;
  ImagePoint at;
};

struct Extrema {
  Extreme min, max;
};

// Which outputs the caller asked for.
struct Wanted {
  bool min, max, minAt, maxAt;
};

// The pixels of a block from x on that are selected and equal `value`, as bits. Like the float comparison, it never
// matches a NaN, and takes the two zeros for one.
template <typename T, int Channels, typename Lanes>
VYX_INLINE u32 Matches(const Channel<T, Channels>& src, auto mask, i64 x, i64 y, float value, Lanes lanes) {
  const __m128i block = src.Block(x, y, lanes);
  __m128i equal;
  if constexpr (kIs<T, float>) {
    equal = _mm_castps_si128(_mm_cmpeq_ps(_mm_castsi128_ps(block), _mm_set1_ps(value)));
  } else {
    equal = Equal(IntVector<T>{block}, Splat(static_cast<T>(value))).bits;  // an extreme of T is exact in a float
  }
  using Lane = std::conditional_t<kIs<T, float>, i32, T>;
  return LaneBits(IntVector<Lane>{_mm_andnot_si128(Excluded<T>(mask, x, y, lanes), equal)});
}

// Moves the extreme's column to the first selected pixel of its row that equals it, if there is one.
// Called for both extremes, it serves as MinMaxColumn and LocateMinMax.
template <typename T, int Channels>
void FindFirst(const Channel<T, Channels>& src, auto mask, int width, Extreme& extreme) {
  const i64 y = extreme.at.y;
  for (i64 x = 0; x < width; x += kBlock<T>) {
    const i64 rest = width - x;
    const u32 found = rest >= kBlock<T>
                          ? Matches(src, mask, x, y, extreme.value, Whole<kBlock<T>>{})
                          : Matches(src, mask, x, y, extreme.value, Partial<kBlock<T>>{static_cast<int>(rest)});
    if (found == 0) continue;
    extreme.at.x = static_cast<int>(x + std::countr_zero(found));
    return;
  }
}

// `seed` is the first selected pixel.
Extrema MaskedFloatExtrema(const Channel<float, 1>& src, Mask mask, ImageSize roi, Extreme seed);
Extrema MaskedFloatExtrema(const Channel<float, 3>& src, Mask mask, ImageSize roi, Extreme seed);

// Only what is wanted is computed.
Extrema FloatExtrema(const Channel<float, 1>& src, ImageSize roi, Wanted wanted);
Extrema FloatExtrema(const Channel<float, 3>& src, ImageSize roi, Wanted wanted);

}  // namespace vyx::statistics
