// The corners in a block of a corner or score map.
#pragma once

#include <bit>

#include "core/vector.h"

namespace vyx {

// A bit for each byte that is not zero.
VYX_INLINE u32 MarkedLanes(U8x16 block) { return _mm_movemask_epi8(Equal(block, Splat<u8>(0))) ^ 0xFFFF; }

}  // namespace vyx
