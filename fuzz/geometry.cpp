/*
 * Tests radial undistortion of images and the creation of undistortion maps. Both go through Call,
 * which sizes the buffer for the roi and draws the camera values; its two images are source and
 * destination in one case and the two output maps in the other.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

// Draws the camera, the buffer and the steps.
template <typename T>
Status Call(Input& in, auto function, const Image<T>& first, const Image<T>& second, ImageSize roi,
            auto... tangential) {
  const Buffer buffer = Sized(in, vyxiUndistortGetSize, roi);
  // The tangential pack is empty for Undistort and carries two values for Maps.
  return function(in.MaybeNull(first.data()), first.HostileStep(in), second.data(), second.HostileStep(in), roi,
                  in.MostlyBetween(-50, 50), in.MostlyBetween(-50, 50), in.MostlyBetween(0, 40),
                  in.MostlyBetween(0, 12), in.MostlyBetween(-1, 1), in.MostlyBetween(-1, 1), tangential...,
                  in.Bool() ? buffer.data() : nullptr);
}

template <typename T, int Channels, auto UndistortRadial>
void Undistort(Input& in) {
  const ImageSize roi = in.Size(40, 12);
  const Image<T> dst(in, roi, Channels);
  // The temporary source lives until this full expression ends, so it outlasts the call that reads
  // it.
  Call(in, UndistortRadial, Image<T>::Filled(in, roi, Channels), dst, roi);
  dst.RequirePaddingUntouched();
}

void Maps(Input& in) {
  // The rare widths put the area on both sides of 512 * 256 = 131072 pixels.
  const ImageSize roi = in.Rarely() ? ImageSize{in.Between(510, 520), 256} : in.Size(40, 12);
  const Image<float> xMap(in, roi), yMap(in, roi);
  const Status status =
      Call(in, vyxiCreateMapCameraUndistort_32f_C1R, xMap, yMap, roi, in.HostileFloat(), in.HostileFloat());
  // One status covers both maps, so both are held to it.
  xMap.RequireWrittenUnlessRefused(status);
  yMap.RequireWrittenUnlessRefused(status);
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Maps,
      Undistort<u8, 1, vyxiUndistortRadial_8u_C1R>,
      Undistort<u8, 3, vyxiUndistortRadial_8u_C3R>,
      Undistort<u16, 1, vyxiUndistortRadial_16u_C1R>,
      Undistort<u16, 3, vyxiUndistortRadial_16u_C3R>,
      Undistort<float, 1, vyxiUndistortRadial_32f_C1R>,
      Undistort<float, 3, vyxiUndistortRadial_32f_C3R>,
  })(in);
}

}  // namespace vyx::fuzz
