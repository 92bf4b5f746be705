#include "core/convert.h"

#include <bit>

#include "core/float_block.h"
#include "core/float_state.h"
#include "core/runs.h"

namespace vyx {
namespace {

constexpr u32 kKeptFlags = mxcsr::kFlags & ~mxcsr::kInvalidFlag;

// The fields to set for a rounding mode of the row's own. Where that is a change, subnormals count too.
u32 FieldsFor(u32 rounding) {
  return (_mm_getcsr() & mxcsr::kRounding) == rounding ? 0 : mxcsr::kRounding | mxcsr::kDenormalsAreZero;
}

// A NaN with its sign bit clear counts as too large.
template <Rounding Mode, typename T, typename Lanes>
VYX_INLINE void StoreSaturated(T* dst, F32x8 value, Lanes lanes) {
  if constexpr (kIs<T, i32>) {
    const __m256i ints = Mode == Rounding::kTowardZero ? _mm256_cvttps_epi32(value) : _mm256_cvtps_epi32(value);
    const auto storeHalf = [&](int first, I32x4 converted, I32x4 bits) {
      // Too large a value converts to the lowest integer, whose complement is the highest.
      const I32x4 tooLarge = Greater(bits, Splat(std::bit_cast<i32>(0x1p31f) - 1));
      Store(dst + first, converted ^ tooLarge, lanes.template Slice<4>(first));
    };
    const __m256i bits = _mm256_castps_si256(value);
    storeHalf(0, _mm256_castsi256_si128(ints), _mm256_castsi256_si128(bits));
    storeHalf(4, _mm256_extractf128_si256(ints, 1), _mm256_extractf128_si256(bits, 1));
  } else {
    StoreFromFloat<Mode>(dst, ClampTo<T>(value), lanes);
  }
}

template <Rounding Mode, typename T>
[[gnu::noinline, gnu::flatten]] void RoundRow(const float* src, T* dst, i64 length, float factor) {
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    const F32x8 value = Load(src + x, lanes) * factor;
    StoreSaturated<Mode>(dst + x, _mm256_and_ps(value, Equal(value, value)), lanes);
  });
}

// Both run under rounding toward zero, so that adding the half cannot carry a value just below a tie over it.
template <typename T>
[[gnu::noinline, gnu::flatten]] void HalfUpRow(const float* src, T* dst, i64 length, float factor) {
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    F32x8 value = Load(src + x, lanes) * factor;
    if constexpr (kIs<T, u8, i8, i16>) value = Min(value, Splat<float>(kHighest<T>));  // settles a NaN
    const F32x8 half = _mm256_or_ps(Splat(0.5f), _mm256_and_ps(value, Splat(-0.0f)));
    StoreSaturated<Rounding::kTowardZero>(dst + x, value + half, lanes);
  });
}

[[gnu::noinline]] void HalfUpRow(const double* src, i32* dst, i64 length, float factor) {
  ForEachBlock<4>(length, [&](i64 x, auto lanes) {
    const F64x4 value = Min(Load(src + x, lanes) * double{factor}, Splat<double>(kHighest<i32>));
    const F64x4 half = _mm256_or_pd(Splat(0.5), _mm256_and_pd(value, Splat(-0.0)));
    Store(dst + x, _mm256_cvttpd_epi32(value + half), lanes);
  });
}

}  // namespace

// Two exact factors, so that the one rounding is that of their product. Volatile ties it to the mode of the moment.
float ScalePow2Neg_32f(int scaleFactor) {
  const int exponent = -std::clamp(scaleFactor, -128, 150);
  const auto power = [](int n) { return std::bit_cast<float>((n + 127) << 23); };
  const volatile float first = power(exponent / 2);
  const volatile float product = first * power(exponent - exponent / 2);
  return product;
}

template <typename T>
void ConvertRow_Sfs(const float* src, T* dst, i64 length, bool roundNear, int scaleFactor) {
  const float factor = ScalePow2Neg_32f(scaleFactor);
  const FloatStateGuard guard(roundNear ? FieldsFor(mxcsr::kRoundToNearest) : 0, mxcsr::kRoundToNearest, kKeptFlags);
  (roundNear ? RoundRow<Rounding::kCurrentMode, T> : RoundRow<Rounding::kTowardZero, T>)(src, dst, length, factor);
}

template <typename T>
void ConvertRowHalfUp_Sfs(const float* src, T* dst, i64 length, int scaleFactor) {
  const u32 fields = kIs<T, i32> ? FieldsFor(mxcsr::kRoundTowardZero) : mxcsr::kRounding;
  const FloatStateGuard guard(fields, mxcsr::kRoundTowardZero, kKeptFlags);
  HalfUpRow(src, dst, length, ScalePow2Neg_32f(scaleFactor));
}

void ConvertRowHalfUp_Sfs(const double* src, i32* dst, i64 length, int scaleFactor) {
  const FloatStateGuard guard(mxcsr::kRounding, mxcsr::kRoundTowardZero, kKeptFlags);
  HalfUpRow(src, dst, length, ScalePow2Neg_32f(scaleFactor));
}

template <typename T>
Status Convert_Sfs(const float* src, T* dst, i64 length, RoundMode roundMode, int scaleFactor) {
  if (const Status status = CheckRun(length, src, dst)) return status;
  if (IsOneOf(roundMode, RoundModeZero, RoundModeNear)) {
    ConvertRow_Sfs(src, dst, length, roundMode == RoundModeNear, scaleFactor);
  } else {
    ConvertRowHalfUp_Sfs(src, dst, length, scaleFactor);
  }
  return StatusOk;
}

void Convert_64s32s_Sfs(const i64* src, i32* dst, i64 length, int scaleFactor) {
  // There is no arithmetic shift of 64-bit lanes, but once a value is clamped its low half is the same without.
  using I64x2 = IntVector<i64>;
  const i64 unit = i64{1} << scaleFactor;
  const I64x2 lowest = Splat(kLowest<i32> * unit), highest = Splat(kHighest<i32> * unit), half = Splat(unit / 2);
  const auto roundPair = [&](I64x2 value) {
    value = Select(Greater(value, highest), highest, Select(Greater(lowest, value), lowest, value));
    const I64x2 minusOneIfNegative = Greater(Splat<i64>(0), value);
    return _mm_castsi128_ps(_mm_srl_epi64(value + half + minusOneIfNegative, _mm_cvtsi32_si128(scaleFactor)));
  };
  ForEachBlock<4>(length, [&](i64 x, auto lanes) {
    const __m128 low = roundPair(Load(src + x, lanes.template Slice<2>(0)));
    const __m128 high = roundPair(Load(src + x + 2, lanes.template Slice<2>(2)));
    Store(dst + x, _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))), lanes);
  });
}

template void ConvertRow_Sfs(const float*, u8*, i64, bool, int);
template void ConvertRow_Sfs(const float*, i8*, i64, bool, int);
template void ConvertRow_Sfs(const float*, u16*, i64, bool, int);
template void ConvertRow_Sfs(const float*, i16*, i64, bool, int);
template void ConvertRow_Sfs(const float*, i32*, i64, bool, int);

template void ConvertRowHalfUp_Sfs(const float*, u8*, i64, int);
template void ConvertRowHalfUp_Sfs(const float*, i8*, i64, int);
template void ConvertRowHalfUp_Sfs(const float*, u16*, i64, int);
template void ConvertRowHalfUp_Sfs(const float*, i16*, i64, int);
template void ConvertRowHalfUp_Sfs(const float*, i32*, i64, int);

template Status Convert_Sfs(const float*, u8*, i64, RoundMode, int);
template Status Convert_Sfs(const float*, u16*, i64, RoundMode, int);

}  // namespace vyx
