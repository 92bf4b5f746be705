/*
 * Times lens undistortion and the creation of the matching coordinate maps. MeasureLens holds the
 * shared camera parameters and the buffer. Its callers supply the function and two planes: source
 * and destination for Undistort, or two outputs for Maps.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

void MeasureLens(benchmark::State& state, auto function, const auto& first, const auto& second, auto... tangential) {
  const ImageSize size = SceneSize();
  std::vector<u8> buffer = Sized(vyxiUndistortGetSize, size);
  Measure(state, [&] {
    // The optical centre is put at half the width and height. The tangential pack is empty for
    // Undistort and holds two coefficients for Maps.
    return function(first.data(), first.step(), second.data(), second.step(), size, 1400, 1400, 0.5f * size.width,
                    0.5f * size.height, -0.25f, 0.07f, tangential..., buffer.data());
  });
}

template <typename T, int Channels, auto Function>
void Undistort(benchmark::State& state) {
  // The planes are temporaries, which live until MeasureLens returns, so its references stay valid
  // throughout the measurement.
  MeasureLens(state, Function, Scene<T>(Channels), Plane<T>(SceneSize(), Channels));
}

void Maps(benchmark::State& state) {
  MeasureLens(state, vyxiCreateMapCameraUndistort_32f_C1R, Plane<float>(SceneSize()), Plane<float>(SceneSize()), 0.001f,
              -0.002f);
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Geometry/UndistortRadial_8u_C3", 20, Undistort<u8, 3, vyxiUndistortRadial_8u_C3R>),
    Add("Geometry/UndistortRadial_32f_C1", 14, Undistort<float, 1, vyxiUndistortRadial_32f_C1R>),
    Add("Geometry/UndistortRadial_8u_C1", kNoTarget, Undistort<u8, 1, vyxiUndistortRadial_8u_C1R>),
    Add("Geometry/UndistortRadial_16u_C3", kNoTarget, Undistort<u16, 3, vyxiUndistortRadial_16u_C3R>),
    Add("Geometry/CreateMapCameraUndistort", 5, Maps),
};

}  // namespace
}  // namespace vyx::bench
