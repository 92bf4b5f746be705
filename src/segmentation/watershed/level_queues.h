// A first-in-first-out queue of pixels for each of 256 levels. A pixel waits at most once, so one link for each pixel
// threads all the queues.
#pragma once

#include <array>
#include <bit>
#include <optional>

#include "core/types.h"

namespace vyx::watershed {

// The order in which a flood takes neighbours, in a plane of this pitch: W, E, N, S, NW, NE, SW, SE.
constexpr std::array<i64, 8> NeighbourOffsets(i64 pitch) {
  return {-1, 1, -pitch, pitch, -pitch - 1, -pitch + 1, pitch - 1, pitch + 1};
}

// A head and a tail are the LevelQueue of a level. The links serve as the WatershedNodePool, with no free list.
class LevelQueues {
 public:
  struct Entry {
    i64 pixel;
    u32 level;
  };

  // `links` has an element for every pixel that can be pushed, and needs no initial value.
  explicit LevelQueues(u32* links) : links_(links) {
    for (u32 level = 0; level < kLevels; ++level) tail_[level] = &head_[level];
  }
  LevelQueues(const LevelQueues&) = delete;
  LevelQueues& operator=(const LevelQueues&) = delete;

  VYX_INLINE bool IsEmpty() const { return (occupied_[0] | occupied_[1] | occupied_[2] | occupied_[3]) == 0; }

  VYX_INLINE void Push(u32 level, i64 pixel) {
    *tail_[level] = static_cast<u32>(pixel);
    tail_[level] = &links_[pixel];
    links_[pixel] = static_cast<u32>(pixel);  // the last of a queue links to itself
    occupied_[level / 64] |= u64{1} << level % 64;
  }

  // The pixel that has waited longest at the lowest level, if any. The caches are asked for the rows within `reach` of
  // the pixel two places behind it, whose link the last pop asked for.
  template <typename Cell>
  VYX_INLINE std::optional<Entry> Pop(const Cell* cells, i64 pitch, int reach) {
    u32 word = 0;
    while (occupied_[word] == 0)
      if (++word == kLevels / 64) return std::nullopt;
    const u32 level = word * 64 + std::countr_zero(occupied_[word]);
    const u32 pixel = head_[level], next = links_[pixel];
    head_[level] = next;
    if (next == pixel) {
      tail_[level] = &head_[level];
      occupied_[word] &= occupied_[word] - 1;
    } else {
      const u32 after = links_[next];
      __builtin_prefetch(&links_[after]);
      for (int row = -reach; row <= reach; ++row) __builtin_prefetch(cells + after + row * pitch);
    }
    return Entry{pixel, level};
  }

 private:
  static constexpr u32 kLevels = 256;

  u32* links_;
  u64 occupied_[kLevels / 64] = {};
  u32 head_[kLevels] = {};
  u32* tail_[kLevels];  // where the next pixel is linked in
};

}  // namespace vyx::watershed
