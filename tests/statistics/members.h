// The exports of each pixel format, behind one signature. The fuzz target uses them too.
#pragma once

#include <array>

#include "core/rows.h"
#include "vyxkq.h"

namespace vyx::test {

// Two images, a mask and a channel of interest. Each export takes those of them that it has parameters for.
template <typename T, int Channels>
struct Measured {
  // Every call passes a; b goes only to the exports with two sources.
  Rows<const T> a, b;
  // Passed if Masked is set, and with two sources in any case.
  Rows<const u8> mask;
  ImageSize roi;
  // Read only when Channels is 3, because the one-channel exports have no parameter for it.
  int coi;

  // Sources is the number of images, 1 or 2, and Masked matters only with one of them. The results
  // go last, in the order given, and the export's status is returned as it is.
  template <int Sources, bool Masked>
  Status Call(auto function, auto... results) const {
    const auto withImages = [&](auto... images) {
      // Has to be if constexpr: the branch not taken would call the export with the wrong number
      // of arguments and fail to compile.
      if constexpr (Channels == 3) {
        return function(images..., roi, coi, results...);
      } else {
        return function(images..., roi, results...);
      }
    };
    // All three steps are read whichever export is called, so b and mask need an initialized step
    // even where their images go unused.
    const int aStep = static_cast<int>(a.step), bStep = static_cast<int>(b.step),
              maskStep = static_cast<int>(mask.step);
    if constexpr (Sources == 2) {
      // For a three-channel difference norm the full list becomes a, aStep, b, bStep, mask,
      // maskStep, roi, coi, norm.
      return withImages(a.first, aStep, b.first, bStep, mask.first, maskStep);
    } else if constexpr (Masked) {
      return withImages(a.first, aStep, mask.first, maskStep);
    } else {
      // The shortest form: an unmasked one-channel deviation gets a, aStep, roi, mean, deviation.
      return withImages(a.first, aStep);
    }
  }
};

// The norms are listed in the order of NormType.
template <typename T, int Channels>
struct Exports;

// The primary template is only declared, so an element type and channel count without a
// specialization stop the build. The members are static inline, which lets several translation
// units include this header without clashing definitions.
template <>
struct Exports<u8, 1> {
  // The mean has just this masked entry, while the deviation and the extremes have one with a mask
  // and one without.
  static inline const auto kMean = vyxiMean_8u_C1MR;
  static inline const auto kDeviation = vyxiMean_StdDev_8u_C1R;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_8u_C1MR;
  static inline const auto kExtrema = vyxiMinMaxIndx_8u_C1R;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_8u_C1MR;
  // The element type is deduced, which requires the three functions to share one signature.
  // CallNorm indexes the array with a NormType, so swapping two entries would still compile and
  // quietly test the wrong norm.
  static inline const std::array kNorm = {vyxiNorm_Inf_8u_C1MR, vyxiNorm_L1_8u_C1MR, vyxiNorm_L2_8u_C1MR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_8u_C1MR, vyxiNormDiff_L1_8u_C1MR,
                                              vyxiNormDiff_L2_8u_C1MR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_8u_C1MR, vyxiNormRel_L1_8u_C1MR, vyxiNormRel_L2_8u_C1MR};
};

// The three-channel exports take a channel of interest after the size, which Call adds when
// Channels is 3. The members keep the names used for one channel, so the Call functions below need
// no case for it.
template <>
struct Exports<u8, 3> {
  static inline const auto kMean = vyxiMean_8u_C3CMR;
  static inline const auto kDeviation = vyxiMean_StdDev_8u_C3CR;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_8u_C3CMR;
  static inline const auto kExtrema = vyxiMinMaxIndx_8u_C3CR;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_8u_C3CMR;
  static inline const std::array kNorm = {vyxiNorm_Inf_8u_C3CMR, vyxiNorm_L1_8u_C3CMR, vyxiNorm_L2_8u_C3CMR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_8u_C3CMR, vyxiNormDiff_L1_8u_C3CMR,
                                              vyxiNormDiff_L2_8u_C3CMR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_8u_C3CMR, vyxiNormRel_L1_8u_C3CMR,
                                             vyxiNormRel_L2_8u_C3CMR};
};

template <>
struct Exports<u16, 1> {
  static inline const auto kMean = vyxiMean_16u_C1MR;
  static inline const auto kDeviation = vyxiMean_StdDev_16u_C1R;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_16u_C1MR;
  static inline const auto kExtrema = vyxiMinMaxIndx_16u_C1R;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_16u_C1MR;
  static inline const std::array kNorm = {vyxiNorm_Inf_16u_C1MR, vyxiNorm_L1_16u_C1MR, vyxiNorm_L2_16u_C1MR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_16u_C1MR, vyxiNormDiff_L1_16u_C1MR,
                                              vyxiNormDiff_L2_16u_C1MR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_16u_C1MR, vyxiNormRel_L1_16u_C1MR,
                                             vyxiNormRel_L2_16u_C1MR};
};

// A new format needs all eight members under these names, since the Call functions look them up by
// name for whichever T and C they get.
template <>
struct Exports<u16, 3> {
  static inline const auto kMean = vyxiMean_16u_C3CMR;
  static inline const auto kDeviation = vyxiMean_StdDev_16u_C3CR;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_16u_C3CMR;
  static inline const auto kExtrema = vyxiMinMaxIndx_16u_C3CR;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_16u_C3CMR;
  static inline const std::array kNorm = {vyxiNorm_Inf_16u_C3CMR, vyxiNorm_L1_16u_C3CMR, vyxiNorm_L2_16u_C3CMR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_16u_C3CMR, vyxiNormDiff_L1_16u_C3CMR,
                                              vyxiNormDiff_L2_16u_C3CMR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_16u_C3CMR, vyxiNormRel_L1_16u_C3CMR,
                                             vyxiNormRel_L2_16u_C3CMR};
};

template <>
struct Exports<float, 1> {
  static inline const auto kMean = vyxiMean_32f_C1MR;
  static inline const auto kDeviation = vyxiMean_StdDev_32f_C1R;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_32f_C1MR;
  static inline const auto kExtrema = vyxiMinMaxIndx_32f_C1R;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_32f_C1MR;
  static inline const std::array kNorm = {vyxiNorm_Inf_32f_C1MR, vyxiNorm_L1_32f_C1MR, vyxiNorm_L2_32f_C1MR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_32f_C1MR, vyxiNormDiff_L1_32f_C1MR,
                                              vyxiNormDiff_L2_32f_C1MR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_32f_C1MR, vyxiNormRel_L1_32f_C1MR,
                                             vyxiNormRel_L2_32f_C1MR};
};

template <>
struct Exports<float, 3> {
  static inline const auto kMean = vyxiMean_32f_C3CMR;
  static inline const auto kDeviation = vyxiMean_StdDev_32f_C3CR;
  static inline const auto kMaskedDeviation = vyxiMean_StdDev_32f_C3CMR;
  static inline const auto kExtrema = vyxiMinMaxIndx_32f_C3CR;
  static inline const auto kMaskedExtrema = vyxiMinMaxIndx_32f_C3CMR;
  static inline const std::array kNorm = {vyxiNorm_Inf_32f_C3CMR, vyxiNorm_L1_32f_C3CMR, vyxiNorm_L2_32f_C3CMR};
  static inline const std::array kNormDiff = {vyxiNormDiff_Inf_32f_C3CMR, vyxiNormDiff_L1_32f_C3CMR,
                                              vyxiNormDiff_L2_32f_C3CMR};
  static inline const std::array kNormRel = {vyxiNormRel_Inf_32f_C3CMR, vyxiNormRel_L1_32f_C3CMR,
                                             vyxiNormRel_L2_32f_C3CMR};
};

// The values count up from 0, and the status test casts integers to this type, so the order
// matters. Inside Exports, kNorm is the array of functions; elsewhere it is this enumerator.
enum Operation { kNorm, kDiff, kRel };

// Takes no masked flag, as there is no unmasked mean to choose. The word template in the call is
// required because m has a dependent type; without it the < would be read as a comparison.
template <typename T, int C>
Status CallMean(const Measured<T, C>& m, double* mean) {
  return m.template Call<1, true>(Exports<T, C>::kMean, mean);
}

template <typename T, int C>
Status CallDeviation(const Measured<T, C>& m, bool masked, double* mean, double* deviation) {
  // The choice is made at run time, so both exports are compiled in for each format. The mask in m
  // is not passed on when masked is false.
  return masked ? m.template Call<1, true>(Exports<T, C>::kMaskedDeviation, mean, deviation)
                : m.template Call<1, false>(Exports<T, C>::kDeviation, mean, deviation);
}

// The pointers go to the export untouched, null included; the tests use that to ask for any subset
// of the four. Both values come before both locations.
template <typename T, int C>
Status CallExtrema(const Measured<T, C>& m, bool masked, float* min, float* max, ImagePoint* minAt, ImagePoint* maxAt) {
  return masked ? m.template Call<1, true>(Exports<T, C>::kMaskedExtrema, min, max, minAt, maxAt)
                : m.template Call<1, false>(Exports<T, C>::kExtrema, min, max, minAt, maxAt);
}

template <typename T, int C>
Status CallNorm(const Measured<T, C>& m, Operation operation, NormType kind, double* norm) {
  // kNorm measures a alone under the mask. The other two operations also pass b, and their arrays
  // have one type, which the conditional below needs. kind must be a valid index into three
  // entries.
  if (operation == kNorm) return m.template Call<1, true>(Exports<T, C>::kNorm[kind], norm);
  return m.template Call<2, true>((operation == kDiff ? Exports<T, C>::kNormDiff : Exports<T, C>::kNormRel)[kind],
                                  norm);
}

}  // namespace vyx::test
