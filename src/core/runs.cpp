/*
 * Fills and copies runs in 32-byte vectors, and chooses the kind of store for a large fill. SetRow
 * and CopyLongRun cover both ends with unaligned writes, so their aligned loops may stop short of
 * the end. StreamBytes copies the ends with memcpy and streams the lines between.
 */
#include "core/runs.h"

#include <numeric>

#include "core/cache_probe.h"
#include "core/machine.h"

namespace vyx {

template <int PixelBytes>
void SetRow(const void* pixel, void* dst, i64 count, Stores stores) {
  constexpr int kVector = sizeof(__m256i);
  // For 3-byte pixels this is 192: 64 pixels in six vectors. Each period repeats the last, so the
  // loop reuses the same vectors.
  constexpr int kPeriod = std::lcm(PixelBytes, 2 * kVector);  // whole pixels and whole cache lines' worth
  u8* const to = static_cast<u8*>(dst);
  const i64 bytes = count * PixelBytes;

  u8 value[PixelBytes];
  std::memcpy(value, pixel, PixelBytes);
  const auto repeat = [&](u8* run, i64 runBytes) {
    for (i64 x = 0; x < runBytes; x += PixelBytes) std::memcpy(run + x, value, PixelBytes);
  };
  if (PixelBytes == 1 && stores == Stores::kOrdinary) return void(std::memset(to, value[0], bytes));
  // Also ends an empty run. Past here, both end periods fit inside the run.
  if (bytes <= 2 * kPeriod) return repeat(to, bytes);

  // Reading starts up to 31 bytes in, hence the extra vector. The size is whole pixels because
  // repeat writes whole ones: 224 becomes 225 for 3-byte pixels.
  u8 pattern[AlignUp(kPeriod + kVector, PixelBytes)];
  repeat(pattern, sizeof pattern);

  // The first and the last period are written unaligned, and the aligned ones between them overlap both.
  std::memcpy(to, pattern, kPeriod);
  std::memcpy(to + bytes - kPeriod, pattern, kPeriod);
  // Starting the pattern at the same offset keeps the colours in phase: a head of 28 begins with
  // byte 1 of a 3-byte pixel.
  const i64 head = BytesToAlignment(to, kVector);
  __m256i period[kPeriod / kVector];
  Unroll<kPeriod / kVector>([&](int i) { period[i] = ReadUnaligned<__m256i>(pattern + head + i * kVector); });
  const auto fill = [&](auto store) __attribute__((always_inline)) {
    for (i64 x = head; x + kPeriod <= bytes; x += kPeriod)
      Unroll<kPeriod / kVector>([&](int i) { store(reinterpret_cast<__m256i*>(to + x) + i, period[i]); });
  };
  if (stores == Stores::kStreaming) {
    fill([](__m256i* at, __m256i bits) { _mm256_stream_si256(at, bits); });
  } else {
    fill([](__m256i* at, __m256i bits) { _mm256_store_si256(at, bits); });
  }
  Fence(stores);
}

template void SetRow<1>(const void*, void*, i64, Stores);
template void SetRow<2>(const void*, void*, i64, Stores);
template void SetRow<3>(const void*, void*, i64, Stores);
template void SetRow<4>(const void*, void*, i64, Stores);
template void SetRow<6>(const void*, void*, i64, Stores);
template void SetRow<8>(const void*, void*, i64, Stores);
template void SetRow<12>(const void*, void*, i64, Stores);
template void SetRow<16>(const void*, void*, i64, Stores);

void StreamBytes(const void* src, void* dst, i64 bytes) {
  // Only whole lines are streamed: part of one would be merged with the rest in memory, which is slow.
  constexpr i64 kLine = 64;
  const u8* const from = static_cast<const u8*>(src);
  u8* const to = static_cast<u8*>(dst);
  // A run that ends before the boundary is copied here entirely. With 48 bytes to the boundary and
  // 200 in all, two lines are streamed and 24 bytes remain.
  i64 x = std::min(bytes, BytesToAlignment(to, kLine));
  std::memcpy(to, from, x);
  for (; x + kLine <= bytes; x += kLine) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + x), ReadUnaligned<__m256i>(from + x));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(to + x + 32), ReadUnaligned<__m256i>(from + x + 32));
  }
  std::memcpy(to + x, from + x, bytes - x);
}

void CopyLongRun(const void* src, void* dst, i64 bytes) {
  // The first and the last vector are written unaligned, and the aligned ones between them overlap both.
  constexpr i64 kVector = sizeof(__m256i);
  const u8* const from = static_cast<const u8*>(src);
  u8* const to = static_cast<u8*>(dst);
  const __m256i first = ReadUnaligned<__m256i>(from), last = ReadUnaligned<__m256i>(from + bytes - kVector);
  const auto move = [=](i64 x) __attribute__((always_inline)) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(to + x), ReadUnaligned<__m256i>(from + x));
  };
  // With 8 bytes to the boundary and 2050 in all, the loops stop at 2024, and the last vector
  // covers 2018 to 2049.
  i64 x = BytesToAlignment(to, kVector);
  for (; x + 4 * kVector <= bytes; x += 4 * kVector) Unroll<4>([&](int i) { move(x + i * kVector); });
  for (; x + kVector <= bytes; x += kVector) move(x);
  WriteUnaligned(to, first);
  WriteUnaligned(to + bytes - kVector, last);
}

Stores StoresForLargeFill(const void* dst, i64 elementBytes, i64 bytes) {
  // The lowest set bit of the size, at most 4, is the alignment asked for: 4 for 12 bytes, 2 for
  // 6.
  if (elementBytes == 2 || !IsAligned(dst, std::min<i64>(elementBytes & -elementBytes, 4))) return Stores::kOrdinary;
  // An unknown cache size becomes 0, which selects ordinary stores.
  const i64 cache = (elementBytes >= 8 ? ProbeCacheBytes() : MaxCacheBytes()).value_or(0);
  return StreamIf(0 < cache && cache < bytes);
}

}  // namespace vyx
