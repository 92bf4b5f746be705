/*
 * Exercises absolute differences, the accumulators with their motion history, and the Gaussian
 * mixture model that separates foreground from background. Difference makes a single call, while
 * Accumulate chains several over one shared float image, so each starts from what the last one
 * left. Mixture goes further and keeps one state across up to ten frames, changing the parameters
 * or the frame size on the way. Run picks which of these the input drives.
 */
#include <tuple>

#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

template <typename T, int Channels, auto AbsDiff>
void Difference(Input& in) {
  const ImageSize roi = in.Size(70, 5);
  const auto a = Image<T>::Filled(in, roi, Channels), b = Image<T>::Filled(in, roi, Channels);
  const Image<T> dst(in, roi, Channels);
  dst.RequireWrittenUnlessRefused(
      AbsDiff(in.MaybeNull(a.data()), a.HostileStep(in), b.data(), b.step(), dst.data(), dst.HostileStep(in), roi));
}

// Each accumulation runs with the mask or without. There is no unmasked sum of floats.
template <typename T, auto AbsDiffC, auto Add, auto AddMasked, auto AddSquare, auto AddSquareMasked, auto AddProduct,
          auto AddProductMasked, auto AddWeighted, auto AddWeightedMasked, auto History>
void Accumulate(Input& in) {
  const ImageSize roi = in.Size(70, 5);
  const auto a = Image<T>::Filled(in, roi), b = Image<T>::Filled(in, roi);
  const auto mask = Image<u8>::Filled(in, roi);
  const auto acc = Image<float>::Filled(in, roi);
  // The sources come as a tuple of pointers and steps, two entries for one image and four for a
  // product. That keeps them apart from last, which holds the weight where there is one.
  const auto accumulate = [&](auto unmasked, auto masked, auto sources, auto... last) {
    return std::apply(
        [&](auto... source) {
          // With a null unmasked function this block is dropped at compile time, as calling
          // nullptr wouldn't compile. The masked form then runs without drawing a choice.
          if constexpr (!std::is_null_pointer_v<decltype(unmasked)>) {
            if (in.Bool()) return unmasked(source..., acc.data(), acc.HostileStep(in), roi, last...);
          }
          return masked(source..., in.MaybeNull(mask.data()), mask.HostileStep(in), acc.data(), acc.HostileStep(in),
                        roi, last...);
        },
        sources);
  };
  // The difference goes into b, which the product below then reads as its second source.
  AbsDiffC(a.data(), a.HostileStep(in), b.data(), b.step(), roi, in.HostileInt());
  accumulate(Add, AddMasked, std::tuple(in.MaybeNull(a.data()), a.HostileStep(in)));
  accumulate(AddSquare, AddSquareMasked, std::tuple(a.data(), a.step()));
  accumulate(AddProduct, AddProductMasked, std::tuple(a.data(), a.step(), b.data(), b.HostileStep(in)));
  accumulate(AddWeighted, AddWeightedMasked, std::tuple(a.data(), a.step()), in.HostileFloat());
  History(a.data(), a.HostileStep(in), acc.data(), acc.step(), roi, in.HostileFloat(), in.HostileFloat());
  // The statuses of the calls above are ignored, so only the padding of the two images they write
  // is checked.
  acc.RequirePaddingUntouched();
  b.RequirePaddingUntouched();

  if constexpr (kIs<T, float>) {
    const Image<float> dst(in, roi);
    dst.RequireWrittenUnlessRefused(vyxiAddWeighted_32f_C1R(in.MaybeNull(a.data()), a.HostileStep(in), b.data(),
                                                            b.step(), dst.data(), dst.HostileStep(in), roi,
                                                            in.HostileFloat()));
  }
}

// The values fill the fields by position, so they must stay in the order in which FgmmParams
// declares them. The braces also fix the order of the draws from left to right. The casts wrap a
// negative draw: -1 becomes 4294967295.
FgmmParams Params(Input& in) {
  const auto upTo = [&](float high) { return in.MostlyBetween(0, high); };
  return {static_cast<u32>(in.Mostly(in.Between(0, 9))),
          static_cast<u32>(in.Mostly(in.Between(1, 4))),
          upTo(30),
          upTo(9),
          upTo(99),
          upTo(30),
          upTo(1),
          upTo(20),
          upTo(1),
          in.Value<u8>(),
          in.Bool(),
          upTo(1)};
}

void Mixture(Input& in) {
  int size = 1;
  // The query is tried on arbitrary extents first. size starts at 1, so a refusal that writes
  // nothing still passes.
  vyxiFGMMGetBufferSize_8u_C3R({in.HostileInt(), in.HostileInt()}, in.Mostly(5), &size);
  Require(size > 0, "a size wrapped");

  const ImageSize roi = in.Size(14, 3);
  const int components = in.Mostly(in.Between(1, 6));
  if (vyxiFGMMGetBufferSize_8u_C3R(roi, components, &size)) return;
  const Buffer state(in, size);
  FgmmParams params = Params(in);
  // Once the query has accepted the roi and the component count, the initialisation has to
  // succeed, whatever parameters were drawn.
  Require(vyxiFGMMInit_8u_C3R(roi, components, &params, state.data()) == StatusOk, "a sized state was refused");

  // The state is initialised once, before the loop, so each frame meets the model that earlier
  // ones have shaped.
  for (int frames = in.Between(1, 10); frames > 0; --frames) {
    // Now and then a frame has its own size, which may differ from the one the state was made for.
    const ImageSize now = in.Rarely() ? in.Size(14, 3) : roi;
    const bool newParams = in.Between(0, 3) == 3;
    // New parameters are drawn for one value in four. In the other frames the call gets null in
    // their place.
    if (newParams) params = Params(in);
    const auto frame = Image<u8>::Filled(in, now, 3);
    const Image<u8> mask(in, now), background(in, now, 3);
    mask.RequireWrittenUnlessRefused(vyxiFGMMForeground_8u_C3R(frame.data(), frame.HostileStep(in), mask.data(),
                                                               mask.step(), now, state.data(),
                                                               newParams ? &params : nullptr, in.MostlyBetween(-1, 1)));
    // The background is requested even if the foreground call refused the frame, and is judged by
    // its own status.
    background.RequireWrittenUnlessRefused(
        vyxiFGMMBackground_8u_C3R(background.data(), background.step(), now, state.data()));
  }
}

}  // namespace

void Run(Input& in) {
  // The float Accumulate passes nullptr for the unmasked sum, so its first accumulation runs with
  // the mask each time.
  in.Pick({
      Mixture,
      Difference<u8, 1, vyxiAbsDiff_8u_C1R>,
      Difference<u8, 3, vyxiAbsDiff_8u_C3R>,
      Difference<u16, 1, vyxiAbsDiff_16u_C1R>,
      Difference<float, 1, vyxiAbsDiff_32f_C1R>,
      Accumulate<u8, vyxiAbsDiffC_8u_C1R, vyxiAdd_8u32f_C1IR, vyxiAdd_8u32f_C1IMR, vyxiAddSquare_8u32f_C1IR,
                 vyxiAddSquare_8u32f_C1IMR, vyxiAddProduct_8u32f_C1IR, vyxiAddProduct_8u32f_C1IMR,
                 vyxiAddWeighted_8u32f_C1IR, vyxiAddWeighted_8u32f_C1IMR, vyxiUpdateMotionHistory_8u32f_C1IR>,
      Accumulate<u16, vyxiAbsDiffC_16u_C1R, vyxiAdd_16u32f_C1IR, vyxiAdd_16u32f_C1IMR, vyxiAddSquare_16u32f_C1IR,
                 vyxiAddSquare_16u32f_C1IMR, vyxiAddProduct_16u32f_C1IR, vyxiAddProduct_16u32f_C1IMR,
                 vyxiAddWeighted_16u32f_C1IR, vyxiAddWeighted_16u32f_C1IMR, vyxiUpdateMotionHistory_16u32f_C1IR>,
      Accumulate<float, vyxiAbsDiffC_32f_C1R, nullptr, vyxiAdd_32f_C1IMR, vyxiAddSquare_32f_C1IR,
                 vyxiAddSquare_32f_C1IMR, vyxiAddProduct_32f_C1IR, vyxiAddProduct_32f_C1IMR, vyxiAddWeighted_32f_C1IR,
                 vyxiAddWeighted_32f_C1IMR, vyxiUpdateMotionHistory_32f_C1IR>,
  })(in);
}

}  // namespace vyx::fuzz
