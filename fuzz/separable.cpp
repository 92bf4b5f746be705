/*
 * Calls the separable filters through their whole sequence: query the spec and buffer sizes,
 * initialise the spec from a row and a column kernel, then filter. QueryAnything covers the size
 * queries alone with extreme arguments. Filter goes through the sequence for one pair of element
 * types and one channel count, and stops if a size query or the init returns a non-zero status.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSize kernelSize = {in.HostileInt(), in.HostileInt()};
  const DataType dataType = in.Between(0, 19), kernelType = in.Between(0, 19);
  const int channels = in.Between(0, 5);
  // The outputs start at 1, so a query that refuses and writes nothing does not trip the check at
  // the end.
  int spec = 1, buffer = 1;
  i64 bufferL = 1;
  vyxiFilterSeparableGetSpecSize(kernelSize, kernelType, channels, in.MaybeNull(&spec));
  vyxiFilterSeparableGetSpecSize_L(kernelSize, kernelType, channels, in.MaybeNull(&spec));
  vyxiFilterSeparableGetBufferSize({in.HostileInt(), in.HostileInt()}, kernelSize, dataType, kernelType, channels,
                                   in.MaybeNull(&buffer));
  vyxiFilterSeparableGetBufferSize_L({in.HostileInt64(), in.HostileInt64()}, kernelSize, dataType, kernelType, channels,
                                     in.MaybeNull(&bufferL));
  Require(spec > 0 && buffer > 0 && bufferL > 0, "a size wrapped");
}

// Plain takes 32-bit sizes and Wide 64-bit ones. The kernel is i16 for u8 and i16 sources and
// float for the others, which also decides which init is used.
template <typename Src, typename Dst, int Channels, auto Plain, auto Wide>
void Filter(Input& in) {
  using Tap = std::conditional_t<kIs<Src, u8, i16>, i16, float>;
  // Kernels are usually small, but some are drawn with bounds near or above those of the roi.
  const ImageSize roi = in.Size(80, 12), kernelSize = in.Rarely() ? in.Size(70, 70) : in.Size(9, 9);
  const BorderType border = in.Border();

  int specSize = 0, bufferSize = 0;
  if (vyxiFilterSeparableGetSpecSize(kernelSize, kDataType<Tap>, Channels, &specSize) ||
      vyxiFilterSeparableGetBufferSize(roi, kernelSize, kDataType<Src>, kDataType<Tap>, Channels, &bufferSize))
    return;
  const Buffer specBytes(in, specSize), buffer(in, bufferSize);
  auto* spec = specBytes.as<FilterSeparableSpec>();
  const auto row = Values<Tap>(in, kernelSize.width), column = Values<Tap>(in, kernelSize.height);
  // The integer init takes two more numbers than the float one, before the data type.
  if constexpr (kIs<Tap, i16>) {
    if (vyxiFilterSeparableInit_16s(in.MaybeNull(row.data()), column.data(), kernelSize, in.Mostly(in.Between(1, 99)),
                                    in.HostileInt(), kDataType<Src>, Channels, spec))
      return;
  } else {
    if (vyxiFilterSeparableInit_32f(row.data(), in.MaybeNull(column.data()), kernelSize, kDataType<Src>, Channels,
                                    spec))
      return;
  }

  // An even kernel reaches less far up and left.
  Margin margin = MarginFor(border, 1);
  // MarginFor was asked for a reach of 1, which is scaled here by the taps on that side. A height
  // of 4 gives (4 - 1) / 2 = 1 above and 4 / 2 = 2 below; a height of 5 gives 2 and 2.
  margin.top *= (kernelSize.height - 1) / 2;
  margin.bottom *= kernelSize.height / 2;
  margin.left *= (kernelSize.width - 1) / 2;
  margin.right *= kernelSize.width / 2;
  const auto src = Image<Src>::Filled(in, roi, Channels, margin), values = Values<Src>(in, Channels);
  const Image<Dst> dst(in, roi, Channels);
  const auto call = [&](auto filter, auto size) {
    // Single channel filters take the border value itself; the others take a pointer to one value
    // per channel, which may be null.
    std::conditional_t<Channels == 1, Src, const Src*> value;
    if constexpr (Channels == 1) {
      value = *values.data();
    } else {
      value = in.MaybeNull(values.data());
    }
    return filter(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in), size, border, value,
                  spec, in.MaybeNull(buffer.data()));
  };
  // Both forms share the spec and the buffer, whose sizes came from the 32-bit queries. Widen
  // changes only the type of the roi.
  dst.RequireWrittenUnlessRefused(in.Bool() ? call(Wide, Widen(roi)) : call(Plain, roi));
}

}  // namespace

void Run(Input& in) {
  // The channel count must match the C1, C3 or C4 in the routine names, since it sets the pixel
  // width and how the border value is passed.
  in.Pick({
      QueryAnything,
      Filter<u8, u8, 1, vyxiFilterSeparable_8u_C1R, vyxiFilterSeparable_8u_C1R_L>,
      Filter<u8, u8, 3, vyxiFilterSeparable_8u_C3R, vyxiFilterSeparable_8u_C3R_L>,
      Filter<u8, u8, 4, vyxiFilterSeparable_8u_C4R, vyxiFilterSeparable_8u_C4R_L>,
      Filter<u8, i16, 1, vyxiFilterSeparable_8u16s_C1R, vyxiFilterSeparable_8u16s_C1R_L>,
      Filter<u8, i16, 3, vyxiFilterSeparable_8u16s_C3R, vyxiFilterSeparable_8u16s_C3R_L>,
      Filter<u8, i16, 4, vyxiFilterSeparable_8u16s_C4R, vyxiFilterSeparable_8u16s_C4R_L>,
      Filter<i16, i16, 1, vyxiFilterSeparable_16s_C1R, vyxiFilterSeparable_16s_C1R_L>,
      Filter<i16, i16, 3, vyxiFilterSeparable_16s_C3R, vyxiFilterSeparable_16s_C3R_L>,
      Filter<i16, i16, 4, vyxiFilterSeparable_16s_C4R, vyxiFilterSeparable_16s_C4R_L>,
      Filter<u16, u16, 1, vyxiFilterSeparable_16u_C1R, vyxiFilterSeparable_16u_C1R_L>,
      Filter<u16, u16, 3, vyxiFilterSeparable_16u_C3R, vyxiFilterSeparable_16u_C3R_L>,
      Filter<u16, u16, 4, vyxiFilterSeparable_16u_C4R, vyxiFilterSeparable_16u_C4R_L>,
      Filter<float, float, 1, vyxiFilterSeparable_32f_C1R, vyxiFilterSeparable_32f_C1R_L>,
      Filter<float, float, 3, vyxiFilterSeparable_32f_C3R, vyxiFilterSeparable_32f_C3R_L>,
      Filter<float, float, 4, vyxiFilterSeparable_32f_C4R, vyxiFilterSeparable_32f_C4R_L>,
  })(in);
}

}  // namespace vyx::fuzz
