// Windows around a point, which may reach beyond the image.
#include <algorithm>

#include "core/runs.h"
#include "core/saturate.h"
#include "pyramid/subpixel/subpixel.h"
#include "vyxkq/subpixel.h"

namespace vyx::subpixel {

// Places one axis of a window. `corner` is the source position of window pixel 0, and `first` to
// `last` are the window pixels whose two source neighbours both exist. With centre 0.25, length 3
// and image length 10, the start is -0.75 and the end 2.25, so the corner is -1, the fraction
// 0.25, `first` 1, `last` 2 and `source` 0.
WindowAxis PlaceWindow(float centre, int length, int imageLength) {
  constexpr float kFar = 0x1p33f;  // beyond any image by more than any window
  const float start = centre - static_cast<float>(length - 1) * 0.5f, end = start + static_cast<float>(length);
  // Truncating the end instead of the start works as a floor for a window that reaches the image,
  // since its end is positive even where its start is not. A negative end is cut toward zero and
  // leaves a negative fraction. The clamp keeps the conversion to i64 in range; at either limit
  // the fraction becomes 0.
  const i64 corner = static_cast<i64>(Min(Max(end, -kFar), kFar)) - length;
  return {.corner = corner,
          .fraction = end > -kFar && end < kFar ? start - static_cast<float>(corner) : 0,
          .first = static_cast<int>(std::clamp<i64>(-corner, 0, length)),
          .last = static_cast<int>(std::clamp<i64>(imageLength - corner - 2, -1, length - 1)),
          .source = std::clamp<i64>(corner, 0, imageLength - 1)};
}

namespace {

// Source and destination differ in size, so each step is checked against its own width. Both
// callers run this before they write to `min` or `max`.
template <typename Src, typename Dst>
Status CheckWindow(Rows<const Src> src, ImageSize srcRoi, Rows<Dst> dst, ImageSize dstRoi, const ImagePoint* min,
                   const ImagePoint* max) {
  if (AnyNull(src, dst, min, max)) return StatusNullPointer;
  if (IsEmpty(srcRoi) || IsEmpty(dstRoi)) return StatusBadSize;
  if (AnyStepShorterThan(srcRoi.width, src) || AnyStepShorterThan(dstRoi.width, dst)) return StatusBadStep;
  return AnyStepMisaligned(src, dst) ? StatusMisalignedStep : StatusOk;
}

// Both axes of a window, placed independently, with the steps that the two public forms share.
struct Placement {
  WindowAxis x, y;

  Placement(ImageSize image, ImageSize window, ImagePoint32f centre)
      : x(PlaceWindow(centre.x, window.width, image.width)), y(PlaceWindow(centre.y, window.height, image.height)) {}

  // Either side can be 0 but never negative: `last` is at least `first` - 1 for any image of one
  // pixel or more. A side is 0 when the window misses the image, and also for an image one pixel
  // long, which has no pair of neighbours.
  ImageSize Inside() const { return {x.last - x.first + 1, y.last - y.first + 1}; }

  // Both corners are inclusive and count in window pixels. Without an inside, the maximum is one
  // below the minimum: a window of 3 wholly to the left reports 3 and 2, one wholly to the right 0
  // and -1.
  void Report(ImagePoint* min, ImagePoint* max) const {
    *min = {x.first, y.first};
    *max = {x.last, y.last};
  }

  // An integer destination has no room for what a negative weight gives.
  template <typename Src, typename Dst>
  SubpixWeights<Src, Dst> Weights(int scaleFactor) const {
    // A float destination keeps the fraction as placed, even a negative one, and has no use for
    // the scale factor.
    if constexpr (kIs<Dst, float>) return {x.fraction, y.fraction};
    return {x.ProperFraction(), y.ProperFraction(), scaleFactor};
  }

  // `source` and `first` belong together: if the corner is negative, source pixel 0 lands on
  // window pixel -corner, otherwise the corner lands on window pixel 0. The extra column and row
  // that the kernel reads still lie in the image, because `last` leaves room for them.
  template <typename Src, typename Dst>
  void InterpolateInside(Rows<const Src> src, Rows<Dst> dst, const SubpixWeights<Src, Dst>& weights,
                         OddRows oddRows = OddRows::kDirect) const {
    if (IsEmpty(Inside())) return;
    CopySubpixKernel(src.From(x.source, y.source), dst.From(x.first, y.first), Inside(), weights, oddRows);
  }
};

// The fixed-point kernel's final step for a single pixel. At least one of the two shifts is 0, so
// it either rounds and divides or only multiplies.
template <typename Dst>
Dst Scale(i64 sum, const SubpixWeightsQ14& weights) {
  return Saturate<Dst>((sum + weights.rounding) >> weights.rightShift << weights.leftShift);
}

// For columns beside the image, where both horizontal neighbours are the same edge pixel and only
// `fy` matters. In fixed point, 10 over 20 with `fy` 4096 sums to 204800, which is 12.5 and
// becomes 13 at scale factor 0.
template <typename Src, typename Dst>
Dst InterpolateAlongColumn(Src upper, Src lower, const SubpixWeights<Src, Dst>& weights) {
  if constexpr (kIsFixedPoint<Src, Dst>) {
    return Scale<Dst>(upper * (SubpixWeightsQ14::kOne - weights.fy) + lower * weights.fy, weights);
  } else {
    const float value = upper * (1 - weights.fy) + lower * weights.fy;
    if constexpr (kIs<Dst, float>) {
      return value;
    } else {
      // Rounded, while the 16u bands from `InterpolateAlongRow` are truncated.
      return Saturate<Dst>(RoundToInt(value));
    }
  }
}

template <typename Src, typename Dst>
Dst ConvertPixel(Src pixel, const SubpixWeights<Src, Dst>& weights) {
  if constexpr (kIsFixedPoint<Src, Dst>) {
    // Even a plain copy must go through the scaling: at scale factor -2 a pixel of 100 becomes
    // 400.
    return Scale<Dst>(pixel * SubpixWeightsQ14::kOne, weights);
  } else {
    return pixel;
  }
}

}  // namespace

// Fills the whole window, repeating the nearest edge pixels where it leaves the image. It is split
// into a band above, the rows that have two source rows, and a band below; within each, the side
// columns are filled separately from the inside.
template <typename Src, typename Dst>
Status CopySubpixIntersect(Rows<const Src> src, ImageSize srcRoi, Rows<Dst> dst, ImageSize dstRoi, ImagePoint32f point,
                           ImagePoint* min, ImagePoint* max, int scaleFactor) {
  if (const Status status = CheckWindow(src, srcRoi, dst, dstRoi, min, max)) return status;
  const Placement at(srcRoi, dstRoi, point);
  at.Report(min, max);
  const auto weights = at.Weights<Src, Dst>(scaleFactor);

  // The columns beside the image take valueAt(nearest source column).
  const auto fillSides = [&](Dst* row, auto valueAt) {
    // If the window lies wholly left or right of the image, one of these two fills covers the
    // entire row and the other does nothing.
    if (at.x.first > 0) std::fill(row, row + at.x.first, valueAt(0));
    if (at.x.last + 1 < dstRoi.width) std::fill(row + at.x.last + 1, row + dstRoi.width, valueAt(srcRoi.width - 1));
  };
  const auto fillBand = [&](i64 begin, i64 end, const Src* edge) {
    // An empty band may begin at the window's height, where there is no row to write.
    if (begin == end) return;
    // Every row of a band is the same, so only its first is computed. `fy` plays no part, since
    // both vertical neighbours are the same edge row.
    InterpolateAlongRow(edge + at.x.source, dst[begin] + at.x.first, at.Inside().width, weights);
    // The corner areas have just one nearest pixel, the end of the edge row.
    fillSides(dst[begin], [&](i64 x) { return ConvertPixel<Src, Dst>(edge[x], weights); });
    for (i64 y = begin + 1; y < end; ++y) CopyUnchecked(dst[begin], dst[y], dstRoi.width);
  };

  fillBand(0, at.y.first, src[0]);
  // The rows between the bands: the plain kernel and the sides together serve as CopySubpixIntersectKernel.
  at.InterpolateInside(src, dst, weights);
  // Skipped if the inside spans the full width, as there are no side columns. With an inside of
  // width 0 it still runs and fills whole rows.
  for (i64 y = at.y.first; y <= at.y.last && at.Inside().width < dstRoi.width; ++y) {
    // Both rows exist, since `first` and `last` admit only window rows with two source rows.
    const Src *upper = src[at.y.corner + y], *lower = src[at.y.corner + y + 1];
    fillSides(dst[y], [&](i64 x) { return InterpolateAlongColumn<Src, Dst>(upper[x], lower[x], weights); });
  }
  fillBand(at.y.last + 1, dstRoi.height, src[srcRoi.height - 1]);
  return StatusOk;
}

// Writes only the pixels from `min` to `max` and leaves the rest of the window as it was, so the
// caller has to handle those.
template <typename Src, typename Dst>
Status CopySubpixWindow(Rows<const Src> src, ImageSize srcRoi, Rows<Dst> dst, ImageSize dstRoi, ImagePoint32f point,
                        ImagePoint* min, ImagePoint* max, int scaleFactor) {
  if (const Status status = CheckWindow(src, srcRoi, dst, dstRoi, min, max)) return status;
  Placement at(srcRoi, dstRoi, point);
  at.Report(min, max);
  // `OddRowsOfFloatBlock` may choose the ratio form, which divides by `fy`. The reported corners
  // don't depend on the fraction.
  if constexpr (kIs<Dst, float>) at.y.fraction = Max(at.y.fraction, kSmallestRowFraction<Src>);
  // The choice depends on the part inside the image, not on the full window.
  at.InterpolateInside(src, dst, at.Weights<Src, Dst>(scaleFactor),
                       kIs<Src, float> ? OddRowsOfFloatBlock(at.Inside()) : OddRows::kDirect);
  return StatusOk;
}

// These instantiations let other source files link to the templates, whose bodies are here.
// Another pair of types used elsewhere needs its own line.
template Status CopySubpixIntersect(Rows<const u8>, ImageSize, Rows<u16>, ImageSize, ImagePoint32f, ImagePoint*,
                                    ImagePoint*, int);
template Status CopySubpixIntersect(Rows<const u16>, ImageSize, Rows<float>, ImageSize, ImagePoint32f, ImagePoint*,
                                    ImagePoint*, int);
template Status CopySubpixIntersect(Rows<const float>, ImageSize, Rows<float>, ImageSize, ImagePoint32f, ImagePoint*,
                                    ImagePoint*, int);
template Status CopySubpixWindow(Rows<const u8>, ImageSize, Rows<u16>, ImageSize, ImagePoint32f, ImagePoint*,
                                 ImagePoint*, int);
template Status CopySubpixWindow(Rows<const u16>, ImageSize, Rows<float>, ImageSize, ImagePoint32f, ImagePoint*,
                                 ImagePoint*, int);
template Status CopySubpixWindow(Rows<const float>, ImageSize, Rows<float>, ImageSize, ImagePoint32f, ImagePoint*,
                                 ImagePoint*, int);

}  // namespace vyx::subpixel

using namespace vyx;
using namespace vyx::subpixel;

// `point` is the window's centre in source pixels: with an odd width and a whole x, the middle
// column falls exactly on a source column.
Status vyxiCopySubpixIntersect_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize, uint8_t* pDst,
                                      int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                      ImagePoint* pMax) {
  return CopySubpixIntersect<u8, u8>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax);
}

// The scale factor applies to the repeated edge pixels as well as to the interpolated ones.
Status vyxiCopySubpixIntersect_8u16u_C1R_Sfs(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize, uint16_t* pDst,
                                             int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                             ImagePoint* pMax, int scaleFactor) {
  return CopySubpixIntersect<u8, u16>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax,
                                      scaleFactor);
}

Status vyxiCopySubpixIntersect_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst,
                                         int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                         ImagePoint* pMax) {
  return CopySubpixIntersect<u8, float>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax);
}

Status vyxiCopySubpixIntersect_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoiSize, uint16_t* pDst,
                                       int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                       ImagePoint* pMax) {
  return CopySubpixIntersect<u16, u16>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax);
}

Status vyxiCopySubpixIntersect_16u32f_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst,
                                          int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                          ImagePoint* pMax) {
  return CopySubpixIntersect<u16, float>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax);
}

// Float edge pixels in the corners are copied unchanged.
Status vyxiCopySubpixIntersect_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst, int dstStep,
                                       ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin, ImagePoint* pMax) {
  return CopySubpixIntersect<float, float>({pSrc, srcStep}, srcRoiSize, {pDst, dstStep}, dstRoiSize, point, pMin, pMax);
}
