/*
 * Turns averaged structure matrices, with a and c on the diagonal and b off it, into the smaller
 * eigenvalue or into records of both eigenvalues and their vectors, eight pixels at a time. Both
 * kernels halve a + c plus or minus Gap: for a = 5, b = 2, c = 2 the gap is 5 and the eigenvalues
 * are 6 and 1. The vector kernel also normalises, blanks degenerate pixels by masks instead of
 * branches, and interleaves its three field pairs while storing.
 */
#include "features/eigen/kernels.h"

#include "core/float_block.h"

namespace vyx {
namespace {

// The distance between the two eigenvalues.
VYX_INLINE F32x8 Gap(F32x8 a, F32x8 b, F32x8 c) { return _mm256_sqrt_ps((a - c) * (a - c) + (b * b) * 4.0f); }

// Two consecutive fields of the records of eight pixels.
struct FieldPair {
  F32x8 first, second;

  // As 64-bit lanes: those of pixels 0, 1, 4 and 5, or with `later` those of 2, 3, 6 and 7.
  VYX_INLINE __m256d Interleaved(bool later) const {
    return _mm256_castps_pd(later ? _mm256_unpackhi_ps(first, second) : _mm256_unpacklo_ps(first, second));
  }
};

VYX_INLINE FieldPair Select(F32x8 mask, float first, float second, FieldPair otherwise) {
  return {vyx::Select(mask, Splat(first), otherwise.first), vyx::Select(mask, Splat(second), otherwise.second)};
}

VYX_INLINE FieldPair Normalised(F32x8 x, F32x8 y) {
  // The floor keeps a zero vector at zero instead of NaN. Flat areas need it: with a, b and c all
  // 0 neither mask of the vector kernel is set, as 0 is not greater than 0.
  const F32x8 reciprocal = 1.0f / Max(_mm256_sqrt_ps(x * x + y * y), Splat(0x1p-23f));
  return {x * reciprocal, y * reciprocal};
}

template <typename Lanes>
VYX_INLINE void StoreRecords(float* dst, FieldPair values, FieldPair larger, FieldPair smaller, Lanes lanes) {
  const auto storeFour = [&](int offset, F32x4 floats) {
    if constexpr (kIsWhole<Lanes>) {
      Store(dst + offset, floats);
    } else {
      // With 3 pixels left there are 18 floats: four full groups, then two floats of the fifth.
      Store(dst + offset, floats, Partial<48>{6 * lanes.count}.Slice<4>(offset));
    }
  };
  __m256 parts[6];  // the low halves hold pixels 0 to 3, the high halves 4 to 7
  Unroll<2>([&](int later) {
    const __m256d l = values.Interleaved(later), u = larger.Interleaved(later), v = smaller.Interleaved(later);
    // A field pair moves as one 64-bit unit. The low halves of the three parts hold l0 u0, v0 l1
    // and u1 v1, which is two whole records.
    parts[3 * later] = _mm256_castpd_ps(_mm256_unpacklo_pd(l, u));
    parts[3 * later + 1] = _mm256_castpd_ps(_mm256_blend_pd(v, l, 0b1010));
    parts[3 * later + 2] = _mm256_castpd_ps(_mm256_unpackhi_pd(u, v));
  });
  Unroll<6>([&](int i) { storeFour(4 * i, _mm256_castps256_ps128(parts[i])); });
  Unroll<6>([&](int i) { storeFour(24 + 4 * i, HighHalf(parts[i])); });
}

}  // namespace

[[gnu::flatten]] void MinEigenValKernel_32f(const StructureMatrix& means, Rows<float> dst, ImageSize size,
                                            float scale) {
  const float halfScale = 0.5f * scale;
  for (i64 y = 0; y < size.height; ++y) {
    means.ForEachBlockOfRow(y, size.width, [=, out = dst[y]](i64 x, F32x8 a, F32x8 b, F32x8 c, auto lanes) {
      Store(out + x, ((a + c) - Gap(a, b, c)) * halfScale, lanes);
    });
  }
}

[[gnu::flatten]] void EigenValsVecsKernel_32f(const StructureMatrix& means, Rows<float> dst, ImageSize size,
                                              float scale, float xSign) {
  for (i64 y = 0; y < size.height; ++y) {
    means.ForEachBlockOfRow(y, size.width, [=, out = dst[y]](i64 x, F32x8 xx, F32x8 xy, F32x8 yy, auto lanes) {
      // Scaling has to come first: the determinant test weighs a product of two entries against a
      // single one, so its outcome depends on the scale.
      const F32x8 a = scale * xx, b = scale * xy, c = scale * yy;
      const F32x8 gap = Gap(a, b, c), negligible = 0.001f * Max(a, c);
      const F32x8 degenerate = _mm256_or_ps(Greater(negligible, a * c - b * b), Greater(negligible, Min(a, c)));
      const F32x8 diagonal = Greater(negligible, Abs(b));

      const FieldPair values = {((a + c) + gap) * 0.5f, ((a + c) - gap) * 0.5f};
      // (b, value - a) solves the first row of the matrix: 5, 2, 2 with the value 6 gives (2, 1).
      const FieldPair larger = Select(diagonal, 0, 1, Normalised(b * xSign, values.first - a));
      const FieldPair smaller = Select(diagonal, 1, 0, Normalised(b * xSign, values.second - a));
      PrefetchAhead(out + 6 * x, Whole<48>{});
      StoreRecords(out + 6 * x, Select(degenerate, 0, 0, values), Select(degenerate, 0, 0, larger),
                   Select(degenerate, 0, 0, smaller), lanes);
    });
  }
}

}  // namespace vyx
