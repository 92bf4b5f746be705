// Runs to and from half-precision floats, each held in a u16. They test nothing and leave the controls alone.
// `roundNear` chooses between rounding to nearest, with ties to even, and toward zero.
#pragma once

#include "core/types.h"

namespace vyx {

void ConvertRow_16s16f(const i16* src, u16* dst, i64 length, bool roundNear);

// Times 2^-scaleFactor, saturated; a NaN gives 0. Here `roundNear` means the current rounding mode.
void ConvertRow_16f16s_Sfs(const u16* src, i16* dst, i64 length, bool roundNear, int scaleFactor);

// Exact.
void ConvertRow_16f32f(const u16* src, float* dst, i64 length);

// Too large a value rounds to infinity, but truncates to the largest finite half.
void ConvertRow_32f16f(const float* src, u16* dst, i64 length, bool roundNear);

}  // namespace vyx
