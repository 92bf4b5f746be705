/*
 * Drives the distance transforms and the inpainting functions with images, steps and parameters
 * drawn from one fuzz input. Run picks one instantiation from its table and hands it the same
 * Input, which supplies all later choices. Where a function needs scratch memory, its size query
 * runs first: a refused query ends the case, and an accepted one decides how large the buffers
 * are. The destination image is then checked against the status that the function returned.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

// Metrics is how many weights the transform is given: 2 for the 3x3 entries in Run, 3 for the 5x5
// ones. A float destination takes float weights, while u8 and u16 both take i32.
template <typename T, auto Transform, int Metrics>
void Chamfer(Input& in) {
  using Metric = std::conditional_t<kIs<T, float>, float, i32>;
  const ImageSize roi = in.Size(50, 12);
  const Image<Metric> metrics(in, {Metrics, 1});
  std::generate_n(metrics.data(), Metrics, [&] {
    if constexpr (kIs<T, float>) {
      return in.MostlyBetween(0.1f, 9);
    } else {
      return in.Mostly(in.Between(1, 30));
    }
  });
  const auto src = Image<u8>::Filled(in, roi);
  const Image<T> dst(in, roi);
  dst.RequireWrittenUnlessRefused(Transform(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(),
                                            dst.HostileStep(in), roi, in.MaybeNull(metrics.data())));
}

// The radius pack sits between roi and the buffer. It is empty for Euclidean and holds one value
// for FastMarching, so one body fits both signatures.
void WithBuffer(Input& in, auto query, auto transform, auto... radius) {
  QueryHostileRegion(in, query);
  const ImageSize roi = in.Size(80, 24);
  const std::optional<Buffer> buffer = SizedUnlessRefused(in, query, roi);
  if (!buffer) return;
  const auto src = Image<u8>::Filled(in, roi);
  const Image<float> dst(in, roi);
  dst.RequireWrittenUnlessRefused(transform(src.data(), src.HostileStep(in), dst.data(), dst.HostileStep(in), roi,
                                            radius..., in.MaybeNull(buffer->data())));
}

void Euclidean(Input& in) {
  WithBuffer(in, vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R, vyxiTrueDistanceTransform_8u32f_C1R);
}

void FastMarching(Input& in) {
  WithBuffer(in, vyxiFastMarchingGetBufferSize_8u32f_C1R, vyxiFastMarching_8u32f_C1R,
             in.Bool() ? in.MostlyBetween(0, 9) : 0);
}

// Init prepares the state from the distance map and the mask, and Repair then uses that state, so
// memory has to stay alive until Repair returns.
template <int Channels, auto Init, auto Repair>
void Inpaint(Input& in) {
  const ImageSize roi = in.Size(40, 16);
  const float radius = in.MostlyBetween(1, 6);
  const auto method = static_cast<InpaintMethod>(in.Mostly(in.Between(0, 1)));
  const auto mask = Image<u8>::Filled(in, roi), src = Image<u8>::Filled(in, roi, Channels);
  const auto map = Image<float>::Filled(in, roi);

  int stateSize = 0, bufferSize = 0;
  if (vyxiInpaintGetSize(mask.data(), mask.HostileStep(in), roi, radius, method, Channels, &stateSize, &bufferSize))
    return;
  // A state needs at least one byte, but a scratch size of zero is accepted.
  Require(stateSize > 0 && bufferSize >= 0, "a size wrapped");
  // States above 1 << 20 = 1048576 bytes are skipped to bound the memory that a case takes.
  if (stateSize > 1 << 20) return;
  // Init and Repair get separate scratch buffers of equal size, so Repair finds nothing in its own
  // that Init left there.
  const Buffer memory(in, stateSize), initBuffer(in, bufferSize), buffer(in, bufferSize);
  InpaintState* state = nullptr;
  if (Init(&state, map.data(), map.HostileStep(in), mask.data(), mask.step(), roi, radius, method, memory.data(),
           in.MaybeNull(initBuffer.data())))
    return;
  const Image<u8> dst(in, roi, Channels);
  dst.RequireWrittenUnlessRefused(Repair(src.data(), src.HostileStep(in), dst.data(), dst.HostileStep(in), roi, state,
                                         in.MaybeNull(buffer.data())));
}

}  // namespace

void Run(Input& in) {
  // The last Inpaint entry pairs the three-channel Init with the one-channel Repair. Its images
  // still have three channels, so they hold more than a one-channel call needs.
  in.Pick({
      Chamfer<u8, vyxiDistanceTransform_3x3_8u_C1R, 2>,
      Chamfer<u16, vyxiDistanceTransform_3x3_8u16u_C1R, 2>,
      Chamfer<float, vyxiDistanceTransform_3x3_8u32f_C1R, 2>,
      Chamfer<u8, vyxiDistanceTransform_5x5_8u_C1R, 3>,
      Chamfer<u16, vyxiDistanceTransform_5x5_8u16u_C1R, 3>,
      Chamfer<float, vyxiDistanceTransform_5x5_8u32f_C1R, 3>,
      Euclidean,
      FastMarching,
      Inpaint<1, vyxiInpaintInit_8u_C1R, vyxiInpaint_8u_C1R>,
      Inpaint<3, vyxiInpaintInit_8u_C3R, vyxiInpaint_8u_C3R>,
      Inpaint<3, vyxiInpaintInit_8u_C3R, vyxiInpaint_8u_C1R>,
  })(in);
}

}  // namespace vyx::fuzz
