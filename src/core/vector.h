// One register of elements. With AVX that is 256 bits of floats or 128 bits of integers.
//
// All vector types convert to and from the intrinsics' own, so a kernel can drop to an intrinsic for a single step.
// No load or store needs alignment, and none touches a byte outside its lanes.
#pragma once

#include <immintrin.h>

#include <bit>
#include <concepts>

#include "core/blocks.h"
#include "core/memory.h"
#include "core/saturate.h"

namespace vyx {

// The compiler gives these the arithmetic operators, with a scalar allowed on either side.
using F32x4 = float __attribute__((vector_size(16)));
using F32x8 = float __attribute__((vector_size(32)));
using F64x4 = double __attribute__((vector_size(32)));

// 128 bits that remember their element type. Addition and subtraction wrap.
template <std::integral T>
struct IntVector {
  __m128i bits;

  IntVector() = default;
  VYX_INLINE IntVector(__m128i raw) : bits(raw) {}
  VYX_INLINE operator __m128i() const { return bits; }

  VYX_INLINE friend IntVector operator+(IntVector a, IntVector b) {
    if constexpr (sizeof(T) == 1) return _mm_add_epi8(a, b);
    if constexpr (sizeof(T) == 2) return _mm_add_epi16(a, b);
    if constexpr (sizeof(T) == 4) return _mm_add_epi32(a, b);
    if constexpr (sizeof(T) == 8) return _mm_add_epi64(a, b);
  }
  VYX_INLINE friend IntVector operator-(IntVector a, IntVector b) {
    if constexpr (sizeof(T) == 1) return _mm_sub_epi8(a, b);
    if constexpr (sizeof(T) == 2) return _mm_sub_epi16(a, b);
    if constexpr (sizeof(T) == 4) return _mm_sub_epi32(a, b);
    if constexpr (sizeof(T) == 8) return _mm_sub_epi64(a, b);
  }
  // The low half of each product.
  VYX_INLINE friend IntVector operator*(IntVector a, IntVector b) requires(sizeof(T) == 2 || sizeof(T) == 4) {
    return sizeof(T) == 2 ? _mm_mullo_epi16(a, b) : _mm_mullo_epi32(a, b);
  }
  VYX_INLINE friend IntVector operator&(IntVector a, IntVector b) { return _mm_and_si128(a, b); }
  VYX_INLINE friend IntVector operator|(IntVector a, IntVector b) { return _mm_or_si128(a, b); }
  VYX_INLINE friend IntVector operator^(IntVector a, IntVector b) { return _mm_xor_si128(a, b); }
  VYX_INLINE IntVector& operator+=(IntVector b) { return *this = *this + b; }
  VYX_INLINE IntVector& operator-=(IntVector b) { return *this = *this - b; }
};

using U8x16 = IntVector<u8>;
using U16x8 = IntVector<u16>;
using I16x8 = IntVector<i16>;
using I32x4 = IntVector<i32>;

template <typename T>
struct VectorOf {
  using Type = IntVector<T>;
};
template <>
struct VectorOf<float> {
  using Type = F32x8;
};
template <>
struct VectorOf<double> {
  using Type = F64x4;
};

template <typename T>
using Vector = typename VectorOf<T>::Type;

template <typename T>
inline constexpr int kLanes = sizeof(Vector<T>) / sizeof(T);

template <typename T>
VYX_INLINE Vector<T> Splat(T value) {
  if constexpr (kIs<T, float>) {
    return _mm256_set1_ps(value);
  } else if constexpr (kIs<T, double>) {
    return _mm256_set1_pd(value);
  } else {
    if constexpr (sizeof(T) == 1) return _mm_set1_epi8(static_cast<char>(value));
    if constexpr (sizeof(T) == 2) return _mm_set1_epi16(static_cast<i16>(value));
    if constexpr (sizeof(T) == 4) return _mm_set1_epi32(static_cast<i32>(value));
    if constexpr (sizeof(T) == 8) return _mm_set1_epi64x(static_cast<i64>(value));
  }
}

VYX_INLINE F32x4 LowHalf(F32x8 eight) { return _mm256_castps256_ps128(eight); }
VYX_INLINE F32x4 HighHalf(F32x8 eight) { return _mm256_extractf128_ps(eight, 1); }

// ---- Loads and stores

// The first `bytes` bytes of a register, from none to all; a load clears the others. They run once a row, out of line.
[[gnu::pure]] __m128i LoadPartial128(const void* src, int bytes);
[[gnu::pure]] __m256i LoadPartial256(const void* src, int bytes);
void StorePartial128(void* dst, __m128i value, int bytes);
void StorePartial256(void* dst, __m256i value, int bytes);

// The lanes' elements, at most 16 bytes of them, in the low end of a register whose other bytes are zero.
template <typename T, typename Lanes>
VYX_INLINE __m128i LoadBits(const T* src, Lanes lanes) {
  constexpr int kBytes = Lanes::kWidth * sizeof(T);
  static_assert(kBytes <= 16);
  if constexpr (kIsWhole<Lanes> && kBytes == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(src));
  if constexpr (kIsWhole<Lanes> && kBytes == 8) return _mm_cvtsi64_si128(ReadUnaligned<i64>(src));
  if constexpr (kIsWhole<Lanes> && kBytes == 4) return _mm_cvtsi32_si128(ReadUnaligned<i32>(src));
  return LoadPartial128(src, lanes.count * int{sizeof(T)});
}

template <typename T, typename Lanes>
VYX_INLINE void StoreBits(T* dst, __m128i value, Lanes lanes) {
  static_assert(Lanes::kWidth * sizeof(T) <= 16);
  if constexpr (kIsWhole<Lanes>) {
    std::memcpy(dst, &value, Lanes::kWidth * sizeof(T));
  } else {
    StorePartial128(dst, value, lanes.count * int{sizeof(T)});
  }
}

// A block of at most one vector. Lanes beyond the block load as zero.
template <typename T, typename Lanes = Whole<kLanes<T>>>
VYX_INLINE Vector<T> Load(const T* src, Lanes lanes = {}) {
  static_assert(Lanes::kWidth <= kLanes<T>);
  if constexpr (std::integral<T>) {
    return LoadBits(src, lanes);
  } else if constexpr (Lanes::kWidth * sizeof(T) <= 16) {
    return reinterpret_cast<Vector<T>>(_mm256_zextsi128_si256(LoadBits(src, lanes)));
  } else if constexpr (kIs<Lanes, Whole<kLanes<T>>>) {
    return reinterpret_cast<Vector<T>>(_mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(src)));
  } else {
    return reinterpret_cast<Vector<T>>(LoadPartial256(src, lanes.count * int{sizeof(T)}));
  }
}

template <typename T, typename Lanes = Whole<kLanes<T>>>
VYX_INLINE void Store(T* dst, Vector<T> value, Lanes lanes = {}) {
  static_assert(Lanes::kWidth <= kLanes<T>);
  if constexpr (std::integral<T>) {
    StoreBits(dst, value, lanes);
  } else if constexpr (kIsWhole<Lanes>) {
    std::memcpy(dst, &value, Lanes::kWidth * sizeof(T));
  } else {
    StorePartial256(dst, reinterpret_cast<__m256i>(value), lanes.count * int{sizeof(T)});
  }
}

// Eight bytes or 16-bit integers, as 16-bit integers.
template <typename T, typename Lanes = Whole<8>>
VYX_INLINE I16x8 LoadAsInt16(const T* src, Lanes lanes = {}) {
  const __m128i bits = LoadBits(src, lanes);
  return kIs<T, u8> ? _mm_cvtepu8_epi16(bits) : bits;
}

// A whole vector, past the caches. This one store needs an aligned address, and _mm_sfence() after the last of them.
template <typename T>
VYX_INLINE void StoreStreaming(T* dst, Vector<T> value) {
  if constexpr (std::integral<T>) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), value);
  } else {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst), reinterpret_cast<__m256i>(value));
  }
}

// Asks for the memory that a pass will reach shortly after this block. It is only a hint, and reads nothing. It pays in
// a pass that alternates with others, because the processor's own prefetcher starts cold each time.
template <typename T, typename Lanes>
VYX_INLINE void PrefetchAhead(const T* block, Lanes /*lanes*/) {
  constexpr std::uintptr_t kDistance = 2048, kLine = 64;
  for (std::uintptr_t line = 0; line < Lanes::kWidth * sizeof(T); line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(block) + kDistance + line));
}

// ---- Arithmetic that depends on the element type

// For floats, b when the two are equal or either is a NaN.
VYX_INLINE U8x16 Min(U8x16 a, U8x16 b) { return _mm_min_epu8(a, b); }
VYX_INLINE U16x8 Min(U16x8 a, U16x8 b) { return _mm_min_epu16(a, b); }
VYX_INLINE I16x8 Min(I16x8 a, I16x8 b) { return _mm_min_epi16(a, b); }
VYX_INLINE I32x4 Min(I32x4 a, I32x4 b) { return _mm_min_epi32(a, b); }
VYX_INLINE F32x4 Min(F32x4 a, F32x4 b) { return _mm_min_ps(a, b); }
VYX_INLINE F32x8 Min(F32x8 a, F32x8 b) { return _mm256_min_ps(a, b); }
VYX_INLINE F64x4 Min(F64x4 a, F64x4 b) { return _mm256_min_pd(a, b); }

VYX_INLINE U8x16 Max(U8x16 a, U8x16 b) { return _mm_max_epu8(a, b); }
VYX_INLINE U16x8 Max(U16x8 a, U16x8 b) { return _mm_max_epu16(a, b); }
VYX_INLINE I16x8 Max(I16x8 a, I16x8 b) { return _mm_max_epi16(a, b); }
VYX_INLINE I32x4 Max(I32x4 a, I32x4 b) { return _mm_max_epi32(a, b); }
VYX_INLINE F32x4 Max(F32x4 a, F32x4 b) { return _mm_max_ps(a, b); }
VYX_INLINE F32x8 Max(F32x8 a, F32x8 b) { return _mm256_max_ps(a, b); }
VYX_INLINE F64x4 Max(F64x4 a, F64x4 b) { return _mm256_max_pd(a, b); }

VYX_INLINE U8x16 AddSaturated(U8x16 a, U8x16 b) { return _mm_adds_epu8(a, b); }
VYX_INLINE U16x8 AddSaturated(U16x8 a, U16x8 b) { return _mm_adds_epu16(a, b); }
VYX_INLINE I16x8 AddSaturated(I16x8 a, I16x8 b) { return _mm_adds_epi16(a, b); }

VYX_INLINE U8x16 SubSaturated(U8x16 a, U8x16 b) { return _mm_subs_epu8(a, b); }
VYX_INLINE U16x8 SubSaturated(U16x8 a, U16x8 b) { return _mm_subs_epu16(a, b); }
VYX_INLINE I16x8 SubSaturated(I16x8 a, I16x8 b) { return _mm_subs_epi16(a, b); }

VYX_INLINE F32x8 Abs(F32x8 a) { return _mm256_andnot_ps(Splat(-0.0f), a); }

// |a - b|, exact: one of the two saturated differences is zero.
template <std::unsigned_integral T>
VYX_INLINE IntVector<T> AbsDifference(IntVector<T> a, IntVector<T> b) {
  return SubSaturated(a, b) | SubSaturated(b, a);
}

// ---- Comparisons. A mask is a vector of the same type whose lanes are all ones or all zeros.

template <typename T>
VYX_INLINE IntVector<T> Equal(IntVector<T> a, IntVector<T> b) {
  if constexpr (sizeof(T) == 1) return _mm_cmpeq_epi8(a, b);
  if constexpr (sizeof(T) == 2) return _mm_cmpeq_epi16(a, b);
  if constexpr (sizeof(T) == 4) return _mm_cmpeq_epi32(a, b);
  if constexpr (sizeof(T) == 8) return _mm_cmpeq_epi64(a, b);
}

template <typename T>
VYX_INLINE IntVector<T> Greater(IntVector<T> a, IntVector<T> b) {
  if constexpr (std::is_unsigned_v<T>) {  // the instructions are signed, so both sides move down by half the range
    const IntVector<T> signBit = Splat<T>(kHighest<T> / 2 + 1);
    a = a ^ signBit;
    b = b ^ signBit;
  }
  if constexpr (sizeof(T) == 1) return _mm_cmpgt_epi8(a, b);
  if constexpr (sizeof(T) == 2) return _mm_cmpgt_epi16(a, b);
  if constexpr (sizeof(T) == 4) return _mm_cmpgt_epi32(a, b);
  if constexpr (sizeof(T) == 8) return _mm_cmpgt_epi64(a, b);
}

// False where either side is a NaN.
VYX_INLINE F32x8 Equal(F32x8 a, F32x8 b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
VYX_INLINE F64x4 Equal(F64x4 a, F64x4 b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
VYX_INLINE F32x8 Greater(F32x8 a, F32x8 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
VYX_INLINE F64x4 Greater(F64x4 a, F64x4 b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }

// The float forms use bit operations: without AVX2, g++ takes a 256-bit blend apart lane by lane.
template <typename T>
VYX_INLINE IntVector<T> Select(IntVector<T> mask, IntVector<T> ifSet, IntVector<T> ifClear) {
  return _mm_blendv_epi8(ifClear, ifSet, mask);
}
VYX_INLINE F32x8 Select(F32x8 mask, F32x8 ifSet, F32x8 ifClear) {
  return _mm256_or_ps(_mm256_and_ps(mask, ifSet), _mm256_andnot_ps(mask, ifClear));
}
VYX_INLINE F64x4 Select(F64x4 mask, F64x4 ifSet, F64x4 ifClear) {
  return _mm256_or_pd(_mm256_and_pd(mask, ifSet), _mm256_andnot_pd(mask, ifClear));
}

// ---- Masks as bits, lane 0 lowest

constexpr u32 LowBits(i64 count) { return (u32{1} << count) - 1; }

template <typename T>
VYX_INLINE u32 LaneBits(IntVector<T> mask) {
  if constexpr (sizeof(T) == 1) return _mm_movemask_epi8(mask);
  if constexpr (sizeof(T) == 2) return _mm_movemask_epi8(_mm_packs_epi16(mask, _mm_setzero_si128()));
  if constexpr (sizeof(T) == 4) return _mm_movemask_ps(_mm_castsi128_ps(mask));
}
VYX_INLINE u32 LaneBits(F32x8 mask) { return _mm256_movemask_ps(mask); }

VYX_INLINE u32 NonZeroLanes(U8x16 bytes) { return LaneBits(Equal(bytes, Splat<u8>(0))) ^ 0xFFFF; }

// Calls visit(x) for each byte of a row that is not zero, from left to right.
template <typename Visit>
VYX_INLINE void ForEachNonZero(const u8* row, int width, Visit visit) {
  ForEachBlock<16>(width, [&](i64 x, auto lanes) {
    for (u32 bits = NonZeroLanes(Load(row + x, lanes)); bits != 0; bits &= bits - 1)
      visit(static_cast<int>(x) + std::countr_zero(bits));
  });
}

VYX_INLINE i64 CountNonZero(const u8* row, i64 width) {
  i64 count = 0;
  ForEachBlock<16>(width, [&](i64 x, auto lanes) { count += std::popcount(NonZeroLanes(Load(row + x, lanes))); });
  return count;
}

}  // namespace vyx
