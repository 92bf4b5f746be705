/*
 * Benchmarks whole-image statistics: means, deviations, extremes and norms for several pixel types
 * and channel counts. Each entry of the table at the end hands a template instance and its
 * arguments to Add during static initialisation, so the benchmarks are registered before main runs
 * them. When one runs, it builds its images first, untimed, and then gives Measure or MeasurePer a
 * callable that makes a single call and returns its status.
 */
#include "../tests/statistics/members.h"
#include "support/bench.h"

namespace vyx::bench {
namespace {

enum class What { kMean, kDeviation, kMaskedDeviation, kExtrema, kMaskedExtrema, kNormInf, kNormDiffL2, kNormRelL1 };

template <typename T, int Channels>
void Statistic(benchmark::State& state, What what) {
  // The second image is the scene moved by (3, 2), so that the difference norms compare two unlike
  // frames.
  const Plane<T> a = Scene<T>(Channels), b = ShiftedScene<T>(Channels);
  const Plane<u8> mask = SceneAbove(128);
  const test::Measured<T, Channels> arguments = {a.rows(), b.rows(), mask.rows(), a.size(), 2};
  double first, second;
  float min, max;
  ImagePoint minAt, maxAt;
  // The outputs are captured by reference and not looked at afterwards; the status is what counts,
  // since an error ends the program. The switch is part of the timed call.
  Measure(state, [&] {
    switch (what) {
      case What::kMean: return CallMean(arguments, &first);
      case What::kDeviation: return CallDeviation(arguments, false, &first, &second);
      case What::kMaskedDeviation: return CallDeviation(arguments, true, &first, &second);
      case What::kExtrema: return CallExtrema(arguments, false, &min, &max, &minAt, &maxAt);
      case What::kMaskedExtrema: return CallExtrema(arguments, true, &min, &max, &minAt, &maxAt);
      case What::kNormInf: return CallNorm(arguments, test::kNorm, NormInf, &first);
      case What::kNormDiffL2: return CallNorm(arguments, test::kDiff, NormL2, &first);
      // Serves kNormRelL1, the one enumerator without a case of its own, and makes every path
      // return a status.
      default: return CallNorm(arguments, test::kRel, NormL1, &first);
    }
  });
}

// One row of the scene, where finding the columns of the extremes weighs as much as the pass that finds their values.
template <typename T, int Channels>
void ExtremaOfOneRow(benchmark::State& state, bool masked) {
  const Plane<T> a = Scene<T>(Channels);
  const Plane<u8> mask = SceneAbove(128);
  // The planes keep the full scene's step; only the size passed on is cut to one row.
  const ImageSize row = {a.size().width, 1};
  const test::Measured<T, Channels> arguments = {a.rows(), a.rows(), mask.rows(), row, 2};
  float min, max;
  ImagePoint minAt, maxAt;
  // Measure would divide by the whole scene: at 1920 x 1080 the figure would come out 1080 times
  // too small.
  MeasurePer(state, "pixel", row.width, [&] { return CallExtrema(arguments, masked, &min, &max, &minAt, &maxAt); });
}

// The array exists for its initialisers, each of which registers one benchmark and yields true.
[[maybe_unused]] const bool kRegistered[] = {
    Add("Statistics/Mean_StdDev_8u_C1", 0.22, Statistic<u8, 1>, What::kDeviation),
    Add("Statistics/Mean_StdDev_32f_C1M", 2, Statistic<float, 1>, What::kMaskedDeviation),
    Add("Statistics/MinMaxIndx_32f_C1", 0.6, Statistic<float, 1>, What::kExtrema),
    Add("Statistics/NormDiff_L2_8u_C1M", 0.5, Statistic<u8, 1>, What::kNormDiffL2),
    Add("Statistics/Mean_32f_C3CM", kNoTarget, Statistic<float, 3>, What::kMean),
    Add("Statistics/Mean_StdDev_16u_C1", kNoTarget, Statistic<u16, 1>, What::kDeviation),
    Add("Statistics/Mean_StdDev_16u_C3CM", kNoTarget, Statistic<u16, 3>, What::kMaskedDeviation),
    Add("Statistics/Mean_StdDev_32f_C3C", kNoTarget, Statistic<float, 3>, What::kDeviation),
    Add("Statistics/MinMaxIndx_8u_C3CM", kNoTarget, Statistic<u8, 3>, What::kMaskedExtrema),
    Add("Statistics/MinMaxIndx_32f_C3CM", kNoTarget, Statistic<float, 3>, What::kMaskedExtrema),
    Add("Statistics/MinMaxIndx_8u_C1/one_row", kNoTarget, ExtremaOfOneRow<u8, 1>, false),
    Add("Statistics/MinMaxIndx_16u_C3CM/one_row", kNoTarget, ExtremaOfOneRow<u16, 3>, true),
    Add("Statistics/MinMaxIndx_32f_C1/one_row", kNoTarget, ExtremaOfOneRow<float, 1>, false),
    Add("Statistics/Norm_Inf_32f_C3CM", kNoTarget, Statistic<float, 3>, What::kNormInf),
    Add("Statistics/NormDiff_L2_16u_C1M", kNoTarget, Statistic<u16, 1>, What::kNormDiffL2),
    Add("Statistics/NormRel_L1_32f_C1M", kNoTarget, Statistic<float, 1>, What::kNormRelL1),
};

}  // namespace
}  // namespace vyx::bench
