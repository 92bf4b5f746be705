// Rows of bytes of which only some are written or read: those under a mask, or one channel of four. Source and
// destination are apart, and nothing is tested.
#pragma once

#include "core/types.h"

namespace vyx {

// Where the mask is not 0. Bytes near those may be rewritten with their own values.
void SetRow_8u_C1M(u8 value, u8* dst, i64 length, const u8* mask);
void CopyRow_8u_C1M(const u8* src, u8* dst, i64 length, const u8* mask);

// The four-channel pointer addresses the wanted channel of the first pixel; the other channels are not touched.
void CopyRowC1C4_8u(const u8* src, u8* dst, i64 length);
void CopyRowC4C1_8u(const u8* src, u8* dst, i64 length);

}  // namespace vyx
