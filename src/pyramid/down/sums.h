// The orders in which the down layer adds up its products. Floats round after every step, so the order is part of the
// result, and callers rely on which column takes which.
//
// Each takes a Window, and works alike along a row and down a column, on one element and on a block.
#pragma once

#include "core/float_block.h"
#include "pyramid/down/kernels.h"

namespace vyx::pyramid {

using DownBlock = FloatBlock<kDownBlock>;

// The samples around a position, with their taps.
template <typename K, typename SampleAt>
struct Window {
  const K* taps;
  i64 radius;
  SampleAt sampleAt;

  float Weight(i64 d) const { return taps[d]; }
  auto Product(i64 d) const { return Weight(d) * sampleAt(d); }
  auto Centre() const { return Product(0); }
  auto Pair(i64 d) const { return Weight(d) * (sampleAt(-d) + sampleAt(d)); }
};
template <typename K, typename SampleAt>
Window(const K*, i64, SampleAt) -> Window<K, SampleAt>;

// ---- Three taps

inline constexpr auto kPaired3 = [](const auto& w) { return w.Centre() + w.Pair(1); };
inline constexpr auto kInOrder3 = [](const auto& w) { return (w.Product(-1) + w.Centre()) + w.Product(1); };
// For the first or last pixel. Unlike kPaired3, it does not overflow on the largest samples.
inline constexpr auto kDoubledTap3 = [](const auto& w) { return w.Centre() + (2 * w.Weight(1)) * w.sampleAt(1); };

// ---- Five taps

inline constexpr auto kOuterLast5 = [](const auto& w) { return (w.Centre() + w.Pair(1)) + w.Pair(2); };
inline constexpr auto kInnerLast5 = [](const auto& w) { return (w.Centre() + w.Pair(2)) + w.Pair(1); };
inline constexpr auto kCentreLast5 = [](const auto& w) { return (w.Pair(1) + w.Pair(2)) + w.Centre(); };
inline constexpr auto kInOrder5 = [](const auto& w) {
  return (((w.Product(-2) + w.Product(-1)) + w.Centre()) + w.Product(1)) + w.Product(2);
};
inline constexpr auto kTwoByTwo5 = [](const auto& w) {
  return ((w.Product(-2) + w.Product(-1)) + (w.Centre() + w.Product(1))) + w.Product(2);
};
// For the first or last pixel.
inline constexpr auto kDoubledSide5 = [](const auto& w) {
  const auto side = w.Product(1) + w.Product(2);
  return (side + side) + w.Centre();
};

// ---- Any number of taps

// Add the pairs at distances above `done`, from the nearest or from the farthest.
auto AddPairsOutwards(const auto& w, auto sum, i64 done) {
  for (i64 d = done + 1; d <= w.radius; ++d) sum += w.Pair(d);
  return sum;
}
auto AddPairsInwards(const auto& w, auto sum, i64 done) {
  for (i64 d = w.radius; d > done; --d) sum += w.Pair(d);
  return sum;
}
auto AddProductsFrom(const auto& w, auto sum, i64 first) {
  for (i64 d = first; d <= w.radius; ++d) sum += w.Product(d);
  return sum;
}

inline constexpr auto kOutwards = [](const auto& w) { return AddPairsOutwards(w, w.Centre(), 0); };
inline constexpr auto kInOrder = [](const auto& w) { return AddProductsFrom(w, w.Product(-w.radius), 1 - w.radius); };
inline constexpr auto kCoreThenInwards = [](const auto& w) { return AddPairsInwards(w, kCentreLast5(w), 2); };

inline constexpr auto kProductsBySix = [](const auto& w) {
  decltype(w.Centre()) sum{};
  i64 d = -w.radius;
  for (; d + 6 <= w.radius; d += 6)
    sum = ((w.Product(d + 2) + w.Product(d + 3)) + (w.Product(d) + w.Product(d + 1))) +
          (sum + (w.Product(d + 4) + w.Product(d + 5)));
  return AddProductsFrom(w, sum, d);
};

inline constexpr auto kProductsByThree = [](const auto& w) {
  decltype(w.Centre()) sum{};
  i64 d = -w.radius;
  for (; d + 3 <= w.radius; d += 3) sum = (w.Product(d) + w.Product(d + 1)) + (sum + w.Product(d + 2));
  return AddProductsFrom(w, sum, d);
};

inline constexpr auto kPairsByFourCrossed = [](const auto& w) {
  auto sum = w.Centre();
  i64 d = 0;
  for (; d + 4 <= w.radius; d += 4) sum += (w.Pair(d + 4) + w.Pair(d + 2)) + (w.Pair(d + 3) + w.Pair(d + 1));
  return AddPairsInwards(w, sum, d);
};

inline constexpr auto kPairsByFourChained = [](const auto& w) {
  auto sum = w.Centre();
  i64 d = 0;
  for (; d + 4 <= w.radius; d += 4) sum = w.Pair(d + 4) + ((w.Pair(d + 3) + w.Pair(d + 2)) + (sum + w.Pair(d + 1)));
  return AddPairsInwards(w, sum, d);
};

inline constexpr auto kPairsInFourLanes = [](const auto& w) {
  if (w.radius < 4) return kOutwards(w);
  const i64 grouped = w.radius / 4 * 4;
  const auto lane = [&](i64 first) {
    decltype(w.Centre()) sum{};
    for (i64 d = first; d <= grouped; d += 4) sum += w.Pair(d);
    return sum;
  };
  return AddPairsOutwards(w, w.Centre() + ((lane(1) + lane(3)) + (lane(2) + lane(4))), grouped);
};

// Writes sum(window) for the elements from .. to - 1 into a work row, in whole blocks: spans go from left to right, and
// each overwrites what the one before wrote too many. rowAt(d) is the row of the samples at distance d.
//
// Into a destination row (kExact), the values go as T, and the last block stops at `to`.
template <bool kExact = false, typename K, typename RowAt, typename T, typename Sum>
[[gnu::noinline, gnu::flatten]] void SumSpan(const K* taps, i64 radius, RowAt rowAt, T* __restrict dst, i64 from,
                                             i64 to, Sum sum) {
  const auto block = [&](i64 x, auto lanes) {
    const Window window{taps, radius, [&](i64 d) { return LoadAsFloat(rowAt(d) + x, Whole<kDownBlock>{}); }};
    if constexpr (kExact) PrefetchAhead(dst + x, lanes);
    StoreFromFloat<Rounding::kTowardZero>(dst + x, sum(window), lanes);
  };
  i64 x = from;
  for (; x + kDownBlock <= to; x += kDownBlock) block(x, Whole<kDownBlock>{});
  if (x >= to) return;
  if constexpr (kExact) {
    block(x, Partial<kDownBlock>{static_cast<int>(to - x)});
  } else {
    block(x, Whole<kDownBlock>{});
  }
}

// Column passes write the work line, or, where `finished` is not null, that destination row.
template <typename T, typename Sum>
void SumColumns(const DownFilter<T>& filter, i64 centre, i64 from, i64 to, Sum sum, T* finished) {
  const auto rowAt = [ring = filter.work.ring, centre](i64 d) { return ring.Beside(centre, d); };
  if (finished == nullptr) return SumSpan(filter.taps, filter.radius, rowAt, filter.work.line, from, to, sum);
  const auto finish = [&](const auto& window) {
    const DownBlock smoothed = sum(window);
    return DownBlock::Of([&](int i) { return Finished<T>(smoothed.vectors[i]); });
  };
  SumSpan<true>(filter.taps, filter.radius, rowAt, finished, from, to, finish);
}

}  // namespace vyx::pyramid
