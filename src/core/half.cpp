// AVX has no instruction for these. A half's exponent and fraction, moved up by 13 bits, are those of a float that is
// 2^112 times too small, and that holds for subnormals too.

#include "core/half.h"

#include "core/convert.h"
#include "core/float_block.h"

namespace vyx {
namespace {

constexpr int kDroppedBits = 13;
constexpr i32 kSign = 0x8000, kMagnitude = 0x7FFF, kInfinity = 0x7C00, kSmallestNormal = 0x0400;

VYX_INLINE I32x4 BitsOf(F32x4 value) { return _mm_castps_si128(value); }
VYX_INLINE F32x4 FromBits(I32x4 bits) { return _mm_castsi128_ps(bits); }

VYX_INLINE F32x4 WithSignOfHalf(F32x4 magnitude, I32x4 half) {
  return FromBits(BitsOf(magnitude) | _mm_slli_epi32(half & Splat(kSign), 16));
}

VYX_INLINE F32x4 HalfToFloat(I32x4 half) {
  const I32x4 magnitude = half & Splat(kMagnitude);
  const I32x4 topExponent = Greater(magnitude, Splat(kInfinity - 1)) & Splat(0x7F800000);
  return WithSignOfHalf(FromBits(topExponent | _mm_slli_epi32(magnitude, kDroppedBits)) * 0x1p112f, half);
}

// Both clamps let a NaN through.
VYX_INLINE I32x4 FloatToHalf(F32x4 value, bool roundNear) {
  constexpr float kOverflow = 0x1p16f, kJustBelow = 0x1.fffffep15f;
  const F32x4 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), value);
  I32x4 half;
  if (roundNear) {
    const I32x4 bits = BitsOf(F32x4(_mm_min_ps(_mm_set1_ps(kOverflow), magnitude)) * 0x1p-112f);
    const I32x4 odd = Splat(1) & _mm_srli_epi32(bits, kDroppedBits);
    half = Min(I32x4(_mm_srli_epi32(bits + Splat(0xFFF) + odd, kDroppedBits)), Splat(kMagnitude));
  } else {
    const F32x4 infinite = _mm_cmpgt_ps(magnitude, _mm_set1_ps(kHighest<float>));
    const F32x4 bound = _mm_blendv_ps(_mm_set1_ps(kJustBelow), _mm_set1_ps(kOverflow), infinite);
    half = Splat(kMagnitude) & _mm_srli_epi32(BitsOf(F32x4(_mm_min_ps(bound, magnitude)) * 0x1p-112f), kDroppedBits);
  }
  return half | (Splat(kSign) & _mm_srli_epi32(BitsOf(value), 16));
}

// Stores convert(x, lanes), four 32-bit lanes, as 16-bit elements.
template <typename T, typename Convert>
VYX_INLINE void WriteWords(T* dst, i64 length, Convert convert) {
  ForEachBlock<4>(length, [&](i64 x, auto lanes) {
    const I32x4 values = convert(x, lanes);
    StoreBits(dst + x, kIs<T, u16> ? _mm_packus_epi32(values, values) : _mm_packs_epi32(values, values), lanes);
  });
}

}  // namespace

// The float steps are exact for an integer, so no setting affects them.
void ConvertRow_16s16f(const i16* src, u16* dst, i64 length, bool roundNear) {
  WriteWords(dst, length,
             [=](i64 x, auto lanes) { return FloatToHalf(_mm_cvtepi32_ps(LoadAsInt32(src + x, lanes)), roundNear); });
}

void ConvertRow_16f16s_Sfs(const u16* src, i16* dst, i64 length, bool roundNear, int scaleFactor) {
  // Beyond these, all that is finite rounds to 0, or all but 0 saturates.
  const float factor = scaleFactor > 16 ? 0 : ScalePow2Neg_32f(std::max(scaleFactor, -40));
  WriteWords(dst, length, [=](i64 x, auto lanes) {
    const I32x4 half = LoadAsInt32(src + x, lanes), magnitude = half & Splat(kMagnitude);
    // No subnormal float arises here, since the caller may have those read as zero.
    const I32x4 normal = Splat(112 << 23) + I32x4(_mm_slli_epi32(magnitude, kDroppedBits));
    const I32x4 subnormal = BitsOf(F32x4(_mm_cvtepi32_ps(magnitude)) * 0x1p-24f);
    const F32x4 finite = FromBits(Select(Greater(Splat(kSmallestNormal), magnitude), subnormal, normal)) * factor;

    const F32x4 limit = _mm_set1_ps(0x1p16f);
    const I32x4 infinityOrZero = Equal(magnitude, Splat(kInfinity)) & BitsOf(limit);
    const I32x4 bits = Select(Greater(Splat(kInfinity), magnitude), BitsOf(_mm_min_ps(finite, limit)), infinityOrZero);
    const F32x4 value = WithSignOfHalf(FromBits(bits), half);
    return roundNear ? _mm_cvtps_epi32(value) : _mm_cvttps_epi32(value);
  });
}

void ConvertRow_16f32f(const u16* src, float* dst, i64 length) {
  ForEachBlock<4>(
      length, [=](i64 x, auto lanes) { StoreBits(dst + x, BitsOf(HalfToFloat(LoadAsInt32(src + x, lanes))), lanes); });
}

void ConvertRow_32f16f(const float* src, u16* dst, i64 length, bool roundNear) {
  WriteWords(dst, length,
             [=](i64 x, auto lanes) { return FloatToHalf(FromBits(LoadBits(src + x, lanes)), roundNear); });
}

}  // namespace vyx
