// The down layer: smooths the rows that the destination needs, one at a time, and samples them at multiples of the
// rate.
#include "core/float_block.h"
#include "pyramid/down/kernels.h"

namespace vyx::pyramid {
namespace {

// The route of sources that are no larger than the kernel: a direct sum, whose integer forms floor each product.
template <typename T>
struct PyramidDownFilterSmall {
  using Sum = std::conditional_t<kIs<T, float>, float, i64>;
  using RowValue = std::conditional_t<kIs<T, float>, float, i32>;

  static void Row(const DownFilter<T>& f, const T* src, float* dst) {
    for (i64 x = 0; x < f.width; x += f.stride) {
      for (i64 c = 0; c < f.channels; ++c) {
        Sum sum = 0;
        for (i64 d = -f.radius; d <= f.radius; ++d) {
          Sum product = Sum{f.taps[d]} * src[MirrorIndex(x + d, f.width) * f.channels + c];
          if constexpr (!kIs<T, float>) product >>= kRowShift<T>;
          sum += product;
        }
        WriteUnaligned(dst++, static_cast<RowValue>(sum));
      }
    }
  }

  static void Columns(const DownFilter<T>& f, i64 centre) {
    for (i64 x = 0; x < f.Length(); ++x) {
      Sum sum = 0;
      for (i64 d = -f.radius; d <= f.radius; ++d)
        sum += Sum{f.taps[d]} * ReadUnaligned<RowValue>(f.work.ring[centre + d] + x);
      if constexpr (!kIs<T, float>) {
        const i64 rounding = f.channels == 1 ? 1 << (kColumnShift<T> - 1) : 0;  // three channels floor
        sum = Saturate<Smoothed<T>>((sum + rounding) >> kColumnShift<T>);
      }
      f.work.line[x] = static_cast<float>(sum);
    }
  }
};

// The smoothed source, a row at a time from the top down. Each row lasts until the next is asked for.
template <typename T>
class PyramidDownFilter {
 public:
  PyramidDownFilter(const DownFilter<T>& filter, Rows<const T> src, i64 height, bool large)
      : filter_(filter), src_(src), height_(height), large_(large), next_(-filter.radius) {}

  const float* Row(i64 y) {
    const i64 centre = Advance(y);
    large_ ? PyramidDownFilterColumns(filter_, centre, static_cast<T*>(nullptr))
           : PyramidDownFilterSmall<T>::Columns(filter_, centre);
    return filter_.work.line;
  }

  // Row y as the destination holds it: `length` elements, which on the large route are filter.Length().
  void Finish(i64 y, T* dst, i64 length) {
    if (!large_) return StoreRow(dst, length, Row(y));
    PyramidDownFilterColumns(filter_, Advance(y), dst);
  }

 private:
  i64 Advance(i64 y) {
    return AdvanceRing(filter_.work.ring, height_, y, next_, [&](i64 row, float* slot, bool belowImage) {
      if (large_) return PyramidDownFilterRow(filter_, src_[row], slot, belowImage);
      PyramidDownFilterSmall<T>::Row(filter_, src_[row], slot);
    });
  }

  const DownFilter<T>& filter_;
  Rows<const T> src_;
  i64 height_;
  bool large_;
  i64 next_;
};

VYX_INLINE F32x8 Truncate(F32x8 value) { return _mm256_round_ps(value, _MM_FROUND_TO_ZERO); }
VYX_INLINE F32x4 Truncate(F32x4 value) { return _mm_round_ps(value, _MM_FROUND_TO_ZERO); }

// The integer types add a half and truncate, so a negative value can come out one higher.
template <typename T, typename V>
VYX_INLINE V Interpolate(V a, V b, V fraction) {
  if constexpr (kIs<T, float>) {
    return a + fraction * (b - a);
  } else {
    return Truncate((a + 0.5f) + fraction * (b - a));
  }
}

// Where a destination row or column lies in the source. On the last sample there is nothing to interpolate.
struct SamplePosition {
  i64 index;
  float fraction;
  bool isLast;

  SamplePosition(i64 i, float rate, i64 length) {
    const float position = static_cast<float>(i) * rate;
    index = std::min(static_cast<i64>(position), length - 1);
    fraction = position - static_cast<float>(index);
    isLast = index == length - 1;
  }
};

// For a filter that keeps only the even columns.
template <typename T>
void PyramidDownDecimate2(PyramidDownFilter<T>& smoothed, Rows<T> dst, i64 length, i64 height) {
  for (i64 y = 0; y < height; ++y) smoothed.Finish(2 * y, dst[y], length);
}

// float(first + i) in lane i, as a scalar conversion rounds it.
VYX_INLINE F32x8 LaneIndices(i64 first) {
  if (first <= kHighest<i32> - 8) {
    const I32x4 low = Splat(static_cast<i32>(first)) + I32x4{_mm_setr_epi32(0, 1, 2, 3)};
    return ToFloat(low, low + Splat<i32>(4));
  }
  F32x8 lanes;
  Unroll<8>([&](int i) { lanes[i] = static_cast<float>(first + i); });
  return lanes;
}

// Two neighbouring floats at each of four addresses, as (a0 b0 a1 b1) and (a2 b2 a3 b3).
VYX_INLINE F32x4 LoadPairs(const float* first, const float* second) {
  return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(first)),
                      reinterpret_cast<const __m64*>(second));
}

template <typename T, int Channels>
[[gnu::flatten]] void ResampleRow(const float* src, i64 srcWidth, float rate, float* dst, i64 dstWidth) {
  for (; dstWidth > 0 && SamplePosition(dstWidth - 1, rate, srcWidth).isLast; --dstWidth)
    std::copy_n(src + (srcWidth - 1) * Channels, Channels, dst + (dstWidth - 1) * Channels);

  // Eight positions at a time. None of them is the last sample, so a position's whole part is its index.
  for (i64 x = 0; x < dstWidth; x += 8) {
    const int count = static_cast<int>(std::min<i64>(8, dstWidth - x));
    const F32x8 position = LaneIndices(x) * rate, whole = Truncate(position), fraction = position - whole;
    alignas(32) float wholes[8];
    Store(wholes, whole);
    const float* samples[8];
    Unroll<8>([&](int i) { samples[i] = src + static_cast<i64>(wholes[std::min(i, count - 1)]) * Channels; });

    if constexpr (Channels == 1) {
      const F32x8 low = _mm256_set_m128(LoadPairs(samples[4], samples[5]), LoadPairs(samples[0], samples[1]));
      const F32x8 high = _mm256_set_m128(LoadPairs(samples[6], samples[7]), LoadPairs(samples[2], samples[3]));
      const F32x8 value = Interpolate<T>(F32x8{_mm256_shuffle_ps(low, high, 0x88)},
                                         F32x8{_mm256_shuffle_ps(low, high, 0xDD)}, fraction);
      count == 8 ? Store(dst + x, value) : Store(dst + x, value, Partial<8>{count});
    } else {
      // A pixel at a time, in four lanes whose last is of no use. Both loads end at the next sample's last channel.
      alignas(32) float fractions[8];
      Store(fractions, fraction);
      for (int i = 0; i < count; ++i) {
        const F32x4 a = _mm_loadu_ps(samples[i]), shifted = _mm_loadu_ps(samples[i] + 2);
        const F32x4 value =
            Interpolate<T>(a, F32x4{_mm_shuffle_ps(shifted, shifted, 0xF9)}, F32x4{_mm_broadcast_ss(fractions + i)});
        float* const to = dst + (x + i) * Channels;
        x + i + 1 < dstWidth ? Store(to, value) : Store(to, value, Partial<4>{3});
      }
    }
  }
}

// Vectorised at every size, so it is its own PyramidDownResampleKernel.
template <typename T, int Channels>
void PyramidDownResample(PyramidDownFilter<T>& smoothed, ImageSizeL srcRoi, Rows<float> resampled, float rate,
                         Rows<T> dst, ImageSizeL dstRoi) {
  i64 newest = -1;
  const auto resampledRow = [&](i64 y) -> const float* {
    if (y > newest) {
      ResampleRow<T, Channels>(smoothed.Row(y), srcRoi.width, rate, resampled[y % 2], dstRoi.width);
      newest = y;
    }
    return resampled[y % 2];
  };
  for (i64 y = 0; y < dstRoi.height; ++y) {
    const SamplePosition at(y, rate, srcRoi.height);
    const float* const upper = resampledRow(at.index);
    if (at.isLast) {
      StoreRow(dst[y], dstRoi.width * Channels, upper);
    } else {
      const float* const lower = resampledRow(at.index + 1);
      StoreRow(dst[y], dstRoi.width * Channels, [=](i64 x, auto lanes) {
        return Interpolate<T>(Load(upper + x, lanes), Load(lower + x, lanes), Splat(at.fraction));
      });
    }
  }
}

// The size that follows `roi` in the state's chain, if that has it.
template <typename Size>
const Size* FindNextLevel(const DownState<Size>& state, Size roi) {
  for (i64 i = 0; state.pRoiChain != nullptr && i < state.chainLength; ++i)
    if (IsSameSize(state.pRoiChain[i], roi)) return &state.pRoiChain[i + 1];
  return nullptr;
}

template <typename T, int Channels, typename Size>
Status PyramidLayerDown(Rows<const T> src, Size srcRoi, Rows<T> dst, Size dstRoi, PyramidLayerDownState* memory) {
  if (const Status status = CheckLayerImages<Channels>(src, srcRoi, dst, dstRoi, memory)) return status;
  const auto state = ReadUnaligned<DownState<Size>>(memory);
  if (!IsRate(state.rate)) return StatusBadArgument;
  const Size* const nextLevel = FindNextLevel(state, srcRoi);
  if (!IsSameSize(dstRoi, nextLevel != nullptr ? *nextLevel : CoarseSize(srcRoi, state.rate))) return StatusBadSize;
  if (nextLevel == nullptr && state.ready != 1) return StatusBadArgument;
  if (srcRoi.width > state.srcRoi.width || srcRoi.height > state.srcRoi.height) return StatusBadSize;

  const ImageSizeL from = {srcRoi.width, srcRoi.height}, to = {dstRoi.width, dstRoi.height};
  const bool large = IsLarge(from, state.kernelSize);
  const bool halves = double{state.rate} > 1.99998 && double{state.rate} < 2.00002 &&
                      IsSameSize(to, ImageSizeL{(from.width + 1) / 2, (from.height + 1) / 2});
  const i64 radius = state.kernelSize / 2;
  const DownFilter<T> filter = {.work = *state.pWork,
                                .taps = static_cast<const Tap<T>*>(state.pTaps) + radius,
                                .radius = radius,
                                .width = from.width,
                                .channels = Channels,
                                .stride = halves ? 2 : 1,
                                .wideForm = kIs<Size, ImageSizeL>};
  if constexpr (kIs<T, u8> && Channels == 1) {
    if (halves && large && radius == 2) {
      PyramidDownFilter5Decimate2_8u_C1R(filter, src, from.height, dst);
      return StatusOk;
    }
  }

  PyramidDownFilter<T> smoothed(filter, src, from.height, large);
  if (halves) {
    PyramidDownDecimate2(smoothed, dst, to.width * Channels, to.height);
  } else {
    PyramidDownResample<T, Channels>(smoothed, from, filter.work.resampled, state.rate, dst, to);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx;
using namespace vyx::pyramid;

Status vyxiPyramidLayerDown_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                   ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<u8, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                   ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<u8, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst, int dstStep,
                                    ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<u16, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst, int dstStep,
                                    ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<u16, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                    ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<float, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_32f_C3R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                    ImageSize dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<float, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerDown_32f_C1R_L(const float* pSrc, int64_t srcStep, ImageSizeL srcRoi, float* pDst,
                                      int64_t dstStep, ImageSizeL dstRoi, PyramidLayerDownState* pState) {
  return PyramidLayerDown<float, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}
