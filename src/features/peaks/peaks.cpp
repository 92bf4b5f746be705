// Local extrema. Only blocks in which some magnitude passes the threshold look at their neighbours.

#include <bit>

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/vector.h"
#include "vyxkq/corners.h"

namespace vyx {
namespace {

// Around each of the lanes' pixels.
template <typename T, typename Lanes>
Vector<T> RowMax3(const T* pixels, Lanes lanes) {
  // The loads to either side reach one pixel beyond the block, so the caller must keep a column
  // free at both ends; a border of at least 1 does that.
  return Max(Max(Load(pixels - 1, lanes), Load(pixels + 1, lanes)), Load(pixels, lanes));
}

template <typename T, typename Lanes>
Vector<T> RowMin3(const T* pixels, Lanes lanes) {
  return Min(Min(Load(pixels - 1, lanes), Load(pixels + 1, lanes)), Load(pixels, lanes));
}

// A bit for each lane. The magnitude of the lowest integer wraps to itself, and so passes no threshold.
u32 Exceeds(F32x8 value, float threshold) { return LaneBits(Greater(Abs(value), Splat(threshold))); }
u32 Exceeds(I32x4 value, i32 threshold) { return LaneBits(Greater(I32x4{_mm_abs_epi32(value)}, Splat(threshold))); }

u32 Matches(I32x4 a, I32x4 b) { return LaneBits(Equal(a, b)); }
u32 Matches(F32x8 a, F32x8 b) {
  // Differences up to the smallest normal float count as equal. An infinity never matches, because
  // infinity minus itself is NaN and the ordered comparison rejects that.
  return LaneBits(_mm256_cmp_ps(Abs(a - b), Splat(std::numeric_limits<float>::min()), _CMP_LE_OQ));
}

// A bit for each peak among the first pixels of `image`.
template <typename T, typename Lanes>
u32 PeaksOfBlock(Rows<const T> image, T threshold, bool diagonals, Lanes lanes) {
  const Vector<T> value = Load(image[0], lanes);
  // A short last block has fewer pixels than the vector has lanes, and the mask drops the rest: a
  // count of 3 keeps bits 0 to 2.
  const u32 strong = Exceeds(value, threshold) & ((1U << lanes.count) - 1);
  if (strong == 0) return 0;

  // The pixel itself takes part in both extrema, so it matches one exactly when no neighbour goes
  // beyond it. Equal neighbours on a plateau are therefore all reported.
  Vector<T> highest = RowMax3(image[0], lanes), lowest = RowMin3(image[0], lanes);
  for (const T* row : {image[-1], image[1]}) {
    highest = Max(diagonals ? RowMax3(row, lanes) : Load(row, lanes), highest);
    lowest = Min(diagonals ? RowMin3(row, lanes) : Load(row, lanes), lowest);
  }
  // Positive values must be maxima and the others minima. With threshold 5, a -7 among neighbours
  // of -3 is strong, equals the lowest and is a peak; a 7 beside a 9 is not.
  return strong & Matches(value, Select(Greater(value, Splat(T{0})), highest, lowest));
}

template <typename T>
[[gnu::flatten]] Status FindPeaks3x3(Rows<const T> src, ImageSize roi, T threshold, ImagePoint* peaks, int capacity,
                                     int* count, NormType norm, int border, const u8* buffer) {
  if (AnyNull(src, peaks, count, buffer)) return StatusNullPointer;
  if (IsEmpty(roi) || capacity < 1 || border < 1) return StatusBadSize;
  // A border of exactly half the smaller side passes and finds nothing: with 6 rows and a border
  // of 3, the loop over y starts at 3 and ends before 3.
  if (static_cast<float>(border) > 0.5f * static_cast<float>(std::min(roi.width, roi.height))) return StatusBadSize;
  if (AnyStepShorterThan(roi.width, src)) return StatusBadStep;
  if (AnyStepMisaligned(src)) return StatusMisalignedStep;
  if (!IsOneOf(norm, NormInf, NormL1)) return StatusBadArgument;

  int found = 0;
  // Peaks come out row by row and left to right, so a full list holds the first ones in that
  // order, not the strongest. The status is then still StatusOk.
  for (int y = border; y < roi.height - border && found < capacity; ++y) {
    ForEachBlock<kLanes<T>>(roi.width - 2 * i64{border}, [&](i64 offset, auto lanes) {
      const int x = border + static_cast<int>(offset);
      // Each round takes the lowest set bit and clears it: bits 0110 at x = 8 give columns 9 and
      // 10. Capacity is tested here too, since one block can hold several peaks.
      for (u32 bits = PeaksOfBlock(src.From(x, y), threshold, norm == NormInf, lanes); bits != 0 && found < capacity;
           bits &= bits - 1)
        peaks[found++] = {x + std::countr_zero(bits), y};
    });
  }
  *count = found;
  return StatusOk;
}

// Eight rows, though the search keeps its extrema in registers. Callers size other buffers by this figure.
Status FindPeaks3x3GetBufferSize(int width, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (width < 1) return StatusBadSize;
  // In 64 bits, so that a large width cannot overflow before the size is reported. A width of 100
  // gives 3360 / 128 = 26, and 26 * 128 + 32 = 3360 bytes.
  return ReportSize((32 * i64{width} + 160) / 128 * 128 + 32, size);
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFindPeaks3x3GetBufferSize_32s_C1R(int roiWidth, int* pBufferSize) {
  return FindPeaks3x3GetBufferSize(roiWidth, pBufferSize);
}

Status vyxiFindPeaks3x3GetBufferSize_32f_C1R(int roiWidth, int* pBufferSize) {
  return FindPeaks3x3GetBufferSize(roiWidth, pBufferSize);
}

Status vyxiFindPeaks3x3_32s_C1R(const int32_t* pSrc, int srcStep, ImageSize roiSize, int32_t threshold,
                                ImagePoint* pPeak, int maxPeakCount, int* pPeakCount, NormType norm, int border,
                                uint8_t* pBuffer) {
  return FindPeaks3x3<i32>({pSrc, srcStep}, roiSize, threshold, pPeak, maxPeakCount, pPeakCount, norm, border, pBuffer);
}

Status vyxiFindPeaks3x3_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float threshold, ImagePoint* pPeak,
                                int maxPeakCount, int* pPeakCount, NormType norm, int border, uint8_t* pBuffer) {
  return FindPeaks3x3<float>({pSrc, srcStep}, roiSize, threshold, pPeak, maxPeakCount, pPeakCount, norm, border,
                             pBuffer);
}
