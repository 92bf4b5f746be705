// The sums and maxima behind the norms of 32f images. A row is whole blocks of Vectors * 8 terms, which are taken lane
// by lane, and then single terms. The lanes fix the last bits of a sum, and what a NaN does to a maximum.
#pragma once

#include "statistics/norm_terms.h"

namespace vyx::statistics {

// Calls block(v, terms) for vector v of each whole block, then, if there was one, endOfBlocks(), then single(term) for
// each of the rest.
template <int Vectors, bool Squared>
VYX_INLINE void WalkRow(const auto& terms, i64 y, i64 width, auto block, auto endOfBlocks, auto single) {
  const auto eight = [&](i64 x, auto lanes) {
    const F32x8 magnitudes = terms.Eight(x, y, lanes);
    return Squared ? magnitudes * magnitudes : magnitudes;
  };
  i64 x = 0;
  for (; x + 8 * Vectors <= width; x += 8 * Vectors)
    Unroll<Vectors>([&](int v) { block(v, eight(x + 8 * v, Whole<8>{})); });
  if (x > 0) endOfBlocks();
  for (; x < width; x += 8) {
    const Partial<8> lanes = {static_cast<int>(std::min<i64>(8, width - x))};
    const F32x8 rest = eight(x, lanes);
    for (int i = 0; i < lanes.count; ++i) single(rest[i]);
  }
}

template <int Vectors, bool Squared>
[[gnu::flatten]] double SumInDoubles(const auto terms, ImageSize roi) {
  double total = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    F64x4 low[2] = {}, high[2] = {};
    WalkRow<Vectors, Squared>(
        terms, y, roi.width,
        [&](int v, F32x8 eight) {
          low[v] += ToDouble(LowHalf(eight));
          high[v] += ToDouble(HighHalf(eight));
        },
        [&] { total += FoldLanes((low[0] + low[1]) + (high[0] + high[1])); }, [&](float term) { total += term; });
  }
  return total;
}

// Each row is summed in single precision.
[[gnu::flatten]] double SumOfSquaresByRows(const auto terms, ImageSize roi) {
  double total = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    F32x8 lanes[2] = {};
    float row = 0;
    WalkRow<2, true>(
        terms, y, roi.width, [&](int v, F32x8 eight) { lanes[v] += eight; },
        [&] { row = FoldLanes(LowHalf(lanes[0] + lanes[1]) + HighHalf(lanes[0] + lanes[1])); },
        [&](float term) { row += term; });
    total += row;
  }
  return total;
}

// A NaN term displaces what its lane holds, and is displaced by the next. Merging the lanes passes over NaNs.
template <int Vectors>
[[gnu::flatten]] float LargestTerm(const auto terms, ImageSize roi) {
  const auto merge = [](float held, float next) { return held != held ? next : Max(next, held); };
  float largest = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    F32x8 lanes[2] = {Splat(largest), Splat(largest)};
    const auto lane = [&](int i) { return Vectors == 1 ? lanes[0][i] : merge(lanes[0][i], lanes[1][i]); };
    WalkRow<Vectors, false>(
        terms, y, roi.width, [&](int v, F32x8 eight) { lanes[v] = Max(lanes[v], eight); },
        [&] {
          largest = lane(0);
          Unroll<7>([&](int i) { largest = merge(largest, lane(i + 1)); });
        },
        [&](float term) { largest = Max(largest, term); });
  }
  return largest;
}

// The one float norm that leaves out pixels that are not selected. Its four lanes take pixels 0, 3, 6, 1 of each eight,
// then 4, 7, 2, 5.
[[gnu::flatten]] inline float LargestSelected(const Values<float, 3> values, ImageSize roi) {
  F32x4 lanes = {};
  float singles = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (; x + 8 <= roi.width; x += 8) {
      const F32x8 p = _mm256_andnot_ps(ExcludedEight(values.mask, x, y), Abs(values.a.Eight(x, y)));
      lanes = Max(Max(lanes, F32x4{p[0], p[3], p[6], p[1]}), F32x4{p[4], p[7], p[2], p[5]});
    }
    for (; x < roi.width; ++x)
      if (IsSelected(values.mask, x, y)) singles = Max(singles, Max(-values.a.At(x, y), values.a.At(x, y)));
  }
  return roi.width < 8 ? singles : Max(Max(Max(lanes[0], lanes[2]), Max(lanes[1], lanes[3])), singles);
}

}  // namespace vyx::statistics
