// Routines that depend on the order of the elements of a run: sorting, the maximum, clamping.
#pragma once

#include "core/types.h"

namespace vyx {

// Not stable. NaNs go to the end with their bits intact, in the order of those bits.
Status SortAscend_64f_I(double* srcDst, i64 length);

// The largest element, for float, double and i16; tests nothing. A NaN wins only as the first element.
template <typename T>
T MaxVec(const T* src, i64 length);

Status Max_32f(const float* src, int length, float* max);

// Also where the maximum first occurs, unless `index` is null.
Status MaxIndx_32f(const float* src, int length, float* max, int* index);

// dst = src > level ? src : level, so a NaN, or a zero of the other sign, becomes the level. Works in place.
Status ThresholdLT_32f(const float* src, float* dst, i64 length, float level);

}  // namespace vyx
