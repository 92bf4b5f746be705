/*
 * Computes absolute differences element by element, between two images or between an image and a
 * constant. The public entry points wrap pointers and steps into rows, fix the element type and
 * channel count as template arguments, and hand over to AbsDiff or AbsDiffC. Both check the images
 * first and return before writing if that fails, then run Distance over the rows through
 * ForEachElement, which takes the destination ahead of the sources.
 */
#include "core/checks.h"
#include "core/vector.h"
#include "motion/elementwise.h"
#include "vyxkq/motion.h"

namespace vyx {
namespace {

template <typename T>
VYX_INLINE Vector<T> Distance(Vector<T> a, Vector<T> b) {
  if constexpr (kIs<T, float>) {
    const F32x8 difference = a - b;
    return Max(-difference, difference);  // not Abs: -0.0 and NaN pass unchanged
  } else {
    // A plain u8 subtraction would wrap, 3 - 5 to 254, where the distance is 2. The true distance
    // fits T.
    return AbsDifference(a, b);
  }
}

template <typename T, int Channels>
Status AbsDiff(Rows<const T> a, Rows<const T> b, Rows<T> dst, ImageSize roi) {
  if (const Status status = CheckImages(roi, Channels, a, b, dst)) return status;
  const auto step = [](auto lanes, T* out, const T* first, const T* second) {
    Store(out, Distance<T>(Load(first, lanes), Load(second, lanes)), lanes);
  };
  // Channels are independent, so a row is one run of width * Channels elements. Widening to i64
  // first keeps the product from overflowing int, as 1,000,000,000 * 3 would.
  ForEachElement<kLanes<T>>(i64{roi.width} * Channels, roi.height, step, dst, a, b);
  return StatusOk;
}

template <typename T>
Status AbsDiffC(Rows<const T> src, Rows<T> dst, ImageSize roi, T value) {
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;
  const auto step = [value](auto lanes, T* out, const T* in) {
    Store(out, Distance<T>(Load(in, lanes), Splat(value)), lanes);
  };
  ForEachElement<kLanes<T>>(roi.width, roi.height, step, dst, src);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiAbsDiff_8u_C1R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, uint8_t* pDst,
                          int dstStep, ImageSize roiSize) {
  return AbsDiff<u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}, roiSize);
}

Status vyxiAbsDiff_8u_C3R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, uint8_t* pDst,
                          int dstStep, ImageSize roiSize) {
  return AbsDiff<u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}, roiSize);
}

Status vyxiAbsDiff_16u_C1R(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step, uint16_t* pDst,
                           int dstStep, ImageSize roiSize) {
  return AbsDiff<u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}, roiSize);
}

Status vyxiAbsDiff_32f_C1R(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, float* pDst, int dstStep,
                           ImageSize roiSize) {
  return AbsDiff<float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}, roiSize);
}

Status vyxiAbsDiffC_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize, int value) {
  // Saturating to the pixel type keeps an out-of-range constant from wrapping: 300 counts as 255,
  // not 44, so a pixel of 10 gives 245.
  return AbsDiffC<u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, Saturate<u8>(value));
}

Status vyxiAbsDiffC_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                            int value) {
  return AbsDiffC<u16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, Saturate<u16>(value));
}

Status vyxiAbsDiffC_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize, float value) {
  return AbsDiffC<float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, value);
}
