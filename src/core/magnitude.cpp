#include "core/convert.h"
#include "core/float_block.h"
#include "core/polar.h"
#include "core/runs.h"
#include "core/sqrt.h"

namespace vyx {
namespace {

// x * x + y * y of eight points. The largest sum, 2^31, reads as the lowest integer, so its float needs an Abs.
struct SquareSums {
  I32x4 low, high;

  VYX_INLINE SquareSums(__m128i lowPairs, __m128i highPairs)
      : low(_mm_madd_epi16(lowPairs, lowPairs)), high(_mm_madd_epi16(highPairs, highPairs)) {}

  template <typename Lanes>
  VYX_INLINE static SquareSums OfPairs(const i16* pairs, Lanes lanes) {
    const auto half = [&](int first) {
      return LoadBits(reinterpret_cast<const Unaligned<i32>*>(pairs) + first, lanes.template Slice<4>(first));
    };
    return {half(0), half(4)};
  }

  VYX_INLINE F32x8 AsFloats() const { return Abs(ToFloat(low, high)); }
};

// The float root is far closer than a half to the true one, so its integer part q is the answer or one below it: below
// exactly when sum > (q + 1/2)^2, which in integers is sum - q > q^2.
VYX_INLINE I16x8 RoundedRoots(SquareSums sums) {
  const __m256i roots = _mm256_cvttps_epi32(Min(_mm256_sqrt_ps(sums.AsFloats()), Splat<float>(kHighest<i16>)));
  const auto round = [](I32x4 sum, I32x4 q) { return q - Greater(sum - q, I32x4(_mm_madd_epi16(q, q))); };
  return _mm_packs_epi32(round(sums.low, _mm256_castsi256_si128(roots)),
                         round(sums.high, _mm256_extractf128_si256(roots, 1)));
}

// A root that is not a tie lies at least 2^-34 of itself from one, which a double resolves in any rounding mode.
VYX_INLINE I16x8 RoundedRoots(SquareSums sums, double factor) {
  const auto round = [&](I32x4 sum) {
    const F64x4 root = _mm256_sqrt_pd(_mm256_andnot_pd(Splat(-0.0), _mm256_cvtepi32_pd(sum)));
    return _mm256_cvttpd_epi32(_mm256_round_pd(root * factor, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  };
  return _mm_packs_epi32(round(sums.low), round(sums.high));
}

template <typename Sums>
VYX_INLINE void MagnitudeRow_16s_Sfs(i16* dst, i64 length, int scaleFactor, Sums sums) {
  if (scaleFactor == 0)
    return WriteRun(dst, length, Stores::kOrdinary, [&](i64 i, auto lanes) { return RoundedRoots(sums(i, lanes)); });

  // Beyond these, all but 0 saturates, or all rounds to 0.
  const double factor = ScalePow2Neg_32f(std::clamp(scaleFactor, -15, 17));
  WriteRun(dst, length, Stores::kOrdinary, [&](i64 i, auto lanes) { return RoundedRoots(sums(i, lanes), factor); });
}

// In pieces, so that the sums are still in the nearest cache when their roots are taken.
template <typename Sums>
VYX_INLINE void MagnitudeKernel_32f(float* dst, i64 length, Sums sums) {
  constexpr i64 kPiece = 1024;
  for (i64 first = 0; first < length; first += kPiece) {
    const i64 count = std::min(kPiece, length - first);
    WriteRun(dst + first, count, Stores::kOrdinary, [&](i64 i, auto lanes) { return sums(first + i, lanes); });
    Sqrt_32f(dst + first, dst + first, count);
  }
}

}  // namespace

[[gnu::flatten]] Status Magnitude_16s_Sfs(const i16* x, const i16* y, i16* dst, i64 length, int scaleFactor) {
  if (const Status status = CheckRun(length, x, y, dst)) return status;
  MagnitudeRow_16s_Sfs(dst, length, scaleFactor, [=](i64 i, auto lanes) {
    const I16x8 a = Load(x + i, lanes), b = Load(y + i, lanes);
    return SquareSums(_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b));
  });
  return StatusOk;
}

[[gnu::flatten]] Status Magnitude_32f(const float* x, const float* y, float* dst, i64 length) {
  if (const Status status = CheckRun(length, x, y, dst)) return status;
  MagnitudeKernel_32f(dst, length, [=](i64 i, auto lanes) {
    const F32x8 a = Load(x + i, lanes), b = Load(y + i, lanes);
    return b * b + a * a;
  });
  return StatusOk;
}

void MagnitudeInterleaved_16s_Sfs(const i16* pairs, i16* dst, i64 length, int scaleFactor) {
  MagnitudeRow_16s_Sfs(dst, length, scaleFactor,
                       [=](i64 i, auto lanes) { return SquareSums::OfPairs(pairs + 2 * i, lanes); });
}

void MagnitudeInterleaved_16s32f(const i16* pairs, float* dst, i64 length) {
  MagnitudeKernel_32f(dst, length,
                      [=](i64 i, auto lanes) { return SquareSums::OfPairs(pairs + 2 * i, lanes).AsFloats(); });
}

void MagnitudeInterleaved_32f(const float* pairs, float* dst, i64 length) {
  MagnitudeKernel_32f(dst, length, [=](i64 i, auto lanes) -> F32x8 {
    const auto squares = [&](int first) {  // of four pairs, each as wide as a double
      const F32x8 values = _mm256_castpd_ps(
          Load(reinterpret_cast<const double*>(pairs + 2 * (i + first)), lanes.template Slice<4>(first)));
      return values * values;
    };
    const F32x8 low = squares(0), high = squares(4);
    return _mm256_hadd_ps(_mm256_permute2f128_ps(low, high, 0x20), _mm256_permute2f128_ps(low, high, 0x31));
  });
}

}  // namespace vyx
