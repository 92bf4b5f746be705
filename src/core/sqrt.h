// Square roots of float runs. Source and destination may be the same.
//
// The bulk of a run takes one Newton step from the processor's estimate, so a result may be a few units in the last
// place from the rounded root, and may depend on its place in the run. Zeros, subnormals, infinities and NaNs are
// exact. No exception traps, and the invalid and divide-by-zero flags come back as they were.
#pragma once

#include "core/types.h"

namespace vyx {

// Tests nothing. Returns whether an input was negative; its result is a NaN.
bool Sqrt_32f(const float* src, float* dst, i64 length);

// StatusWarnNegativeSqrt for a negative input.
Status SqrtCheck_32f(const float* src, float* dst, i64 length);
inline Status Sqrt_32f_I(float* srcDst, i64 length) { return SqrtCheck_32f(srcDst, srcDst, length); }

}  // namespace vyx
