// Length and angle of the points (x[i], y[i]). The destination may be either source.
#pragma once

#include "core/types.h"

namespace vyx {

// The length times 2^-scaleFactor, correctly rounded with ties to even and saturated, whatever the rounding mode.
Status Magnitude_16s_Sfs(const i16* x, const i16* y, i16* dst, i64 length, int scaleFactor);

// Sqrt_32f of the float sum of squares, which may overflow to infinity.
Status Magnitude_32f(const float* x, const float* y, float* dst, i64 length);

// The same for `length` interleaved pairs, into a separate destination. They test nothing.
void MagnitudeInterleaved_16s_Sfs(const i16* pairs, i16* dst, i64 length, int scaleFactor);
void MagnitudeInterleaved_16s32f(const i16* pairs, float* dst, i64 length);
void MagnitudeInterleaved_32f(const float* pairs, float* dst, i64 length);

// The angle from -pi to pi, within a few units in the last place and with the special values of atan2, whatever the
// caller's floating-point settings. It takes y first, and tests the length before the pointers.
Status Atan2_32f(const float* y, const float* x, float* dst, i64 length);

}  // namespace vyx
