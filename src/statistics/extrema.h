// Extremes and where they first occur.
//
// Every search has two stages: a pass over the rows that keeps the first row of each extreme, and a scan of that row.
#pragma once

#include <optional>

#include "statistics/channel.h"

namespace vyx::statistics {

struct Extreme {
  float value;
  ImagePoint at;
};

struct Extrema {
  Extreme min, max;
};

// Which outputs the caller asked for.
struct Wanted {
  bool min, max, minAt, maxAt;
};

// Moves the extreme's column to the first selected pixel of its row that equals it, if there is one.
// Called for both extremes, it serves as MinMaxColumn and LocateMinMax.
template <typename T, int Channels>
void FindFirst(const Channel<T, Channels>& src, auto mask, int width, Extreme& extreme) {
  for (int x = 0; x < width; ++x) {
    if (src.At(x, extreme.at.y) != extreme.value || !IsSelected(mask, x, extreme.at.y)) continue;
    extreme.at.x = x;
    return;
  }
}

// `seed` is the first selected pixel.
Extrema MaskedFloatExtrema(const Channel<float, 1>& src, Mask mask, ImageSize roi, Extreme seed);
Extrema MaskedFloatExtrema(const Channel<float, 3>& src, Mask mask, ImageSize roi, Extreme seed);

// Only what is wanted is computed.
Extrema FloatExtrema(const Channel<float, 1>& src, ImageSize roi, Wanted wanted);
Extrema FloatExtrema(const Channel<float, 3>& src, ImageSize roi, Wanted wanted);

}  // namespace vyx::statistics
