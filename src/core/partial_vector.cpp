// Loads and stores of the first bytes of a register, as two accesses that overlap in the middle. Masked moves would
// serve only 32- and 64-bit elements, and are slow when the lanes they skip lie on an inaccessible page.

#include "core/vector.h"

namespace vyx {
namespace {

// Both take sizeof(Word) to 2 * sizeof(Word) bytes.
template <typename Word>
u64 LoadEnds(const u8* src, int bytes) {
  const int second = bytes - int{sizeof(Word)};
  return ReadUnaligned<Word>(src) | u64{ReadUnaligned<Word>(src + second)} << 8 * second;
}

template <typename Word>
void StoreEnds(u8* dst, u64 value, int bytes) {
  const int second = bytes - int{sizeof(Word)};
  WriteUnaligned(dst, static_cast<Word>(value));
  WriteUnaligned(dst + second, static_cast<Word>(value >> 8 * second));
}

VYX_INLINE i64 LoadUpTo8(const u8* src, int bytes) {
  if (bytes >= 4) return static_cast<i64>(LoadEnds<u32>(src, bytes));
  if (bytes >= 2) return static_cast<i64>(LoadEnds<u16>(src, bytes));
  return bytes == 1 ? *src : 0;
}

VYX_INLINE void StoreUpTo8(u8* dst, u64 value, int bytes) {
  if (bytes >= 4) return StoreEnds<u32>(dst, value, bytes);
  if (bytes >= 2) return StoreEnds<u16>(dst, value, bytes);
  if (bytes == 1) *dst = static_cast<u8>(value);
}

VYX_INLINE __m128i LoadUpTo16(const u8* src, int bytes) {
  if (bytes <= 8) return _mm_cvtsi64_si128(LoadUpTo8(src, bytes));
  return _mm_set_epi64x(LoadUpTo8(src + 8, bytes - 8), ReadUnaligned<i64>(src));
}

VYX_INLINE void StoreUpTo16(u8* dst, __m128i value, int bytes) {
  if (bytes <= 8) return StoreUpTo8(dst, _mm_cvtsi128_si64(value), bytes);
  StoreBits(dst, value, Whole<8>{});
  StoreUpTo8(dst + 8, _mm_extract_epi64(value, 1), bytes - 8);
}

}  // namespace

__m128i LoadPartial128(const void* src, int bytes) { return LoadUpTo16(static_cast<const u8*>(src), bytes); }

void StorePartial128(void* dst, __m128i value, int bytes) { StoreUpTo16(static_cast<u8*>(dst), value, bytes); }

__m256i LoadPartial256(const void* src, int bytes) {
  const u8* from = static_cast<const u8*>(src);
  if (bytes <= 16) return _mm256_zextsi128_si256(LoadUpTo16(from, bytes));
  return _mm256_set_m128i(LoadUpTo16(from + 16, bytes - 16), Load(from));
}

void StorePartial256(void* dst, __m256i value, int bytes) {
  u8* to = static_cast<u8*>(dst);
  if (bytes <= 16) return StoreUpTo16(to, _mm256_castsi256_si128(value), bytes);
  Store(to, _mm256_castsi256_si128(value));
  StoreUpTo16(to + 16, _mm256_extractf128_si256(value, 1), bytes - 16);
}

}  // namespace vyx
