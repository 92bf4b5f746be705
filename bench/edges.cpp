/*
 * Times Canny edge detection from an image and from ready-made derivatives, and the Hough line
 * searches that run on an edge map. SceneCanny bundles one Canny setup with its planes, and serves
 * both as the timed callable and as the source of edges for the Hough benchmarks. SceneDerivative
 * prepares the gradient planes for the variants that take derivatives as input. Edge maps,
 * derivatives and specs are made before Measure is called.
 */
#include <algorithm>
#include <numbers>

#include "support/bench.h"

namespace vyx::bench {
namespace {

// One unit of distance and one degree of angle, the latter in radians.
constexpr ImagePointPolar kSteps = {1, std::numbers::pi_v<float> / 180};

// An aggregate: callers give the five settings, and the planes and buffer come from their default
// initialisers.
struct SceneCanny {
  GradientFilterType filter;
  MaskSizeCode mask;
  GradientNorm norm;
  float low, high;
  // dst takes its size from src, so src has to be declared first.
  Plane<u8> src = Scene<u8>(), dst{src.size()};
  std::vector<u8> buffer = {};

  // The size query and the resize are part of each call. After the first call the size stays the
  // same, so the resize no longer allocates.
  Status operator()() {
    int size = 0;
    Check(vyxiCannyBorderGetSize(src.size(), filter, mask, DataType8u, &size));
    buffer.resize(size);
    return vyxiCannyBorder_8u_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), filter, mask,
                                  BorderReplicate, 0, low, high, norm, buffer.data());
  }
};

Plane<u8> SceneEdges() {
  SceneCanny canny = {GradientFilterSobel, MaskSize3x3, GradientNormL1, 150, 300};
  Check(canny());
  // A member of a local object is not moved implicitly on return, so without std::move the plane
  // would be copied.
  return std::move(canny.dst);
}

// `gain` is that of the filter against the 3x3 Sobel.
void CannyBorder(benchmark::State& state, GradientFilterType filter, MaskSizeCode mask, GradientNorm norm, float gain) {
  // The thresholds scale with the filter's response: a gain of 12 turns 50 and 150 into 600 and
  // 1800.
  SceneCanny canny = {filter, mask, norm, 50 * gain, 150 * gain};
  // std::ref makes Measure work on this object, so its planes and buffer are not copied.
  Measure(state, std::ref(canny));
}

// The 3x3 Sobel derivative along (u, v).
template <typename T>
Plane<T> SceneDerivative(int u, int v) {
  const Plane<u8> scene = Scene<u8>();
  // Clamping repeats the edge pixels, as the kernel reaches one pixel beyond the scene.
  const auto at = [&](int x, int y) {
    return scene(std::clamp(x, 0, scene.size().width - 1), std::clamp(y, 0, scene.size().height - 1));
  };
  // For (u, v) = (1, 0) this is the right neighbour minus the left one. The sum below takes it on
  // rows y - 1, y and y + 1 with weights 1, 2, 1. For (0, 1) the roles of x and y are swapped.
  const auto difference = [&](int x, int y) { return at(x + u, y + v) - at(x - u, y - v); };
  return MakePlane<T>(
      1, [&](int x, int y, int) { return difference(x - v, y - u) + 2 * difference(x, y) + difference(x + v, y + u); });
}

template <typename T, auto Detect, GradientNorm... Norm>
void Canny(benchmark::State& state) {
  const Plane<T> dx = SceneDerivative<T>(1, 0), dy = SceneDerivative<T>(0, 1);
  const Plane<u8> dst(dx.size());
  std::vector<u8> buffer = Sized(vyxiCannyGetSize, dst.size());
  Measure(state, [&] {
    // The braces let the size convert to whichever size type Detect declares. Norm expands to
    // nothing or to one argument ahead of the buffer.
    return Detect(dx.data(), dx.step(), dy.data(), dy.step(), dst.data(), dst.step(),
                  {dst.size().width, dst.size().height}, 50, 150, Norm..., buffer.data());
  });
}

void HoughLine(benchmark::State& state, bool inRegion) {
  const Plane<u8> src = SceneEdges();
  int count = 0;
  std::vector<u8> buffer = Sized(vyxiHoughLineGetSize_8u_C1R, src.size(), kSteps, 100);
  // The array length has to agree with the 100 passed to the size query and to both searches. The
  // region's angles run from 0 to 4, which is past pi.
  ImagePointPolar lines[100], region[2] = {{-1000, 0}, {1000, 4}};
  Measure(state, [&] {
    return inRegion ? vyxiHoughLine_Region_8u32f_C1R(src.data(), src.step(), src.size(), lines, region, 100, &count,
                                                     kSteps, 200, buffer.data())
                    : vyxiHoughLine_8u32f_C1R(src.data(), src.step(), src.size(), kSteps, 200, lines, 100, &count,
                                              buffer.data());
  });
}

void HoughProbLine(benchmark::State& state) {
  constexpr int kRoom = 100000;
  const Plane<u8> src = SceneEdges();
  int specSize = 0, bufferSize = 0, count = 0;
  Check(vyxiHoughProbLineGetSize_8u_C1R(src.size(), kSteps, &specSize, &bufferSize));
  std::vector<u8> specBytes(specSize), buffer(bufferSize);
  auto* spec = reinterpret_cast<HoughProbLineSpec*>(specBytes.data());
  Check(vyxiHoughProbLineInit_8u32f_C1R(src.size(), kSteps, 0, spec));
  // A segment has two end points, so room for 100000 segments takes 200000 points.
  std::vector<ImagePoint> ends(2 * kRoom);
  Measure(state, [&] {
    return vyxiHoughProbLine_8u32f_C1R(src.data(), src.step(), src.size(), 80, 30, 5, ends.data(), kRoom, &count,
                                       buffer.data(), spec);
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("CannyBorder/Sobel3/L1", 12, CannyBorder, GradientFilterSobel, MaskSize3x3, GradientNormL1, 1.0f),
    Add("CannyBorder/Sobel5/L2", kNoTarget, CannyBorder, GradientFilterSobel, MaskSize5x5, GradientNormL2, 12.0f),
    Add("CannyBorder/Scharr/L1", kNoTarget, CannyBorder, GradientFilterScharr, MaskSize3x3, GradientNormL1, 4.0f),
    Add("Canny/16s/L1", 12, Canny<i16, vyxiCanny_16s8u_C1R>),
    Add("Canny/16s/L2", kNoTarget, Canny<i16, vyxiCanny_16s8u_C1R_L, GradientNormL2>),
    Add("Canny/32f/L1", kNoTarget, Canny<float, vyxiCanny_32f8u_C1R>),
    Add("HoughLine", 30, HoughLine, false),
    Add("HoughLine/Region", kNoTarget, HoughLine, true),
    Add("HoughProbLine", 75, HoughProbLine),
};

}  // namespace
}  // namespace vyx::bench
