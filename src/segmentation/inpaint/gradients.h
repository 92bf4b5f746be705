// The gradient estimates that weight the fill. Each axis is estimated by itself, from the pixels that may be used.
#pragma once

#include <cstdlib>

#include "core/rows.h"
#include "segmentation/inpaint/state.h"

namespace vyx {

// The image and the state's planes over the working region.
struct InpaintPlanes {
  ImageSize size;
  Rows<u8> image, mask, pending;
  Rows<InpaintGradient> gradient, distanceGradient;
  Rows<const float> distance;

  InpaintPlanes(const InpaintState& state, Rows<u8> dst)
      : size(state.workSize),
        image(dst.From(i64{state.workRegion.x} * state.channels, state.workRegion.y)),
        mask{state.mask, state.maskPitch},
        pending{state.pending, state.maskPitch},
        gradient{state.gradient, state.gradientPitch},
        distanceGradient{state.distanceGradient, state.distanceGradientPitch},
        distance{state.distance, state.distancePitch} {}

  bool Contains(ImagePoint p) const { return p.x >= 0 && p.x < size.width && p.y >= 0 && p.y < size.height; }
  bool IsClearIn(Rows<u8> plane, ImagePoint p) const { return Contains(p) && plane[p.y][p.x] == 0; }
  bool IsKnown(ImagePoint p) const { return IsClearIn(pending, p); }
};

// Axis 0 is x, axis 1 is y.
constexpr ImagePoint MovedAlong(int axis, ImagePoint p, int by) {
  return axis == 0 ? ImagePoint{p.x + by, p.y} : ImagePoint{p.x, p.y + by};
}

template <int Channels, InpaintMethod Method>
struct InpaintGradients {
  const InpaintPlanes& planes;

  // A neighbour that is not used is stood in for by the pixel itself.
  void Estimate(int axis, ImagePoint p, bool usePrevious, bool useNext) const {
    const i64 stride = axis == 0 ? Channels : planes.image.step;
    const u8* const pixel = planes.image[p.y] + p.x * Channels;
    const bool central = usePrevious && useNext;
    for (int c = 0; c < Channels; ++c) {
      const int previous = pixel[usePrevious ? c - stride : c], own = pixel[c], next = pixel[useNext ? c + stride : c];
      // The signed estimate of a slope is four times as large with both neighbours; callers rely on the results.
      const int estimate = Method == InpaintDistanceWeighted
                               ? (central ? 2 : 1) * (next - previous)
                               : (central ? 1 : 2) * (std::abs(own - previous) + std::abs(next - own));
      planes.gradient[p.y][p.x * Channels + c].along[axis] = static_cast<i16>(estimate);
    }
  }

  // At the pixels that the pending plane marks, from those of their neighbours for which isUsable() holds.
  void EstimateMarked(auto isUsable) const {
    ForEachMarkedPixel(planes.pending.first, planes.pending.step, planes.size, [&](int x, int y) {
      const ImagePoint p = {x, y};
      Unroll<2>(
          [&](int axis) { Estimate(axis, p, isUsable(MovedAlong(axis, p, -1)), isUsable(MovedAlong(axis, p, 1))); });
    });
  }

  void EstimateBand() const {
    EstimateMarked([&](ImagePoint p) { return planes.Contains(p); });
  }

  void EstimateRing() const {
    EstimateMarked([&](ImagePoint p) { return planes.IsClearIn(planes.mask, p); });
  }

  // After p has been filled: its own gradient, and the component of each neighbour's that points at it.
  void UpdateAround(ImagePoint p) const {
    Unroll<2>([&](int axis) {
      const auto isKnown = [&](int by) { return planes.IsKnown(MovedAlong(axis, p, by)); };
      if (isKnown(-1) || isKnown(1)) Estimate(axis, p, isKnown(-1), isKnown(1));
      if (isKnown(-1) || isKnown(-2)) Estimate(axis, MovedAlong(axis, p, -1), isKnown(-2), true);
      if (isKnown(1) || isKnown(2)) Estimate(axis, MovedAlong(axis, p, 1), true, isKnown(2));
    });
  }
};

// At the damaged pixels: central differences, or one-sided ones at an edge.
inline void EstimateDistanceGradients(const InpaintPlanes& planes) {
  ForEachMarkedPixel(planes.mask.first, planes.mask.step, planes.size, [&](int x, int y) {
    Unroll<2>([&](int axis) {
      const ImagePoint p = {x, y}, previous = MovedAlong(axis, p, -1), next = MovedAlong(axis, p, 1);
      const auto distanceAt = [&](ImagePoint q) {
        return planes.Contains(q) ? planes.distance[q.y][q.x] : planes.distance[y][x];
      };
      const float scale = planes.Contains(previous) && planes.Contains(next) ? 2048 : 4096;
      planes.distanceGradient[y][x].along[axis] =
          static_cast<i16>(ClampTo<i16>((distanceAt(next) - distanceAt(previous)) * scale));
    });
  });
}

}  // namespace vyx
