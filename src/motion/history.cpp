/*
 * Keeps, for each pixel, the time at which the silhouette last covered it. UpdateMotionHistory
 * writes the stamp where the silhouette is nonzero and elsewhere clears times below stamp -
 * duration to +0.0, eight pixels at a time. For integer silhouettes and a limit of exactly +0.0, a
 * second pass over the ends of the rows turns -0.0 into +0.0 as well.
 */
#include <bit>

#include "core/checks.h"
#include "core/float_block.h"
#include "motion/elementwise.h"
#include "vyxkq/motion.h"

namespace vyx {
namespace {

// Outside the whole 32-byte blocks of a row, the integer forms hold -0.0 to be below a limit of +0.0. In a row that
// no whole number of floats would align, the blocks start at its first pixel.
template <typename T>
void ClearNegativeZerosAtRowEnds(const T* silhouette, float* history, i64 width) {
  // Pixels before the first 32-byte boundary, capped at the row: 24 bytes short of it gives 6.
  const i64 head = IsAligned(history, 4) ? std::min(BytesToAlignment(history, 32) / kSizeOf<float>, width) : 0;
  const auto clear = [&](i64 begin, i64 end) {
    // The bits are compared because == cannot tell -0.0 from +0.0.
    for (i64 x = begin; x < end; ++x)
      if (ReadUnaligned<T>(silhouette + x) == 0 && ReadUnaligned<u32>(history + x) == std::bit_cast<u32>(-0.0f))
        WriteUnaligned(history + x, 0.0f);
  };
  clear(0, head);
  // The rest after whole blocks of eight: width 21 and head 6 leave 15 % 8 = 7, pixels 14 to 20.
  clear(width - (width - head) % 8, width);
}

template <typename T>
Status UpdateMotionHistory(Rows<const T> silhouette, Rows<float> history, ImageSize roi, float stamp, float duration) {
  if (const Status status = CheckImages(roi, 1, silhouette, history)) return status;
  if (duration < 0) return StatusOutOfRange;

  // With stamp 10 and duration 3 the limit is 7: a time of 6.5 is cleared, 7 itself stays.
  const float limit = stamp - duration;
  const auto step = [stamp, limit](auto lanes, float* times, const T* moving) {
    PrefetchAhead(times, lanes);
    const F32x8 time = Load(times, lanes);
    const F32x8 aged = _mm256_andnot_ps(Greater(Splat(limit), time), time);
    Store(times, Select(Equal(LoadAsFloat(moving, lanes), F32x8{}), aged, Splat(stamp)), lanes);
  };
  ForEachElement<8>(roi.width, roi.height, step, history, silhouette);

  // Only +0.0 has all bits clear. A limit above zero has already cleared -0.0, and one below zero
  // keeps it.
  if (!kIs<T, float> && std::bit_cast<u32>(limit) == 0)
    for (int y = 0; y < roi.height; ++y) ClearNegativeZerosAtRowEnds(silhouette[y], history[y], roi.width);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiUpdateMotionHistory_8u32f_C1IR(const uint8_t* pSil, int silStep, float* pMhi, int mhiStep, ImageSize roiSize,
                                          float stamp, float duration) {
  return UpdateMotionHistory<u8>({pSil, silStep}, {pMhi, mhiStep}, roiSize, stamp, duration);
}

Status vyxiUpdateMotionHistory_16u32f_C1IR(const uint16_t* pSil, int silStep, float* pMhi, int mhiStep,
                                           ImageSize roiSize, float stamp, float duration) {
  return UpdateMotionHistory<u16>({pSil, silStep}, {pMhi, mhiStep}, roiSize, stamp, duration);
}

Status vyxiUpdateMotionHistory_32f_C1IR(const float* pSil, int silStep, float* pMhi, int mhiStep, ImageSize roiSize,
                                        float stamp, float duration) {
  return UpdateMotionHistory<float>({pSil, silStep}, {pMhi, mhiStep}, roiSize, stamp, duration);
}
