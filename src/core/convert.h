// Runs of floats to integers: dst = saturate(round(src * 2^-scaleFactor)).
//
// The rounding mode and the invalid flag come back as they were; where a row changed either, so does the rest of the
// register, and no flag raised during the run stays. The two kinds of row differ on a NaN.
#pragma once

#include "core/types.h"

namespace vyx {

// 2^-scaleFactor as 1 halved or doubled step by step under the register as it is now: beyond the range of a float it
// overflows or underflows as the rounding has it, and it is 0 from 127 on where results flush to zero, from 128 on
// where subnormal inputs read as zero. Each step's flags are raised.
float ScalePow2Neg_32f(int scaleFactor);

// To nearest with ties to even, or else toward zero. A NaN gives 0. T is u8, i8, u16, i16 or i32.
template <typename T>
void ConvertRow_Sfs(const float* src, T* dst, i64 length, bool roundNear, int scaleFactor);

// Ties away from zero. A NaN gives T's highest value, but 0 for u16, and for i32 the lowest if its sign bit is set.
template <typename T>
void ConvertRowHalfUp_Sfs(const float* src, T* dst, i64 length, int scaleFactor);
void ConvertRowHalfUp_Sfs(const double* src, i32* dst, i64 length, int scaleFactor);

// The checked forms, Convert_32f8u_Sfs and Convert_32f16u_Sfs. Any mode but the two named ones rounds half up.
template <typename T>
Status Convert_Sfs(const float* src, T* dst, i64 length, RoundMode roundMode, int scaleFactor);

// Ties away from zero, for a scale factor of 1 to 31. Tests nothing.
void Convert_64s32s_Sfs(const i64* src, i32* dst, i64 length, int scaleFactor);

}  // namespace vyx
