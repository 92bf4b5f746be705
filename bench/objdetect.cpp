/*
 * Times the steps of a Haar object detector on one scene: integral images, the deviation of each
 * window, and one classifier stage. Integrals owns the planes that the steps share. The deviations
 * are computed from the sums and squares, so both Step and HaarStage run Squared before anything
 * is measured.
 */
#include <algorithm>

#include "support/bench.h"

namespace vyx::bench {
namespace {

constexpr int kWindow = 24;

// The scene's integral images, and the deviations of its windows.
struct Integrals {
  Plane<u8> src = Scene<u8>();
  // Count of positions at which a whole window fits: a width of 100 gives 100 - 24 + 1 = 77.
  // Members are initialised in order of declaration, so src must stay first.
  ImageSize size = src.size(), windows = {size.width - kWindow + 1, size.height - kWindow + 1};
  Plane<i32> sums{{size.width + 1, size.height + 1}}, tilted{{size.width + 2, size.height + 2}};
  Plane<double> squares{sums.size()};
  Plane<float> norms{windows};

  Status Upright() const { return vyxiIntegral_8u32s_C1R(src.data(), src.step(), sums.data(), sums.step(), size, 0); }
  Status Squared() const {
    return vyxiSqrIntegral_8u32s64f_C1R(src.data(), src.step(), sums.data(), sums.step(), squares.data(),
                                        squares.step(), size, 0, 0);
  }
  Status SquaredAndTilted() const {
    Check(Squared());
    return vyxiTiltedIntegral_8u32s_C1R(src.data(), src.step(), tilted.data(), tilted.step(), size, 0);
  }
  // Reads what Squared wrote and gives one value per window position, so Squared must have run on
  // the same object.
  Status Deviations() const {
    return vyxiRectStdDev_32s32f_C1R(sums.data(), sums.step(), squares.data(), squares.step(), norms.data(),
                                     norms.step(), windows, {0, 0, kWindow, kWindow});
  }
};

void Step(benchmark::State& state, Status (Integrals::*step)() const) {
  const Integrals images;
  Check(images.Squared());
  Measure(state, [&] { return (images.*step)(); });
}

// Ten features of two rectangles each, on one window in `sparseness`.
void HaarStage(benchmark::State& state, u32 sparseness) {
  const Integrals images;
  Check(images.Squared());
  Check(images.Deviations());

  const std::vector<int> counts(10, 2);
  const std::vector<float> thresholds(10, 0.1f), below(10, -1), above(10, 1);
  std::vector<ImageRect> rects;
  std::vector<float> weights;
  for (int i = 0; i < 10; ++i) {
    // The whole rectangle weighs -1 and its left half 2, which leaves left minus right. The last
    // feature, i = 9, spans x 9 to 20 and y 1 to 8, inside the window of 24.
    rects.insert(rects.end(), {{i, 10 - i, 12, 8}, {i, 10 - i, 6, 8}});
    weights.insert(weights.end(), {-1, 2});
  }
  int survivors = 0;
  std::vector<u8> memory = Sized(vyxiHaarClassifierGetSize, DataType32f, images.windows, counts.data(), 10);
  auto* stage = reinterpret_cast<HaarClassifierState*>(memory.data());
  Check(vyxiHaarClassifierInit_32f(stage, rects.data(), weights.data(), thresholds.data(), below.data(), above.data(),
                                   counts.data(), 10));

  u32 noise = 1;
  // The seed is fixed and the product wraps at 32 bits. A sparseness of 1 marks every pixel, as
  // any number % 1 is 0; a sparseness of 0 would divide by zero.
  const auto candidates =
      MakePlane<u8>(1, [&](int, int, int) { return ((noise = noise * 1664525 + 1013904223) >> 16) % sparseness == 0; });
  // The stage works on this mask in place, so the second callback refills it from the candidates;
  // otherwise a run would start from the windows its predecessor left.
  const Plane<u8> mask(images.size);
  Measure(
      state,
      [&] {
        return vyxiApplyHaarClassifier_32s32f_C1R(images.sums.data(), images.sums.step(), images.norms.data(),
                                                  images.norms.step(), mask.data(), mask.step(), images.windows,
                                                  &survivors, 0, stage);
      },
      [&] { std::copy_n(candidates.data(), i64{mask.step()} * mask.size().height, mask.data()); });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("ObjDetect/Integral_8u32s", 0.65, Step, &Integrals::Upright),
    Add("ObjDetect/SqrIntegral_8u32s64f", 2.5, Step, &Integrals::Squared),
    Add("ObjDetect/SqrIntegral_8u32s64f+TiltedIntegral_8u32s", 4.5, Step, &Integrals::SquaredAndTilted),
    Add("ObjDetect/RectStdDev_32s32f", kNoTarget, Step, &Integrals::Deviations),
    Add("ObjDetect/HaarStage_32s32f/every_window", kNoTarget, HaarStage, 1u),
    Add("ObjDetect/HaarStage_32s32f/one_window_in_50", kNoTarget, HaarStage, 50u),
};

}  // namespace
}  // namespace vyx::bench
