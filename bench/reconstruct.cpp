/*
 * Times morphological reconstruction, which grows or shrinks a marker image until the mask stops
 * it. Domes and FillHoles build the two images and MeasureReconstruction runs the function on
 * them.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

template <typename T>
void MeasureReconstruction(benchmark::State& state, auto function, const Plane<T>& mask, const Plane<T>& marker,
                           NormType norm) {
  const ImageSize size = SceneSize();
  std::vector<u8> buffer = Sized(vyxiMorphReconstructGetBufferSize, size, kDataType<T>, 1);
  const Plane<T> result(size);
  // The function works in place, so the marker is copied in again for each run; a second run on a
  // finished result would have little left to change. The copy counts pixels, so it needs rows
  // without padding.
  Measure(
      state,
      [&] { return function(mask.data(), mask.step(), result.data(), result.step(), size, buffer.data(), norm); },
      [&] { std::copy_n(marker.data(), size.width * size.height, result.data()); });
}

// Cuts the tops off the bright domes.
template <typename T, auto Dilate>
void Domes(benchmark::State& state) {
  const Plane<T> scene = Scene<T>();
  // 16-bit values span 257 times the 8-bit range (65535 = 255 * 257), so the step of 40 grows to
  // 10280. The maximum stops dark pixels from wrapping: for u8, 30 - 40 becomes 0.
  const Plane<T> lowered = MakePlane<T>(
      1, [&](int x, int y, int) { return std::max<double>(scene(x, y) - (kIs<T, u16> ? 40 * 257 : 40), kLowest<T>); });
  MeasureReconstruction(state, Dilate, scene, lowered, NormInf);
}

void FillHoles(benchmark::State& state) {
  const Plane<u8> scene = Scene<u8>();
  const Plane<u8> frame = MakePlane<u8>(1, [&](int x, int y, int) {
    // x % (width - 1) is 0 only in the first and last column, and likewise for rows. The frame
    // keeps the scene's values there and is white inside, so erosion works inwards from the edge
    // and leaves enclosed dark areas filled.
    return x % (scene.size().width - 1) == 0 || y % (scene.size().height - 1) == 0 ? scene(x, y) : 255;
  });
  MeasureReconstruction(state, vyxiMorphReconstructErode_8u_C1IR, scene, frame, NormL1);
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Reconstruct/Dilate_8u", 100, Domes<u8, vyxiMorphReconstructDilate_8u_C1IR>),
    Add("Reconstruct/Erode_8u_holes", 100, FillHoles),
    Add("Reconstruct/Dilate_32f", 250, Domes<float, vyxiMorphReconstructDilate_32f_C1IR>),
    Add("Reconstruct/Dilate_16u", kNoTarget, Domes<u16, vyxiMorphReconstructDilate_16u_C1IR>),
    Add("Reconstruct/Dilate_64f", kNoTarget, Domes<double, vyxiMorphReconstructDilate_64f_C1IR>),
};

}  // namespace
}  // namespace vyx::bench
