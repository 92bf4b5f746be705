/*
 * Finds the smallest and largest value of one channel of an 8u, 16u or 32f image, and their
 * positions, with or without a mask. Each export forwards to MinMaxIndx, which checks the
 * arguments, takes the first selected pixel as a seed and picks a search by pixel type. Integer
 * images are searched here in IntegerExtrema, float images by FloatExtrema or MaskedFloatExtrema.
 * Null output pointers mark results that are not wanted, and only the others are written.
 */
#include "statistics/extrema.h"

#include "statistics/exact_sums.h"
#include "vyxkq/statistics.h"

namespace vyx::statistics {
namespace {

// Relies on the roi holding at least one pixel, which the caller checks first.
std::optional<ImagePoint> FirstSelected(EveryPixel, ImageSize) { return ImagePoint{0, 0}; }

// Scans in row order, 16 mask bytes at a time, and gives nothing if no pixel is selected.
std::optional<ImagePoint> FirstSelected(Mask mask, ImageSize roi) {
  for (int y = 0; y < roi.height; ++y) {
    for (i64 x = 0; x < roi.width; x += 16) {
      const i64 rest = roi.width - x;
      // Lanes past the row count as excluded, so a short last block cannot yield a column outside
      // the roi.
      const __m128i excluded =
          rest >= 16 ? Excluded<u8>(mask, x, y) : Excluded<u8>(mask, x, y, Partial<16>{static_cast<int>(rest)});
      // Each excluded pixel sets one bit, so the trailing ones count the pixels before the first
      // selected one. Mask bytes 0, 0, 7 at x = 16 give bits ending in 011, hence column 18.
      // Sixteen means that the block has none.
      const int skipped = std::countr_one(static_cast<u32>(_mm_movemask_epi8(excluded)));
      if (skipped < 16) return ImagePoint{static_cast<int>(x + skipped), y};
    }
  }
  return std::nullopt;
}

// Both extremes cost no more than one, since the loads dominate.
// Integer extremes are exact, so this one pass serves as MinMaxRow, MinMaxKernel, MinKernel, MaxKernel, MinIndxKernel
// and MaxIndxKernel, and its inner loop as RowMin and RowMax.
template <typename T, int Channels>
[[gnu::flatten]] Extrema IntegerExtrema(const Channel<T, Channels> src, auto mask, ImageSize roi, Extreme seed,
                                        Wanted wanted) {
  // Rows above the seed hold no selected pixel, so the search can start in the seed's row with
  // both extremes set to it.
  Extrema found = {seed, seed};
  // Stops the pass once no wanted extreme can get better, for 8u at 0 and 255. An extreme that is
  // not wanted may then be unfinished, so it must not be reported.
  const auto canImprove = [&] {
    return ((wanted.min || wanted.minAt) && found.min.value > 0) ||
           ((wanted.max || wanted.maxAt) && found.max.value < kHighest<T>);
  };
  for (int y = seed.at.y; y < roi.height && canImprove(); ++y) {
    IntVector<T> lowest = Splat(kHighest<T>), highest = Splat(T{0});
    // Seeing a pixel twice cannot change a minimum or maximum, so blocks may overlap. A sum could
    // not be taken this way.
    ForEachOverlappingBlock<kBlock<T>>(roi.width, [&](i64 x, auto lanes) {
      const __m128i block = src.Block(x, y, lanes), excluded = Excluded<T>(mask, x, y, lanes);
      // Excluded lanes become the highest value for the minimum and zero for the maximum, so they
      // never win. A row without selected pixels therefore leaves both extremes as they were.
      lowest = Min(lowest, IntVector<T>{_mm_or_si128(excluded, block)});
      highest = Max(highest, IntVector<T>{_mm_andnot_si128(excluded, block)});
    });
    // The strict comparison keeps the earliest row among equals, and column 0 is a placeholder
    // until FindFirst runs. For rows {5, 3} and {3, 9} the minimum 3 stays in row 0 and the
    // maximum 9 goes to row 1; FindFirst then moves both to column 1.
    if (const float low = SmallestLane(lowest); low < found.min.value) found.min = {low, {0, y}};
    if (const float high = LargestLane(highest); high > found.max.value) found.max = {high, {0, y}};
  }
  if (wanted.minAt) FindFirst(src, mask, roi.width, found.min);
  if (wanted.maxAt) FindFirst(src, mask, roi.width, found.max);
  return found;
}

template <typename T, int Channels, typename Selection>
Status MinMaxIndx(Rows<const T> rows, Selection mask, ImageSize roi, int coi, float* min, float* max, ImagePoint* minAt,
                  ImagePoint* maxAt) {
  // A mask step that is too short is reported ahead of a misaligned source step.
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, MaskStep::kBeforeAlignment, rows)) return status;

  // `coi` counts from 1, the channel index from 0.
  const Channel<T, Channels> src(rows, coi - 1);
  const Wanted wanted = {min != nullptr, max != nullptr, minAt != nullptr, maxAt != nullptr};
  const std::optional<ImagePoint> first = FirstSelected(mask, roi);
  // If the mask selects nothing, these zeros are what the wanted outputs receive, along with the
  // warning.
  Extrema found = {};
  if (first) {
    const Extreme seed = {static_cast<float>(src.At(first->x, first->y)), *first};
    // The integer search handles both kinds of selection. For floats, the masked search computes
    // all four results whatever is wanted, and the unmasked one does not use the seed.
    if constexpr (std::integral<T>) {
      found = IntegerExtrema(src, mask, roi, seed, wanted);
    } else if constexpr (kIs<Selection, Mask>) {
      found = MaskedFloatExtrema(src, mask, roi, seed);
    } else {
      found = FloatExtrema(src, roi, wanted);
    }
  }

  if (wanted.min) *min = found.min.value;
  if (wanted.max) *max = found.max.value;
  if (wanted.minAt) *minAt = found.min.at;
  if (wanted.maxAt) *maxAt = found.max.at;
  const bool anyWanted = wanted.min || wanted.max || wanted.minAt || wanted.maxAt;
  // With a mask, the warning also comes back when all four output pointers are null, even if
  // pixels are selected. Without a mask that case is StatusOk.
  return kIs<Selection, Mask> && !(first && anyWanted) ? StatusWarnEmptyMask : StatusOk;
}

}  // namespace
}  // namespace vyx::statistics

using namespace vyx;
using namespace vyx::statistics;

// Values are returned as float, which holds every 8u and 16u value exactly.
Status vyxiMinMaxIndx_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                             ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u8, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                              float* pMin, float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_8u_C3CR(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin, float* pMax,
                              ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u8, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}

// The mask has one byte for each pixel, not for each channel.
Status vyxiMinMaxIndx_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                               int coi, float* pMin, float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                              ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u16, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                               float* pMin, float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_16u_C3CR(const uint16_t* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin, float* pMax,
                               ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<u16, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                ImageSize roiSize, int coi, float* pMin, float* pMax, ImagePoint* pMinAt,
                                ImagePoint* pMaxAt) {
  return MinMaxIndx<u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}

// If both values and a position are asked for and every pixel is NaN, the positions come back as
// column -1, row 0.
Status vyxiMinMaxIndx_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                              ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<float, 1>({pSrc, srcStep}, EveryPixel{}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                               float* pMin, float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pMin, pMax, pMinAt, pMaxAt);
}

// If pixel (0, 0) of the channel is NaN and only one of pMin and pMax is given, a wanted position
// comes back as column roiSize.width, row 0, since no number beats the NaN and no pixel equals it.
Status vyxiMinMaxIndx_32f_C3CR(const float* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin, float* pMax,
                               ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<float, 3>({pSrc, srcStep}, EveryPixel{}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}

Status vyxiMinMaxIndx_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                int coi, float* pMin, float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt) {
  return MinMaxIndx<float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pMin, pMax, pMinAt, pMaxAt);
}
