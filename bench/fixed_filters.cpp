/*
 * Times filters with fixed kernels, chosen by a mask code, and the reduction of a colour gradient
 * to gray. Fixed is the common body for Laplacian, lowpass and cross Sobel, and the constants
 * below it bind a source type, a destination type, a size query and a filter. The table then
 * varies just the mask, or the norm in the case of ColorToGray.
 */
#include "support/bench.h"

namespace vyx::bench {
namespace {

// Dst is separate from T because the 8-bit Laplacian and cross Sobel write signed 16-bit results,
// while the lowpass keeps its source type.
template <typename T, typename Dst, auto Query, auto Filter>
void Fixed(benchmark::State& state, MaskSizeCode mask) {
  const Plane<T> src = Scene<T>();
  const Plane<Dst> dst(src.size());
  // The query gets the same size and mask as the filter call below, which the buffer must fit.
  std::vector<u8> buffer = Sized(Query, src.size(), mask);
  Measure(state, [&] {
    return Filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), mask, BorderReplicate, 0, buffer.data());
  });
}

// Query and filter belong together: they must be of the same family and pixel types, since the
// buffer sized by one is used by the other. Binding them once keeps the table from pairing them
// wrongly.
constexpr auto kLaplacian8u =
    Fixed<u8, i16, vyxiFilterLaplacianGetBufferSize_8u16s_C1R, vyxiFilterLaplacianBorder_8u16s_C1R>;
constexpr auto kLaplacian32f =
    Fixed<float, float, vyxiFilterLaplacianGetBufferSize_32f_C1R, vyxiFilterLaplacianBorder_32f_C1R>;
constexpr auto kLowpass8u = Fixed<u8, u8, vyxiFilterLowpassGetBufferSize_8u_C1R, vyxiFilterLowpassBorder_8u_C1R>;
constexpr auto kLowpass32f =
    Fixed<float, float, vyxiFilterLowpassGetBufferSize_32f_C1R, vyxiFilterLowpassBorder_32f_C1R>;
constexpr auto kCross8u =
    Fixed<u8, i16, vyxiFilterSobelCrossGetBufferSize_8u16s_C1R, vyxiFilterSobelCrossBorder_8u16s_C1R>;
constexpr auto kCross32f =
    Fixed<float, float, vyxiFilterSobelCrossGetBufferSize_32f_C1R, vyxiFilterSobelCrossBorder_32f_C1R>;

template <typename T, auto Reduce>
void ColorToGray(benchmark::State& state, NormType norm) {
  // The source has three interleaved channels and the destination one, as the C3C1 in the function
  // names says. Reduce takes no work buffer, so there is nothing to size.
  const Plane<T> src = Scene<T>(3), dst(src.size());
  Measure(state, [&] { return Reduce(src.data(), src.step(), dst.data(), dst.step(), src.size(), norm); });
}

// The mask is left as a runtime argument, so the 3x3 and 5x5 entries of a family share one
// instantiation.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Laplacian/8u16s/3", 0.6, kLaplacian8u, MaskSize3x3),
    Add("Laplacian/8u16s/5", kNoTarget, kLaplacian8u, MaskSize5x5),
    Add("Laplacian/32f/3", kNoTarget, kLaplacian32f, MaskSize3x3),
    Add("Laplacian/32f/5", kNoTarget, kLaplacian32f, MaskSize5x5),
    Add("Lowpass/8u/3", 0.7, kLowpass8u, MaskSize3x3),
    Add("Lowpass/8u/5", kNoTarget, kLowpass8u, MaskSize5x5),
    Add("Lowpass/32f/3", kNoTarget, kLowpass32f, MaskSize3x3),
    Add("Lowpass/32f/5", 1.5, kLowpass32f, MaskSize5x5),
    Add("SobelCross/8u16s/3", kNoTarget, kCross8u, MaskSize3x3),
    Add("SobelCross/8u16s/5", 0.9, kCross8u, MaskSize5x5),
    Add("SobelCross/32f/3", kNoTarget, kCross32f, MaskSize3x3),
    Add("ColorToGray/8u/Inf", kNoTarget, ColorToGray<u8, vyxiGradientColorToGray_8u_C3C1R>, NormInf),
    Add("ColorToGray/8u/L2", kNoTarget, ColorToGray<u8, vyxiGradientColorToGray_8u_C3C1R>, NormL2),
    Add("ColorToGray/16u/L1", kNoTarget, ColorToGray<u16, vyxiGradientColorToGray_16u_C3C1R>, NormL1),
    Add("ColorToGray/16u/L2", kNoTarget, ColorToGray<u16, vyxiGradientColorToGray_16u_C3C1R>, NormL2),
    Add("ColorToGray/32f/L2", kNoTarget, ColorToGray<float, vyxiGradientColorToGray_32f_C3C1R>, NormL2),
};

}  // namespace
}  // namespace vyx::bench
