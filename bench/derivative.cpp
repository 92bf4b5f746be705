/*
 * Times derivative filters through the typed C++ interface, which takes row views instead of
 * pointers and steps. One function computes a single derivative of a chosen kind, the other
 * computes both Sobel directions in one call. Both size their buffer first from the scene size,
 * mask and pixel type, and leave just the filter call in the closure given to Measure.
 */
#include "filter/derivative/derivative.h"
#include "support/bench.h"

namespace vyx::bench {
namespace {

// The kind is a runtime argument, so one instantiation per source type covers the Sobel and Scharr
// entries in either direction. The destination type follows from T through Derivative<T>, which
// keeps the two from being mismatched.
template <typename T>
void OneDerivative(benchmark::State& state, DerivFilterKind kind, MaskSizeCode mask) {
  const Plane<T> src = Scene<T>();
  const Plane<Derivative<T>> dst(src.size());
  // The query returns a wrapped result, and value() unwraps it here, before the timed closure
  // exists.
  std::vector<u8> buffer(FilterDerivBorderBufferSize(src.size(), mask, kDataType<T>).value());
  Measure(state, [&] {
    return FilterDerivBorder<T>(kind, src.rows(), dst.rows(), src.size(), mask, BorderReplicate, 0, buffer.data());
  });
}

template <typename T>
void BothDerivatives(benchmark::State& state, MaskSizeCode mask) {
  const Plane<T> src = Scene<T>();
  // The two outputs need planes of their own, since a single call fills them together and takes
  // their rows as a braced pair.
  const Plane<Derivative<T>> dx(src.size()), dy(src.size());
  std::vector<u8> buffer(DerivBorderBufferSize(src.size(), mask, kDataType<T>).value());
  Measure(state, [&] {
    return DerivSobelBorder<T>(src.rows(), {dx.rows(), dy.rows()}, src.size(), mask, BorderReplicate, 0, buffer.data());
  });
}

[[maybe_unused]] const bool kRegistered[] = {
    Add("Derivative/SobelX/8u16s/3", 0.5, OneDerivative<u8>, DerivKindSobelX, MaskSize3x3),
    Add("Derivative/SobelY/8u16s/3", 0.5, OneDerivative<u8>, DerivKindSobelY, MaskSize3x3),
    Add("Derivative/ScharrX/8u16s/3", 0.5, OneDerivative<u8>, DerivKindScharrX, MaskSize3x3),
    Add("Derivative/SobelX/8u16s/5", kNoTarget, OneDerivative<u8>, DerivKindSobelX, MaskSize5x5),
    Add("Derivative/SobelX/32f/3", 0.9, OneDerivative<float>, DerivKindSobelX, MaskSize3x3),
    Add("Derivative/ScharrY/32f/3", 0.9, OneDerivative<float>, DerivKindScharrY, MaskSize3x3),
    Add("Derivative/SobelY/32f/5", kNoTarget, OneDerivative<float>, DerivKindSobelY, MaskSize5x5),
    Add("Derivative/Both/8u16s/3", kNoTarget, BothDerivatives<u8>, MaskSize3x3),
    Add("Derivative/Both/8u16s/5", kNoTarget, BothDerivatives<u8>, MaskSize5x5),
    Add("Derivative/Both/32f/3", kNoTarget, BothDerivatives<float>, MaskSize3x3),
    Add("Derivative/Both/32f/5", kNoTarget, BothDerivatives<float>, MaskSize5x5),
};

}  // namespace
}  // namespace vyx::bench
