// The arc tangent. Both paths fold a point into the first octant, where the smaller coordinate over the larger is at
// most 1, and unfold the angle. Nothing here uses the x87 unit.

#include <bit>
#include <cmath>
#include <numbers>

#include "core/float_state.h"
#include "core/polar.h"
#include "core/runs.h"

namespace vyx {
namespace {

// From 0 to 1: the angle of the nearest quarter, plus that of a remainder of at most 1/8.
double Atan(double ratio) {
  constexpr double kAtanOfQuarters[] = {0, 0.24497866312686414, 0.4636476090008061, 0.6435011087932844,
                                        std::numbers::pi / 4};
  constexpr double kSeries[] = {-0.06313688776899645, 0.07683539769703819, -0.0909079559611586, 0.11111110301985087,
                                -0.1428571428262597,  0.19999999999994408, -0.3333333333333333};
  const int quarters = RoundToInt(4 * ratio);
  const double nearest = quarters / 4.0, u = (ratio - nearest) / (1 + ratio * nearest), z = u * u;
  double series = 0;
  for (const double coefficient : kSeries) series = series * z + coefficient;
  return kAtanOfQuarters[quarters] + (u + u * z * series);
}

// For any input, in double precision and rounded once.
[[gnu::noinline]] float Atan2Scalar_32f(float y, float x) {
  if (std::isnan(y) || std::isnan(x)) return y + x;
  const double a = std::abs(y), b = std::abs(x);
  double angle = a == 0 ? 0 : a == b ? Atan(1) : a < b ? Atan(a / b) : std::numbers::pi / 2 - Atan(b / a);
  if (std::signbit(x)) angle = std::numbers::pi - angle;
  return std::copysign(static_cast<float>(angle), y);
}

// The order of the operations is part of the result.
VYX_INLINE F32x8 AtanPolynomial(F32x8 t) {
  const F32x8 z = t * t, w = z * z;
  const F32x8 even = ((0.00271873176f * w + 0.0419345051f) * w + 0.10614863f) * w + 0.199919209f;
  const F32x8 odd = ((-0.0155730704f * w - 0.0744441226f) * w - 0.141975284f) * w - 0.333330423f;
  return t * (z * odd + (w * even + 1.0f));
}

VYX_INLINE F32x8 Atan2Div(F32x8 y, F32x8 x) {
  constexpr float kPi = std::numbers::pi_v<float>;
  const F32x8 zero = {}, signBit = Splat(-0.0f);
  const F32x8 a = Abs(y), b = Abs(x), smaller = Min(a, b), larger = Max(a, b);

  const F32x8 steep = _mm256_cmp_ps(a, b, _CMP_GE_OQ);
  const F32x8 t = _mm256_or_ps(smaller / larger, _mm256_and_ps(steep, signBit));
  F32x8 angle = F32x8(_mm256_and_ps(steep, Splat(kPi / 2))) + AtanPolynomial(t);
  angle = _mm256_andnot_ps(Equal(larger, zero), angle);  // the origin

  const F32x8 signOfX = _mm256_and_ps(x, signBit);
  const F32x8 leftHalf = Greater(zero, _mm256_or_ps(signOfX, Splat(1.0f)));
  angle = F32x8(_mm256_or_ps(angle, signOfX)) + F32x8(_mm256_and_ps(leftHalf, Splat(kPi)));
  angle = _mm256_or_ps(angle, _mm256_and_ps(y, signBit));

  // That is exact on the axes. Off them, it serves no coordinate that is tiny, huge or a NaN.
  const F32x8 extreme =
      _mm256_or_ps(Greater(Splat(0x1p-125f), smaller), _mm256_cmp_ps(larger, Splat(0x1p123f), _CMP_GE_OQ));
  const F32x8 special =
      _mm256_or_ps(_mm256_andnot_ps(Equal(smaller, zero), extreme), _mm256_cmp_ps(y, x, _CMP_UNORD_Q));
  if (u32 lanes = _mm256_movemask_ps(special)) [[unlikely]] {
    float ys[8], xs[8], angles[8];
    Store(ys, y);
    Store(xs, x);
    Store(angles, angle);
    for (; lanes != 0; lanes &= lanes - 1) {
      const int lane = std::countr_zero(lanes);
      angles[lane] = Atan2Scalar_32f(ys[lane], xs[lane]);
    }
    return Load(angles);
  }
  return angle;
}

[[gnu::noinline, gnu::flatten]] void Atan2Div_32f(const float* y, const float* x, float* dst, i64 length) {
  ForEachBlock<8>(length,
                  [&](i64 i, auto lanes) { Store(dst + i, Atan2Div(Load(y + i, lanes), Load(x + i, lanes)), lanes); });
}

}  // namespace

Status Atan2_32f(const float* y, const float* x, float* dst, i64 length) {
  if (length < 1) return StatusBadSize;
  if (AnyNull(y, x, dst)) return StatusNullPointer;

  constexpr u32 kControls = mxcsr::kDenormalsAreZero | mxcsr::kExceptionMasks | mxcsr::kRounding | mxcsr::kFlushToZero;
  const bool isDefault = (_mm_getcsr() & kControls) == mxcsr::kExceptionMasks;
  const FloatStateGuard guard(kControls, mxcsr::kExceptionMasks, isDefault ? mxcsr::kInexactFlag : 0);
  Atan2Div_32f(y, x, dst, length);
  return StatusOk;
}

}  // namespace vyx
