// Sobel kernels of any length: the coefficients of (z + 1)^(size - 1 - order) * (z - 1)^order, one factor at a time.

#include <algorithm>

#include "core/types.h"
#include "vyxkq/fixed_filters.h"

namespace vyx {
namespace {

// The casts make 16-bit taps wrap.
template <typename T>
Status GenSobelKernel(T* taps, int size, int order, int sign) {
  if (taps == nullptr) return StatusNullPointer;
  if (size < 1 || size % 2 == 0 || order < 0 || order >= size) return StatusBadSize;

  const i64 last = size - 1;
  std::fill_n(taps, last, T{0});
  taps[last] = 1;
  for (i64 first = last - 1; first >= order; --first)
    for (i64 i = first; i < last; ++i) taps[i] = static_cast<T>(taps[i] + taps[i + 1]);
  for (i64 first = order - 1; first >= 0; --first)
    for (i64 i = first; i < last; ++i) taps[i] = static_cast<T>(taps[i] - taps[i + 1]);
  if (sign < 0)
    for (i64 i = 0; i <= last; ++i) taps[i] = static_cast<T>(-taps[i]);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiGenSobelKernel_16s(int16_t* pDst, int kernelSize, int order, int sign) {
  return GenSobelKernel(pDst, kernelSize, order, sign);
}

Status vyxiGenSobelKernel_32f(float* pDst, int kernelSize, int order, int sign) {
  return GenSobelKernel(pDst, kernelSize, order, sign);
}
