// The orders in which the separable filter adds its products q0, q1 and so on.
//
// Integer results are truncated, so the last bit of a sum can be worth a whole unit, and callers rely on it. Which
// order serves which output is therefore fixed: row_pass.cpp and column_pass.cpp hold the tables.
#pragma once

#include <array>

#include "core/sum_orders.h"
#include "core/types.h"

namespace vyx {

enum class Grouping : u8 {
  // Three or five products, named a to e as Order::terms lists them.
  kChainOf3,     // (a + b) + c
  kChainOf5,     // (((a + b) + c) + d) + e
  kTwoPairs,     // ((a + b) + (c + d)) + e
  kThreeAndTwo,  // ((a + b) + c) + (d + e)
  kExactOf5,     // integers below 2^23, added exactly and rounded once

  // Any number of products.
  kChain,          // q0 + q1 + ..., left to right
  kChainFromZero,  // 0 + q0 + q1 + ..., which is not -0 when all the products are
  kFourLanes,      // see SumInLanes
  kEightLanes,
  kChunks,  // see SumInChunks
  kChunkPairs,
  kAroundRing,  // see SumAroundRing
};

struct Order {
  Grouping grouping;
  std::array<u8, 5> terms = {0, 1, 2, 3, 4};

  friend constexpr bool operator==(const Order&, const Order&) = default;
};

inline constexpr Order kPairs = {Grouping::kTwoPairs};                          // ((q0 + q1) + (q2 + q3)) + q4
inline constexpr Order kCrossedPairs = {Grouping::kTwoPairs, {0, 2, 1, 3, 4}};  // ((q0 + q2) + (q1 + q3)) + q4
inline constexpr Order kNestedPairs = {Grouping::kTwoPairs, {0, 3, 1, 2, 4}};   // ((q0 + q3) + (q1 + q2)) + q4

// An order for each channel of a three-channel row.
using ChannelOrders = std::array<Order, 3>;

// Inside a three-channel 16-bit row under five taps whose sums need not be exact.
inline constexpr ChannelOrders kFiveTapInterior16s = {kCrossedPairs, kNestedPairs, kPairs};

// Left to right, unrolled where the length allows.
constexpr Order TapOrder(i64 length) {
  return {length == 3 ? Grouping::kChainOf3 : length == 5 ? Grouping::kChainOf5 : Grouping::kChain};
}

// The sums below, like those of core/sum_orders.h, take q(k), which gives product k of n as a float or as any block
// of floats.

// Four products at a time, then the rest from the last one backward.
template <bool InPairs, typename Product>
VYX_INLINE auto SumInChunks(Product q, i64 n) {
  return SumGroupsThenBackward<4>(q, n, [&](auto sum, i64 k) {
    if constexpr (InPairs) {
      return sum + ((q(k) + q(k + 2)) + (q(k + 1) + q(k + 3)));
    } else {
      return ((sum + q(k)) + (q(k + 1) + q(k + 2))) + q(k + 3);
    }
  });
}

// Two runs of products: those before `wrap`, where a ring of lines ends, and the others. Each run adds the sum of its
// even and its odd places, then the product that has no partner.
template <typename Product>
VYX_INLINE auto SumAroundRing(Product q, i64 n, i64 wrap) {
  const auto sumOfPairs = [&](i64 first, i64 end) {
    auto even = q(first), odd = q(first + 1);
    for (i64 k = first + 2; k + 1 < end; k += 2) {
      even += q(k);
      odd += q(k + 1);
    }
    return even + odd;
  };
  auto sum = wrap == 1 ? q(0) : sumOfPairs(0, wrap);
  if (wrap > 1 && (wrap & 1)) sum += q(wrap - 1);
  if (n - wrap > 1) sum += sumOfPairs(wrap, n);
  if ((n - wrap) & 1) sum += q(n - 1);
  return sum;
}

}  // namespace vyx
