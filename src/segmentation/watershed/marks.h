// Walks the pixels of a row that are marked for another look, skipping sixteen unmarked ones at a time.
#pragma once

#include <algorithm>
#include <bit>

#include "core/vector.h"

namespace vyx::watershed {

// Calls look(x) for x = first, first + Step and so on, short of `end`, wherever `marks[x] & mask` is set when the walk
// reaches x. Step is 1 or -1. A look may mark no pixel of the row but its own and its two neighbours, and returns
// whether it marked the next one.
template <int Step, typename Look>
VYX_INLINE void ForEachMarked(const u8* marks, i64 first, i64 end, u8 mask, Look look) {
  static_assert(Step == 1 || Step == -1);
  const U8x16 wanted = Splat(mask);
  for (i64 x = first; Step > 0 ? x < end : x > end;) {
    const int count = static_cast<int>(std::min<i64>(16, (end - x) * Step));
    const i64 low = Step > 0 ? x : x - count + 1;
    const U8x16 bytes = count == 16 ? Load(marks + low) : Load(marks + low, Partial<16>{count});
    for (u32 bits = NonZeroLanes(bytes & wanted); bits != 0;) {
      const int i = Step > 0 ? std::countr_zero(bits) : 31 - std::countl_zero(bits);
      bits ^= u32{1} << i;
      if (look(low + i) && i + Step >= 0 && i + Step < count) bits |= u32{1} << (i + Step);
    }
    x += Step * count;
  }
}

}  // namespace vyx::watershed
