/*
 * Computes where each pixel of the corrected image lies in the distorted one and writes x and y to
 * two float maps. Arguments are checked first, then the rounding mode is set, and only then is a
 * lens built. The lens gives a function for each row, applied to eight columns at a time.
 */
#include "core/float_state.h"
#include "geometry/lens.h"
#include "vyxkq/geometry.h"

namespace vyx {
namespace {

// Counted in pixels of one map: 512 x 256 reaches it, 512 x 255 does not.
constexpr i64 kStreamingElements = 131072;

// In halves, since the row is only known to be 16-byte aligned.
VYX_INLINE void StreamHalves(float* dst, F32x8 value) {
  _mm_stream_ps(dst, LowHalf(value));
  _mm_stream_ps(dst + 4, HighHalf(value));
}

template <typename Lens>
[[gnu::flatten]] void WriteMaps(const Lens lens, Rows<float> xMap, Rows<float> yMap, ImageSize roi) {
  const bool large = i64{roi.width} * roi.height >= kStreamingElements;
  for (int y = 0; y < roi.height; ++y) {
    const auto positionsOf = lens.Row(static_cast<float>(y));
    float *const xs = xMap[y], *const ys = yMap[y];
    // Decided for each row, as a step may break the alignment, and a streaming store faults off a
    // 16-byte boundary.
    const bool streams = large && IsAligned(xs, 16) && IsAligned(ys, 16);
    ForEachBlock<8>(roi.width, [&](i64 x, auto lanes) {
      const Positions at = positionsOf(ColumnsFrom(x));
      if (kIsWhole<decltype(lanes)> && streams) {
        StreamHalves(xs + x, at.x);
        StreamHalves(ys + x, at.y);
      } else {
        Store(xs + x, at.x, lanes);
        Store(ys + x, at.y, lanes);
      }
    });
  }
  // Streaming stores are weakly ordered; the fence puts them before any store that follows.
  _mm_sfence();
}

// The maps round to nearest, whatever the caller's mode.
[[gnu::noinline]] void WriteMapsToNearest(const Camera& camera, float p1, float p2, Rows<float> xMap, Rows<float> yMap,
                                          ImageSize roi) {
  const FloatStateGuard nearest(mxcsr::kRounding, mxcsr::kRoundToNearest);
  // Both must be zero, as the radial lens has no tangential terms.
  if (p1 == 0 && p2 == 0) {
    WriteMaps(RadialLens(camera, RadialRecipe::kBufferedFloat), xMap, yMap, roi);
  } else {
    WriteMaps(TangentialLens(camera, p1, p2), xMap, yMap, roi);
  }
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiCreateMapCameraUndistort_32f_C1R(float* pXMap, int xMapStep, float* pYMap, int yMapStep, ImageSize roiSize,
                                            float fx, float fy, float cx, float cy, float k1, float k2, float p1,
                                            float p2, uint8_t* /*pBuffer*/) {
  const Camera camera = {fx, fy, cx, cy, k1, k2};
  const Rows<float> xMap = {pXMap, xMapStep}, yMap = {pYMap, yMapStep};
  if (const Status status = CheckCamera(camera, roiSize, 1, xMap, yMap)) return status;

  WriteMapsToNearest(camera, p1, p2, xMap, yMap, roiSize);
  return StatusOk;
}
