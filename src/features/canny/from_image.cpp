// The Canny detector with its own derivative filter. The derivatives exist one row at a time: each is filtered from a
// bordered copy of the three or five source rows around it, so thin regions and edge rows need no case of their own.

#include <numbers>

#include "core/border.h"
#include "features/canny/magnitude_row.h"
#include "filter/derivative/derivative.h"
#include "vyxkq/canny.h"

namespace vyx {
namespace {

constexpr bool IsSmall(ImageSize roi) { return roi.height < 4; }
constexpr bool IsThinnerThanMask(ImageSize roi, MaskSizeCode mask) {
  return std::min(roi.width, roi.height) <= 2 * MaskRadius(mask);
}

// Callers know these sizes, which are more than the sweep takes. The stack's share also holds what CannyBorderRow
// needs.
ByteCount CannyBorderBufferSize(ImageSize roi, MaskSizeCode mask) {
  const i64 w = roi.width, h = roi.height, frame = 2 * i64{MaskRadius(mask)};
  const ByteCount cells = ByteCount(w + frame) * (h + frame);
  ByteCount size = AlignUp(cells, 32) + AlignUp(16 * (w + frame), 32) + AlignUp(cells * 4, 32) + 64;
  if (IsThinnerThanMask(roi, mask)) size += AlignUp(cells, 32);
  return IsSmall(roi) ? std::max<ByteCount>(size, 13 * w * h + 4 * (w + 2) * (h + 2)) : size;
}

struct BorderedSource {
  Rows<const u8> pixels;
  ImageSize roi;
  GradientFilterType filter;
  MaskSizeCode mask;
  BorderType border;
  u8 borderValue;
};

// The derivatives of row y: right minus left, and lower minus upper. Followed by CannyMagnitudeRow, serves as
// CannyBorderRow3x3 and CannyBorderRow5x5.
void CannyBorderRow(const BorderedSource& src, int y, i16* dx, i16* dy, u8* spare) {
  const int width = src.roi.width;
  const Rows<const u8> window = DerivBorderBuildRows(src.pixels, src.roi, src.border, src.borderValue, {0, y, width, 1},
                                                     MaskRadius(src.mask), spare);
  const GradientOutputs<u8> outputs = {{dx, width * kSizeOf<i16>}, {dy, width * kSizeOf<i16>}};
  if (src.filter == GradientFilterScharr) {
    DerivScharrBorder<u8>(window, outputs, {width, 1}, src.mask, BorderInMemory, 0, spare);
  } else {
    DerivSobelBorder<u8>(window, outputs, {width, 1}, src.mask, BorderInMemory, 0, spare);
    WriteRun(dx, width, Stores::kOrdinary, [=](i64 x, auto lanes) { return Splat<i16>(0) - Load(dx + x, lanes); });
  }
}

// Small regions go by the angle, which can round the other way than the slopes: callers rely on these results.
CannyDirection CannyBorderSmallDirection(int dx, int dy) {
  auto angle = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (angle < 0) angle += std::numbers::pi_v<float>;
  const auto eighths = [](int n) { return static_cast<float>(n) * (std::numbers::pi_v<float> / 8); };
  if (angle < eighths(1) || angle > eighths(7)) return kCannyHorizontal;
  if (angle <= eighths(3)) return kCannyDiagonal;
  return angle < eighths(5) ? kCannyVertical : kCannyAntiDiagonal;
}

// Serves as CannyBorder3x3, CannyBorder5x5 and, below four rows, CannyBorderSmall.
template <CannyMeasure Measure>
void CannyBorderWorker(const BorderedSource& src, Rows<u8> dst, float low, float high, u8* buffer) {
  const auto levelOf = CannyLevelOf<i16, Measure>;
  const CannyThresholds thresholds = {levelOf(low), levelOf(high), levelOf(high)};
  const int width = src.roi.width;
  CannySweep(Widen(src.roi), thresholds, dst, buffer, [&](i64 y, CannyLevel* levels, u8* directions, u8* spare) {
    Scratch scratch(spare);
    i16* const dx = scratch.Take<i16>(width);
    i16* const dy = scratch.Take<i16>(width);
    CannyBorderRow(src, static_cast<int>(y), dx, dy, scratch.Rest());
    CannyMagnitudeRow<Measure>(dx, dy, levels, directions, width, thresholds.low);
    if (!IsSmall(src.roi)) return;
    for (int x = 0; x < width; ++x)
      if (levels[x] != 0) directions[x] = CannyBorderSmallDirection(dx[x], dy[x]);
  });
}

Status CannyBorder(const BorderedSource& src, Rows<u8> dst, float low, float high, GradientNorm norm, u8* buffer) {
  if (!IsFixedMask(src.mask) || (src.filter == GradientFilterScharr && src.mask != MaskSize3x3))
    return StatusBadMaskSize;
  if (AnyNull(src.pixels, dst, buffer)) return StatusNullPointer;
  if (IsEmpty(src.roi)) return StatusBadSize;
  if (!IsOneOf(src.filter, GradientFilterSobel, GradientFilterScharr)) return StatusBadArgument;
  if (!IsOneOf(norm, GradientNormL1, GradientNormL2) || AreCannyThresholdsRefused(low, high)) return StatusBadArgument;
  if (!IsFilterBorder(src.border) || BorderKind(src.border) == BorderMirror) return StatusBadBorder;
  const bool testsStep = IsSmall(src.roi) || (IsThinnerThanMask(src.roi, src.mask) && !IsAllInMemory(src.border));
  if (testsStep && AnyStepNotPositive(src.pixels)) return StatusBadStep;
  if (!CannyBorderBufferSize(src.roi, src.mask).Fits<int>()) return StatusSizeOverflow;

  if (norm == GradientNormL1) {
    CannyBorderWorker<CannyMeasure::kSum>(src, dst, low, high, buffer);
  } else {
    CannyBorderWorker<CannyMeasure::kRoot>(src, dst, low, high, buffer);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiCannyBorderGetSize(ImageSize roiSize, GradientFilterType /*filterType*/, MaskSizeCode mask,
                              DataType /*dataType*/, int* pBufferSize) {
  if (pBufferSize == nullptr) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;
  return ReportSize(CannyBorderBufferSize(roiSize, mask), pBufferSize);
}

Status vyxiCannyBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                              GradientFilterType filterType, MaskSizeCode mask, BorderType borderType,
                              uint8_t borderValue, float lowThreshold, float highThreshold, GradientNorm norm,
                              uint8_t* pBuffer) {
  return CannyBorder({{pSrc, srcStep}, roiSize, filterType, mask, borderType, borderValue}, {pDst, dstStep},
                     lowThreshold, highThreshold, norm, pBuffer);
}
