/*
 * Calls the mean, deviation, norm and extrema functions on one drawn set of images, mask and
 * region, and checks their results. The four calls share those arguments, so a null pointer or
 * hostile step drawn once reaches each of them. Run picks the element type and channel count.
 */
#include "../tests/statistics/members.h"
#include "support/fuzz.h"

namespace vyx::fuzz {
namespace {

template <typename T, int Channels>
void Measure(Input& in) {
  const ImageSize roi = in.Rarely() ? in.Size(130, 90) : in.Size(70, 6);
  const auto a = Image<T>::Filled(in, roi, Channels), b = Image<T>::Filled(in, roi, Channels);
  const auto mask = Image<u8>::Filled(in, roi);
  // Braced initialisers are evaluated left to right, which fixes the order of these draws.
  const test::Measured<T, Channels> arguments = {{in.MaybeNull(a.data()), a.HostileStep(in)},
                                                 {b.data(), b.HostileStep(in)},
                                                 {in.MaybeNull(mask.data()), mask.HostileStep(in)},
                                                 roi,
                                                 in.Mostly(in.Between(1, 3))};
  const auto sometimes = [&](auto* result) { return in.Bool() ? nullptr : result; };

  // Each result is a buffer of exactly 8 bytes, so a longer write leaves it.
  const Image<double> mean(in, {1, 1}), deviation(in, {1, 1}), norm(in, {1, 1});
  mean.RequireWrittenUnlessRefused(CallMean(arguments, in.MaybeNull(mean.data())));
  deviation.RequireWrittenUnlessRefused(CallDeviation(arguments, in.Bool(), sometimes(mean.data()), deviation.data()));
  norm.RequireWrittenUnlessRefused(
      CallNorm(arguments, in.Pick({test::kNorm, test::kDiff, test::kRel}), in.Between(NormInf, NormL2), norm.data()));

  float min, max;
  ImagePoint at[2];
  ImagePoint* const places[2] = {sometimes(&at[0]), sometimes(&at[1])};
  if (CallExtrema(arguments, in.Bool(), sometimes(&min), sometimes(&max), places[0], places[1]) != StatusOk) return;
  // The locations start uninitialised, so they may be read only after the success tested above.
  for (const ImagePoint* const p : places)
    Require(!p || (p->x >= -1 && p->x <= roi.width && p->y >= 0 && p->y < roi.height), "a location is astray");
}

}  // namespace

void Run(Input& in) {
  in.Pick({Measure<u8, 1>, Measure<u8, 3>, Measure<u16, 1>, Measure<u16, 3>, Measure<float, 1>, Measure<float, 3>})(in);
}

}  // namespace vyx::fuzz
