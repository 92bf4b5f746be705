// The segment test, with the score, for a run of pixels whose circles are all readable.
#pragma once

#include "features/fastn/circle.h"

namespace vyx {

// Writes the kind and the score of each corner into rows that are zero on entry.
void SegmentTestRow(const u8* centres, i64 length, const FastNRing& ring, u8 threshold, u8* kinds, u8* scores);

}  // namespace vyx
