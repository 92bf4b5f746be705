// The fills whose test is fixed by the seed. The exact fill is the range fill from the seed's value to itself.

#include "segmentation/flood_fill/float_bounds.h"
#include "segmentation/flood_fill/span_fill.h"

namespace vyx::fill {
namespace {

// Both ends belong to the range, and each channel has its own. Equal bounds accept a single value.
template <typename T, int Channels>
struct Bounds {
  Pixel<T, Channels> lower, upper;
};

// Runs a fill whose bounds stay the same from start to end. A pixel is judged by its own value and
// not by its neighbour's, so the result cannot drift away from the seed as a gradient fill can.
// The caller has to have checked the arguments, as nothing is checked here.
template <typename T, int Channels>
void FillWithin(int neighbours, Rows<T> image, ImageSize roi, ImagePoint seed, Bounds<T, Channels> bounds,
                const T* newValue, FilledRegion* region, u8* buffer) {
  const ChannelPattern<T, Channels> lower(bounds.lower), upper(bounds.upper);
  // Given a row, this returns the test for blocks of that row. The new value may lie within the
  // bounds itself: for a seed of 100, deltas of 10 and a new value of 105, a painted pixel still
  // passes. So the test cannot tell which pixels are done, and that is left to the open pixels.
  const auto testRow = [&](i64 y) {
    return [lower, upper, row = image[y]](i64 x, i64 count) {
      return TestPixels<T, Channels>(count, [&](int i, auto lanes) {
        // `x` counts pixels and `i` elements. With three channels, x = 10 and i = 16 load from
        // element 46, which is channel 1, and At(16) starts on channel 1 as well.
        return Within(Load(row + x * Channels + i, lanes), lower.At(i), upper.At(i));
      });
    };
  };

  Scratch scratch(buffer);
  // This has to be built before Rest() is called below, so that the stack gets only what the open
  // pixels leave.
  OpenPixels open(roi, seed.y, scratch);
  Painter<T, Channels> painter(image, newValue);
  FillConnected(open, {roi, scratch.Rest()}, roi, seed, neighbours, testRow, painter);
  // The painter has seen all the spans by now, so the report comes after the fill.
  painter.Report(region);
}

// Fills the pixels that are connected to the seed and equal to it in every channel.
template <typename T, int Channels>
Status ExactFill(int neighbours, Rows<T> image, ImageSize roi, ImagePoint seed, const T* newValue, FilledRegion* region,
                 u8* buffer) {
  // The check comes first because the next step reads the image at the seed.
  if (const Status status = CheckFill(image, roi, Channels, seed, newValue, region, buffer)) return status;

  // The column is widened before it is multiplied, so the element index is worked out in 64 bits.
  // The value is copied out, and painting over the seed does not change it.
  const auto old = PixelAt<T, Channels>(image[seed.y] + i64{seed.x} * Channels);
  // If the seed has the new value already, each pixel of the fill would be given the value it has,
  // so the work is skipped, and the painter's report with it. One differing channel is enough to
  // go on: 10, 20, 30 is filled with 10, 20, 31. Floats compare by value, so 0 and -0 count as the
  // same.
  if (old != PixelAt<T, Channels>(newValue))
    FillWithin<T, Channels>(neighbours, image, roi, seed, {old, old}, newValue, region, buffer);
  return StatusOk;
}

// The bounds around the seed's value: integers are clamped to the type's range, floats are rounded to nearest.
template <typename T, int Channels>
Bounds<T, Channels> BoundsAround(const Pixel<T, Channels>& seed, const T* minDelta, const T* maxDelta) {
  Bounds<T, Channels> bounds;
  if constexpr (kIs<T, float>) {
    // The float sums depend on the rounding mode, so they are made where that mode is under
    // control.
    FloatBoundsAround(seed.data(), minDelta, maxDelta, Channels, bounds.lower.data(), bounds.upper.data());
  } else {
    for (int c = 0; c < Channels; ++c) {
      // The operands are promoted to int, so the difference can go below 0 before it is clamped. A
      // seed of 5 with a delta of 10 gives -5 and then 0.
      bounds.lower[c] = static_cast<T>(std::max(seed[c] - minDelta[c], 0));
      // In 8 bits, 250 + 10 is 260 and is clamped to 255; the cast alone would give 4, below the
      // seed. Even for 16 bits the sum is at most 131070. A 32-bit integer type could overflow
      // here, and the range fill is not offered for one.
      bounds.upper[c] = static_cast<T>(std::min<int>(seed[c] + maxDelta[c], kHighest<T>));
    }
  }
  return bounds;
}

// Fills the pixels that are connected to the seed and near enough to its value, measured from the
// seed itself at any distance.
template <typename T, int Channels>
Status RangeFill(int neighbours, Rows<T> image, ImageSize roi, ImagePoint seed, const T* newValue, const T* minDelta,
                 const T* maxDelta, FilledRegion* region, u8* buffer) {
  if (const Status status = CheckFill(image, roi, Channels, seed, newValue, minDelta, maxDelta, region, buffer))
    return status;

  // The seed is read before anything is painted, and the bounds are settled from this copy. Unlike
  // the exact fill, this one goes on even if the seed has the new value: with a seed and a new
  // value of 100 and deltas of 10, a connected 95 still has to become 100.
  const auto old = PixelAt<T, Channels>(image[seed.y] + i64{seed.x} * Channels);
  FillWithin(neighbours, image, roi, seed, BoundsAround<T, Channels>(old, minDelta, maxDelta), newValue, region,
             buffer);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::fill

using namespace vyx;
using namespace vyx::fill;

// The size depends on the region alone, so the exact and the range fills share it, whatever the
// pixel type.
Status vyxiFloodFillGetSize(ImageSize roiSize, int* pBufferSize) { return GetSpanBufferSize(roiSize, pBufferSize); }

// The new value is a copy, and its address stands for an array of one channel.
Status vyxiFloodFill_4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, uint8_t newVal,
                                  FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u8, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

// `pNewVal` is read for three elements, one for each channel.
Status vyxiFloodFill_4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                  const uint8_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u8, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

Status vyxiFloodFill_4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, uint16_t newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u16, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                   const uint16_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u16, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

// The exact fill does no sums on pixel values, so it can take the full range of 32-bit integers.
Status vyxiFloodFill_4Con_32s_C1IR(int32_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, int32_t newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<i32, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

// The match is exact, with no tolerance: the bounds are both the seed's value. A pixel that is not
// a number fails both comparisons and is not matched.
Status vyxiFloodFill_4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<float, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                   const float* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<float, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

// With 8 neighbours, regions that touch only at a corner are filled as one.
Status vyxiFloodFill_8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, uint8_t newVal,
                                  FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u8, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                  const uint8_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u8, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, uint16_t newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u16, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                   const uint16_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<u16, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_32s_C1IR(int32_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, int32_t newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<i32, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                   FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<float, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, pRegion, pBuffer);
}

Status vyxiFloodFill_8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                   const float* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer) {
  return ExactFill<float, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pRegion, pBuffer);
}

// For a seed of 100, a minDelta of 5 and a maxDelta of 10, pixels from 95 to 110 pass.
Status vyxiFloodFill_Range4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                       uint8_t* pBuffer) {
  return RangeFill<u8, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

// Each channel has its own deltas, and one channel outside its range keeps the pixel out.
Status vyxiFloodFill_Range4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const uint8_t* pNewVal, const uint8_t* pMinDelta, const uint8_t* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<u8, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

// The upper bound stops at 65535 and the lower one at 0.
Status vyxiFloodFill_Range4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        uint16_t newVal, uint16_t minDelta, uint16_t maxDelta, FilledRegion* pRegion,
                                        uint8_t* pBuffer) {
  return RangeFill<u16, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        const uint16_t* pNewVal, const uint16_t* pMinDelta, const uint16_t* pMaxDelta,
                                        FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<u16, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

// For a seed of 0.5, a minDelta of 0.25 and a maxDelta of 0.5, the pixels from 0.25 to 1 pass,
// both ends included.
Status vyxiFloodFill_Range4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                        float minDelta, float maxDelta, FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<float, 1>(4, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                        FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<float, 3>(4, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

// The range is the same as with 4 neighbours; only the way in which pixels connect differs.
Status vyxiFloodFill_Range8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                       uint8_t* pBuffer) {
  return RangeFill<u8, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                       const uint8_t* pNewVal, const uint8_t* pMinDelta, const uint8_t* pMaxDelta,
                                       FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<u8, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        uint16_t newVal, uint16_t minDelta, uint16_t maxDelta, FilledRegion* pRegion,
                                        uint8_t* pBuffer) {
  return RangeFill<u16, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        const uint16_t* pNewVal, const uint16_t* pMinDelta, const uint16_t* pMaxDelta,
                                        FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<u16, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}

Status vyxiFloodFill_Range8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed, float newVal,
                                        float minDelta, float maxDelta, FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<float, 1>(8, {pImage, imageStep}, roiSize, seed, &newVal, &minDelta, &maxDelta, pRegion, pBuffer);
}

// The bounds are worked out for each of the three channels, from the seed's own value in that
// channel.
Status vyxiFloodFill_Range8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                        const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                        FilledRegion* pRegion, uint8_t* pBuffer) {
  return RangeFill<float, 3>(8, {pImage, imageStep}, roiSize, seed, pNewVal, pMinDelta, pMaxDelta, pRegion, pBuffer);
}
