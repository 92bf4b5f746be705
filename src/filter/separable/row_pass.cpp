// Which order of additions serves which position of a row. That is all that differs between the pixel formats.
// The cases of three taps, five and any other number serve as FilterSeparableRow3, FilterSeparableRow5 and
// FilterSeparableRowN.

#include "filter/separable/row_pass.h"

namespace vyx {
namespace {

using enum Grouping;
using ByChannel = RowOrders::ByChannel;

constexpr Order kInFourLanes = {kFourLanes}, kInEightLanes = {kEightLanes};

// Positions 0 and 1 of a one-channel 16-bit row under five taps.
constexpr Order kSecondPairFirst = {kThreeAndTwo, {1, 2, 0, 3, 4}};

// A row as a kernel divides it: the head, whose windows reach the left border, the interior, and the tail.
struct RowShape {
  i64 width;
  int channels;
  i64 taps;

  i64 head() const { return std::min(width, (taps - 1) / 2); }
  i64 interior() const { return std::max<i64>(width - taps + 1, 0); }
};

RowOrders Everywhere(Order order) { return RowOrders().Rest(order); }

RowOrders Orders8u(RowShape row) {
  // The first two of three products add exactly, so that sum too is rounded once.
  return Everywhere({row.taps == 3 ? kChainOf3 : row.taps == 5 ? kExactOf5 : kFourLanes});
}

RowOrders Orders16s(RowShape row) {
  const i64 head = row.head();
  if (row.channels == 4) return RowOrders().Until(head / 4 * 4, kInEightLanes).Rest(kInFourLanes);

  if (row.channels == 1) {
    if (row.taps != 5) return Everywhere(row.taps == 3 ? TapOrder(3) : kInFourLanes);
    if (row.width == 1) return Everywhere(kPairs);
    return RowOrders().Until(2, kSecondPairFirst).Until(row.width - 2, kPairs).Rest(kCrossedPairs);
  }

  if (row.taps == 3)
    return RowOrders().Until(1, ByChannel{TapOrder(3), TapOrder(3), Order{kChainOf3, {0, 2, 1}}}).Rest(TapOrder(3));
  if (row.taps == 5) {
    constexpr Order kLastThreeFirst = {kThreeAndTwo, {2, 3, 4, 0, 1}}, kEvenFirst = {kThreeAndTwo, {0, 2, 4, 1, 3}};
    return RowOrders()
        .Until(2, ByChannel{kLastThreeFirst, kLastThreeFirst, kEvenFirst})
        .Until(row.width - 2, kFiveTapInterior16s)
        .Rest(kPairs);
  }
  return RowOrders()
      .Until(head / 8 * 8, kInEightLanes)
      .Until(head, kInFourLanes)
      .Until(head + row.interior() / 8 * 8, kInEightLanes)
      .Rest(kInFourLanes);
}

RowOrders Orders16u(RowShape row) {
  if (row.channels == 4 || !IsOneOf(row.taps, 3, 5)) return Everywhere(kInFourLanes);
  if (row.taps == 3) return Everywhere(TapOrder(3));
  if (row.channels == 3) return RowOrders().Rest(ByChannel{kPairs, kPairs, row.width == 1 ? kCrossedPairs : kPairs});
  if (row.width == 1) return Everywhere(kCrossedPairs);
  return RowOrders().Until(2, kSecondPairFirst).Until(2 + row.interior() / 4 * 4, kPairs).Rest(kCrossedPairs);
}

RowOrders Orders32f(RowShape row) {
  if (row.channels == 4) return Everywhere({kChainFromZero});
  if (row.taps == 3) return Everywhere(TapOrder(3));

  // The interior goes in blocks of eight, which leave one to eight of its positions over.
  const i64 head = row.head(), inBlocks = (row.interior() - 1) / 8 * 8, leftOver = row.interior() - inBlocks;
  const i64 blocksEnd = head + inBlocks;

  if (row.channels == 3) {
    const ByChannel ends = row.taps == 5 ? ByChannel{kPairs, kPairs, kPairs}
                                         : ByChannel{Order{kChunks}, Order{kChunks}, Order{kChunkPairs}};
    return RowOrders().Until(head, ends).Until(blocksEnd, TapOrder(row.taps)).Rest(ends);
  }
  if (row.taps == 5) {
    if (row.width == 1) return Everywhere(kCrossedPairs);
    return RowOrders()
        .Until(head, kPairs)
        .Until(blocksEnd, Order{kThreeAndTwo, {0, 1, 4, 2, 3}})
        .Until(blocksEnd + leftOver / 2 * 2, kPairs)
        .Rest(kCrossedPairs);
  }
  return RowOrders()
      .Until(head / 8 * 8, kInEightLanes)
      .Until(head, kInFourLanes)
      .Until(blocksEnd, Order{kChainFromZero})
      .Until(blocksEnd + leftOver / 8 * 8, kInEightLanes)
      .Rest(kInFourLanes);
}

// Whether every partial sum is a whole number that a float holds, so that all orders agree.
template <typename Src>
bool SumsAreExact(SeparableKernel<i16> kernel) {
  constexpr i64 kLargestPixel = std::max<i64>(kHighest<Src>, -i64{kLowest<Src>});
  return TapMagnitude(kernel) * kLargestPixel <= i64{1} << 24;
}

}  // namespace

template <typename Src>
RowOrders PlanRowOrders(SeparableKernel<SeparableTap<Src>> kernel, i64 width, int channels) {
  const RowShape row = {width, channels, kernel.length};
  if constexpr (kIs<Src, u8, i16>) {
    if (SumsAreExact<Src>(kernel)) return Everywhere(TapOrder(kernel.length));
    return kIs<Src, u8> ? Orders8u(row) : Orders16s(row);
  } else {
    return kIs<Src, u16> ? Orders16u(row) : Orders32f(row);
  }
}

template RowOrders PlanRowOrders<u8>(SeparableKernel<i16>, i64, int);
template RowOrders PlanRowOrders<i16>(SeparableKernel<i16>, i64, int);
template RowOrders PlanRowOrders<u16>(SeparableKernel<float>, i64, int);
template RowOrders PlanRowOrders<float>(SeparableKernel<float>, i64, int);

void RowFilter::Apply(const float* window, i64 x, i64 count, float* line) const {
  const i64 end = x + count;
  for (const RowOrders::Run& run : orders) {
    const i64 pixels = std::min(run.end, end) - x;
    if (pixels <= 0) continue;
    const RowRing<const float> windows = {{window, channels * kSizeOf<float>}, length};
    if (run.uniform) {
      WeightedSum(windows, 0, weights, run.orders[0], line + x * channels, pixels * channels);
    } else {
      WeightedSumByChannel(windows, weights, run.orders, line + x * channels, pixels * channels);
    }
    window += pixels * channels;
    x += pixels;
  }
}

}  // namespace vyx
