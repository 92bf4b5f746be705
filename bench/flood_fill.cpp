/*
 * Times operations that work on an image in place: flood fills, marker labelling and speckle
 * marking. They all go through InPlace, which owns the working image and the buffer and restores
 * the image from the original through Measure's second closure. FillFromCentre adds what the fills
 * have in common, the seed and the region record. The remaining functions choose a scene, an
 * operation and its values.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

// Times run(image, buffer) on a fresh copy of the original, with a buffer that is large enough for any family.
template <typename T, typename Run>
void InPlace(benchmark::State& state, const Plane<T>& original, int channels, Run run) {
  const ImageSize roi = original.size();
  const Plane<T> image(roi, channels);
  std::vector<u8> buffer = Sized(vyxiFloodFillGetSize_Grad, roi);
  // A fill changes the pixels it would look for next time, so a run on an unrestored image would
  // do different work. The flat copy ignores the step and thus relies on both planes having rows
  // without padding.
  Measure(
      state, [&] { return run(image, buffer.data()); },
      [&] { std::copy_n(original.data(), roi.width * roi.height * channels, image.data()); });
}

template <typename T>
void FillFromCentre(benchmark::State& state, const Plane<T>& original, int channels, auto fill, auto... values) {
  // The seed is the middle pixel. The values expand between the size and the region, which is
  // where the fills differ in their parameters.
  InPlace(state, original, channels, [&](const Plane<T>& image, u8* buffer) {
    const ImageSize roi = image.size();
    FilledRegion region;
    return fill(image.data(), image.step(), roi, {roi.width / 2, roi.height / 2}, values..., &region, buffer);
  });
}

void Exact(benchmark::State& state) { FillFromCentre(state, SceneAbove(64), 1, vyxiFloodFill_4Con_8u_C1IR, u8{7}); }

void Range(benchmark::State& state) {
  // The arrays decay to pointers when passed on, one element per channel. The same delta is used
  // twice, so the accepted range is symmetric.
  const float value[3] = {}, delta[3] = {60, 60, 60};
  FillFromCentre(state, Scene<float>(3), 3, vyxiFloodFill_Range8Con_32f_C3IR, value, delta, delta);
}

void Gradient(benchmark::State& state) {
  FillFromCentre(state, Scene<u8>(), 1, vyxiFloodFill_Grad4Con_8u_C1IR, u8{255}, u8{4}, u8{4});
}

void Label(benchmark::State& state) {
  // Labels need more range than the 8-bit source has, so they go to an i32 plane, allocated once
  // outside the closure.
  const Plane<i32> dst(SceneSize());
  InPlace(state, SceneAbove(128), 1, [&](const Plane<u8>& src, u8* buffer) {
    int count = 0;
    return vyxiLabelMarkers_8u32s_C1R(src.data(), src.step(), dst.data(), dst.step(), src.size(), 1, 1000000, NormInf,
                                      &count, buffer);
  });
}

template <typename T, auto Mark>
void Speckles(benchmark::State& state) {
  // The lambda captures nothing: the image and buffer come from InPlace, and Mark is a template
  // argument.
  InPlace(state, Scene<T>(), 1, [](const Plane<T>& image, u8* buffer) {
    return Mark(image.data(), image.step(), image.size(), 0, 100, 2, NormL1, buffer);
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("FloodFill/4Con/8u_C1", 1.5, Exact),
    Add("FloodFill/Range8Con/32f_C3", kNoTarget, Range),
    Add("FloodFill/Grad4Con/8u_C1", 1, Gradient),
    Add("LabelMarkers/8u32s", 4, Label),
    Add("MarkSpeckles/8u", 28, Speckles<u8, vyxiMarkSpeckles_8u_C1IR>),
    Add("MarkSpeckles/32f", kNoTarget, Speckles<float, vyxiMarkSpeckles_32f_C1IR>),
};

}  // namespace
}  // namespace vyx::bench
