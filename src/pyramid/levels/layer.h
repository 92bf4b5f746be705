// What the down and up layers have in common: their kernels and their argument tests.
#pragma once

#include <cmath>

#include "pyramid/levels/sizes.h"
#include "vyxkq/pyramid.h"

namespace vyx::pyramid {

template <typename T>
using Tap = std::conditional_t<kIs<T, float>, float, i16>;

// Sums and differences up to this size count as zero.
inline constexpr float kNegligible = std::numeric_limits<float>::min();

constexpr Status CheckLayerShape(auto roi, float rate, int kernelSize) {
  if (IsEmpty(roi)) return StatusBadSize;
  return IsRate(rate) && kernelSize >= 3 && kernelSize % 2 == 1 ? StatusOk : StatusBadArgument;
}

// The destination's size is left to the layer, which knows what it should be.
template <int Channels, typename T, typename Size>
Status CheckLayerImages(Rows<const T> src, Size srcRoi, Rows<T> dst, Size dstRoi, const void* state) {
  if (AnyNull(src, dst, state)) return StatusNullPointer;
  if (IsEmpty(srcRoi)) return StatusBadSize;
  if (AnyStepShorterThan(i128{srcRoi.width} * Channels, src) || AnyStepShorterThan(i128{dstRoi.width} * Channels, dst))
    return StatusBadStep;
  return AnyStepMisaligned(src, dst) ? StatusMisalignedStep : StatusOk;
}

// Makes symmetric taps from the centre and first half of a kernel, each normalise(value, sum, isCentre), or the value
// itself if the kernel sums to zero. Warns if the second half was different.
template <typename Sum, typename K, typename Normalise>
Status BuildTaps(const K* kernel, int size, K* taps, Normalise normalise) {
  const int radius = size / 2;
  Sum sum = kernel[radius];
  for (int i = 0; i < radius; ++i) sum += 2 * static_cast<Sum>(kernel[i]);

  Status status = StatusOk;
  for (int i = 0; i <= radius; ++i) {
    if (std::abs(static_cast<float>(kernel[i] - kernel[size - 1 - i])) > kNegligible)
      status = StatusWarnKernelNotSymmetric;
    const bool normalises = std::abs(static_cast<float>(sum)) > kNegligible;
    taps[i] = taps[size - 1 - i] = normalises ? static_cast<K>(normalise(kernel[i], sum, i == radius)) : kernel[i];
  }
  return status;
}

inline Status BuildFloatTaps(const float* kernel, int size, float* taps) {
  return BuildTaps<float>(kernel, size, taps, [](float value, float sum, bool isCentre) {
    return isCentre ? value / sum : value * (1 / sum);
  });
}

}  // namespace vyx::pyramid
