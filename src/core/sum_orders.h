// Ways to add up a run of products in a fixed order. Float addition is not associative, so each way gives results of
// its own, and the families that use one pin which outputs it serves.
//
// Each takes q(k), which gives product k of n as a float or as any block of floats.
#pragma once

#include "core/types.h"

namespace vyx {

// sum + q(first) + q(first + stride) + ..., short of `end`.
template <typename Value, typename Product>
VYX_INLINE Value AddEach(Value sum, Product q, i64 first, i64 end, i64 stride = 1) {
  for (i64 k = first; k < end; k += stride) sum += q(k);
  return sum;
}

// Lane j sums every Lanes-th product from j on. The lanes are folded in halves, and the products that fill no whole
// round of them follow one by one.
template <int Lanes, typename Product>
VYX_INLINE auto SumInLanes(Product q, i64 n) {
  using Value = decltype(q(0));
  const i64 whole = n & -Lanes;
  const auto lane = [&](int j) {
    if constexpr (Lanes == 4) {
      return AddEach(Value{}, q, j, whole, 4);
    } else {
      return AddEach(Value{}, q, j, whole, 8) + AddEach(Value{}, q, j + 4, whole, 8);
    }
  };
  const Value even = lane(0) + lane(2), odd = lane(1) + lane(3);
  return AddEach(even + odd, q, whole, n);
}

// From zero, sum = add(sum, k) for each group of Group products that starts at product k. At least the last product
// stays out of the groups; those that do are added one at a time.
template <int Group, typename Product, typename Add>
VYX_INLINE auto SumGroupsThenForward(Product q, i64 n, Add add) {
  decltype(q(0)) sum{};
  i64 k = 0;
  for (; k + Group < n; k += Group) sum = add(sum, k);
  for (; k < n; ++k) sum += q(k);
  return sum;
}

// The same with as many groups as fit, and the other products from the last one back.
template <int Group, typename Product, typename Add>
VYX_INLINE auto SumGroupsThenBackward(Product q, i64 n, Add add) {
  decltype(q(0)) sum{};
  i64 grouped = 0;
  for (; grouped + Group <= n; grouped += Group) sum = add(sum, grouped);
  for (i64 k = n - 1; k >= grouped; --k) sum += q(k);
  return sum;
}

}  // namespace vyx
