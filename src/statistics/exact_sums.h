// Sums and maxima of blocks of 8u or 16u values. They are exact, so their order is free.
#pragma once

#include <array>

#include "statistics/channel.h"

namespace vyx::statistics {

// Each accumulator takes blocks with Add(). A lane holds this many blocks; then Flush() must empty it.
inline constexpr i64 kBlocksPerFlush = 16384;

class LaneSum {
 public:
  void Flush() {
    for (const u32 lane : std::bit_cast<std::array<u32, 4>>(lanes_)) total_ += lane;
    lanes_ = __m128i{};
  }
  void Add(I32x4 terms) { lanes_ += terms; }
  i128 total() const { return total_; }

 private:
  I32x4 lanes_ = __m128i{};
  i128 total_ = 0;
};

template <typename T>
struct ExactSum {
  LaneSum sum;

  void Add(__m128i block) {
    if constexpr (kIs<T, u8>) {
      sum.Add(_mm_sad_epu8(block, __m128i{}));
    } else {
      sum.Add(_mm_add_epi32(_mm_srli_epi32(block, 16), _mm_and_si128(block, Splat<i32>(0xFFFF))));
    }
  }
  void Flush() { sum.Flush(); }
  i128 total() const { return sum.total(); }
};

template <typename T>
struct ExactSumOfSquares;

template <>
struct ExactSumOfSquares<u8> {
  LaneSum sum;

  void Add(__m128i block) {
    const __m128i odd = _mm_srli_epi16(block, 8), even = _mm_and_si128(block, Splat<u16>(0xFF));
    sum.Add(_mm_add_epi32(_mm_madd_epi16(even, even), _mm_madd_epi16(odd, odd)));
  }
  void Flush() { sum.Flush(); }
  i128 total() const { return sum.total(); }
};

// The two halves of the squares are summed apart.
template <>
struct ExactSumOfSquares<u16> {
  ExactSum<u16> low, high;

  void Add(__m128i block) {
    low.Add(_mm_mullo_epi16(block, block));
    high.Add(_mm_mulhi_epu16(block, block));
  }
  void Flush() {
    low.Flush();
    high.Flush();
  }
  i128 total() const { return low.total() + high.total() * 65536; }
};

template <typename T>
VYX_INLINE T SmallestLane(IntVector<T> lanes) {
  if constexpr (kIs<T, u8>) lanes = _mm_min_epu8(lanes, _mm_srli_epi16(lanes, 8));
  return static_cast<T>(_mm_cvtsi128_si32(_mm_minpos_epu16(lanes)));
}

template <typename T>
VYX_INLINE T LargestLane(IntVector<T> lanes) {
  return static_cast<T>(~SmallestLane(lanes ^ Splat(kHighest<T>)));
}

template <typename T>
struct ExactMaximum {
  IntVector<T> lanes = __m128i{};

  void Add(__m128i block) { lanes = Max(lanes, IntVector<T>{block}); }
  void Flush() {}
  i128 total() const { return LargestLane(lanes); }
};

// Gives the accumulators each block(x, lanes) of a row, and leaves them flushed.
template <typename T, typename Block>
VYX_INLINE void AccumulateRow(i64 width, Block block, auto&... accumulators) {
  constexpr i64 kRun = kBlocksPerFlush * kBlock<T>;
  for (i64 begin = 0; begin < width; begin += kRun) {
    ForEachBlock<kBlock<T>>(std::min(kRun, width - begin), [&](i64 x, auto lanes) {
      const __m128i values = block(begin + x, lanes);
      (accumulators.Add(values), ...);
    });
    (accumulators.Flush(), ...);
  }
}

// Rounded once, for anything below 2^85.
inline double AsDouble(i128 value) {
  return static_cast<double>(static_cast<i64>(value >> 32)) * 0x1p32 + static_cast<u32>(value);
}

}  // namespace vyx::statistics
