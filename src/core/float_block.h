// Pixels of any type as floats and back, for kernels that compute in single precision.
//
// A block of 8 is one F32x8. A wider one is a FloatBlock, several vectors that move in step: a kernel whose tap count
// is known only at run time uses it to share each tap, and each turn of its loop, among them.
#pragma once

#include "core/vector.h"

namespace vyx {

template <int N>
struct FloatBlock {
  static constexpr int kVectors = N / 8;
  F32x8 vectors[kVectors];

  // The block of make(0), make(1) and so on.
  template <typename Make>
  VYX_INLINE static FloatBlock Of(Make make) {
    FloatBlock block;
    Unroll<kVectors>([&](int i) __attribute__((always_inline)) { block.vectors[i] = make(i); });
    return block;
  }

  VYX_INLINE friend FloatBlock operator+(const FloatBlock& a, const FloatBlock& b) {
    return Of([&](int i) { return a.vectors[i] + b.vectors[i]; });
  }
  VYX_INLINE friend FloatBlock operator-(const FloatBlock& a, const FloatBlock& b) {
    return Of([&](int i) { return a.vectors[i] - b.vectors[i]; });
  }
  VYX_INLINE friend FloatBlock operator*(float factor, const FloatBlock& a) {
    return Of([&](int i) { return factor * a.vectors[i]; });
  }
  VYX_INLINE FloatBlock& operator+=(const FloatBlock& b) { return *this = *this + b; }
};

// Four elements, each widened to 32 bits.
template <typename T, typename Lanes = Whole<4>>
VYX_INLINE I32x4 LoadAsInt32(const T* src, Lanes lanes = {}) {
  static_assert(Lanes::kWidth == 4 && kIs<T, u8, i8, u16, i16, i32>);
  const __m128i bits = LoadBits(src, lanes);
  if constexpr (kIs<T, u8>) return _mm_cvtepu8_epi32(bits);
  if constexpr (kIs<T, i8>) return _mm_cvtepi8_epi32(bits);
  if constexpr (kIs<T, u16>) return _mm_cvtepu16_epi32(bits);
  if constexpr (kIs<T, i16>) return _mm_cvtepi16_epi32(bits);
  return bits;
}

VYX_INLINE F32x8 ToFloat(I32x4 low, I32x4 high) { return _mm256_cvtepi32_ps(_mm256_set_m128i(high, low)); }

template <typename T, typename Lanes = Whole<8>>
VYX_INLINE auto LoadAsFloat(const T* src, Lanes lanes = {}) {
  if constexpr (Lanes::kWidth > 8) {
    return FloatBlock<Lanes::kWidth>::Of([&](int i) __attribute__((always_inline)) {
      return LoadAsFloat(src + 8 * i, lanes.template Slice<8>(8 * i));
    });
  } else if constexpr (kIs<T, float>) {
    return Load(src, lanes);
  } else {
    return ToFloat(LoadAsInt32(src, lanes.template Slice<4>(0)), LoadAsInt32(src + 4, lanes.template Slice<4>(4)));
  }
}

// Conversions of four lanes. Those to float round in the current mode.
VYX_INLINE F32x4 ToFloat(I32x4 value) { return _mm_cvtepi32_ps(value); }
VYX_INLINE F32x4 ToFloat(F64x4 value) { return _mm256_cvtpd_ps(value); }
VYX_INLINE F64x4 ToDouble(F32x4 value) { return _mm256_cvtps_pd(value); }
VYX_INLINE F64x4 ToDouble(I32x4 value) { return _mm256_cvtepi32_pd(value); }
VYX_INLINE F64x4 ToDouble(F64x4 value) { return value; }

// Four elements of 32 or 64 bits in the narrowest register that holds them.
template <typename T, typename Lanes = Whole<4>>
VYX_INLINE auto LoadFour(const T* src, Lanes lanes = {}) {
  static_assert(Lanes::kWidth == 4 && kIs<T, i32, float, double>);
  if constexpr (kIs<T, float>) {
    return F32x4{_mm_castsi128_ps(LoadBits(src, lanes))};
  } else {
    return Load(src, lanes);
  }
}

template <typename Lanes = Whole<4>>
VYX_INLINE void Store(float* dst, F32x4 value, Lanes lanes = {}) {
  StoreBits(dst, _mm_castps_si128(value), lanes);
}

// Into the range of an 8- or 16-bit type; a NaN gives its lowest value.
template <typename T>
VYX_INLINE F32x8 ClampTo(F32x8 value) {
  return Min(Max(value, Splat<float>(kLowest<T>)), Splat(static_cast<float>(kHighest<T>)));
}

template <typename T, int N>
VYX_INLINE FloatBlock<N> ClampTo(const FloatBlock<N>& block) {
  return FloatBlock<N>::Of([&](int i) { return ClampTo<T>(block.vectors[i]); });
}

enum class Rounding { kCurrentMode, kTowardZero };

// Eight floats as 16-bit integers, saturated: unsigned for T = u16, signed for the types that narrow further.
template <typename T, Rounding Mode>
VYX_INLINE __m128i PackTo16Bits(F32x8 value) {
  const __m256i ints = Mode == Rounding::kTowardZero ? _mm256_cvttps_epi32(value) : _mm256_cvtps_epi32(value);
  const __m128i low = _mm256_castsi256_si128(ints), high = _mm256_extractf128_si256(ints, 1);
  return kIs<T, u16> ? _mm_packus_epi32(low, high) : _mm_packs_epi32(low, high);
}

template <typename T>
VYX_INLINE __m128i PackTo8Bits(__m128i low, __m128i high) {
  return kIs<T, u8> ? _mm_packus_epi16(low, high) : _mm_packs_epi16(low, high);
}

// Stores floats as T: unchanged for float, rounded and saturated for the 8- and 16-bit types. A NaN or a value outside
// the range of a 32-bit integer gives T's lowest value, so sums that can grow that large go through ClampTo first.
template <Rounding Mode = Rounding::kCurrentMode, typename T, typename Lanes = Whole<8>>
VYX_INLINE void StoreFromFloat(T* dst, F32x8 value, Lanes lanes = {}) {
  static_assert(kIs<T, u8, i8, u16, i16, float>);
  if constexpr (kIs<T, float>) {
    Store(dst, value, lanes);
  } else {
    const __m128i words = PackTo16Bits<T, Mode>(value);
    StoreBits(dst, sizeof(T) == 2 ? words : PackTo8Bits<T>(words, words), lanes);
  }
}

template <Rounding Mode = Rounding::kCurrentMode, typename T, int N, typename Lanes>
VYX_INLINE void StoreFromFloat(T* dst, const FloatBlock<N>& block, Lanes lanes) {
  if constexpr (sizeof(T) == 1 && N % 16 == 0) {
    Unroll<N / 16>([&](int i) __attribute__((always_inline)) {
      const __m128i low = PackTo16Bits<T, Mode>(block.vectors[2 * i]);
      const __m128i high = PackTo16Bits<T, Mode>(block.vectors[2 * i + 1]);
      StoreBits(dst + 16 * i, PackTo8Bits<T>(low, high), lanes.template Slice<16>(16 * i));
    });
  } else {
    Unroll<N / 8>([&](int i) __attribute__((always_inline)) {
      StoreFromFloat<Mode>(dst + 8 * i, block.vectors[i], lanes.template Slice<8>(8 * i));
    });
  }
}

}  // namespace vyx
