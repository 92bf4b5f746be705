// Mean and standard deviation.

#include <cmath>

#include "statistics/exact_sums.h"
#include "statistics/float_moments.h"
#include "vyxkq/statistics.h"

namespace vyx::statistics {
namespace {

// Handed to CheckMeasured by both Mean and MeanStdDev, so the two order their mask step check
// alike for a given pixel type. Only u16 differs from the rest. The norms choose their own value
// by operation, not by type.
template <typename T>
constexpr MaskStep kMaskStep = kIs<T, u16> ? MaskStep::kAfterAlignment : MaskStep::kBeforeAlignment;

// Feeds one row to one or more accumulators in a single pass. AccumulateRow asks for the pixels at
// x and passes on how many lanes are wanted, so the end of a row needs no code here. Unselected
// pixels arrive as zero and add nothing to a sum or a sum of squares.
template <typename T, int Channels>
VYX_INLINE void AccumulateSelected(const Channel<T, Channels>& src, auto mask, i64 y, i64 width, auto&... sums) {
  AccumulateRow<T>(
      width, [&](i64 x, auto lanes) { return SelectedBlock(src, mask, x, y, lanes); }, sums...);
}

// The integer counterpart of the float overloads in float_moments.h. The std::integral constraint
// keeps it out of the way when Mean calls MaskedSum with a float channel.
template <std::integral T, int Channels>
[[gnu::flatten]] double MaskedSum(const Channel<T, Channels> src, Mask mask, ImageSize roi) {
  // One accumulator runs through all rows, so the total stays a whole number and is rounded once,
  // in AsDouble.
  ExactSum<T> sum;
  for (i64 y = 0; y < roi.height; ++y) AccumulateSelected(src, mask, y, roi.width, sum);
  return AsDouble(sum.total());
}

// With a mask, serves as MaskedMoments_8u.
template <int Channels>
[[gnu::flatten]] Moments MomentsOf(const Channel<u8, Channels> src, auto mask, ImageSize roi) {
  // Both accumulators see the same blocks, so the pixels are loaded and masked once for the two
  // totals.
  ExactSum<u8> sum;
  ExactSumOfSquares<u8> squares;
  for (i64 y = 0; y < roi.height; ++y) AccumulateSelected(src, mask, y, roi.width, sum, squares);
  return {AsDouble(sum.total()), AsDouble(squares.total())};
}

// The squares of 16u pixels pass 2^53 on large images, so it shows where they are rounded. They go through the sum of
// (u - 32768)^2 over the whole region, in which a pixel that is not selected counts as u = 0. This is that sum's excess
// over the sum of u^2.
i128 OffsetExcess(i128 sum, i64 pixels) { return i128{pixels} * (1 << 30) - sum * 65536; }

// The offset sum is rounded for each row without a mask, and once with one.
template <int Channels, typename Selection>
[[gnu::flatten]] Moments MomentsOf(const Channel<u16, Channels> src, Selection mask, ImageSize roi) {
  // Handles one channel with or without a mask, and three channels without one. Three channels
  // with a mask go to the non-template overload below, which overload resolution prefers.
  i128 sum = 0, exactOffsetSum = 0;
  double offsetSum = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    // These start afresh in each row because the row's own offset total is what gets rounded
    // below.
    ExactSum<u16> rowSum;
    ExactSumOfSquares<u16> rowSquares;
    AccumulateSelected(src, mask, y, roi.width, rowSum, rowSquares);
    // Since (u - 32768)^2 = u^2 - 65536u + 2^30, this is the row's offset sum, still exact. For
    // pixels 1 and 3 it is 10 + 2^31 - 4 * 65536 = 2147221514, which equals 32767^2 + 32765^2.
    const i128 row = rowSquares.total() + OffsetExcess(rowSum.total(), roi.width);
    sum += rowSum.total();
    exactOffsetSum += row;
    offsetSum += AsDouble(row);
  }
  // Replaces the total rounded row by row with the one rounded once. Both were gathered in the
  // loop, so only this line tells the two forms apart.
  if (kIs<Selection, Mask>) offsetSum = AsDouble(exactOffsetSum);
  // Taking the excess off again turns the offset sum back into the sum of u^2. The excess is
  // computed exactly and rounded on its own before the addition, which is part of the result's
  // last bits.
  return {AsDouble(sum), AsDouble(-OffsetExcess(sum, i64{roi.width} * roi.height)) + offsetSum};
}

// This form rounds at every pixel: in whole blocks of 16, even and odd pixels each have a double of their own.
// The loop serves as MaskedMoments_16u, and what follows it as MaskedOffsetMoments_16u.
[[gnu::flatten]] Moments MomentsOf(const Channel<u16, 3> src, Mask mask, ImageSize roi) {
  ExactSum<u16> sum;
  __m128d squares = {};
  for (i64 y = 0; y < roi.height; ++y) {
    AccumulateSelected(src, mask, y, roi.width, sum);
    i64 x = 0;
    // Blocks of eight are taken only in pairs. With a width of 24, columns 0 to 15 go through here
    // and 16 to 23 go one by one below, although another block of eight would fit.
    for (; x < roi.width / 16 * 16; x += 8) {
      const __m128i block = SelectedBlock(src, mask, x, y);
      // Both halves are widened with zeros, so a pixel such as 40000 does not turn negative.
      for (const I32x4 half : {I32x4{_mm_cvtepu16_epi32(block)}, I32x4{_mm_unpackhi_epi16(block, __m128i{})}}) {
        const F64x4 terms = ToDouble(half) * ToDouble(half);
        // Adds pixels 0 and 1, then 2 and 3, so lane 0 collects the even pixels and lane 1 the odd
        // ones. Each square is below 2^32 and exact; the rounding happens in these two additions,
        // whose order must stay.
        squares = (squares + _mm256_castpd256_pd128(terms)) + _mm256_extractf128_pd(terms, 1);
      }
    }
    // The rest of the row goes to lane 0, even and odd columns alike. The leading 1.0 makes the
    // product a double one: 65535 * 65535 would not fit the int that u16 promotes to.
    for (; x < roi.width; ++x)
      if (IsSelected(mask, x, y)) squares[0] += 1.0 * src.At(x, y) * src.At(x, y);
  }
  const i64 pixels = i64{roi.width} * roi.height;
  // Here the excess is built from separately rounded parts, while the return statement rounds it
  // as a whole. The two need not cancel to the last bit, so they must not be simplified away.
  const double offsetSum =
      (AsDouble(OffsetExcess(0, pixels)) - 65536 * AsDouble(sum.total())) + (squares[0] + squares[1]);
  return {AsDouble(sum.total()), AsDouble(-OffsetExcess(sum.total(), pixels)) + offsetSum};
}

// Works only for the four combinations instantiated at the end of float_moments.cpp: one or three
// channels, each with Mask or EveryPixel.
template <int Channels, typename Selection>
Moments MomentsOf(const Channel<float, Channels>& src, Selection mask, ImageSize roi) {
  return FloatMoments<Channels, Selection>::Of(src, mask, roi);
}

template <typename T, int Channels>
Status Mean(Rows<const T> rows, Mask mask, ImageSize roi, int coi, double* mean) {
  // Tested before everything else, so a null result pointer is reported ahead of any other bad
  // argument. On failure *mean is left as it was.
  if (mean == nullptr) return StatusNullPointer;
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, kMaskStep<T>, rows)) return status;

  // With no pixel selected the mean is 0 with StatusOk, which avoids 0 / 0 and skips the sum.
  const i64 count = CountSelected(mask, roi);
  *mean = count == 0 ? 0.0 : MaskedSum(Channel<T, Channels>(rows, coi - 1), mask, roi) / static_cast<double>(count);
  return StatusOk;
}

template <typename T, int Channels, typename Selection>
Status MeanStdDev(Rows<const T> rows, Selection mask, ImageSize roi, int coi, double* meanOut, double* deviationOut) {
  // There is no null test for the outputs, since either may be left out.
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, kMaskStep<T>, rows)) return status;

  // These values stand if no pixel is selected.
  double mean = 0, deviation = 0;
  if (const auto count = static_cast<double>(CountSelected(mask, roi)); count > 0) {
    const Channel<T, Channels> src(rows, coi - 1);
    const Moments moments = MomentsOf(src, mask, roi);
    // Multiplies by the reciprocal where Mean divides, so the two can differ in the last bit: 49 *
    // (1.0 / 49) is just below 1.
    mean = moments.sum * (1 / count);
    // The mean of the squares less the square of the mean: pixels 2 and 4 give 20 / 2 - 3 * 3 = 1.
    // For nearly constant images rounding can push this below zero, and std::abs keeps the root
    // from being NaN.
    deviation = std::sqrt(std::abs(moments.squares * (1 / count) - mean * mean));

    // Where the mean dwarfs the deviation, single-precision squares have lost most of it.
    if constexpr (kIs<T, float>) {
      // A second pass is made when the variance is under 5% of the squared mean. With a mean of
      // 10, a deviation of 2 qualifies (5 > 4) and one of 3 does not.
      if (deviationOut != nullptr && (mean * mean) * 0.05 > deviation * deviation)
        deviation = std::sqrt(
            FloatMoments<Channels, Selection>::CentredSumSq(src, mask, roi, static_cast<float>(mean)) / count);
    }
  }
  if (meanOut != nullptr) *meanOut = mean;
  if (deviationOut != nullptr) *deviationOut = deviation;
  return StatusOk;
}

}  // namespace
}  // namespace vyx::statistics

using namespace vyx;
using namespace vyx::statistics;

Status vyxiMean_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                        double* pMean) {
  return Mean<u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean);
}

Status vyxiMean_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                         int coi, double* pMean) {
  return Mean<u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean);
}

Status vyxiMean_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                         double* pMean) {
  return Mean<u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean);
}

Status vyxiMean_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                          int coi, double* pMean) {
  return Mean<u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean);
}

Status vyxiMean_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                         double* pMean) {
  return Mean<float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean);
}

// The three-channel float sum runs in double precision throughout, unlike the one-channel form.
Status vyxiMean_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                          int coi, double* pMean) {
  return Mean<float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean);
}

Status vyxiMean_StdDev_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, double* pMean, double* pStdDev) {
  return MeanStdDev<u8, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                               double* pMean, double* pStdDev) {
  return MeanStdDev<u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_8u_C3CR(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                               double* pStdDev) {
  return MeanStdDev<u8, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMean, pStdDev);
}

Status vyxiMean_StdDev_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                int coi, double* pMean, double* pStdDev) {
  return MeanStdDev<u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean, pStdDev);
}

Status vyxiMean_StdDev_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, double* pMean, double* pStdDev) {
  return MeanStdDev<u16, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                ImageSize roiSize, double* pMean, double* pStdDev) {
  return MeanStdDev<u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_16u_C3CR(const uint16_t* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                                double* pStdDev) {
  return MeanStdDev<u16, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMean, pStdDev);
}

Status vyxiMean_StdDev_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                 ImageSize roiSize, int coi, double* pMean, double* pStdDev) {
  return MeanStdDev<u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean, pStdDev);
}

// The walk over the pixels depends on the size and alignment of the image, so equal pixels at
// another address may give other last bits.
Status vyxiMean_StdDev_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, double* pMean, double* pStdDev) {
  return MeanStdDev<float, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                double* pMean, double* pStdDev) {
  return MeanStdDev<float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMean, pStdDev);
}

Status vyxiMean_StdDev_32f_C3CR(const float* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                                double* pStdDev) {
  return MeanStdDev<float, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMean, pStdDev);
}

Status vyxiMean_StdDev_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                 int coi, double* pMean, double* pStdDev) {
  return MeanStdDev<float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMean, pStdDev);
}
