/*
 * Exercises the Gaussian filter through its plain form, the form that takes its border from the
 * spec, and the wide form with 64-bit sizes. A case asks for the sizes, allocates the spec and the
 * scratch buffer, initialises the spec and only then filters. The choice between wide and narrow
 * is made once and has to hold for the sizes, the initialisation and the filter call. A separate
 * case feeds extreme values to the queries alone.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSizeL roi = {in.HostileInt64(), in.HostileInt64()};
  const int k = in.HostileInt(), channels = in.Between(0, 4);
  const DataType type = in.Between(0, 19);
  // All four sizes start at 1 and must end positive, so a query that refuses without writing
  // passes, while one that stores a wrapped value fails.
  int spec = 1, buffer = 1;
  i64 specL = 1, bufferL = 1;
  vyxiFilterGaussianGetSpecSize(k, type, channels, in.MaybeNull(&spec), &buffer);
  vyxiFilterGaussianGetBufferSize({in.HostileInt(), in.HostileInt()}, k, type, channels, &spec, &buffer);
  vyxiFilterGaussianGetSpecSize_L(k, type, channels, &specL, in.MaybeNull(&bufferL));
  vyxiFilterGaussianGetBufferSize_L(roi, k, type, in.Border(), channels, &bufferL);
  Require(spec > 0 && buffer > 0 && specL > 0 && bufferL > 0, "a size wrapped");
}

// The three functions are the ones that call invokes below; the pixel type and channel count also
// go to the size queries and to the initialisation.
template <typename T, int Channels, auto Plain, auto BorderFromSpec, auto Wide>
void Filter(Input& in) {
  const ImageSize roi = in.Size(80, 24);
  // Usually k is odd, from 2 * 1 + 1 = 3 to 2 * 8 + 1 = 17. The rare draw from -3 to 99 adds even,
  // zero and negative sizes.
  const int k = in.Rarely() ? in.Between(-3, 99) : 2 * in.Between(1, 8) + 1;
  const float sigma = in.MostlyBetween(0.1f, 9);
  const BorderType border = in.Border();
  const bool wide = in.Bool();

  int specSize = 0, bufferSize = 0;
  i64 specSizeL = 0, initSizeL = 0, bufferSizeL = 0;
  // All three queries have to succeed, even those for the form that this case won't use.
  if (vyxiFilterGaussianGetBufferSize(roi, k, kDataType<T>, Channels, &specSize, &bufferSize) ||
      vyxiFilterGaussianGetSpecSize_L(k, kDataType<T>, Channels, &specSizeL, &initSizeL) ||
      vyxiFilterGaussianGetBufferSize_L(Widen(roi), k, kDataType<T>, border, Channels, &bufferSizeL))
    return;
  const Buffer specBytes(in, wide ? specSizeL : specSize), buffer(in, wide ? bufferSizeL : bufferSize);
  auto* spec = specBytes.as<FilterGaussianSpec>();
  // The filter reads the spec written here, so any nonzero status ends the case.
  if (wide ? vyxiFilterGaussianInit_L(Widen(roi), k, sigma, border, kDataType<T>, Channels, spec, buffer.data())
           : vyxiFilterGaussianInit(roi, k, sigma, border, kDataType<T>, Channels, spec, buffer.data()))
    return;

  // The kernel reaches k / 2 pixels to each side, so a k of 17 asks for a margin of 8.
  const auto src = Image<T>::Filled(in, roi, Channels, MarginFor(border, k / 2)), value = Values<T>(in, Channels);
  const Image<T> dst(in, roi, Channels);
  // middle holds what differs between the forms: the roi, then the border and its value, or the
  // value alone.
  const auto call = [&](auto filter, auto... middle) {
    return filter(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in), middle..., spec,
                  in.MaybeNull(buffer.data()));
  };
  Status status;
  if (wide) {
    status = call(Wide, Widen(roi), border, in.MaybeNull(value.data()));
  } else if (in.Bool()) {
    status = call(Plain, roi, border, in.MaybeNull(value.data()));
  } else if constexpr (Channels == 1) {
    // The border isn't passed again here, since Init already received it. One channel takes the
    // value itself and three take a pointer, so if constexpr must discard the branch that wouldn't
    // compile.
    status = call(BorderFromSpec, roi, *value.data());
  } else {
    status = call(BorderFromSpec, roi, in.MaybeNull(value.data()));
  }
  dst.RequireWrittenUnlessRefused(status);
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      QueryAnything,
      Filter<u8, 1, vyxiFilterGaussian_8u_C1R, vyxiFilterGaussianBorder_8u_C1R, vyxiFilterGaussian_8u_C1R_L>,
      Filter<u8, 3, vyxiFilterGaussian_8u_C3R, vyxiFilterGaussianBorder_8u_C3R, vyxiFilterGaussian_8u_C3R_L>,
      Filter<u16, 1, vyxiFilterGaussian_16u_C1R, vyxiFilterGaussianBorder_16u_C1R, vyxiFilterGaussian_16u_C1R_L>,
      Filter<u16, 3, vyxiFilterGaussian_16u_C3R, vyxiFilterGaussianBorder_16u_C3R, vyxiFilterGaussian_16u_C3R_L>,
      Filter<i16, 1, vyxiFilterGaussian_16s_C1R, vyxiFilterGaussianBorder_16s_C1R, vyxiFilterGaussian_16s_C1R_L>,
      Filter<i16, 3, vyxiFilterGaussian_16s_C3R, vyxiFilterGaussianBorder_16s_C3R, vyxiFilterGaussian_16s_C3R_L>,
      Filter<float, 1, vyxiFilterGaussian_32f_C1R, vyxiFilterGaussianBorder_32f_C1R, vyxiFilterGaussian_32f_C1R_L>,
      Filter<float, 3, vyxiFilterGaussian_32f_C3R, vyxiFilterGaussianBorder_32f_C3R, vyxiFilterGaussian_32f_C3R_L>,
  })(in);
}

}  // namespace vyx::fuzz
