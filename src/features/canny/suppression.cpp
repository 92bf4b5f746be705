// Non-maximum suppression: each pixel against its two neighbours along the gradient, without a branch.

#include "core/float_block.h"
#include "features/canny/sweep.h"

namespace vyx {

[[gnu::flatten]] void CannyNmsRow(const CannyLevel* above, const CannyLevel* current, const CannyLevel* below,
                                  u8* cells, i64 width, CannyThresholds thresholds) {
  ForEachBlock<4>(width, [=](i64 x, auto lanes) {
    const auto at = [&](const CannyLevel* row, int offset) { return Load(row + x + offset, lanes); };
    const I32x4 directions = LoadAsInt32(cells + x, lanes), one = Splat(1);
    const auto along = [&](CannyDirection direction, I32x4 before, I32x4 after) {
      return Equal(directions, Splat<i32>(direction)) & Max(before, after);
    };
    // The level to beat, which is at least 0. A tie with the right or the lower neighbour is a win.
    const I32x4 rival = along(kCannyHorizontal, at(current, -1), at(current, 1) - one) |
                        along(kCannyVertical, at(above, 0), at(below, 0) - one) |
                        along(kCannyDiagonal, at(above, -1), at(below, 1)) |
                        along(kCannyAntiDiagonal, at(above, 1), at(below, -1));

    const I32x4 level = at(current, 0);
    const I32x4 strong = Greater(level, Splat(kIsWhole<decltype(lanes)> ? thresholds.high : thresholds.highAtRowEnd));
    const I32x4 verdicts = Greater(level, rival) & (strong | Splat<i32>(kCannyWeak));
    static_assert(kCannyEdge == 0xFF, "the low byte of a mask");
    StoreBits(cells + x, _mm_shuffle_epi8(verdicts, _mm_cvtsi32_si128(0x0C080400)), lanes);
  });
}

}  // namespace vyx
