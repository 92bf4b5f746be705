// The fill: each damaged pixel in turn becomes a weighted mean of the known pixels around it.
//
// A pixel whose whole window lies in the working region takes its neighbours from the state's table. Any other scans
// its clipped window, where the weights are formed a little differently. Every rounding can show in the bytes, so the
// precision and order of the operations are fixed.

#include <cmath>

#include "core/runs.h"
#include "image/arithmetic.h"
#include "image/copy.h"
#include "segmentation/inpaint/gradients.h"

namespace vyx {
namespace {

constexpr float kInitialWeight = 1e-30f;  // keeps the mean of nothing defined
constexpr float kLeastWeight = 0.0001f;   // a sum of weights below this says too little

enum class Path { kTable, kWindow };

// A known pixel near the one being filled.
struct KnownPixel {
  int minusDx, minusDy;
  float tableWeight;  // on the table path
  const u8* value;
  const InpaintGradient* gradient;
  float distance;

  float SquaredOffset() const { return static_cast<float>(minusDx * minusDx + minusDy * minusDy); }
};

template <int Channels, InpaintMethod Method>
class Filler {
 public:
  Filler(const InpaintState& state, const InpaintPlanes& planes)
      : planes_(planes), table_(state.neighbours), entries_(state.entries), r_(static_cast<int>(state.radius)) {}

  [[gnu::flatten]] void Fill(ImagePoint p) const {
    const bool inside = planes_.Contains({p.x - r_, p.y - r_}) && planes_.Contains({p.x + r_, p.y + r_});
    if constexpr (Method == InpaintDistanceWeighted) {
      inside ? FillByDistance<Path::kTable>(p) : FillByDistance<Path::kWindow>(p);
    } else {
      inside ? FillByIsophotes<Path::kTable>(p) : FillByIsophotes<Path::kWindow>(p);
    }
    planes_.pending[p.y][p.x] = 0;
  }

 private:
  u8* Pixel(ImagePoint p) const { return planes_.image[p.y] + p.x * Channels; }
  const InpaintGradient* Gradient(ImagePoint p) const { return planes_.gradient[p.y] + p.x * Channels; }

  template <Path Route>
  void ForEachKnownNeighbour(ImagePoint p, auto add) const {
    if constexpr (Route == Path::kTable) {
      const u8* const pending = planes_.pending[p.y] + p.x;
      const float* const distance = planes_.distance[p.y] + p.x;
      for (const InpaintNeighbour* n = table_; n != table_ + entries_; ++n) {
        if (pending[n->maskOffset] != 0) continue;
        // The image may be too large for the entry's own offset.
        add(KnownPixel{n->minusDx, n->minusDy, n->weight, Pixel({p.x - n->minusDx, p.y - n->minusDy}),
                       Gradient(p) + (n->gradientOffset >> 1), distance[n->distanceOffset]});
      }
    } else {
      for (int y = std::max(p.y - r_, 0); y <= std::min(p.y + r_, planes_.size.height - 1); ++y) {
        for (int x = std::max(p.x - r_, 0); x <= std::min(p.x + r_, planes_.size.width - 1); ++x) {
          const int dx = x - p.x, dy = y - p.y;
          if (planes_.pending[y][x] != 0 || dx * dx + dy * dy > r_ * r_) continue;
          add(KnownPixel{-dx, -dy, 0, Pixel({x, y}), Gradient({x, y}), planes_.distance[y][x]});
        }
      }
    }
  }

  // The weighted mean of channel c, or, if the weights say too little, nearly the plain mean of the four neighbours.
  template <Path Route>
  float Mean(ImagePoint p, int c, float sum, float weights) const {
    if (weights >= kLeastWeight) return sum / weights;
    int total = 0, known = 0;
    for (const ImagePoint q : {MovedAlong(1, p, -1), MovedAlong(0, p, -1), MovedAlong(0, p, 1), MovedAlong(1, p, 1)}) {
      if (!planes_.IsKnown(q)) continue;
      if constexpr (Route == Path::kTable) {
        total += Pixel(q)[c];
        ++known;
      } else {
        sum += Pixel(q)[c];
        weights += 1;
      }
    }
    if constexpr (Route == Path::kTable) sum = static_cast<float>(255 * total);
    return sum / (weights + static_cast<float>(255 * known));
  }

  // Each channel weights a neighbour by how well its offset lies across that channel's gradient.
  template <Path Route>
  void FillByIsophotes(ImagePoint p) const {
    float sums[Channels] = {}, weights[Channels];
    std::fill_n(weights, Channels, kInitialWeight);
    ForEachKnownNeighbour<Route>(p, [&](const KnownPixel& q) {
      const float d2 = q.SquaredOffset(), falloff = Route == Path::kTable ? q.tableWeight : 1 / (d2 * d2 + 1);
      Unroll<Channels>([&](int c) {
        const int gx = q.gradient[c].along[0], gy = q.gradient[c].along[1], across = q.minusDy * gx - q.minusDx * gy;
        const float norm2 = static_cast<float>(gx * gx + gy * gy) * (Route == Path::kTable ? 1 : d2);
        const float weight = (across != 0 ? static_cast<float>(std::abs(across)) / std::sqrt(norm2) : 1e-6f) * falloff;
        sums[c] += weight * q.value[c];
        weights[c] += weight;
      });
    });
    for (int c = 0; c < Channels; ++c)
      Pixel(p)[c] = Saturate<u8>(TruncateToInt(Mean<Route>(p, c, sums[c], weights[c]) + 0.5f));
  }

  // One weight serves all channels. The mean is then nudged, by at most the root of 2, the way the gradients point.
  template <Path Route>
  void FillByDistance(ImagePoint p) const {
    const int tx = planes_.distanceGradient[p.y][p.x].along[0], ty = planes_.distanceGradient[p.y][p.x].along[1];
    const float distance = planes_.distance[p.y][p.x];
    float sums[Channels] = {}, slopesX[Channels] = {}, slopesY[Channels] = {}, weights = kInitialWeight;
    ForEachKnownNeighbour<Route>(p, [&](const KnownPixel& q) {
      const int dot = q.minusDx * tx + q.minusDy * ty;
      const float along = dot != 0 ? static_cast<float>(dot) : 2.5e-25f, d2 = q.SquaredOffset();
      const float level = (1.0f / 4096) / (std::abs(q.distance - distance) + 1);
      const float weight =
          std::abs(Route == Path::kTable ? level * q.tableWeight * along : level * along * (1 / (std::sqrt(d2) * d2)));
      Unroll<Channels>([&](int c) {
        sums[c] += weight * q.value[c];
        slopesX[c] -= weight * q.gradient[c].along[0] * static_cast<float>(q.minusDx);
        slopesY[c] -= weight * q.gradient[c].along[1] * static_cast<float>(q.minusDy);
      });
      weights += weight;
    });
    for (int c = 0; c < Channels; ++c) {
      const double x = slopesX[c], y = slopesY[c];
      const auto length = static_cast<float>(std::sqrt(x * x + y * y));
      const double nudge = weights >= kLeastWeight ? (slopesX[c] + slopesY[c]) / (length + 1e-20) : 0;
      Pixel(p)[c] = Saturate<u8>(TruncateToInt(Mean<Route>(p, c, sums[c], weights) + 0.5 + nudge));
    }
  }

  InpaintPlanes planes_;
  const InpaintNeighbour* table_;
  int entries_;
  int r_;
};

// Marks, in the pending plane, the known pixels that the element reaches from the damage.
void MarkSurroundings(const InpaintState& state, const InpaintPlanes& planes, const MorphBorderSpec* element,
                      u8* buffer) {
  vyxiDilateBorder_8u_C1R(state.mask, state.maskPitch, state.pending, state.maskPitch, planes.size, BorderReplicate, 0,
                          element, buffer);
  Sub<u8>(planes.mask, planes.pending, planes.pending, Widen(planes.size));
}

// `dst` holds a copy of the source.
template <int Channels, InpaintMethod Method>
void Repair(const InpaintState& state, Rows<u8> dst, u8* buffer) {
  for (InpaintNeighbour* n = state.neighbours; n != state.neighbours + state.entries; ++n)
    n->imageOffset = static_cast<i32>(-(n->minusDy * dst.step + n->minusDx * Channels));

  const InpaintPlanes planes(state, dst);
  const InpaintGradients<Channels, Method> gradients = {planes};
  SetZeroUnchecked(AsBytes(planes.gradient).first,
                   (planes.gradient.step + planes.distanceGradient.step) * planes.size.height);
  MarkSurroundings(state, planes, state.squareSpec, buffer);
  gradients.EstimateBand();
  MarkSurroundings(state, planes, state.crossSpec, buffer);
  gradients.EstimateRing();
  if constexpr (Method == InpaintDistanceWeighted) EstimateDistanceGradients(planes);

  Copy<u8>(planes.mask, planes.pending, Widen(planes.size));
  const Filler<Channels, Method> filler(state, planes);
  for (int i = 0; i < state.count; ++i) {
    const int index = InpaintKeyIndex(state.keys[i]);
    const ImagePoint p = {index % planes.size.width, index / planes.size.width};
    filler.Fill(p);
    gradients.UpdateAround(p);
  }
}

template <int Channels>
Status Inpaint(Rows<const u8> src, Rows<u8> dst, ImageSize roi, const void* record, u8* buffer) {
  if (AnyNull(src, dst, record)) return StatusNullPointer;
  const auto state = ReadUnaligned<InpaintState>(record);
  if (IsEmpty(roi) || roi.width != state.imageSize.width || roi.height != state.imageSize.height) return StatusBadSize;
  if (AnyStepShorterThan(i64{roi.width} * Channels, src, dst)) return StatusBadStep;
  if (state.count != 0 && IsNull(buffer)) return StatusNullPointer;
  if (state.channels != Channels) return StatusNumChannels;

  Copy<u8, Channels>(src, dst, Widen(roi));
  if (state.count == 0) return StatusOk;
  if (state.method == InpaintDistanceWeighted) {
    Repair<Channels, InpaintDistanceWeighted>(state, dst, buffer);
  } else {
    Repair<Channels, InpaintIsophoteWeighted>(state, dst, buffer);
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiInpaint_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                          InpaintState* pState, uint8_t* pBuffer) {
  return Inpaint<1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, pState, pBuffer);
}

Status vyxiInpaint_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                          InpaintState* pState, uint8_t* pBuffer) {
  return Inpaint<3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, pState, pBuffer);
}
