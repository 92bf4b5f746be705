/*
 * Benchmarks segmentation that grows from a grid of seeds, for several source and marker types.
 * FromSeeds is instantiated with a size query and the matching segmentation function, sizes one
 * work buffer, and times the call through Measure. The markers are both input and output, so the
 * untimed reset draws the seeds afresh before every call; otherwise later calls would start from
 * an image already segmented.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

// One-pixel seeds, 64 pixels apart.
template <typename T, int Channels, typename Marker, auto GetSize, auto Segment>
void FromSeeds(benchmark::State& state, int norm, WatershedFlags flag) {
  const Plane<T> src = Scene<T>(Channels);
  const ImageSize roi = src.size();
  // The plane is const, yet its pixels can be written: Plane gives out mutable data.
  const Plane<Marker> markers(roi);
  std::vector<u8> buffer = Sized(GetSize, roi);
  Measure(
      state,
      [&] { return Segment(src.data(), src.step(), markers.data(), markers.step(), roi, norm, flag, buffer.data()); },
      [&] {
        // Rows are contiguous, so one fill clears the whole image, including the labels of the
        // last run.
        std::fill_n(markers.data(), roi.width * roi.height, 0);
        // Labels run from 1 to 253 and then start again, so they fit a byte and are never 0. A
        // 1920 x 1080 scene gets 30 x 17 = 510 seeds, and the 254th is labelled 1 again.
        for (int y = 32, k = 0; y < roi.height; y += 64)
          for (int x = 32; x < roi.width; x += 64) markers(x, y) = static_cast<Marker>(1 + k++ % 253);
      });
}

// The query and the function must belong to the same pair of types, because the buffer is sized by
// one and used by the other.
constexpr auto kWatershed =
    FromSeeds<u8, 1, u16, vyxiSegmentWatershedGetBufferSize_8u16u_C1R, vyxiSegmentWatershed_8u16u_C1IR>;
constexpr auto kWatershed8u =
    FromSeeds<u8, 1, u8, vyxiSegmentWatershedGetBufferSize_8u_C1R, vyxiSegmentWatershed_8u_C1IR>;
constexpr auto kFloatWatershed =
    FromSeeds<float, 1, u16, vyxiSegmentWatershedGetBufferSize_32f16u_C1R, vyxiSegmentWatershed_32f16u_C1IR>;

// The norm argument carries a Norm constant for the queue and gradient entries, and a
// WatershedMetric constant for the distance entries.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Watershed/8u16u/Queue4", 100, kWatershed, NormL1, WatershedByQueue | WatershedLines4),
    Add("Watershed/8u16u/Queue8", kNoTarget, kWatershed, NormInf, WatershedByQueue | WatershedLines8),
    Add("Watershed/8u16u/Distance", kNoTarget, kWatershed, WatershedMetricChamfer, WatershedByDistance),
    Add("Watershed/8u16u/Distance/Chessboard", kNoTarget, kWatershed, WatershedMetricChessboard, WatershedByDistance),
    Add("Watershed/8u16u/Distance/CityBlock", kNoTarget, kWatershed, WatershedMetricCityBlock, WatershedByDistance),
    Add("Watershed/8u16u/Distance/Euclidean", kNoTarget, kWatershed, WatershedMetricEuclidean, WatershedByDistance),
    Add("Watershed/8u/Distance/Lines4", kNoTarget, kWatershed8u, WatershedMetricChamfer,
        WatershedByDistance | WatershedLines4),
    Add("Watershed/32f16u/Distance", kNoTarget, kFloatWatershed, WatershedMetricCityBlock, WatershedByDistance),
    Add("Watershed/32f16u/Distance/Chessboard", kNoTarget, kFloatWatershed, WatershedMetricChessboard,
        WatershedByDistance),
    Add("Watershed/32f16u/Distance/Chamfer", kNoTarget, kFloatWatershed, WatershedMetricChamfer, WatershedByDistance),
    Add("Watershed/32f16u/Distance/Euclidean", kNoTarget, kFloatWatershed, WatershedMetricEuclidean,
        WatershedByDistance),
    Add("Watershed/32f16u/Distance/Lines8", kNoTarget, kFloatWatershed, WatershedMetricCityBlock,
        WatershedByDistance | WatershedLines8),
    Add("SegmentGradient/8u_C3", 130,
        FromSeeds<u8, 3, u8, vyxiSegmentGradientGetBufferSize_8u_C3R, vyxiSegmentGradient_8u_C3IR>, NormL1,
        WatershedLines4),
};

}  // namespace
}  // namespace vyx::bench
