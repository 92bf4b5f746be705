// Scaling of float runs by a constant.
#pragma once

#include "core/types.h"

namespace vyx {

// A factor of 1 leaves every bit alone; a factor of 0 gives +0.0, also for infinities and NaNs.
Status MulC_32f_I(float value, float* srcDst, int length);

// Multiplies by the rounded reciprocal of `value`, which is not always the rounded quotient.
Status DivC_32f_I(float value, float* srcDst, int length);

}  // namespace vyx
