// Pixels of three interleaved channels, taken apart a block at a time.
//
// A block of N pixels is 3 * N elements, loaded as three parts of N. A byte shuffle of each part moves what it holds of
// one channel to that channel's lanes, and clears the rest, so the three shuffled parts OR together into the channel.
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

// Writes the shuffle that moves what 16-byte part `part` of a block of T holds of channel `channel` to that channel's
// lanes, and clears the other bytes.
template <typename T>
constexpr void WriteChannelPick(int channel, int part, i8* pick) {
  for (int byte = 0; byte < 16; ++byte) {
    const int from = static_cast<int>((byte / kSizeOf<T> * 3 + channel) * kSizeOf<T> + byte % kSizeOf<T> - 16 * part);
    pick[byte] = static_cast<i8>(from >= 0 && from < 16 ? from : -1);
  }
}

// The shuffles of all three parts, for a table.
template <typename T>
constexpr std::array<std::array<i8, 16>, 3> ChannelPicks(int channel) {
  std::array<std::array<i8, 16>, 3> picks = {};
  for (int part = 0; part < 3; ++part) WriteChannelPick<T>(channel, part, picks[part].data());
  return picks;
}

}  // namespace vyx
