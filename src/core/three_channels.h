// Pixels of three interleaved channels, taken apart a block at a time.
//
// A block of N pixels is 3 * N elements, loaded as three parts of N. A byte shuffle of each part moves what it holds of
// one channel to that channel's lanes, and clears the rest, so the three shuffles OR together into the channel.
#pragma once

#include <array>

#include "core/vector.h"

namespace vyx {

// The lanes of part `i` of a block of pixels whose own lanes are `lanes`.
template <typename Lanes>
VYX_INLINE constexpr auto PartLanes(Lanes lanes, int i) {
  constexpr int kN = Lanes::kWidth;
  if constexpr (kIsWhole<Lanes>) {
    return lanes;
  } else {
    return Partial<3 * kN>{3 * lanes.count}.template Slice<kN>(i * kN);
  }
}

// For each of the three 16-byte parts of a block of T, the shuffle that moves channel `channel` to its lanes. A lane
// may be wider than an element: the element then fills its low bytes, and the others are cleared.
template <typename T, typename Lane = T>
constexpr std::array<std::array<i8, 16>, 3> ChannelPicks(int channel) {
  constexpr int kElement = sizeof(T), kLane = sizeof(Lane);
  std::array<std::array<i8, 16>, 3> picks = {};
  for (int part = 0; part < 3; ++part) {
    for (int byte = 0; byte < 16; ++byte) {
      const int from = (byte / kLane * 3 + channel) * kElement + byte % kLane - 16 * part;
      picks[part][byte] = static_cast<i8>(byte % kLane < kElement && from >= 0 && from < 16 ? from : -1);
    }
  }
  return picks;
}

VYX_INLINE std::array<U8x16, 3> LoadPicks(const std::array<std::array<i8, 16>, 3>& picks) {
  return {LoadBits(picks[0].data(), Whole<16>{}), LoadBits(picks[1].data(), Whole<16>{}),
          LoadBits(picks[2].data(), Whole<16>{})};
}

// One channel of a block, from its parts and that channel's picks.
VYX_INLINE __m128i PickChannel(const std::array<U8x16, 3>& parts, const std::array<U8x16, 3>& picks) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(parts[0], picks[0]), _mm_shuffle_epi8(parts[1], picks[1])),
                      _mm_shuffle_epi8(parts[2], picks[2]));
}

}  // namespace vyx
