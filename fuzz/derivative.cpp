/*
 * Fuzzes image derivatives: the size queries with arbitrary numbers, single derivatives, and the
 * combined gradient outputs. Scene draws the region, mask, border and source that the last two
 * share, with a margin suited to the mask. Each then sizes its buffer, makes the call, and checks
 * the destinations against the status.
 */
#include "filter/derivative/derivative.h"
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

void QueryAnything(Input& in) {
  const ImageSize roi = {in.HostileInt(), in.HostileInt()};
  const MaskSizeCode mask = in.Pick({33, 55, 0});
  const DataType type = in.Between(0, 19);
  // Both start at 1, so queries that refuse or get null leave a passing value.
  int single = 1, both = 1;
  FilterDerivBorderGetBufferSize(roi, mask, type, in.Between(0, 19), in.Between(0, 2), in.MaybeNull(&single));
  DerivBorderGetBufferSize(roi, mask, type, in.Between(0, 4), in.MaybeNull(&both));
  Require(single > 0 && both > 0, "a size wrapped");
}

template <typename T>
struct Scene {
  // Members are initialised in this order, and src depends on the three before it, so it has to
  // stay last.
  ImageSize roi;
  MaskSizeCode mask;
  BorderType border;
  Image<T> src;

  explicit Scene(Input& in)
      : roi(in.Size(80, 24)),
        mask(in.Mostly(in.Pick({33, 55}))),
        border(in.Border()),
        src(Image<T>::Filled(in, roi, 1, MarginFor(border, mask == MaskSize3x3 ? 1 : 2))) {}
};

template <typename T>
void OneDerivative(Input& in) {
  const auto [roi, mask, border, src] = Scene<T>(in);
  // If the query refuses, the size stays 1 and the filter is still called, with a buffer of one
  // byte.
  int size = 1;
  FilterDerivBorderGetBufferSize(roi, mask, kDataType<T>, kDataType<Derivative<T>>, 1, &size);
  const Buffer buffer(in, size);
  const auto kind = static_cast<DerivFilterKind>(in.Mostly(in.Between(0, DerivKindSobelNegX)));
  const Image<Derivative<T>> dst(in, roi);
  dst.RequireWrittenUnlessRefused(FilterDerivBorder<T>(kind, src.rows(), dst.rows(), roi, mask, border, in.Value<T>(),
                                                       in.MaybeNull(buffer.data())));

  // Only for float do source and derivative have the same type, which lets the source be its own
  // destination. The status is ignored there, and just the padding is checked.
  if constexpr (kIs<T, float>) {
    FilterDerivBorder<T>(kind, src.rows(), src.rows(), roi, mask, border, in.Value<T>(), buffer.data());
    src.RequirePaddingUntouched();
  }
}

template <typename T>
void Gradient(Input& in) {
  const auto [roi, mask, border, src] = Scene<T>(in);
  int size = 1;
  DerivBorderGetBufferSize(roi, mask, kDataType<T>, 1, &size);
  const Buffer buffer(in, size);
  const Image<Derivative<T>> dx(in, roi), dy(in, roi), magnitude(in, roi);
  const Image<float> angle(in, roi);
  // Each output is left out half of the time by passing null, so the optional outputs are tried in
  // many combinations.
  const auto maybe = [&]<typename U>(const Image<U>& image) {
    return Rows<U>{in.Bool() ? nullptr : image.data(), image.HostileStep(in)};
  };
  const GradientOutputs<T> outputs = {maybe(dx), maybe(dy), maybe(magnitude), maybe(angle), in.Mostly(in.Pick({2, 4}))};
  const auto filter = in.Pick({DerivSobelBorder<T>, DerivScharrBorder<T>});
  const Status status =
      filter({src.data(), src.HostileStep(in)}, outputs, roi, mask, border, in.Value<T>(), buffer.data());

  // The test looks at the pointer that was passed, not at the image: an output left out has
  // nothing to be written.
  if (outputs.dx.first) dx.RequireWrittenUnlessRefused(status);
  if (outputs.dy.first) dy.RequireWrittenUnlessRefused(status);
  if (outputs.magnitude.first) magnitude.RequireWrittenUnlessRefused(status);
  if (outputs.angle.first) angle.RequireWrittenUnlessRefused(status);
}

}  // namespace

void Run(Input& in) {
  in.Pick({QueryAnything, OneDerivative<u8>, OneDerivative<float>, Gradient<u8>, Gradient<float>})(in);
}

}  // namespace vyx::fuzz
