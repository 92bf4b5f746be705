// The ways in which a row kernel can treat interleaved channels.
#pragma once

#include "core/streaming.h"

namespace vyx {

// AC4 has four channels and works on three: the destination keeps its fourth, and that of the source changes nothing.
enum class PixelLayout { kC1, kC3, kC4, kAC4 };

constexpr int ChannelsOf(PixelLayout layout) {
  return layout == PixelLayout::kC1 ? 1 : layout == PixelLayout::kC3 ? 3 : 4;
}

// Stores three channels of each pixel. Integers rewrite the fourth with its own value; floats do not touch it.
template <typename T, typename Lanes>
VYX_INLINE void StoreAC4(T* dst, Vector<T> value, Lanes lanes) {
  if constexpr (kIs<T, float>) {
    for (int x = 0; x < lanes.count; x += 4) std::memcpy(dst + x, reinterpret_cast<const u8*>(&value) + 4 * x, 12);
  } else {
    constexpr T kAll = static_cast<T>(-1);
    static constexpr T kFourth[16] = {0, 0, 0, kAll, 0, 0, 0, kAll, 0, 0, 0, kAll, 0, 0, 0, kAll};
    Store(dst, Select(Load(kFourth), Load(dst, lanes), value), lanes);
  }
}

// WriteRun for a row of any layout; `length` counts all channels. AC4 rows are never streamed.
template <PixelLayout Layout, typename T, typename Make>
VYX_INLINE void WriteRow(T* dst, i64 length, Stores stores, Make make) {
  if constexpr (Layout == PixelLayout::kAC4) {
    ForEachBlock<kLanes<T>>(length, [&](i64 x, auto lanes) { StoreAC4(dst + x, make(x, lanes), lanes); });
  } else {
    WriteRun(dst, length, stores, make);
  }
}

}  // namespace vyx
