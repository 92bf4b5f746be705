// The state of the Gaussian-mixture background model.
//
// A pixel's components have positions, heaviest first. Each position has a weight and names a slot; each slot has a
// record of three means and a variance. Sorting moves weights and slot numbers, never records. Every position and every
// slot is a plane over the whole frame, so neighbouring pixels are adjacent in each.
#pragma once

#include "core/memory.h"
#include "vyxkq/motion.h"

namespace vyx {

struct FgmmState {
  u32 frameCount;
  u8* countPlane;
  u32 historyLength;
  float initialVariance, minVariance, maxVariance;
  float backgroundThreshold, backgroundWeight, matchThreshold, pruneFactor;
  u32 componentCount;
  u8 shadowLabel, shadowEnabled;
  float shadowMinRatio;
  u32 maxComponents;
  float** weightPlanes;
  float** recordPlanes;
  i32** orderPlanes;
  i64 pixelCount;

  void SetParameters(const FgmmParams& params);
};
static_assert(offsetof(FgmmState, componentCount) == 48 && offsetof(FgmmState, weightPlanes) == 64);
static_assert(sizeof(FgmmState) == 96);
static_assert(sizeof(FgmmParams) == 44 && offsetof(FgmmParams, shadowLabel) == 36);

inline constexpr i64 kFgmmAlignment = 32;

inline FgmmState& FgmmStateIn(u8* buffer) { return *reinterpret_cast<FgmmState*>(AlignUp(buffer, kFgmmAlignment)); }

inline const FgmmState& FgmmStateIn(const u8* buffer) {
  return *reinterpret_cast<const FgmmState*>(AlignUp(buffer, kFgmmAlignment));
}

}  // namespace vyx
