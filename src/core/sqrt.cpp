#include "core/sqrt.h"

#include "core/float_state.h"
#include "core/runs.h"

namespace vyx {
namespace {

constexpr int kGroup = 32;

bool ExactRoots(const float* src, float* dst, i64 length) {
  int negative = 0;
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    const F32x8 value = Load(src + x, lanes);
    negative |= _mm256_movemask_ps(Greater(Splat(0.0f), value));
    Store(dst + x, _mm256_sqrt_ps(value), lanes);
  });
  return negative != 0;
}

// The estimate serves positive normal numbers only. With any other in the group, nothing is written.
VYX_INLINE bool TryNewtonRoots(const float* src, float* dst) {
  F32x8 roots[kGroup / 8];
  F32x8 unfit = {};
  Unroll<kGroup / 8>([&](int i) __attribute__((always_inline)) {
    const F32x8 value = Load(src + 8 * i), estimate = _mm256_rsqrt_ps(value), root = value * estimate;
    roots[i] = (estimate * root - 3.0f) * (root * -0.5f);
    // Only sign bits count. An unfit input has its own set, or gives a NaN, or minus infinity for a subnormal.
    unfit = _mm256_or_ps(unfit, _mm256_or_ps(value, _mm256_cmp_ps(roots[i], Splat(0.0f), _CMP_NGT_UQ)));
  });
  if (_mm256_movemask_ps(unfit) != 0) return false;
  Unroll<kGroup / 8>([&](int i) __attribute__((always_inline)) { Store(dst + 8 * i, roots[i]); });
  return true;
}

[[gnu::noinline, gnu::flatten]] bool Roots(const float* src, float* dst, i64 length) {
  i64 x = std::min(length, BytesToAlignment(dst, sizeof(F32x8)) / kSizeOf<float>);
  bool negative = ExactRoots(src, dst, x);
  for (; x + kGroup <= length; x += kGroup)
    if (!TryNewtonRoots(src + x, dst + x)) negative |= ExactRoots(src + x, dst + x, kGroup);
  return ExactRoots(src + x, dst + x, length - x) || negative;
}

}  // namespace

bool Sqrt_32f(const float* src, float* dst, i64 length) {
  constexpr u32 kKeptFlags = mxcsr::kFlags & ~(mxcsr::kInvalidFlag | mxcsr::kDivideByZeroFlag);
  const FloatStateGuard guard(mxcsr::kExceptionMasks, mxcsr::kExceptionMasks, kKeptFlags);
  return Roots(src, dst, length);
}

Status SqrtCheck_32f(const float* src, float* dst, i64 length) {
  if (const Status status = CheckRun(length, src, dst)) return status;
  return Sqrt_32f(src, dst, length) ? StatusWarnNegativeSqrt : StatusOk;
}

}  // namespace vyx
