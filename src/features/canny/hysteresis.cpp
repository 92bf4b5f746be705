// Grows the edges through the weak maxima. Strong pixels are edges already and need no visit, so a vector scan looks
// for weak ones beside an edge, and only those start a flood.

#include <array>
#include <bit>

#include "features/canny/sweep.h"

namespace vyx {
namespace {

using Neighbours = std::array<i64, 8>;

// A cell is stacked only as it becomes an edge, so at most once.
template <typename Offset>
void Flood(u8* cells, i64 seed, Neighbours neighbours, Unaligned<Offset>* stack) {
  cells[seed] = kCannyEdge;
  stack[0] = static_cast<Offset>(seed);
  for (i64 count = 1; count > 0;) {
    const auto centre = static_cast<i64>(static_cast<Offset>(stack[--count]));
    // Which neighbour continues a contour cannot be predicted: each is written to the stack, but only a weak one stays.
    Unroll<8>([&](int i) __attribute__((always_inline)) {
      const i64 at = centre + neighbours[i];
      const u8 cell = cells[at];
      const int weak = cell == kCannyWeak;
      cells[at] = static_cast<u8>(cell | -weak);
      stack[count] = static_cast<Offset>(at);
      count += weak;
    });
  }
}

template <typename Offset>
void FloodAll(CannyEdgeMap map, ImageSizeL size, u8* stack) {
  const i64 step = map.step;
  const Neighbours neighbours = {-step - 1, -step, -step + 1, -1, 1, step - 1, step, step + 1};
  // The frame between two rows is never weak, so they are all scanned as one.
  ForEachBlock<16>((size.height - 1) * step + size.width, [&](i64 x, auto lanes) {
    U8x16 best = Splat<u8>(0);
    Unroll<8>([&](int i)
                  __attribute__((always_inline)) { best = Max(best, Load(map.first + x + neighbours[i], lanes)); });
    const U8x16 reached = Equal(Load(map.first + x, lanes), Splat<u8>(kCannyWeak)) & Equal(best, Splat<u8>(kCannyEdge));
    for (u32 bits = _mm_movemask_epi8(reached); bits != 0; bits &= bits - 1) {
      const i64 seed = x + std::countr_zero(bits);
      if (map.first[seed] == kCannyWeak)
        Flood(map.first, seed, neighbours, reinterpret_cast<Unaligned<Offset>*>(stack));
    }
  });
}

}  // namespace

void CannyHysteresis(CannyEdgeMap map, ImageSizeL size, u8* stack, Rows<u8> dst) {
  if (map.step * size.height <= kHighest<u32>) {
    FloodAll<u32>(map, size, stack);
  } else {
    FloodAll<u64>(map, size, stack);
  }
  for (i64 y = 0; y < size.height; ++y) {
    WriteRun(dst[y], size.width, Stores::kOrdinary,
             [cells = map[y]](i64 x, auto lanes) { return Equal(Load(cells + x, lanes), Splat<u8>(kCannyEdge)); });
  }
}

}  // namespace vyx
