/*
 * Converts image sizes between neighbouring pyramid levels in both directions. `LargestFine` holds
 * the one rule: `Coarse` inverts it with a search, and the range for going up is built from it,
 * partly through `SmallestFine`. Width and height are treated independently of each other. The
 * exported functions pass their sizes on to two shared templates.
 */
#include "pyramid/levels/sizes.h"

#include <algorithm>

#include "vyxkq/pyramid.h"

namespace vyx::pyramid {

i128 LargestFine(i64 coarse, float rate) {
  const float product = static_cast<float>(coarse) * rate;
  // Such a product doesn't fit i64, so one past the highest value stands for it.
  if (product >= 0x1p63f) return i128{kHighest<i64>} + 1;
  // At least one above `coarse`, so that going down shrinks every size above 1. At rate 1.5 a
  // coarse 1 gives 1.5, cut to 1 and raised to 2.
  return std::max<i128>(static_cast<i64>(product), i128{coarse} + 1);
}

i64 Coarse(i64 fine, float rate) {
  // The single-precision products stay well within this distance of the exact ones.
  const auto estimate = static_cast<i64>(static_cast<double>(fine) / rate);
  const i64 doubt = (estimate >> 21) + 2;
  // `high` never passes `fine`, which also rules out overflow. For 5 at rate 2 the estimate is 2
  // and the search covers 1 to 4; `LargestFine` gives 4 for 2 and 6 for 3, so the result is 3.
  i64 low = std::max<i64>(estimate - doubt, 1), high = estimate + std::min(doubt, fine - estimate);
  while (low < high) {
    const i64 middle = low + (high - low) / 2;
    if (LargestFine(middle, rate) >= fine) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

namespace {

template <typename Size>
Status GetPyramidDownROI(Size fine, Size* coarse, float rate) {
  if (IsNull(coarse)) return StatusNullPointer;
  if (IsEmpty(fine)) return StatusBadSize;
  if (!IsRate(rate)) return StatusBadArgument;
  *coarse = CoarseSize(fine, rate);
  return StatusOk;
}

template <typename Size>
Status GetPyramidUpROI(Size coarse, Size* smallest, Size* largest, float rate) {
  using Int = decltype(coarse.width);
  if (AnyNull(smallest, largest)) return StatusNullPointer;
  if (IsEmpty(coarse)) return StatusBadSize;
  if (!IsRate(rate)) return StatusBadArgument;
  const i64 longer = std::max(coarse.width, coarse.height);
  // Neither bound shrinks as the side grows, so the longer side decides. Both are tested because
  // single precision can put the smallest above the largest: 16777217 at rate 2 gives 33554433 and
  // 33554432.
  if (std::max(SmallestFine(longer, rate), LargestFine(longer, rate)) > kHighest<Int>) return StatusSizeOverflow;

  const auto apply = [&](auto rule) {
    return Size{static_cast<Int>(rule(coarse.width, rate)), static_cast<Int>(rule(coarse.height, rate))};
  };
  *smallest = apply(SmallestFine);
  *largest = apply(LargestFine);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx::pyramid;

Status vyxiGetPyramidDownROI(ImageSize srcRoi, ImageSize* pDstRoi, float rate) {
  return GetPyramidDownROI(srcRoi, pDstRoi, rate);
}

Status vyxiGetPyramidUpROI(ImageSize srcRoi, ImageSize* pDstRoiMin, ImageSize* pDstRoiMax, float rate) {
  return GetPyramidUpROI(srcRoi, pDstRoiMin, pDstRoiMax, rate);
}

Status vyxiGetPyramidDownROI_L(ImageSizeL srcRoi, ImageSizeL* pDstRoi, float rate) {
  return GetPyramidDownROI(srcRoi, pDstRoi, rate);
}

Status vyxiGetPyramidUpROI_L(ImageSizeL srcRoi, ImageSizeL* pDstRoiMin, ImageSizeL* pDstRoiMax, float rate) {
  return GetPyramidUpROI(srcRoi, pDstRoiMin, pDstRoiMax, rate);
}
