// Which order of additions serves which element of a destination row. The cases of three taps, five and any other
// number serve as FilterSeparableColumn3, FilterSeparableColumn5 and FilterSeparableColumnN.

#include "filter/separable/column_pass.h"

namespace vyx {
namespace {

using enum Grouping;

// What SumAroundRing comes to for five lines, by ringStart.
constexpr Order kAroundRingOf5[] = {kCrossedPairs, kCrossedPairs, {kThreeAndTwo}, kPairs, {kTwoPairs, {1, 3, 2, 4, 0}}};

// The 16u and 32f rows begin with whole blocks of this many elements, which have an order of their own.
template <typename Dst>
constexpr i64 kBlock = kIs<Dst, u16>     ? 8
                       : kIs<Dst, float> ? 16
                                         : 0;

template <typename Dst>
Order OrderInBlocks(i64 taps, i64 ringStart) {
  return kIs<Dst, u16> && taps == 5 && ringStart == 1 ? kPairs : TapOrder(taps);
}

template <typename Dst>
Order OrderOutsideBlocks(i64 taps, i64 ringStart) {
  if (taps == 3 || (taps == 5 && kBlock<Dst> != 0 && ringStart >= 2)) return TapOrder(taps);
  return taps == 5 ? kAroundRingOf5[ringStart] : Order{kAroundRing};
}

}  // namespace

template <typename Dst>
void FilterSeparableColumn(const RowRing<const float>& ring, i64 ringStart, Weights weights, Dst* dst, i64 length) {
  const i64 inBlocks = length & -kBlock<Dst>;
  if (inBlocks > 0) WeightedSum(ring, ringStart, weights, OrderInBlocks<Dst>(ring.size, ringStart), dst, inBlocks);
  if (inBlocks < length)
    WeightedSum({ring.slots.From(inBlocks, 0), ring.size}, ringStart, weights,
                OrderOutsideBlocks<Dst>(ring.size, ringStart), dst + inBlocks, length - inBlocks);
}

template void FilterSeparableColumn(const RowRing<const float>&, i64, Weights, u8*, i64);
template void FilterSeparableColumn(const RowRing<const float>&, i64, Weights, i16*, i64);
template void FilterSeparableColumn(const RowRing<const float>&, i64, Weights, u16*, i64);
template void FilterSeparableColumn(const RowRing<const float>&, i64, Weights, float*, i64);

}  // namespace vyx
