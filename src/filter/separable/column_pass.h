// The column pass: a ring of filtered lines into one destination row.
#pragma once

#include "filter/separable/weighted_sum.h"

namespace vyx {

// Tap 0 weights line `ringStart`, on which the order of additions depends too.
template <typename Dst>
void FilterSeparableColumn(const RowRing<const float>& ring, i64 ringStart, Weights weights, Dst* dst, i64 length);

}  // namespace vyx
