// The Harris response and line suppression, which differ only in what they make of a pixel's structure matrix.
// The order of those last operations is part of the result.

#include "features/harris/plan.h"
#include "features/harris/worker.h"
#include "vyxkq/corners.h"

namespace vyx {
namespace {

// The tests from the filter type to the steps. Only the gradient filters cannot work with a step of zero.
template <typename T, typename... Others>
Status CheckSettings(const HarrisSettings<T>& settings, bool borderAccepted, Rows<const T> src,
                     Rows<Others>... others) {
  if (!IsOneOf(settings.filter, GradientFilterSobel, GradientFilterScharr, GradientFilterCentral))
    return StatusBadFilterType;
  // Sobel takes either mask size; Scharr and the central difference take only 3x3.
  if (settings.mask != MaskSize3x3 && (settings.mask != MaskSize5x5 || settings.filter != GradientFilterSobel))
    return StatusBadMaskSize;
  if (!borderAccepted) return StatusBadBorder;
  // A window below 1 shares its status with an empty region.
  if (settings.window < 1) return StatusBadSize;
  // The central difference accepts a source step of 0, the other two filters need at least 1. The
  // remaining images may have a step of 0 but not a negative one.
  if (src.step < (settings.filter == GradientFilterCentral ? 0 : 1) || ((others.step < 0) || ...)) return StatusBadStep;
  return StatusOk;
}

// Calls finish(means, rectangle) for each strip and tile.
template <typename T, typename Finish>
void ForEachAveragedPiece(Rows<const T> src, ImageSize roi, BorderType border, const HarrisSettings<T>& settings,
                          Finish finish) {
  // All pieces use the same settings.buffer, and the means lie in it. So finish has to be done
  // with them before it returns, and pieces cannot run side by side.
  ForEachStripAndTile(roi, settings.mask, settings.window, kDataType<T>, border, [&](ImageRect rect, BorderType sides) {
    finish(HarrisGeneral(src.From(rect.x, rect.y), {rect.width, rect.height}, sides, settings), rect);
  });
}

// Computes (ac - (k * trace^2 + b^2)) * scale, where a and c are the diagonal of the matrix and b
// the element beside it. With a = 4, c = 2, b = 1, k = 0.04 and scale 1, the trace is 6 and the
// result 8 - (1.44 + 1) = 5.56.
[[gnu::flatten]] void HarrisResponse(const StructureMatrix& means, Rows<float> dst, ImageRect rect, float k,
                                     float scale) {
  for (i64 y = 0; y < rect.height; ++y) {
    float* const out = dst[rect.y + y] + rect.x;
    means.ForEachBlockOfRow(y, rect.width, [=](i64 x, F32x8 a, F32x8 b, F32x8 c, auto lanes) {
      const F32x8 trace = c + a;
      // The two subtracted terms are added first. Taking them from the product one by one would
      // round differently.
      Store(out + x, (c * a - (trace * trace * k + b * b)) * scale, lanes);
    });
  }
}

// After HarrisGeneral, serves as LineSuppressionGeneral and LineSuppressionTile.
[[gnu::flatten]] void SuppressLines(const StructureMatrix& means, Rows<const u8> features, Rows<u8> dst, ImageRect rect,
                                    float threshold) {
  // A pixel lies on a line if trace^2 > threshold * determinant; it then becomes 0, and otherwise
  // keeps its feature byte. With threshold 10, a = 10, c = 1 and b = 0 give 121 > 100, a line,
  // while a = c = 1 gives 4 > 10, which is false. A flat area compares 0 > 0 and keeps its
  // feature.
  for (i64 y = 0; y < rect.height; ++y) {
    const u8* const in = features[rect.y + y] + rect.x;
    u8* const out = dst[rect.y + y] + rect.x;
    means.ForEachBlockOfRow(y, rect.width, [=](i64 x, F32x8 a, F32x8 b, F32x8 c, auto lanes) {
      const F32x8 trace = a + c;
      const __m256i isLine = _mm256_castps_si256(Greater(trace * trace, (a * c - b * b) * threshold));
      // Narrows eight masks of 32 bits to 16 bits. Signed saturation keeps -1 and 0 as they are.
      // The halves are taken apart first because a 256-bit pack works within each half and would
      // leave the pixels out of order.
      const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(isLine), _mm256_extractf128_si256(isLine, 1));
      // The second pack brings the masks to bytes, of which the low eight count. The and-not then
      // clears the feature bytes whose mask is set.
      StoreBits(out + x, _mm_andnot_si128(_mm_packs_epi16(words, words), LoadBits(in + x, lanes)), lanes);
    });
  }
}

// The border value and k are not tested, and the first test that fails decides the status.
template <typename T>
Status HarrisCorner(Rows<const T> src, Rows<float> dst, ImageSize roi, float k, float scale, BorderType border,
                    const HarrisSettings<T>& settings) {
  if (AnyNull(src, dst, settings.buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  if (const Status status = CheckSettings(settings, IsFilterBorder(border), src, dst)) return status;
  // Pieces are finished one after another, and each reads source pixels beyond its own edges. In
  // place, an earlier piece would already have replaced some of them with responses.
  if (kIs<T, float> && static_cast<const void*>(src.first) == dst.first) return StatusInPlaceRefused;

  // Turns the response of the means into that of the sums.
  const double area = static_cast<double>(settings.window) * settings.window;
  // The response is of degree two in the matrix, so sums that are area times the means give area^2
  // times the response. A window of 3 has area 9 and a factor of 81. The product is formed in
  // double, where a large window cannot overflow an int, and rounded once.
  const auto sumScale = static_cast<float>(scale * (area * area));
  ForEachAveragedPiece(src, roi, border, settings, [&](const StructureMatrix& means, ImageRect rect) {
    HarrisResponse(means, dst, rect, k, sumScale);
  });
  return StatusOk;
}

// Takes the same path as HarrisCorner up to the means, but refuses a mirror border as well.
Status LineSuppression(Rows<const u8> src, Rows<const u8> features, Rows<u8> dst, ImageSize roi, float threshold,
                       BorderType border, const HarrisSettings<u8>& settings) {
  if (AnyNull(src, features, dst, settings.buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  const bool borderAccepted = IsFilterBorder(border) && BorderKind(border) != BorderMirror;
  if (const Status status = CheckSettings(settings, borderAccepted, src, features, dst)) return status;
  if (features.first == dst.first) return StatusInPlaceRefused;

  // No factor for the window's area is needed here: both sides of the comparison are of degree
  // two, so it would cancel out.
  ForEachAveragedPiece(src, roi, border, settings, [&](const StructureMatrix& means, ImageRect rect) {
    SuppressLines(means, features, dst, rect, threshold);
  });
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// The filter and the border type are not asked for, so one size has to serve all of them. The
// region, mask, window and data type should be those of the later call.
Status vyxiHarrisCornerGetBufferSize(ImageSize roiSize, MaskSizeCode maskSize, int avgWindow, DataType dataType,
                                     int numChannels, int* pBufferSize) {
  return HarrisGetBufferSize(roiSize, maskSize, avgWindow, dataType, numChannels, pBufferSize);
}

// The same size as for the Harris response, since both functions cut the region alike and keep the
// same planes.
Status vyxiLineSuppressionGetBufferSize(ImageSize roiSize, MaskSizeCode maskSize, int avgWindow, DataType dataType,
                                        int numChannels, int* pBufferSize) {
  return HarrisGetBufferSize(roiSize, maskSize, avgWindow, dataType, numChannels, pBufferSize);
}

// The last braces fill HarrisSettings by position: filter, mask, window, border value, buffer. A
// new member there has to keep this order.
Status vyxiHarrisCorner_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                  GradientFilterType filterType, MaskSizeCode maskSize, int avgWindow, float k,
                                  float scale, BorderType borderType, uint8_t borderValue, uint8_t* pBuffer) {
  return HarrisCorner<u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, k, scale, borderType,
                          {filterType, maskSize, avgWindow, borderValue, pBuffer});
}

// Here source and destination pixels have the same type, and equal pointers are refused.
Status vyxiHarrisCorner_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                GradientFilterType filterType, MaskSizeCode maskSize, int avgWindow, float k,
                                float scale, BorderType borderType, float borderValue, uint8_t* pBuffer) {
  return HarrisCorner<float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, k, scale, borderType,
                             {filterType, maskSize, avgWindow, borderValue, pBuffer});
}

// The source gives the gradients, while pFeature holds the map that is thinned out into pDst.
Status vyxiLineSuppression_8u_C1R(const uint8_t* pSrc, int srcStep, const uint8_t* pFeature, int featureStep,
                                  uint8_t* pDst, int dstStep, ImageSize roiSize, GradientFilterType filterType,
                                  MaskSizeCode maskSize, int avgWindow, float threshold, BorderType borderType,
                                  uint8_t borderValue, uint8_t* pBuffer) {
  return LineSuppression({pSrc, srcStep}, {pFeature, featureStep}, {pDst, dstStep}, roiSize, threshold, borderType,
                         {filterType, maskSize, avgWindow, borderValue, pBuffer});
}
