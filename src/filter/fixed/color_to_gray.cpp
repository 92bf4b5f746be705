// A norm of each pixel's three channels. A block is read whole before it is written and never revisited, which gives
// the results of one pixel at a time unless a write lands on source that is still to be read; only then do the pixels
// go one by one.

#include <array>
#include <cstdint>

#include "core/checks.h"
#include "core/convert.h"
#include "core/float_block.h"
#include "core/sqrt.h"
#include "core/three_channels.h"
#include "vyxkq/fixed_filters.h"

namespace vyx {
namespace {

constexpr float kThird = 0.33333334f;

template <typename T>
using Channels = std::array<Vector<T>, 3>;

template <std::integral T>
VYX_INLINE Channels<T> Deinterleave(IntVector<T> a, IntVector<T> b, IntVector<T> c) {
  const auto take = [](IntVector<T> from, auto channel, auto part) -> IntVector<T> {
    static constexpr std::array<std::array<i8, 16>, 3> kPicks = ChannelPicks<T>(channel);
    return _mm_shuffle_epi8(from, Load(kPicks[part].data()));
  };
  const Channels<T> parts = {a, b, c};
  Channels<T> channels = {};
  Unroll<3>([&](auto channel) {
    Unroll<3>([&](auto part) { channels[channel] = channels[channel] | take(parts[part], channel, part); });
  });
  return channels;
}

// Each half of a register works on four pixels, here called x, y, z and 0 to 3.
VYX_INLINE Channels<float> Deinterleave(F32x8 a, F32x8 b, F32x8 c) {
  const F32x8 x0y0z0x1 = _mm256_permute2f128_ps(a, b, 0x30);
  const F32x8 y1z1x2y2 = _mm256_permute2f128_ps(a, c, 0x21);
  const F32x8 z2x3y3z3 = _mm256_permute2f128_ps(b, c, 0x30);
  const F32x8 x2y2x3y3 = _mm256_shuffle_ps(y1z1x2y2, z2x3y3z3, _MM_SHUFFLE(2, 1, 3, 2));
  const F32x8 y0z0y1z1 = _mm256_shuffle_ps(x0y0z0x1, y1z1x2y2, _MM_SHUFFLE(1, 0, 2, 1));
  return {_mm256_shuffle_ps(x0y0z0x1, x2y2x3y3, _MM_SHUFFLE(2, 0, 3, 0)),
          _mm256_shuffle_ps(y0z0y1z1, x2y2x3y3, _MM_SHUFFLE(3, 1, 2, 0)),
          _mm256_shuffle_ps(y0z0y1z1, z2x3y3z3, _MM_SHUFFLE(3, 0, 3, 1))};
}

// Calls body(x, c0, c1, c2, lanes) for each block of pixels.
template <typename T, typename Body>
VYX_INLINE void ForEachPixelBlock(const T* src, i64 width, Body body) {
  constexpr int kN = kLanes<T>;
  ForEachBlock<kN>(width, [&](i64 x, auto lanes) {
    const auto part = [&](int i) { return Load(src + 3 * x + i * kN, PartLanes(lanes, i)); };
    const Channels<T> c = Deinterleave(part(0), part(1), part(2));
    body(x, c[0], c[1], c[2], lanes);
  });
}

// The lower or upper half of the lanes, twice as wide.
template <int Half>
VYX_INLINE U16x8 WidenHalf(U8x16 v) {
  return Half == 0 ? _mm_cvtepu8_epi16(v) : _mm_unpackhi_epi8(v, _mm_setzero_si128());
}
template <int Half>
VYX_INLINE I32x4 WidenHalf(U16x8 v) {
  return Half == 0 ? _mm_cvtepu16_epi32(v) : _mm_unpackhi_epi16(v, _mm_setzero_si128());
}

// The integer types are unsigned. A float that is zero or a NaN keeps its sign.
template <typename T>
VYX_INLINE IntVector<T> Absolute(IntVector<T> value) {
  return value;
}
VYX_INLINE F32x8 Absolute(F32x8 value) { return Max(-value, value); }

// ---- NormL1

VYX_INLINE F32x8 L1(F32x8 a, F32x8 b, F32x8 c) { return (Absolute(a) + Absolute(b)) + Absolute(c); }

// (sum * 1365 + 2048) >> 12, by the multiplication that rounds at bit 15.
VYX_INLINE U8x16 L1(U8x16 a, U8x16 b, U8x16 c) {
  const auto mean = [](U16x8 sum) { return _mm_mulhrs_epi16(sum, Splat<i16>(1365 * 8)); };
  return _mm_packus_epi16(mean(WidenHalf<0>(a) + WidenHalf<0>(b) + WidenHalf<0>(c)),
                          mean(WidenHalf<1>(a) + WidenHalf<1>(b) + WidenHalf<1>(c)));
}

// Falls short of a third for large sums: callers rely on this member's results.
VYX_INLINE U16x8 L1(U16x8 a, U16x8 b, U16x8 c) {
  const auto mean = [](I32x4 sum) { return _mm_srli_epi32(sum * Splat(5461) + Splat(8192), 14); };
  return _mm_packus_epi32(mean(WidenHalf<0>(a) + WidenHalf<0>(b) + WidenHalf<0>(c)),
                          mean(WidenHalf<1>(a) + WidenHalf<1>(b) + WidenHalf<1>(c)));
}

// ---- NormL2. The integer forms sum their squares exactly, and store whole blocks.

VYX_INLINE auto SumOfSquares(auto a, auto b, auto c) { return (a * a + b * b) + c * c; }

VYX_INLINE void StoreMeanSquares(float* dst, U8x16 a, U8x16 b, U8x16 c) {
  Unroll<2>([&](auto half) {
    const auto floats = [](U8x16 bytes) {
      const U16x8 words = WidenHalf<decltype(half)::value>(bytes);
      return ToFloat(WidenHalf<0>(words), WidenHalf<1>(words));
    };
    Store(dst + 8 * half, SumOfSquares(floats(a), floats(b), floats(c)) * kThird);
  });
}

VYX_INLINE void StoreMeanSquares(float* dst, U16x8 a, U16x8 b, U16x8 c) {
  Unroll<2>([&](auto half) {
    const auto doubles = [](U16x8 words) -> F64x4 {
      return _mm256_cvtepi32_pd(WidenHalf<decltype(half)::value>(words));
    };
    _mm_storeu_ps(dst + 4 * half, _mm256_cvtpd_ps(SumOfSquares(doubles(a), doubles(b), doubles(c))) * kThird);
  });
}

// ---- Rows

template <typename T>
[[gnu::flatten]] void GradientColorToGrayInf(const T* src, T* dst, int width) {
  ForEachPixelBlock(src, width, [&](i64 x, auto a, auto b, auto c, auto lanes) {
    Store(dst + x, Max(Absolute(c), Max(Absolute(b), Absolute(a))), lanes);
  });
}

template <typename T>
[[gnu::flatten]] void GradientColorToGrayL1(const T* src, T* dst, int width) {
  ForEachPixelBlock(src, width, [&](i64 x, auto a, auto b, auto c, auto lanes) { Store(dst + x, L1(a, b, c), lanes); });
}

template <typename T>
[[gnu::flatten]] void GradientColorToGrayL2(const T* src, T* dst, int width) {
  if constexpr (kIs<T, float>) {
    ForEachPixelBlock(src, width, [&](i64 x, auto a, auto b, auto c, auto lanes) {
      Store(dst + x, SumOfSquares(a, b, c) * kThird, lanes);
    });
    Sqrt_32f_I(dst, width);
  } else {
    constexpr int kChunk = 256;
    alignas(32) float values[kChunk];
    for (i64 first = 0; first < width; first += kChunk) {
      const int count = static_cast<int>(std::min<i64>(width - first, kChunk));
      ForEachPixelBlock(src + 3 * first, count,
                        [&](i64 x, auto a, auto b, auto c, auto /*lanes*/) { StoreMeanSquares(values + x, a, b, c); });
      Sqrt_32f_I(values, count);
      Convert_Sfs(values, dst + first, count, RoundModeNear, 0);
    }
  }
}

// Whether a result can land on source bytes that a later pixel reads. Not where the images lie apart, nor where the
// destination starts at or before the source and advances no faster: each result then covers at most the bytes of
// its own pixel and of those before it. The steps are positive and cover their rows.
template <typename T>
bool WritesReachUnreadSource(Rows<const T> src, Rows<T> dst, ImageSize roi) {
  const auto address = [](const void* pointer) { return static_cast<u64>(reinterpret_cast<std::uintptr_t>(pointer)); };
  const u64 height = static_cast<u64>(roi.height) - 1, row = static_cast<u64>(roi.width) * sizeof(T);
  const u64 srcFirst = address(src.first), dstFirst = address(dst.first);
  const u64 srcEnd = srcFirst + height * static_cast<u64>(src.step) + 3 * row;
  const u64 dstEnd = dstFirst + height * static_cast<u64>(dst.step) + row;
  if (dstEnd <= srcFirst || srcEnd <= dstFirst) return false;
  return dstFirst > srcFirst || dst.step > src.step;
}

template <typename T>
Status GradientColorToGray(Rows<const T> src, Rows<T> dst, ImageSize roi, NormType norm) {
  if (AnyNull(src, dst)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(i64{3} * roi.width, src) || AnyStepShorterThan(roi.width, dst)) return StatusBadStep;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  if (!IsOneOf(norm, NormInf, NormL1, NormL2)) return StatusBadArgument;

  const auto kernel = norm == NormL1   ? GradientColorToGrayL1<T>
                      : norm == NormL2 ? GradientColorToGrayL2<T>
                                       : GradientColorToGrayInf<T>;
  if (WritesReachUnreadSource(src, dst, roi)) {
    for (int y = 0; y < roi.height; ++y)
      for (i64 x = 0; x < roi.width; ++x) kernel(src[y] + 3 * x, dst[y] + x, 1);
  } else {
    for (int y = 0; y < roi.height; ++y) kernel(src[y], dst[y], roi.width);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiGradientColorToGray_8u_C3C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                        NormType norm) {
  return GradientColorToGray<u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, norm);
}

Status vyxiGradientColorToGray_16u_C3C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                         ImageSize roiSize, NormType norm) {
  return GradientColorToGray<u16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, norm);
}

Status vyxiGradientColorToGray_32f_C3C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         NormType norm) {
  return GradientColorToGray<float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, norm);
}
