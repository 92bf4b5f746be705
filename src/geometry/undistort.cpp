// Radial undistortion. Positions and bilinear weights are found for eight pixels at a time. One channel is then sampled
// with a pixel in each lane, three channels with a channel in each lane.
//
// Everything but the lens's constants is rounded toward zero. The weights then add up to at most 1, so an integer
// result needs no saturation.

#include <array>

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

// Lane l of a block holds pixel kPixelOfLane[l]: three channels pair pixels 2m and 2m + 1 in the lanes m and m + 4.
template <int Channels>
constexpr std::array<int, 8> kPixelOfLane =
    Channels == 1 ? std::array{0, 1, 2, 3, 4, 5, 6, 7} : std::array{0, 2, 4, 6, 1, 3, 5, 7};

// The lanes of the first `count` pixels of a block.
template <int Channels>
constexpr u32 LanesOfFirst(i64 count) {
  u32 lanes = 0;
  for (int l = 0; l < 8; ++l) lanes |= u32{kPixelOfLane<Channels>[l] < count} << l;
  return lanes;
}

// Eight destination pixels, in the lanes that kPixelOfLane gives them. Those that are outside point at the source's
// first pixel, which is safe to read.
template <typename T>
struct Samples {
  u32 inside;  // a bit for each lane
  std::array<const T*, 8> upperLeft;
  Quad<F32x8> weights;
};

struct LaneValues {
  alignas(32) i32 lane[8];
};

// The lanes of eight integers. g++ takes them out one at a time on the shuffle ports; where the sampling keeps those
// ports busy, as it does for three channels, they had better go through memory.
template <bool ThroughMemory>
VYX_INLINE LaneValues ValuesOf(__m256i vector) {
  LaneValues values;
  _mm256_store_si256(reinterpret_cast<__m256i*>(values.lane), vector);
  if constexpr (ThroughMemory) asm("" : "+m"(values));
  return values;
}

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

  // Every member is assigned: a value-initialised record costs a string store for each block.
  Samples<T> samples;
  samples.inside = LaneBits(inside);
  samples.weights = {left * up, right * up, left * down, right * down};
  const LaneValues columns = ValuesOf<Channels == 3>(column), rows = ValuesOf<Channels == 3>(row);
  Unroll<8>([&](int i) { samples.upperLeft[i] = src[rows.lane[i]] + i64{columns.lane[i]} * Channels; });
  return samples;
}

// Floats are summed by rows; integers by columns, and raised by a half for the truncation that follows.
template <typename T, typename V>
VYX_INLINE V Blend(Quad<V> p, Quad<V> w, bool leftToRight = false) {
  const V a = p.p00 * w.p00, b = p.p01 * w.p01, c = p.p10 * w.p10, d = p.p11 * w.p11;
  if constexpr (kIs<T, float>) return leftToRight ? ((a + b) + c) + d : (a + b) + (c + d);
  return ((a + c) + (b + d)) + 0.5f;
}

// The upper left pixels `bytes` after each corner and their right-hand neighbours. Floats come in pairs, one load for
// both; the integer types are widened one by one.
template <typename T>
VYX_INLINE std::pair<F32x8, F32x8> GatherPairs(const Samples<T>& samples, i64 bytes) {
  const auto at = [&](int i) { return AddBytes(samples.upperLeft[i], bytes); };
  if constexpr (kIs<T, float>) {
    const auto two = [&](int i) {
      return _mm_unpacklo_epi64(LoadBits(at(i), Whole<2>{}), LoadBits(at(i + 1), Whole<2>{}));
    };
    const __m256 even = _mm256_castsi256_ps(_mm256_set_m128i(two(4), two(0)));
    const __m256 odd = _mm256_castsi256_ps(_mm256_set_m128i(two(6), two(2)));
    return {_mm256_shuffle_ps(even, odd, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm256_shuffle_ps(even, odd, _MM_SHUFFLE(3, 1, 3, 1))};
  } else {
    const auto gather = [&](int offset) {
      const auto value = [&](int i) { return at(i)[offset]; };
      return ToFloat(_mm_setr_epi32(value(0), value(1), value(2), value(3)),
                     _mm_setr_epi32(value(4), value(5), value(6), value(7)));
    };
    return {gather(0), gather(1)};
  }
}

template <typename T>
VYX_INLINE void SampleGray(const Samples<T>& samples, i64 step, T* dst) {
  const auto [p00, p01] = GatherPairs(samples, 0);
  const auto [p10, p11] = GatherPairs(samples, step);
  const F32x8 values = Blend<T, F32x8>({p00, p01, p10, p11}, samples.weights);
  if (samples.inside == 0xFF) return StoreFromFloat<Rounding::kTowardZero>(dst, values);

  T converted[8];
  StoreFromFloat<Rounding::kTowardZero>(converted, values);
  for (int i = 0; i < 8; ++i)
    if (samples.inside >> i & 1) dst[i] = converted[i];
}

// The first three elements of `bits`, without the trip through memory that a store of their size costs.
template <typename T>
VYX_INLINE void StoreThree(T* dst, __m128i bits) {
  if constexpr (sizeof(T) == 1) {
    const auto low = static_cast<u32>(_mm_cvtsi128_si32(bits));
    WriteUnaligned(dst, static_cast<u16>(low));
    dst[2] = static_cast<T>(low >> 16);
  } else if constexpr (sizeof(T) == 2) {
    WriteUnaligned(dst, _mm_cvtsi128_si32(bits));
    WriteUnaligned(dst + 2, static_cast<u16>(_mm_extract_epi16(bits, 2)));
  } else {
    WriteUnaligned(dst, _mm_cvtsi128_si64(bits));
    WriteUnaligned(dst + 2, _mm_extract_epi32(bits, 2));
  }
}

// Two pixels share each vector, pixel 2m in the lower half and pixel 2m + 1 in the upper, so that every operation
// serves both; the lane order puts their weights in the same places of the two halves. Pixels from `firstLeftToRight`
// on take the other order of addition; that is a multiple of four, so it never separates a pair.
template <typename T>
VYX_INLINE void SampleColour(const Samples<T>& samples, i64 step, T* dst, i64 firstLeftToRight) {
  // Four elements from `first` on for pixel 2m and from `second` on for pixel 2m + 1.
  const auto four = [](const T* first, const T* second) -> F32x8 {
    if constexpr (kIs<T, float>) {
      return _mm256_set_m128(LoadFour(second), LoadFour(first));
    } else {
      return ToFloat(LoadAsInt32(first), LoadAsInt32(second));
    }
  };
  // The right-hand pixel is loaded from one element before it, so that no load passes its end.
  const auto right = [&](const T* first, const T* second) -> F32x8 {
    return _mm256_permute_ps(four(first + 2, second + 2), _MM_SHUFFLE(3, 3, 2, 1));
  };

  Unroll<4>([&](auto pair) {
    constexpr int m = pair, i = 2 * m;
    const u32 inside = (samples.inside >> m & 1) | (samples.inside >> (m + 3) & 2);
    if (inside == 0) return;
    const T *upper = samples.upperLeft[m], *nextUpper = samples.upperLeft[m + 4];
    const T *lower = AddBytes(upper, step), *nextLower = AddBytes(nextUpper, step);
    const auto spread = [](F32x8 weights) -> F32x8 { return _mm256_permute_ps(weights, _MM_SHUFFLE(m, m, m, m)); };
    const Quad<F32x8>& w = samples.weights;
    const F32x8 value = Blend<T, F32x8>(
        {four(upper, nextUpper), right(upper, nextUpper), four(lower, nextLower), right(lower, nextLower)},
        {spread(w.p00), spread(w.p01), spread(w.p10), spread(w.p11)}, i >= firstLeftToRight);
    __m128i first, second;
    if constexpr (kIs<T, float>) {
      first = _mm_castps_si128(LowHalf(value));
      second = _mm_castps_si128(HighHalf(value));
    } else {
      const __m256i ints = _mm256_cvttps_epi32(value);
      const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(ints), _mm256_extractf128_si256(ints, 1));
      first = kIs<T, u8> ? _mm_packus_epi16(words, words) : words;
      second = _mm_srli_si128(first, 4 * sizeof(T));
    }
    if (inside & 1) StoreThree(dst + 3 * i, first);
    if (inside & 2) StoreThree(dst + 3 * i + 3, second);
  });
}

template <typename T, int Channels>
[[gnu::flatten, gnu::noinline]] void Resample(Rows<const T> src, Rows<T> dst, ImageSize roi, const RadialLens& lens,
                                              const Positions& end, i64 firstLeftToRight) {
  const Positions limits = end;  // in registers: a store may alias anything
  for (int y = 0; y < roi.height; ++y) {
    const auto positionsOf = lens.Row(static_cast<float>(y));
    for (i64 x = 0; x < roi.width; x += 8) {
      Samples<T> samples = Locate<T, Channels>(src, positionsOf(ColumnsFrom<kPixelOfLane<Channels>>(x)), limits);
      if (roi.width - x < 8) samples.inside &= LanesOfFirst<Channels>(roi.width - x);
      if (samples.inside == 0) continue;  // which is always so if the source lacks a second row or column
      if constexpr (Channels == 1) {
        SampleGray(samples, src.step, dst[y] + x);
      } else {
        SampleColour(samples, src.step, dst[y] + 3 * x, firstLeftToRight - x);
      }
    }
  }
}

// The lens's constants round to nearest, whatever the caller's mode; only the rows round toward zero.
[[gnu::noinline]] RadialLens LensToNearest(const Camera& camera, RadialRecipe recipe) {
  const FloatStateGuard nearest(mxcsr::kRounding, mxcsr::kRoundToNearest);
  RadialLens lens(camera, recipe);
  Settle(lens);
  return lens;
}

template <typename T, int Channels>
Status UndistortRadial(Rows<const T> src, Rows<T> dst, ImageSize roi, const Camera& camera, bool buffered) {
  if (const Status status = CheckCamera(camera, roi, Channels, src, dst)) return status;

  const RadialRecipe ifBuffered = kIs<T, float> ? RadialRecipe::kBufferedFloat : RadialRecipe::kBufferedInteger;
  RadialLens lens = LensToNearest(camera, buffered ? ifBuffered : RadialRecipe::kUnbuffered);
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
