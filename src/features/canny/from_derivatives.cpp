// The Canny detector for callers who bring their own derivatives.

#include "core/byte_count.h"
#include "features/canny/magnitude_row.h"
#include "vyxkq/canny.h"

namespace vyx {
namespace {

// Tests only the upper end: 2147483647 passes, 2147483648 does not, and a negative value is left
// to the checks that follow.
constexpr bool AnyBeyond32Bits(auto... values) { return ((values > kHighest<i32>) || ...); }

template <typename Int>
Status CannyGetSize(ImageSizeL roi, Int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (AnyBeyond32Bits(roi.width, roi.height)) return StatusSizeOverflow;
  if (IsEmpty(roi)) return StatusBadSize;

  // The ring, then a byte of the map and an element of the stack for each cell.
  const int stackElement = std::max(roi.width, roi.height) <= 65532 ? 4 : 8;
  // For 640 x 480 this is 642 * 482 * 5 + 10240 + 160 = 1557620 bytes. Four-byte stack elements
  // are enough up to a side of 65532, as the ringed map then has at most 65534 * 65534 =
  // 4294705156 cells, which is below 2^32.
  return ReportSize(ByteCount(roi.width + 2) * (roi.height + 2) * (1 + stackElement) + 16 * roi.width + 160, size);
}

// The last width % 4 columns of 16s derivatives multiply in double precision, and compare their magnitudes with the
// high threshold as floats. Callers rely on these results.
CannyDirection DirectionAtRowEnd(int dx, int dy) {
  const auto rise = static_cast<float>(std::abs(dy));
  // The product is rounded to float only after the multiplication. Both slope tests are strict, so
  // a tie goes to a diagonal, and so does dx = dy = 0.
  if (rise > static_cast<float>(std::abs(dx) * kCannySteepSlope)) return kCannyVertical;
  if (rise < static_cast<float>(std::abs(dx) * kCannyShallowSlope)) return kCannyHorizontal;
  return (dx < 0) != (dy < 0) ? kCannyAntiDiagonal : kCannyDiagonal;
}

// Raises level for as long as the next one, rounded to float, is still within high. Above 2^24
// floats skip integers: with level and high both 16777216, 16777217 rounds back to 16777216, so
// the result is 16777217. The bound on level keeps level + 1 from overflowing.
CannyLevel HighAtRowEnd(CannyLevel level, float high) {
  while (level < kHighest<CannyLevel> && static_cast<float>(level + 1) <= high) ++level;
  return level;
}

enum class AtLowThreshold { kCut, kPass };

template <CannyMeasure Measure, typename T>
void CannyWorker(Rows<const T> dx, Rows<const T> dy, Rows<u8> dst, ImageSizeL roi, float low, float high,
                 AtLowThreshold atLow, u8* buffer) {
  const auto levelOf = CannyLevelOf<T, Measure>;
  // Low and high must already be in the units of Measure. kPass lowers the low level by one, say
  // from 50 to 49, so that a magnitude at the threshold itself gets through. The third level, for
  // the row end, can differ from the second only for i16.
  const CannyThresholds thresholds = {levelOf(low) - (atLow == AtLowThreshold::kPass ? 1 : 0), levelOf(high),
                                      kIs<T, i16> ? HighAtRowEnd(levelOf(high), high) : levelOf(high)};
  CannySweep(roi, thresholds, dst, buffer, [&](i64 y, CannyLevel* levels, u8* directions, u8* /*spare*/) {
    CannyMagnitudeRow<Measure>(dx[y], dy[y], levels, directions, roi.width, thresholds.low);
    if constexpr (kIs<T, i16>) {
      // Has to follow CannyMagnitudeRow, whose directions it replaces. At width 10 it redoes
      // columns 8 and 9, at width 8 none, and below 4 the whole row.
      for (i64 x = roi.width - roi.width % 4; x < roi.width; ++x) directions[x] = DirectionAtRowEnd(dx[y][x], dy[y][x]);
    }
  });
}

template <typename T>
Status Canny(Rows<const T> dx, Rows<const T> dy, Rows<u8> dst, ImageSizeL roi, float low, float high, GradientNorm norm,
             u8* buffer, AtLowThreshold atLow = AtLowThreshold::kCut) {
  if (AnyNull(dx, dy, dst, buffer)) return StatusNullPointer;
  if (AnyBeyond32Bits(roi.width, roi.height, dx.step, dy.step, dst.step)) return StatusSizeOverflow;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(roi.width, dx, dy, dst)) return StatusBadStep;
  if (AnyStepMisaligned(dx, dy)) return StatusMisalignedStep;
  // Tests the thresholds as given, before the L2 branch squares them and loses their sign.
  if (AreCannyThresholdsRefused(low, high)) return StatusBadArgument;
  if (!IsOneOf(norm, GradientNormL1, GradientNormL2)) return StatusBadNorm;

  if (norm == GradientNormL1) {
    CannyWorker<CannyMeasure::kSum>(dx, dy, dst, roi, low, high, atLow, buffer);
  } else {
    // Squared thresholds spare the root: dx = 30 and dy = 40 give 2500, which compares with 50 *
    // 50.
    CannyWorker<CannyMeasure::kSquare>(dx, dy, dst, roi, low * low, high * high, atLow, buffer);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiCannyGetSize(ImageSize roiSize, int* pBufferSize) { return CannyGetSize(Widen(roiSize), pBufferSize); }

Status vyxiCannyGetSize_L(ImageSizeL roiSize, int64_t* pBufferSize) { return CannyGetSize(roiSize, pBufferSize); }

Status vyxiCanny_16s8u_C1R(const int16_t* pSrcDx, int srcDxStep, const int16_t* pSrcDy, int srcDyStep, uint8_t* pDst,
                           int dstStep, ImageSize roiSize, float lowThreshold, float highThreshold, uint8_t* pBuffer) {
  return Canny<i16>({pSrcDx, srcDxStep}, {pSrcDy, srcDyStep}, {pDst, dstStep}, Widen(roiSize), lowThreshold,
                    highThreshold, GradientNormL1, pBuffer);
}

Status vyxiCanny_32f8u_C1R(const float* pSrcDx, int srcDxStep, const float* pSrcDy, int srcDyStep, uint8_t* pDst,
                           int dstStep, ImageSize roiSize, float lowThreshold, float highThreshold, uint8_t* pBuffer) {
  // The one entry point that asks for kPass. vyxiCanny_32f8u_C1R_L keeps the default cut, so the
  // two can differ for a magnitude right at the low threshold.
  return Canny<float>({pSrcDx, srcDxStep}, {pSrcDy, srcDyStep}, {pDst, dstStep}, Widen(roiSize), lowThreshold,
                      highThreshold, GradientNormL1, pBuffer, AtLowThreshold::kPass);
}

Status vyxiCanny_16s8u_C1R_L(const int16_t* pSrcDx, int64_t srcDxStep, const int16_t* pSrcDy, int64_t srcDyStep,
                             uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize, float lowThreshold,
                             float highThreshold, GradientNorm norm, uint8_t* pBuffer) {
  return Canny<i16>({pSrcDx, srcDxStep}, {pSrcDy, srcDyStep}, {pDst, dstStep}, roiSize, lowThreshold, highThreshold,
                    norm, pBuffer);
}

Status vyxiCanny_32f8u_C1R_L(const float* pSrcDx, int64_t srcDxStep, const float* pSrcDy, int64_t srcDyStep,
                             uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize, float lowThreshold,
                             float highThreshold, GradientNorm norm, uint8_t* pBuffer) {
  return Canny<float>({pSrcDx, srcDxStep}, {pSrcDy, srcDyStep}, {pDst, dstStep}, roiSize, lowThreshold, highThreshold,
                      norm, pBuffer);
}
