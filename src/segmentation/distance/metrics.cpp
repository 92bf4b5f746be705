// The standard metrics of the chamfer transforms.

#include <algorithm>

#include "core/checks.h"
#include "vyxkq/distance.h"

namespace vyx {
namespace {

// For each norm, the two metrics of the 3x3 mask and then the three of the 5x5 mask.
constexpr float kFloatMetrics[3][5] = {{1, 1, 1, 1, 2}, {1, 2, 1, 2, 3}, {0.955f, 1.3693f, 1, 1.4f, 2.1969f}};
constexpr i32 kIntegerMetrics[3][5] = {{1, 1, 1, 1, 2}, {1, 2, 1, 2, 3}, {2, 3, 5, 7, 11}};

constexpr bool IsNorm(NormType norm) { return IsOneOf(norm, NormInf, NormL1, NormL2); }

template <typename T>
Status GetDistanceTransformMask(const T (&table)[3][5], int size, NormType norm, T* metrics) {
  if (IsNull(metrics)) return StatusNullPointer;
  if (!IsOneOf(size, 3, 5)) return StatusBadSize;
  if (!IsNorm(norm)) return StatusBadArgument;

  std::copy_n(table[norm] + (size == 3 ? 0 : 2), size == 3 ? 2 : 3, metrics);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiGetDistanceTransformMask_32f(int kerSize, NormType norm, float* pMetrics) {
  return GetDistanceTransformMask(kFloatMetrics, kerSize, norm, pMetrics);
}

Status vyxiGetDistanceTransformMask_32s(int kerSize, NormType norm, int32_t* pMetrics) {
  return GetDistanceTransformMask(kIntegerMetrics, kerSize, norm, pMetrics);
}

Status vyxiGetDistanceTransformMask(int maskType, float* pMetrics) {
  if (!IsNorm(maskType % 10)) return StatusBadArgument;
  return GetDistanceTransformMask(kFloatMetrics, maskType / 10, maskType % 10, pMetrics);
}
