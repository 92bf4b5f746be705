/*
 * Runs the filters with fixed 3x3 and 5x5 masks, the Sobel kernel generators and the conversions
 * from colour gradients to gray. Run chooses one instantiation, which draws its own images and
 * parameters and checks the output against the returned status. The gray conversion runs a second
 * time inside its own source, once the first call has succeeded.
 */
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

template <typename T, typename Dst, auto Query, auto Filter>
void Fixed(Input& in) {
  int size = 1;
  // The query is first tried on arbitrary extents, and on 0 as well as the two mask codes. size
  // starts at 1, so a refusal that writes nothing passes the check below.
  Query({in.HostileInt(), in.HostileInt()}, in.Pick({33, 55, 0}), in.MaybeNull(&size));
  Require(size > 0, "a size wrapped");

  const ImageSize roi = in.Size(80, 45);
  const MaskSizeCode mask = in.Mostly(in.Pick({33, 55}));
  const BorderType border = in.Border();
  // A refused query doesn't end the case: the filter still runs, with a one-byte buffer, and has
  // to refuse the arguments itself. The reset also drops whatever the query may have stored.
  if (Query(roi, mask, &size) != StatusOk) size = 1;

  const Buffer buffer(in, size);
  const auto src = Image<T>::Filled(in, roi, 1, MarginFor(border, mask == MaskSize3x3 ? 1 : 2));
  const Image<Dst> dst(in, roi);
  dst.RequireWrittenUnlessRefused(Filter(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in),
                                         roi, mask, border, in.Value<T>(), in.MaybeNull(buffer.data())));
}

template <typename T, auto Generate>
void SobelKernel(Input& in) {
  // Sizes of -2 to 0 reach the generator too, with an image of the same extent behind them.
  const int size = in.Between(-2, 200);
  const Image<T> taps(in, {size, 1});
  taps.RequireWrittenUnlessRefused(
      Generate(in.MaybeNull(taps.data()), size, in.Mostly(in.Between(0, 9)), in.HostileInt()));
}

template <typename T, auto Reduce>
void ColorToGray(Input& in) {
  const ImageSize roi = in.Size(600, 3);
  const auto src = Image<T>::Filled(in, roi, 3);
  const Image<T> dst(in, roi);
  const Status status = Reduce(in.MaybeNull(src.data()), src.HostileStep(in), dst.data(), dst.HostileStep(in), roi,
                               in.Mostly(in.Between(0, 2)));
  dst.RequireWrittenUnlessRefused(status);
  if (status != StatusOk) return;

  // Over the source itself, up to two thirds of a row ahead of it.
  Reduce(src.data(), src.step(), src.data() + in.Between(0, 2 * roi.width), src.step(), roi, in.Between(0, 2));
  // The pixels have been overwritten in place, so only the padding can be judged. At a width of 10
  // a row holds 30 values; output that starts at most 20 values in ends by 30 and stays within the
  // row.
  src.RequirePaddingUntouched();
}

}  // namespace

void Run(Input& in) {
  in.Pick({
      Fixed<u8, i16, vyxiFilterLaplacianGetBufferSize_8u16s_C1R, vyxiFilterLaplacianBorder_8u16s_C1R>,
      Fixed<float, float, vyxiFilterLaplacianGetBufferSize_32f_C1R, vyxiFilterLaplacianBorder_32f_C1R>,
      Fixed<u8, u8, vyxiFilterLowpassGetBufferSize_8u_C1R, vyxiFilterLowpassBorder_8u_C1R>,
      Fixed<float, float, vyxiFilterLowpassGetBufferSize_32f_C1R, vyxiFilterLowpassBorder_32f_C1R>,
      Fixed<u8, i16, vyxiFilterSobelCrossGetBufferSize_8u16s_C1R, vyxiFilterSobelCrossBorder_8u16s_C1R>,
      Fixed<float, float, vyxiFilterSobelCrossGetBufferSize_32f_C1R, vyxiFilterSobelCrossBorder_32f_C1R>,
      SobelKernel<i16, vyxiGenSobelKernel_16s>,
      SobelKernel<float, vyxiGenSobelKernel_32f>,
      ColorToGray<u8, vyxiGradientColorToGray_8u_C3C1R>,
      ColorToGray<u16, vyxiGradientColorToGray_16u_C3C1R>,
      ColorToGray<float, vyxiGradientColorToGray_32f_C3C1R>,
  })(in);
}

}  // namespace vyx::fuzz
