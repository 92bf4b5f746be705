// Built with the rounding mode as a run-time setting, so that the arithmetic stays inside the guard.

#include "segmentation/flood_fill/float_bounds.h"

#include <algorithm>

#include "core/float_state.h"

namespace vyx::fill {

void FloatBoundsAround(const float* seed, const float* minDelta, const float* maxDelta, int channels, float* lower,
                       float* upper) {
  float bounds[2][3];
  {
    const FloatStateGuard nearest(mxcsr::kRounding, mxcsr::kRoundToNearest);
    for (int c = 0; c < channels; ++c) {
      bounds[0][c] = seed[c] - minDelta[c];
      bounds[1][c] = seed[c] + maxDelta[c];
    }
    Settle(bounds);
  }
  std::copy_n(bounds[0], channels, lower);
  std::copy_n(bounds[1], channels, upper);
}

}  // namespace vyx::fill
