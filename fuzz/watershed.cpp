/*
 * Runs the watershed, gradient and boundary functions on random marker images that they change in
 * place. Segment first asks for the buffer size and stops if the region is refused; Bound needs no
 * buffer. Both ignore the returned status and check the memory instead.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

template <typename T, int Channels, typename Marker, auto GetSize, auto Function>
void Segment(Input& in) {
  QueryHostileRegion(in, GetSize);
  const ImageSize roi = in.Size(40, 24);
  const std::optional<Buffer> buffer = SizedUnlessRefused(in, GetSize, roi);
  if (!buffer) return;
  const auto src = Image<T>::Filled(in, roi, Channels);
  const auto markers = Image<Marker>::Filled(in, roi);
  const int keptSeeds = in.Pick({1, 5, 37});
  // Keeps every keptSeeds-th marker in raster order and clears the rest. With 5 and a width of 40,
  // index 45 survives at row 1, column 5; with 1, all do.
  for (int i = 0; i < roi.width * roi.height; ++i)
    if (i % keptSeeds != 0) markers.rows()[i / roi.width][i % roi.width] = 0;
  Function(in.MaybeNull(src.data()), src.HostileStep(in), in.MaybeNull(markers.data()), markers.HostileStep(in), roi,
           in.Mostly(in.Between(0, 3)), in.Mostly(in.Between(0, 255)), in.MaybeNull(buffer->data()));
  // StatusOk is passed whatever the call returned, because the markers were filled beforehand and
  // would fail the untouched test of a refusal.
  markers.RequireWrittenUnlessRefused(StatusOk);
}

template <typename T, auto Function>
void Bound(Input& in) {
  const ImageSize roi = in.Size(40, 24);
  const auto markers = Image<T>::Filled(in, roi);
  Function(in.MaybeNull(markers.data()), markers.HostileStep(in), roi, in.Value<T>(), in.Mostly(in.Bool()));
  markers.RequirePaddingUntouched();
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Segment<u8, 1, u8, vyxiSegmentWatershedGetBufferSize_8u_C1R, vyxiSegmentWatershed_8u_C1IR>,
      Segment<u8, 1, u16, vyxiSegmentWatershedGetBufferSize_8u16u_C1R, vyxiSegmentWatershed_8u16u_C1IR>,
      Segment<float, 1, u16, vyxiSegmentWatershedGetBufferSize_32f16u_C1R, vyxiSegmentWatershed_32f16u_C1IR>,
      Segment<u8, 1, u8, vyxiSegmentGradientGetBufferSize_8u_C1R, vyxiSegmentGradient_8u_C1IR>,
      Segment<u8, 3, u8, vyxiSegmentGradientGetBufferSize_8u_C3R, vyxiSegmentGradient_8u_C3IR>,
      Bound<u8, vyxiBoundSegments_8u_C1IR>,
      Bound<u16, vyxiBoundSegments_16u_C1IR>,
  })(in);
}

}  // namespace vyx::fuzz
