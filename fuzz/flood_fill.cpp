/*
 * Tests flood filling, marker labelling and speckle marking, which share one outline. WithImage
 * tries the size query, allocates the buffer, fills an image and hands all three to a callback
 * that makes the actual call. The callbacks work on that image in place, and Label also writes to
 * a separate destination. Run selects the function, the pixel type and the channel count.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

// Calls run(image, roi, buffer) on a filled image, with a buffer of the size that getSize reports.
template <typename T>
void WithImage(Input& in, int channels, auto getSize, auto run) {
  QueryHostileRegion(in, getSize);
  const ImageSize roi = in.Size(140, 16);
  const std::optional<Buffer> buffer = SizedUnlessRefused(in, getSize, roi);
  if (!buffer) return;
  const auto image = Image<T>::Filled(in, roi, channels);
  run(image, roi, in.MaybeNull(buffer->data()));
  // The image was filled before the callback ran, so it is checked as if the call had succeeded,
  // whatever the function returned.
  image.RequireWrittenUnlessRefused(StatusOk);
}

// Deltas lists which further values follow the new one: none for the plain fills, 1 and 2 for the
// Range and Grad ones.
template <typename T, int Channels, auto GetSize, auto Function, int... Deltas>
void Fill(Input& in) {
  WithImage<T>(in, Channels, GetSize, [&](const Image<T>& image, ImageSize roi, u8* buffer) {
    const ImagePoint seed = {in.Mostly(in.Between(0, roi.width - 1)), in.Mostly(in.Between(0, roi.height - 1))};
    const auto values = Values<T>(in, 3 * Channels);
    // Value i starts at element i * Channels, so with three channels the values begin at 0, 3 and
    // 6. One-channel functions take the value itself, the others a pointer to it.
    const auto value = [&](int i) {
      if constexpr (Channels == 1)
        return values.data()[i];
      else
        return in.MaybeNull(values.data() + i * Channels);
    };
    FilledRegion region = {};
    Function(in.MaybeNull(image.data()), image.HostileStep(in), roi, seed, value(0), value(Deltas)...,
             in.MaybeNull(&region), buffer);
    // The filled area can't exceed its bounding rectangle: 4 by 3 allows at most 12 pixels. A
    // zeroed region passes, which covers a refused call or a null pointer.
    Require(region.area <= region.rect.width * region.rect.height, "a pixel was counted twice");
  });
}

void Label(Input& in) {
  WithImage<u8>(in, 1, vyxiLabelMarkersGetBufferSize_8u32s_C1R, [&](const Image<u8>& src, ImageSize roi, u8* buffer) {
    const Image<i32> dst(in, roi);
    const int low = in.Mostly(1), high = in.Mostly(in.Between(1, 255)), norm = in.Mostly(in.Bool());
    int count = 0;
    dst.RequireWrittenUnlessRefused(vyxiLabelMarkers_8u32s_C1R(
        src.data(), src.HostileStep(in), dst.data(), dst.HostileStep(in), roi, low, high, norm, &count, buffer));
    // The in-place form overwrites src, so it must come after the call that reads src into dst.
    vyxiLabelMarkers_8u_C1IR(src.data(), src.HostileStep(in), roi, low, high, norm, in.MaybeNull(&count), buffer);
  });
}

template <typename T, auto Function>
void Speckles(Input& in) {
  // WithImage expects a query that takes only a region and a size pointer, so the data type and
  // the single channel are bound here.
  const auto getSize = [](ImageSize roi, int* size) {
    return vyxiMarkSpecklesGetBufferSize(roi, kDataType<T>, 1, size);
  };
  WithImage<T>(in, 1, getSize, [&](const Image<T>& image, ImageSize roi, u8* buffer) {
    Function(in.MaybeNull(image.data()), image.step(), roi, in.Value<T>(), in.Mostly(in.Between(0, 30)), in.Value<T>(),
             in.Mostly(NormL1), buffer);
  });
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Fill<u8, 1, vyxiFloodFillGetSize, vyxiFloodFill_4Con_8u_C1IR>,
      Fill<i32, 1, vyxiFloodFillGetSize, vyxiFloodFill_8Con_32s_C1IR>,
      Fill<u16, 3, vyxiFloodFillGetSize, vyxiFloodFill_Range8Con_16u_C3IR, 1, 2>,
      Fill<float, 1, vyxiFloodFillGetSize, vyxiFloodFill_Range4Con_32f_C1IR, 1, 2>,
      Fill<u8, 3, vyxiFloodFillGetSize_Grad, vyxiFloodFill_Grad8Con_8u_C3IR, 1, 2>,
      Fill<u16, 1, vyxiFloodFillGetSize_Grad, vyxiFloodFill_Grad4Con_16u_C1IR, 1, 2>,
      Fill<float, 3, vyxiFloodFillGetSize_Grad, vyxiFloodFill_Grad8Con_32f_C3IR, 1, 2>,
      Label,
      Speckles<i16, vyxiMarkSpeckles_16s_C1IR>,
      Speckles<float, vyxiMarkSpeckles_32f_C1IR>,
  })(in);
}

}  // namespace vyx::fuzz
