#include "core/convert.h"

#include <bit>

#include "core/float_block.h"
#include "core/float_control.h"
#include "core/float_state.h"
#include "core/runs.h"

namespace vyx {
namespace {

// The register as a row finds it, and how the row leaves it. A row that changed the rounding or raised the invalid
// flag puts back the register that it found, so that no flag raised during the run stays; any other row leaves the
// flags that its run raised. Either way subnormals are treated as the caller had them.
class RowFloatState {
 public:
  RowFloatState() : saved_(_mm_getcsr()) {}

  ~RowFloatState() {
    if (((_mm_getcsr() ^ saved_) & (mxcsr::kRounding | mxcsr::kInvalidFlag)) != 0) _mm_setcsr(saved_);
  }

  RowFloatState(const RowFloatState&) = delete;
  RowFloatState& operator=(const RowFloatState&) = delete;

  // Rounds by `rounding` for the run, unless the register does already. Where that is a change, subnormals count too.
  void RoundBy(u32 rounding) const {
    if ((saved_ & mxcsr::kRounding) != rounding)
      _mm_setcsr((saved_ & ~(mxcsr::kRounding | mxcsr::kDenormalsAreZero)) | rounding);
  }

 private:
  u32 saved_;
};

// The kernels raise the flags that the rule above watches by one fixed order of work: the scaling (none for a scale
// factor of 0), a clamp on the one side where a NaN takes the bound, and the conversion, which finds a value beyond
// 32 bits on the other side invalid and leaves its saturation to the integers.

// The lanes of a partial block beyond its end repeat its first element, so that they raise no flag of their own.
template <typename T, typename Lanes>
VYX_INLINE Vector<T> LoadWithoutFlags(const T* src, Lanes lanes) {
  const Vector<T> value = Load(src, lanes);
  if constexpr (kIsWhole<Lanes>) {
    return value;
  } else if constexpr (kIs<T, float>) {
    const F32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    return Select(Greater(Splat<float>(lanes.count), lane), value, _mm256_broadcast_ss(src));
  } else {
    const F64x4 lane = {0, 1, 2, 3};
    return Select(Greater(Splat<double>(lanes.count), lane), value, _mm256_broadcast_sd(src));
  }
}

template <bool Scaled, typename T, typename Lanes>
VYX_INLINE Vector<T> LoadScaled(const T* src, Lanes lanes, T factor) {
  const Vector<T> value = LoadWithoutFlags(src, lanes);
  if constexpr (Scaled) return value * factor;
  return value;
}

// Saturates the 32-bit conversions of `value` to T. A value beyond 32 bits converts to the lowest integer: for u16 it
// counts as unsigned, and so as too large, and for i32 it is made the highest where `value` is positive. A NaN with its
// sign bit clear counts as positive unless `ZeroNaN`.
template <Rounding Mode, bool ZeroNaN, typename T, typename Lanes>
VYX_INLINE void StoreSaturated(T* dst, F32x8 value, Lanes lanes) {
  const __m256i ints = Mode == Rounding::kTowardZero ? _mm256_cvttps_epi32(value) : _mm256_cvtps_epi32(value);
  const I32x4 low = _mm256_castsi256_si128(ints), high = _mm256_extractf128_si256(ints, 1);
  if constexpr (kIs<T, i32>) {
    const auto storeHalf = [&](int first, I32x4 converted, I32x4 bits) {
      const I32x4 tooLarge = Greater(bits, Splat(std::bit_cast<i32>(0x1p31f) - 1));
      I32x4 result = converted ^ tooLarge;
      if constexpr (ZeroNaN) result = _mm_andnot_si128(Greater(bits & Splat(kHighest<i32>), Splat(0x7F800000)), result);
      Store(dst + first, result, lanes.template Slice<4>(first));
    };
    const __m256i bits = _mm256_castps_si256(value);
    storeHalf(0, low, _mm256_castsi256_si128(bits));
    storeHalf(4, high, _mm256_extractf128_si256(bits, 1));
  } else if constexpr (kIs<T, u16>) {
    const __m128i top = Splat<i32>(kHighest<u16>);
    StoreBits(dst, _mm_packus_epi32(_mm_min_epu32(low, top), _mm_min_epu32(high, top)), lanes);
  } else {
    const __m128i words = _mm_packs_epi32(low, high);
    StoreBits(dst, sizeof(T) == 2 ? words : PackTo8Bits<T>(words, words), lanes);
  }
}

// For u16 a NaN takes the lower bound, 0; for the others, the upper bound, which the NaN then replaces with 0.
template <Rounding Mode, bool Scaled, typename T>
[[gnu::noinline, gnu::flatten]] void RoundRow(const float* src, T* dst, i64 length, float factor) {
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    const F32x8 value = LoadScaled<Scaled>(src + x, lanes, factor);
    if constexpr (kIs<T, u16>) {
      StoreSaturated<Mode, true>(dst + x, Max(value, Splat(0.0f)), lanes);
    } else if constexpr (kIs<T, i32>) {
      StoreSaturated<Mode, true>(dst + x, value, lanes);
    } else {
      const F32x8 clamped = _mm256_and_ps(Min(value, Splat<float>(kHighest<T>)), Equal(value, value));
      StoreSaturated<Mode, true>(dst + x, clamped, lanes);
    }
  });
}

// Run under rounding toward zero, so that adding the half cannot carry a value just below a tie over it. The unsigned
// types add the half whatever the sign.
template <bool Scaled, typename T>
[[gnu::noinline, gnu::flatten]] void HalfUpRow(const float* src, T* dst, i64 length, float factor) {
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    F32x8 value = LoadScaled<Scaled>(src + x, lanes, factor);
    if constexpr (kIs<T, u16>) value = Max(value, Splat(0.0f));
    if constexpr (kIs<T, u8, i8, i16>) value = Min(value, Splat<float>(kHighest<T>));
    const F32x8 half = kIs<T, u8, u16> ? Splat(0.5f) : _mm256_or_ps(Splat(0.5f), _mm256_and_ps(value, Splat(-0.0f)));
    StoreSaturated<Rounding::kTowardZero, false>(dst + x, value + half, lanes);
  });
}

template <bool Scaled>
[[gnu::noinline]] void HalfUpRow(const double* src, i32* dst, i64 length, float factor) {
  ForEachBlock<4>(length, [&](i64 x, auto lanes) {
    const F64x4 value = Min(LoadScaled<Scaled>(src + x, lanes, double{factor}), Splat<double>(kHighest<i32>));
    const F64x4 half = _mm256_or_pd(Splat(0.5), _mm256_and_pd(value, Splat(-0.0)));
    Store(dst + x, _mm256_cvttpd_epi32(value + half), lanes);
  });
}

}  // namespace

// The factor is 1 halved scaleFactor times, or doubled -scaleFactor times, each step rounding as the register has it
// now. The steps give exact powers of two up to the one that flushes its result (the 127th halving when results
// flush), reads a subnormal as zero (the 128th when inputs do), rounds (the 150th) or overflows (the 128th doubling);
// every step after it repeats its result and flags, or works on 0 or infinity and raises nothing, and every step
// before it raises no flag that it does not. So that step, or the last where the loop ends sooner, taken once from its
// exact input, stands for them all.
float ScalePow2Neg_32f(int scaleFactor) {
  if (scaleFactor == 0) return 1;
  const u32 control = _mm_getcsr();
  const bool halving = scaleFactor > 0;
  const int last = !halving                                    ? 128
                   : (control & mxcsr::kFlushToZero) != 0      ? 127
                   : (control & mxcsr::kDenormalsAreZero) != 0 ? 128
                                                               : 150;
  const int steps = halving ? std::min(scaleFactor, last) : -std::max(scaleFactor, -last);
  const int exponent = halving ? 1 - steps : steps - 1;
  const u32 bits = exponent >= -126 ? u32(exponent + 127) << 23 : u32{1} << (exponent + 149);
  // Volatile makes the step happen here, under the register of the moment.
  const volatile float input = std::bit_cast<float>(bits);
  const volatile float factor = input * (halving ? 0.5f : 2.0f);
  return factor;
}

// The factor is found under the register as the caller left it, and its flags fall under the row's rule.
template <typename T>
void ConvertRow_Sfs(const float* src, T* dst, i64 length, bool roundNear, int scaleFactor) {
  const RowFloatState state;
  const float factor = scaleFactor == 0 ? 1 : ScalePow2Neg_32f(scaleFactor);
  if (roundNear) state.RoundBy(mxcsr::kRoundToNearest);
  using Row = void (*)(const float*, T*, i64, float);
  constexpr Row kRows[2][2] = {{RoundRow<Rounding::kTowardZero, false, T>, RoundRow<Rounding::kTowardZero, true, T>},
                               {RoundRow<Rounding::kCurrentMode, false, T>, RoundRow<Rounding::kCurrentMode, true, T>}};
  kRows[roundNear][scaleFactor != 0](src, dst, length, factor);
}

template <typename T>
void ConvertRowHalfUp_Sfs(const float* src, T* dst, i64 length, int scaleFactor) {
  const RowFloatState state;
  const float factor = scaleFactor == 0 ? 1 : ScalePow2Neg_32f(scaleFactor);
  state.RoundBy(mxcsr::kRoundTowardZero);
  (scaleFactor != 0 ? HalfUpRow<true, T> : HalfUpRow<false, T>)(src, dst, length, factor);
}

void ConvertRowHalfUp_Sfs(const double* src, i32* dst, i64 length, int scaleFactor) {
  const RowFloatState state;
  const float factor = scaleFactor == 0 ? 1 : ScalePow2Neg_32f(scaleFactor);
  state.RoundBy(mxcsr::kRoundTowardZero);
  (scaleFactor != 0 ? HalfUpRow<true> : HalfUpRow<false>)(src, dst, length, factor);
}

template <typename T>
Status Convert_Sfs(const float* src, T* dst, i64 length, RoundMode roundMode, int scaleFactor) {
  if (const Status status = CheckRun(length, src, dst)) return status;
  if (IsOneOf(roundMode, RoundModeZero, RoundModeNear)) {
    ConvertRow_Sfs(src, dst, length, roundMode == RoundModeNear, scaleFactor);
    return StatusOk;
  }
  // Puts back the caller's rounding, and with it every bit of the register that the caller had set: flags that the row
  // left raised stay raised.
  const u32 kept = SetRoundMode(mxcsr::kRoundTowardZero);
  ConvertRowHalfUp_Sfs(src, dst, length, scaleFactor);
  if ((kept & mxcsr::kRounding) != mxcsr::kRoundTowardZero) SetRoundMode(kept);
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
