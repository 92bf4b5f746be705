// The chamfer transforms: the cheapest path to a zero pixel, by moves that cost a (orthogonal), b (diagonal) and
// c (knight's).
//
// With metrics that resemble lengths a cheapest path never turns back, and a forward and a backward raster pass find
// it. With others it may zigzag. The extended mask prices each step at its cheapest chain of moves, which leaves only
// the last rows, where the passes meet, to be relaxed until they settle.

#include <cmath>
#include <concepts>

#include "core/checks.h"
#include "segmentation/distance/chamfer_rows.h"
#include "vyxkq/distance.h"

namespace vyx {
namespace {

// The chains of the extended mask need this much room each way. It is also the height of the band that is relaxed.
constexpr int kChainRoom = 4;

// Float metrics that miss a boundary between two methods only by their rounding count as on it.
constexpr bool IsAtLeast(i64 value, i64 bound) { return value >= bound; }

template <std::floating_point Real>
bool IsAtLeast(Real value, float bound) {
  return value - bound > -1e-7 * std::abs(bound);
}

bool NeedsExtendedMask(i64 a, i64 m, i64 c) { return a >= m || 2 * a >= c || 3 * m >= 2 * c; }
bool NeedsExtendedMask(float a, float m, float c) {
  return IsAtLeast(a, m) || IsAtLeast(a + a, c) || IsAtLeast(1.5 * m, c);
}

template <typename T, typename Cost = ChamferCost<T>>
ChamferMask<T> Mask3x3(Cost a, Cost b, ImageSize roi) {
  // Given a second row, two cheap diagonal moves get along a row for less than two orthogonal ones.
  const bool zigzags = a > b && roi.height > 1;
  const Cost never = kImpassable<T>;
  return {a, b >= 2 * a ? never : b, never, 2 * (zigzags ? b : a), never, 1, zigzags};
}

template <typename T, typename Cost = ChamferCost<T>>
ChamferMask<T> StandardMask(Cost a, Cost m, Cost c) {
  return {a, m, c, 2 * a, 2 * m, 2, false};
}

// Three knight's moves make an orthogonal step; two make a diagonal step, or a straight step of two.
template <typename T>
ChamferMask<T> ExtendedMask(const ChamferMask<T>& standard) {
  const auto c = standard.knight, a = std::min(standard.straight, 3 * c), m = std::min(standard.diagonal, 2 * c);
  return {a, m, c, 2 * std::min({a, m, c}), std::min(2 * m, a + c), 2, true};
}

// Lowers single pixels to the cheapest step from anywhere in their 5x5 neighbourhood, within rows top .. bottom - 1.
template <typename T>
struct Relaxation {
  using Cost = ChamferCost<T>;

  Rows<T> dst;
  ImageSize roi;
  i64 top, bottom;
  const ChamferMask<T>& mask;
  Cost cornerDiagonal;  // both chains of two knight's moves to a corner's diagonal neighbour leave the region

  bool IsCorner(i64 x, i64 y) const { return IsOneOf(x, 0, roi.width - 1) && IsOneOf(y, 0, roi.height - 1); }

  // Returns whether the pixel changed.
  bool Pixel(i64 x, i64 y) const {
    const Cost steps[3][3] = {{0, mask.straight, mask.twoStraight},
                              {mask.straight, mask.diagonal, mask.knight},
                              {mask.twoStraight, mask.knight, mask.twoDiagonal}};
    const i64 left = std::max<i64>(x - 2, 0), right = std::min<i64>(x + 3, roi.width);
    const bool nearSide = x < 2 || x >= roi.width - 2;
    const Cost old = dst[y][x];
    Cost best = old;
    for (i64 v = std::max(y - 2, top); v < std::min(y + 3, bottom); ++v) {
      for (i64 u = left; u < right; ++u) {
        const i64 dx = std::abs(u - x), dy = std::abs(v - y);
        const bool cornered = nearSide && dx == 1 && dy == 1 && (IsCorner(x, y) || IsCorner(u, v));
        best = std::min(best, dst[v][u] + (cornered ? cornerDiagonal : steps[dy][dx]));
      }
    }
    dst[y][x] = static_cast<T>(best);
    return best < old;
  }

  // Sweeps there and back along the longer side, so that a change travels the whole length at once. It ends because
  // values only fall.
  void UntilSettled() const {
    const i64 height = bottom - top;
    const bool byColumns = roi.width >= height;
    const i64 length = byColumns ? roi.width : height, breadth = byColumns ? height : roi.width;
    const auto visit = [&](i64 i, i64 j) { return byColumns ? Pixel(i, top + j) : Pixel(j, top + i); };
    for (bool changed = true, back = false; changed; back = !back) {
      changed = false;
      for (i64 i = 0; i < length; ++i)
        for (i64 j = 0; j < breadth; ++j) changed |= back ? visit(length - 1 - i, breadth - 1 - j) : visit(i, j);
    }
  }
};

template <typename T>
void TwoPasses(Rows<const u8> src, Rows<T> dst, ImageSize roi, const ChamferMask<T>& mask) {
  ChamferFwdRows(src, dst, roi, 0, roi.height, mask);
  ChamferBwdRows(dst, roi, 0, roi.height, mask);
}

template <typename T>
void SmallRegionMethod(Rows<const u8> src, Rows<T> dst, ImageSize roi, const ChamferMask<T>& standard) {
  TwoPasses(src, dst, roi, standard);
  Relaxation<T>{dst, roi, 0, roi.height, standard, standard.diagonal}.UntilSettled();
}

// The row kernels know no corners. A row with a diagonal step from or to one gets the standard mask, which asks too
// much if anything, and is then lowered pixel by pixel.
template <typename T>
void ExtendedMethod(Rows<const u8> src, Rows<T> dst, ImageSize roi, const ChamferMask<T>& standard) {
  const ChamferMask<T> mask = ExtendedMask(standard);
  const auto within = [&](int top, int bottom) {
    return Relaxation<T>{dst, roi, top, bottom, mask, standard.diagonal};
  };
  const auto forwardWithCorners = [&](int y) {
    ChamferFwdRows(src, dst, roi, y, y + 1, standard);
    for (int x = 0; x < roi.width; ++x) within(0, y + 1).Pixel(x, y);
  };
  const int last = roi.height - 1, band = roi.height - kChainRoom;

  ChamferFwdRows(src, dst, roi, 0, 1, mask);
  forwardWithCorners(1);
  ChamferFwdRows(src, dst, roi, 2, last, mask);
  forwardWithCorners(last);
  within(band, roi.height).UntilSettled();
  ChamferBwdRows(dst, roi, 1, band, mask);
  for (int x = roi.width - 1; x >= 0; --x) within(0, roi.height).Pixel(x, 0);
}

template <typename T, typename Metric>
Status DistanceTransform(int maskSize, Rows<const u8> src, Rows<T> dst, ImageSize roi, const Metric* metrics) {
  if (IsNull(metrics)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;
  if (std::any_of(metrics, metrics + (maskSize == 3 ? 2 : 3), [](Metric cost) { return cost <= 0; }))
    return StatusBadMetric;

  const ChamferCost<T> a = metrics[0], b = metrics[1], m = std::min(b, 2 * a), c = maskSize == 5 ? metrics[2] : 0;
  if (maskSize == 3 || IsAtLeast(c, a + m)) {
    TwoPasses(src, dst, roi, Mask3x3<T>(a, b, roi));
  } else if (!NeedsExtendedMask(a, m, c)) {
    TwoPasses(src, dst, roi, StandardMask<T>(a, m, c));
  } else if (std::min(roi.width, roi.height) < kChainRoom) {
    SmallRegionMethod(src, dst, roi, StandardMask<T>(a, m, c));
  } else {
    ExtendedMethod(src, dst, roi, StandardMask<T>(a, m, c));
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiDistanceTransform_3x3_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                        const int32_t* pMetrics) {
  return DistanceTransform<u8>(3, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_3x3_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize, const int32_t* pMetrics) {
  return DistanceTransform<u8>(3, {pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_3x3_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, const int32_t* pMetrics) {
  return DistanceTransform<u16>(3, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_3x3_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                           ImageSize roiSize, const float* pMetrics) {
  return DistanceTransform<float>(3, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_5x5_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                        const int32_t* pMetrics) {
  return DistanceTransform<u8>(5, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_5x5_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize, const int32_t* pMetrics) {
  return DistanceTransform<u8>(5, {pSrcDst, srcDstStep}, {pSrcDst, srcDstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_5x5_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, const int32_t* pMetrics) {
  return DistanceTransform<u16>(5, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}

Status vyxiDistanceTransform_5x5_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                           ImageSize roiSize, const float* pMetrics) {
  return DistanceTransform<float>(5, {pSrc, srcStep}, {pDst, dstStep}, roiSize, pMetrics);
}
