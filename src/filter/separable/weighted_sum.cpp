// Every order of addition is evaluated for a block of neighbouring outputs at once, each in a lane of its own.

#include "filter/separable/weighted_sum.h"

#include "core/checks.h"
#include "core/float_block.h"

namespace vyx {
namespace {

using enum Grouping;

template <typename Operation, typename... More>
VYX_INLINE F32x8 EachVector(Operation operation, F32x8 first, More... more) {
  return operation(first, more...);
}

template <typename Operation, int N, typename... More>
VYX_INLINE FloatBlock<N> EachVector(Operation operation, const FloatBlock<N>& first, const More&... more) {
  return FloatBlock<N>::Of([&](int i) { return operation(first.vectors[i], more.vectors[i]...); });
}

// Of three whole numbers, rounded once.
VYX_INLINE F32x8 ExactSum(F32x8 a, F32x8 b, F32x8 c) {
  I32x4 low = Splat(0), high = Splat(0);
  for (const F32x8 term : {a, b, c}) {
    const __m256i whole = _mm256_cvttps_epi32(term);
    low += _mm256_castsi256_si128(whole);
    high += _mm256_extractf128_si256(whole, 1);
  }
  return ToFloat(low, high);
}

template <Grouping G, typename Product>
VYX_INLINE auto Sum(Product q, i64 n, i64 start) {
  if constexpr (G == kChainOf3) return (q(0) + q(1)) + q(2);
  if constexpr (G == kChainOf5) return (((q(0) + q(1)) + q(2)) + q(3)) + q(4);
  if constexpr (G == kTwoPairs) return ((q(0) + q(1)) + (q(2) + q(3))) + q(4);
  if constexpr (G == kThreeAndTwo) return ((q(0) + q(1)) + q(2)) + (q(3) + q(4));
  if constexpr (G == kExactOf5) return EachVector(ExactSum, q(0) + q(1), q(2) + q(3), q(4));
  if constexpr (G == kChain) return AddEach(q(0), q, 1, n);
  if constexpr (G == kChainFromZero) return AddEach(decltype(q(0)){}, q, 0, n);
  if constexpr (G == kFourLanes) return SumInLanes<4>(q, n);
  if constexpr (G == kEightLanes) return SumInLanes<8>(q, n);
  if constexpr (G == kChunks) return SumInChunks<false>(q, n);
  if constexpr (G == kChunkPairs) return SumInChunks<true>(q, n);
  if constexpr (G == kAroundRing) return SumAroundRing(q, n, n - start);
}

template <typename Dst, typename Block, typename Lanes>
VYX_INLINE void StoreScaled(Dst* dst, Block sum, float scale, Lanes lanes) {
  if (scale != 1) sum = scale * sum;
  // The conversion takes care of the lower bound. A NaN passes this Min and ends as 0: only 16u sums can be one.
  if constexpr (!kIs<Dst, float>) sum = EachVector([](F32x8 v) { return Min(Splat<float>(kHighest<Dst>), v); }, sum);
  StoreFromFloat<Rounding::kTowardZero>(dst, sum, lanes);
}

template <Grouping G, typename Dst>
[[gnu::flatten, gnu::noinline]] void SumLines(const RowRing<const float>& lines, i64 start, Weights weights,
                                              const Order& order, Dst* dst, i64 length) {
  // The short sums keep their taps and lines in registers, in the order in which they add them.
  constexpr int kShortLength = G == kChainOf3 ? 3 : G <= kExactOf5 ? 5 : 0;
  float shortTaps[5] = {};
  const float* shortLines[5] = {};
  for (int k = 0; k < kShortLength; ++k) {
    shortTaps[k] = weights.taps[order.terms[k]];
    shortLines[k] = lines[start + order.terms[k]];
  }

  // No store can alias this copy.
  const RowRing<const float> ring = lines;
  const auto sumBlock = [&](i64 x, auto lanes) {
    const auto product = [&](i64 k) {
      if constexpr (kShortLength > 0) {
        return shortTaps[k] * LoadAsFloat(shortLines[k] + x, lanes);
      } else {
        return weights.taps[k] * LoadAsFloat(ring.Beside(start, k) + x, lanes);
      }
    };
    StoreScaled(dst + x, Sum<G>(product, ring.size, start), weights.scale, lanes);
  };

  constexpr Whole<32> kWide;
  i64 x = 0;
  for (; x + kWide.count <= length; x += kWide.count) {
    if constexpr (kIs<Dst, float>) PrefetchAhead(ring.slots.first + x, kWide);
    PrefetchAhead(dst + x, kWide);
    sumBlock(x, kWide);
  }
  ForEachBlock<8>(length - x, [&](i64 rest, auto lanes) { sumBlock(x + rest, lanes); });
}

template <typename Dst, Grouping... Candidates>
void SumLinesByGrouping(const RowRing<const float>& lines, i64 start, Weights weights, const Order& order, Dst* dst,
                        i64 length) {
  ((order.grouping == Candidates ? SumLines<Candidates>(lines, start, weights, order, dst, length) : void()), ...);
}

}  // namespace

template <typename Dst>
void WeightedSum(const RowRing<const float>& lines, i64 start, Weights weights, const Order& order, Dst* dst,
                 i64 length) {
  if constexpr (kIs<Dst, float>) {
    SumLinesByGrouping<Dst, kChainOf3, kChainOf5, kTwoPairs, kThreeAndTwo, kExactOf5, kChain, kChainFromZero,
                       kFourLanes, kEightLanes, kChunks, kChunkPairs, kAroundRing>(lines, start, weights, order, dst,
                                                                                   length);
  } else if constexpr (kIs<Dst, u16>) {
    SumLinesByGrouping<Dst, kChainOf3, kChainOf5, kTwoPairs, kChain, kAroundRing>(lines, start, weights, order, dst,
                                                                                  length);
  } else {
    SumLinesByGrouping<Dst, kChainOf3, kTwoPairs, kThreeAndTwo, kAroundRing>(lines, start, weights, order, dst, length);
  }
}

template void WeightedSum(const RowRing<const float>&, i64, Weights, const Order&, u8*, i64);
template void WeightedSum(const RowRing<const float>&, i64, Weights, const Order&, i16*, i64);
template void WeightedSum(const RowRing<const float>&, i64, Weights, const Order&, u16*, i64);
template void WeightedSum(const RowRing<const float>&, i64, Weights, const Order&, float*, i64);

namespace {

// Lane j of a vector that starts at element x of a three-channel row holds channel (x + j) % 3, and Phase is x % 3.
// Each lane is taken from the vector of its channel.
template <int Phase>
VYX_INLINE F32x8 PickByChannel(F32x8 channel0, F32x8 channel1, F32x8 channel2) {
  constexpr auto lanesOf = [](int channel) {
    int lanes = 0;
    for (int j = 0; j < 8; ++j) lanes |= ((Phase + j) % 3 == channel ? 1 : 0) << j;
    return lanes;
  };
  constexpr int kLanes1 = lanesOf(1), kLanes2 = lanesOf(2);
  return _mm256_blend_ps(_mm256_blend_ps(channel0, channel1, kLanes1), channel2, kLanes2);
}

// Channels whose orders group their products alike but fill the places from different products: each lane picks those
// of its own channel, so every product is formed once and the row is summed once.
template <const ChannelOrders& Orders>
[[gnu::flatten, gnu::noinline]] void SumInChannelLanes(const RowRing<const float>& lines, Weights weights, float* dst,
                                                       i64 length) {
  constexpr Grouping kGrouping = Orders[0].grouping;
  static_assert(Orders[1].grouping == kGrouping && Orders[2].grouping == kGrouping);
  static_assert(IsOneOf(kGrouping, kChainOf3, kChainOf5, kTwoPairs, kThreeAndTwo));
  constexpr int kTerms = kGrouping == kChainOf3 ? 3 : 5;
  float taps[kTerms];
  const float* rows[kTerms];
  for (int k = 0; k < kTerms; ++k) {
    taps[k] = weights.taps[k];
    rows[k] = lines[k];
  }

  ForEachBlock<3 * 8>(length, [&](i64 x, auto lanes) {
    Unroll<3>([&](auto i) {
      constexpr int kFirst = 8 * i;
      const auto vectorLanes = lanes.template Slice<8>(kFirst);
      F32x8 products[kTerms];
      Unroll<kTerms>([&](auto k) { products[k] = taps[k] * Load(rows[k] + x + kFirst, vectorLanes); });
      const auto place = [&](int t) {
        return PickByChannel<kFirst % 3>(products[Orders[0].terms[t]], products[Orders[1].terms[t]],
                                         products[Orders[2].terms[t]]);
      };
      StoreScaled(dst + x + kFirst, Sum<kGrouping>(place, kTerms, 0), weights.scale, vectorLanes);
    });
  });
}

// Any orders: each is taken for all the channels, and each channel keeps the lanes of its own.
[[gnu::flatten]] void SumEachOrder(const RowRing<const float>& lines, Weights weights, const ChannelOrders& orders,
                                   float* dst, i64 length) {
  constexpr i64 kChunk = 3 * 128;
  static constexpr float kChannelOf[10] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  float sums[3][kChunk];
  for (i64 first = 0; first < length; first += kChunk) {
    const i64 count = std::min(kChunk, length - first);
    for (int c = 0; c < 3; ++c)
      WeightedSum({lines.slots.From(first, 0), lines.size}, 0, weights, orders[c], sums[c], count);
    ForEachBlock<3 * 8>(count, [&](i64 block, auto blockLanes) {
      Unroll<3>([&](int i) {
        const i64 x = block + 8 * i;
        const auto lanes = blockLanes.template Slice<8>(8 * i);
        const F32x8 channel = Load(kChannelOf + 8 * i % 3);
        F32x8 merged = Load(sums[0] + x, lanes);
        for (int c = 1; c < 3; ++c) merged = Select(Equal(channel, Splat<float>(c)), Load(sums[c] + x, lanes), merged);
        Store(dst + first + x, merged, lanes);
      });
    });
  }
}

}  // namespace

void WeightedSumByChannel(const RowRing<const float>& lines, Weights weights, const ChannelOrders& orders, float* dst,
                          i64 length) {
  if (orders == kFiveTapInterior16s) return SumInChannelLanes<kFiveTapInterior16s>(lines, weights, dst, length);
  SumEachOrder(lines, weights, orders, dst, length);
}

}  // namespace vyx
