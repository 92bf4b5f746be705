// The arithmetic of the Gaussian filter: one symmetric sum, taken along a row or down a ring of rows.
#pragma once

#include "core/float_block.h"
#include "core/rows.h"
#include "filter/gaussian/spec.h"

namespace vyx {

// As a template argument: the radius is the kernel's own, known only at run time.
inline constexpr int kAnyRadius = 0;

// Small kernels are unrolled and keep their taps in registers. The others share each tap among four vectors.
template <int Radius>
inline constexpr int kGaussianBlock = Radius == kAnyRadius ? 32 : 16;

template <int Radius>
class SymmetricTaps {
 public:
  explicit SymmetricTaps(GaussianHalfKernel kernel) : kernel_(kernel) { std::copy_n(kernel.taps, Radius + 1, copy_); }

  // The weighted sum of at(-radius) .. at(radius). It adds the two samples at each distance before multiplying, so it
  // takes radius + 1 products; they are added from the outermost inward, the centre last.
  template <typename At>
  VYX_INLINE auto Sum(At at) const {
    const i64 radius = Radius == kAnyRadius ? kernel_.radius() : Radius;
    const float* taps = Radius == kAnyRadius ? kernel_.taps : copy_;
    auto sum = taps[0] * (at(-radius) + at(radius));
    for (i64 d = radius - 1; d > 0; --d) sum += taps[radius - d] * (at(-d) + at(d));
    return sum + taps[radius] * at(0);
  }

  // Sum(at) and Sum of the samples one further on, in the same order of additions, loading each sample once.
  template <typename At>
  VYX_INLINE auto SumPair(At at) const {
    const i64 radius = Radius == kAnyRadius ? kernel_.radius() : Radius;
    const float* taps = Radius == kAnyRadius ? kernel_.taps : copy_;
    auto low = at(-radius), high = at(radius), nextLow = at(1 - radius), nextHigh = at(radius + 1);
    auto sum = taps[0] * (low + high), next = taps[0] * (nextLow + nextHigh);
    for (i64 d = radius - 1; d > 0; --d) {
      low = nextLow, nextHigh = high;
      high = at(d), nextLow = at(1 - d);
      sum += taps[radius - d] * (low + high);
      next += taps[radius - d] * (nextLow + nextHigh);
    }
    return std::pair(sum + taps[radius] * nextLow, next + taps[radius] * high);
  }

 private:
  GaussianHalfKernel kernel_;
  float copy_[Radius + 1];  // no store to a row can alias these
};

// Reads `radius` pixels beyond either end of `src`.
template <int Radius, int Channels>
[[gnu::flatten]] void GaussianRowKernel(const float* src, float* dst, i64 width, GaussianHalfKernel kernel) {
  const SymmetricTaps<Radius> taps(kernel);
  ForEachOverlappingBlock<kGaussianBlock<Radius>>(width * Channels, [&](i64 x, auto lanes) {
    PrefetchAhead(src + x, lanes);
    StoreFromFloat(dst + x, taps.Sum([&](i64 d) { return LoadAsFloat(src + x + d * Channels, lanes); }), lanes);
  });
}

template <int Radius, typename T>
[[gnu::flatten]] void GaussianColumnKernel(RowRing<float> ring, i64 centre, T* dst, i64 length,
                                           GaussianHalfKernel kernel) {
  // One member truncates: callers rely on its results.
  constexpr Rounding kRounding = kIs<T, i16> && Radius == 2 ? Rounding::kTowardZero : Rounding::kCurrentMode;
  const SymmetricTaps<Radius> taps(kernel);
  // A small window's rows are found once, and kept in registers.
  const float* window[Radius == kAnyRadius ? 1 : 2 * Radius + 1];
  if constexpr (Radius != kAnyRadius)
    for (int d = -Radius; d <= Radius; ++d) window[d + Radius] = ring.Beside(centre, d);
  const auto row = [&](i64 d) { return Radius == kAnyRadius ? ring.Beside(centre, d) : window[d + Radius]; };
  ForEachOverlappingBlock<kGaussianBlock<Radius>>(length, [&](i64 x, auto lanes) {
    const auto sum = taps.Sum([&](i64 d) { return LoadAsFloat(row(d) + x, lanes); });
    PrefetchAhead(dst + x, lanes);
    StoreFromFloat<kRounding>(dst + x, sum, lanes);
  });
}

// The same for two neighbouring output rows, whose windows share all rows but one at each end. The shared rows are
// loaded once; a window of any size has no registers to spare for that, and takes the rows one after the other.
template <int Radius, typename T>
[[gnu::flatten]] void GaussianColumnPairKernel(RowRing<float> ring, i64 centre, T* dst, T* next, i64 length,
                                               GaussianHalfKernel kernel) {
  if constexpr (Radius == kAnyRadius) {
    GaussianColumnKernel<Radius>(ring, centre, dst, length, kernel);
    GaussianColumnKernel<Radius>(ring, ring.Wrap(centre + 1), next, length, kernel);
  } else {
    constexpr Rounding kRounding = kIs<T, i16> && Radius == 2 ? Rounding::kTowardZero : Rounding::kCurrentMode;
    const SymmetricTaps<Radius> taps(kernel);
    const float* window[2 * Radius + 2];
    for (int d = -Radius; d <= Radius + 1; ++d) window[d + Radius] = ring.Beside(centre, d);
    ForEachOverlappingBlock<kGaussianBlock<Radius>>(length, [&](i64 x, auto lanes) {
      const auto [sum, nextSum] = taps.SumPair([&](i64 d) { return LoadAsFloat(window[d + Radius] + x, lanes); });
      PrefetchAhead(dst + x, lanes);
      PrefetchAhead(next + x, lanes);
      StoreFromFloat<kRounding>(dst + x, sum, lanes);
      StoreFromFloat<kRounding>(next + x, nextSum, lanes);
    });
  }
}

// The index into the tables: 0 selects GaussianRowKernel3 and GaussianColumnKernel3, 1 GaussianRowKernel5 and
// GaussianColumnKernel5, 2 GaussianRowKernel7 and GaussianColumnKernel7, and 3 the general GaussianRowKernelN and
// GaussianColumnKernelN.
constexpr int GaussianKernelClass(int kernelSize) { return std::min(kernelSize / 2 - 1, 3); }

template <int Channels>
inline constexpr decltype(&GaussianRowKernel<1, Channels>) GaussianRowKernelTable[] = {
    GaussianRowKernel<1, Channels>, GaussianRowKernel<2, Channels>, GaussianRowKernel<3, Channels>,
    GaussianRowKernel<kAnyRadius, Channels>};

template <typename T>
inline constexpr decltype(&GaussianColumnKernel<1, T>) GaussianColumnKernelTable[] = {
    GaussianColumnKernel<1, T>, GaussianColumnKernel<2, T>, GaussianColumnKernel<3, T>,
    GaussianColumnKernel<kAnyRadius, T>};

template <typename T>
inline constexpr decltype(&GaussianColumnPairKernel<1, T>) GaussianColumnPairKernelTable[] = {
    GaussianColumnPairKernel<1, T>, GaussianColumnPairKernel<2, T>, GaussianColumnPairKernel<3, T>,
    GaussianColumnPairKernel<kAnyRadius, T>};

}  // namespace vyx
