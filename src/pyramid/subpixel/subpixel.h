// The subpixel copies, as the tracker uses them.
#pragma once

#include <algorithm>

#include "pyramid/subpixel/kernels.h"

namespace vyx::subpixel {

// Where a window lies along one axis of an image.
struct WindowAxis {
  i64 corner;      // the source pixel at or before the window's first
  float fraction;  // from there to the window's first; rounding can leave it slightly negative
  int first;       // the window pixels that lie between two source pixels; last = first - 1 if there are none
  int last;
  i64 source;  // the source pixel before `first`, or the nearest

  float ProperFraction() const { return std::clamp(fraction, 0.0f, 1.0f); }
};

// A centre that is not a number counts as far before the image.
WindowAxis PlaceWindow(float centre, int length, int imageLength);

// The floor that keeps the ratio form finite.
template <typename Src>
inline constexpr float kSmallestRowFraction = kIs<Src, float> ? 1e-6f : 1e-9f;

constexpr OddRows OddRowsOfFloatBlock(ImageSize size) {
  return size.width <= 64 && size.height <= 64 ? OddRows::kRatio : OddRows::kDirect;
}

// These two are the exports of the same names.
template <typename Src, typename Dst>
Status CopySubpix(Rows<const Src> src, Rows<Dst> dst, ImageSize roi, float dx, float dy, int scaleFactor = 0);

template <typename Src, typename Dst>
Status CopySubpixIntersect(Rows<const Src> src, ImageSize srcRoi, Rows<Dst> dst, ImageSize dstRoi, ImagePoint32f point,
                           ImagePoint* min, ImagePoint* max, int scaleFactor = 0);

// Like CopySubpixIntersect, but writes only the pixels from `min` to `max`.
template <typename Src, typename Dst>
Status CopySubpixWindow(Rows<const Src> src, ImageSize srcRoi, Rows<Dst> dst, ImageSize dstRoi, ImagePoint32f point,
                        ImagePoint* min, ImagePoint* max, int scaleFactor = 0);

}  // namespace vyx::subpixel
