// Radial undistortion. Positions and bilinear weights are found for eight pixels at a time. One channel is then sampled
// with a pixel in each lane, three channels with a channel in each lane.
//
// Everything but the lens's constants is rounded toward zero. The weights then add up to at most 1, so an integer
// result needs no saturation.

#include <array>
#include <bit>

#include "core/byte_count.h"
#include "core/float_state.h"
#include "geometry/lens.h"
#include "vyxkq/geometry.h"

namespace vyx {
namespace {

// Upper left, upper right, lower left, lower right.
template <typename V>
struct Quad {
  V p00, p01, p10, p11;
};

// Eight destination pixels. Those that are outside point at the source's first pixel, which is safe to read.
template <typename T>
struct Samples {
  u32 inside;  // a bit for each
  const T* upperLeft[8];
  Quad<F32x8> weights;
};

template <typename T, int Channels>
VYX_INLINE Samples<T> Locate(Rows<const T> src, Positions at, Positions end) {
  const auto within = [](F32x8 value, F32x8 limit) {
    return _mm256_and_ps(_mm256_cmp_ps(value, F32x8{}, _CMP_GE_OQ), Greater(limit, value));
  };
  const F32x8 inside = _mm256_and_ps(within(at.x, end.x), within(at.y, end.y));
  const F32x8 x = _mm256_and_ps(at.x, inside), y = _mm256_and_ps(at.y, inside);
  const __m256i column = _mm256_cvttps_epi32(x), row = _mm256_cvttps_epi32(y);
  const F32x8 right = x - _mm256_cvtepi32_ps(column), down = y - _mm256_cvtepi32_ps(row);
  const F32x8 left = 1 - right, up = 1 - down;

  Samples<T> samples = {LaneBits(inside), {}, {left * up, right * up, left * down, right * down}};
  const auto columns = std::bit_cast<std::array<i32, 8>>(column), rows = std::bit_cast<std::array<i32, 8>>(row);
  Unroll<8>([&](int i) { samples.upperLeft[i] = src[rows[i]] + i64{columns[i]} * Channels; });
  return samples;
}

// Floats are summed by rows; integers by columns, and raised by a half for the truncation that follows.
template <typename T, typename V>
VYX_INLINE V Blend(Quad<V> p, Quad<V> w, bool leftToRight = false) {
  const V a = p.p00 * w.p00, b = p.p01 * w.p01, c = p.p10 * w.p10, d = p.p11 * w.p11;
  if constexpr (kIs<T, float>) return leftToRight ? ((a + b) + c) + d : (a + b) + (c + d);
  return ((a + c) + (b + d)) + 0.5f;
}

template <typename T>
VYX_INLINE void SampleGray(const Samples<T>& samples, i64 step, T* dst) {
  const auto gather = [&](i64 bytes) -> F32x8 {
    const auto at = [&](int i) { return *AddBytes(samples.upperLeft[i], bytes); };
    if constexpr (kIs<T, float>) {
      return F32x8{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
    } else {
      return ToFloat(_mm_setr_epi32(at(0), at(1), at(2), at(3)), _mm_setr_epi32(at(4), at(5), at(6), at(7)));
    }
  };
  const F32x8 values =
      Blend<T, F32x8>({gather(0), gather(kSizeOf<T>), gather(step), gather(step + kSizeOf<T>)}, samples.weights);
  if (samples.inside == 0xFF) return StoreFromFloat<Rounding::kTowardZero>(dst, values);

  T converted[8];
  StoreFromFloat<Rounding::kTowardZero>(converted, values);
  for (int i = 0; i < 8; ++i)
    if (samples.inside >> i & 1) dst[i] = converted[i];
}

// Pixels from `firstLeftToRight` on take the other order of addition.
template <typename T>
VYX_INLINE void SampleColour(const Samples<T>& samples, i64 step, T* dst, i64 firstLeftToRight) {
  const auto four = [](const T* elements) -> F32x4 {
    if constexpr (kIs<T, float>) {
      return LoadFour(elements);
    } else {
      return ToFloat(LoadAsInt32(elements));
    }
  };
  // The right-hand pixel is loaded from one element before it, so that no load passes its end.
  const auto right = [&](const T* left) -> F32x4 { return _mm_permute_ps(four(left + 2), _MM_SHUFFLE(3, 3, 2, 1)); };

  for (int i = 0; i < 8; ++i) {
    if ((samples.inside >> i & 1) == 0) continue;
    const T *upper = samples.upperLeft[i], *lower = AddBytes(upper, step);
    const Quad<F32x8>& w = samples.weights;
    const F32x4 value =
        Blend<T, F32x4>({four(upper), right(upper), four(lower), right(lower)},
                        {_mm_set1_ps(w.p00[i]), _mm_set1_ps(w.p01[i]), _mm_set1_ps(w.p10[i]), _mm_set1_ps(w.p11[i])},
                        i >= firstLeftToRight);
    if constexpr (kIs<T, float>) {
      Store(dst + 3 * i, value, Whole<3>{});
    } else {
      const __m128i words = _mm_packus_epi32(_mm_cvttps_epi32(value), __m128i{});
      StoreBits(dst + 3 * i, kIs<T, u8> ? _mm_packus_epi16(words, words) : words, Whole<3>{});
    }
  }
}

template <typename T, int Channels>
[[gnu::flatten, gnu::noinline]] void Resample(Rows<const T> src, Rows<T> dst, ImageSize roi, const RadialLens& lens,
                                              const Positions& end, i64 firstLeftToRight) {
  for (int y = 0; y < roi.height; ++y) {
    const auto positionsOf = lens.Row(static_cast<float>(y));
    for (i64 x = 0; x < roi.width; x += 8) {
      Samples<T> samples = Locate<T, Channels>(src, positionsOf(ColumnsFrom(x)), end);
      if (roi.width - x < 8) samples.inside &= (1u << (roi.width - x)) - 1;
      if (samples.inside == 0) continue;  // which is always so if the source lacks a second row or column
      if constexpr (Channels == 1) {
        SampleGray(samples, src.step, dst[y] + x);
      } else {
        SampleColour(samples, src.step, dst[y] + 3 * x, firstLeftToRight - x);
      }
    }
  }
}

template <typename T, int Channels>
Status UndistortRadial(Rows<const T> src, Rows<T> dst, ImageSize roi, const Camera& camera, bool buffered) {
  if (const Status status = CheckCamera(camera, roi, Channels, src, dst)) return status;

  const RadialRecipe ifBuffered = kIs<T, float> ? RadialRecipe::kBufferedFloat : RadialRecipe::kBufferedInteger;
  RadialLens lens(camera, buffered ? ifBuffered : RadialRecipe::kUnbuffered);
  Positions end = {Splat(static_cast<float>(roi.width - 1)), Splat(static_cast<float>(roi.height - 1))};
  Settle(lens);
  Settle(end);

  // Only three channels of floats, with a buffer, sum their last columns differently.
  const i64 firstLeftToRight = buffered ? roi.width - roi.width % 4 : roi.width;
  const FloatStateGuard guard(mxcsr::kRounding, mxcsr::kRoundTowardZero);
  Resample<T, Channels>(src, dst, roi, lens, end, firstLeftToRight);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiUndistortRadial_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<u8, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                pBuffer != nullptr);
}

Status vyxiUndistortRadial_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<u8, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                pBuffer != nullptr);
}

Status vyxiUndistortRadial_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<u16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                 pBuffer != nullptr);
}

Status vyxiUndistortRadial_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<u16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                 pBuffer != nullptr);
}

Status vyxiUndistortRadial_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<float, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                   pBuffer != nullptr);
}

Status vyxiUndistortRadial_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   float fx, float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {
  return UndistortRadial<float, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, {fx, fy, cx, cy, k1, k2},
                                   pBuffer != nullptr);
}

Status vyxiUndistortGetSize(ImageSize roiSize, int* pBufferSize) {
  if (pBufferSize == nullptr) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  return ReportSize(6 * AlignUp(roiSize.width, 4) * kSizeOf<float> + 32, pBufferSize);
}
