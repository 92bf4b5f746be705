// The range fill's bounds around a float seed.
#pragma once

namespace vyx::fill {

// lower = seed - minDelta and upper = seed + maxDelta for each channel, rounded to nearest whatever the caller's
// rounding mode, which is given back.
void FloatBoundsAround(const float* seed, const float* minDelta, const float* maxDelta, int channels, float* lower,
                       float* upper);

}  // namespace vyx::fill
