/*
 * Scales a float run in place, eight lanes at a time; division goes through the same
 * multiplication, with its shortcuts.
 */
#include "core/scale.h"

#include "core/runs.h"

namespace vyx {

Status MulC_32f_I(float value, float* srcDst, int length) {
  if (const Status status = CheckRun(length, srcDst)) return status;

  // A factor of -0.0 equals 0.0 and clears the run too.
  if (value == 0.0f) {
    SetZeroUnchecked(srcDst, length);
  } else if (value != 1.0f) {
    ForEachBlock<8>(length, [&](i64 x, auto lanes) { Store(srcDst + x, Load(srcDst + x, lanes) * value, lanes); });
  }
  return StatusOk;
}

Status DivC_32f_I(float value, float* srcDst, int length) {
  if (const Status status = CheckRun(length, srcDst)) return status;
  if (value == 0.0f) return StatusDivideByZero;
  return MulC_32f_I(1.0f / value, srcDst, length);
}

}  // namespace vyx
