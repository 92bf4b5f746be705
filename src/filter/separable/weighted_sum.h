// The one kernel of the separable filter: a weighted sum of lines of floats.
//
// For the column pass the lines are those of the ring. For the row pass they are one line, seen from successive pixels.
#pragma once

#include "core/rows.h"
#include "filter/separable/order.h"

namespace vyx {

struct Weights {
  const float* taps;
  float scale;  // multiplies the finished sum
};

// dst[x] = scale * (the sum over k of taps[k] * lines[start + k][x]), clamped and truncated for the integer types,
// which take only the orders of the column pass. It works forward, so `dst` may be the lowest of overlapping lines.
template <typename Dst>
void WeightedSum(const RowRing<const float>& lines, i64 start, Weights weights, const Order& order, Dst* dst,
                 i64 length);

// The same for the lines of a three-channel row, from slot 0, where channel c adds its products in orders[c].
void WeightedSumByChannel(const RowRing<const float>& lines, Weights weights, const ChannelOrders& orders, float* dst,
                          i64 length);

}  // namespace vyx
