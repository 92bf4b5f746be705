// The pixels along a digital straight line.
#include <cstdlib>
#include <utility>

#include "core/checks.h"
#include "vyxkq/subpixel.h"

namespace vyx::subpixel {
namespace {

// Exact halves round toward the first point.
template <int PixelBytes>
void TraceLine(Rows<const u8> src, ImagePoint from, ImagePoint to, u8* dst) {
  // `distance` counts pixels, `step` is in bytes and negative when the line runs backwards.
  struct Axis {
    i64 distance, step;
  };
  Axis major = {std::abs(to.y - from.y), to.y >= from.y ? src.step : -src.step};
  Axis minor = {std::abs(to.x - from.x), to.x >= from.x ? PixelBytes : -PixelBytes};
  // At equal distances y stays the major axis, which makes no difference, since both axes then
  // advance for every pixel.
  if (minor.distance > major.distance) std::swap(major, minor);

  i64 offset = from.y * src.step + i64{from.x} * PixelBytes, error = major.distance;
  // Writes one pixel more than the longer distance, so equal end points give a single pixel. `dst`
  // comes without a length, and the caller must provide that much room.
  for (i64 i = 0; i <= major.distance; ++i, offset += major.step) {
    std::memcpy(dst + i * PixelBytes, src.first + offset, PixelBytes);
    error -= 2 * minor.distance;
    // The strict comparison settles the halves. From (0,0) to (4,2) the error starts at 4 and
    // reaches 0 after the first pixel, so x = 1 stays at y = 0; the line continues through (2,1)
    // and (3,1) to (4,2).
    if (error < 0) {
      error += 2 * major.distance;
      offset += minor.step;
    }
  }
}

template <typename T, int Channels>
Status SampleLine(Rows<const T> src, ImageSize roi, T* dst, ImagePoint from, ImagePoint to) {
  if (IsNull(dst)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, Channels, src)) return status;
  // Both ends are inclusive and must lie inside `roi`. Every pixel between them then does too, so
  // the trace itself needs no bounds check.
  for (const ImagePoint end : {from, to})
    if (end.x < 0 || end.y < 0 || end.x >= roi.width || end.y >= roi.height) return StatusOutOfRange;

  // Tracing bytes lets one routine serve every type; it needs only the pixel size, such as 3 for
  // three u8 channels.
  TraceLine<Channels * sizeof(T)>(AsBytes(src), from, to, reinterpret_cast<u8*>(dst));
  return StatusOk;
}

}  // namespace
}  // namespace vyx::subpixel

using namespace vyx;
using namespace vyx::subpixel;

// `pDst` is packed, without row steps, and runs from `pt1` to `pt2`.
Status vyxiSampleLine_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, uint8_t* pDst, ImagePoint pt1,
                             ImagePoint pt2) {
  return SampleLine<u8, 1>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}

Status vyxiSampleLine_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, uint8_t* pDst, ImagePoint pt1,
                             ImagePoint pt2) {
  return SampleLine<u8, 3>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}

Status vyxiSampleLine_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, uint16_t* pDst, ImagePoint pt1,
                              ImagePoint pt2) {
  return SampleLine<u16, 1>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}

Status vyxiSampleLine_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, uint16_t* pDst, ImagePoint pt1,
                              ImagePoint pt2) {
  return SampleLine<u16, 3>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}

Status vyxiSampleLine_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float* pDst, ImagePoint pt1,
                              ImagePoint pt2) {
  return SampleLine<float, 1>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}

// Swapping the two points may pick different pixels, not just reverse the order, because halves
// round toward `pt1`.
Status vyxiSampleLine_32f_C3R(const float* pSrc, int srcStep, ImageSize roiSize, float* pDst, ImagePoint pt1,
                              ImagePoint pt2) {
  return SampleLine<float, 3>({pSrc, srcStep}, roiSize, pDst, pt1, pt2);
}
