// What the tracker computes on its windows: their slopes, and sums of products.
#pragma once

#include <array>

#include "core/float_block.h"
#include "pyramid/flow/state.h"

namespace vyx::flow {

// The Scharr derivatives over 32, which is the slope of a ramp. Reads one pixel around `size`. It walks down strips of
// eight columns, so the two rows before stay in registers.
template <typename T>
[[gnu::flatten]] void DerivScharrWindow(Rows<const Sample<T>> src, Slopes<T> dst, ImageSize size) {
  const auto smooth = [](F32x8 a, F32x8 b, F32x8 c) { return 0.09375f * (a + c) + 0.3125f * b; };
  ForEachOverlappingBlock<8>(size.width, [&](i64 x, auto lanes) {
    struct Filtered {
      F32x8 difference, smoothed;
    };
    const auto filterRow = [&](i64 y) {
      const F32x8 left = LoadAsFloat(src[y] + x - 1, lanes), right = LoadAsFloat(src[y] + x + 1, lanes);
      return Filtered{right - left, smooth(left, LoadAsFloat(src[y] + x, lanes), right)};
    };
    Filtered above = filterRow(-1), at = filterRow(0);
    for (i64 y = 0; y < size.height; ++y) {
      const Filtered below = filterRow(y + 1);
      StoreFromFloat(dst.x[y] + x, smooth(above.difference, at.difference, below.difference), lanes);
      StoreFromFloat(dst.y[y] + x, below.smoothed - above.smoothed, lanes);
      above = at;
      at = below;
    }
  });
}

// Eight products, added up into four doubles. Those of the fixed-point planes are exact either way.
VYX_INLINE F64x4 ExactProducts(I16x8 a, I16x8 b) { return ToDouble(I32x4{_mm_madd_epi16(a, b)}); }
VYX_INLINE F64x4 RoundedProducts(I16x8 a, I16x8 b) { return ExactProducts(a, b); }

VYX_INLINE F64x4 ExactProducts(F32x8 a, F32x8 b) {
  return ToDouble(LowHalf(a)) * ToDouble(LowHalf(b)) + ToDouble(HighHalf(a)) * ToDouble(HighHalf(b));
}
VYX_INLINE F64x4 RoundedProducts(F32x8 a, F32x8 b) { return ToDouble(LowHalf(a * b)) + ToDouble(HighHalf(a * b)); }

// Eight elements of a plane, of which only the first `count` are kept.
template <typename Element>
VYX_INLINE auto LoadFirst(const Element* src, i64 count) {
  static constexpr i32 kMasks[16] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const auto* const mask = reinterpret_cast<const Element*>(kMasks + 8) - count;
  if constexpr (kIs<Element, float>) {
    return F32x8{_mm256_and_ps(Load(src), Load(mask))};
  } else {
    return I16x8{_mm_and_si128(Load(src), Load(mask))};
  }
}

// Adds up terms(difference, slopeX, slopeY), an array of N, over the top left `size` of the planes.
template <int N, typename T, typename Terms>
[[gnu::flatten]] std::array<double, N> SumOver(const Planes<T>& planes, ImageSize size, Terms terms) {
  F64x4 sums[N] = {};
  for (i64 x = 0; x < size.width; x += 8) {
    const i64 count = std::min<i64>(size.width - x, 8);
    for (i64 y = 0; y < size.height; ++y) {
      const auto load = [&](auto plane) { return LoadFirst(plane[y] + x, count); };
      const auto more = terms(load(planes.first) - load(planes.second), load(planes.slopes.x), load(planes.slopes.y));
      Unroll<N>([&](int i) { sums[i] += more[i]; });
    }
  }
  std::array<double, N> totals;
  Unroll<N>([&](int i) { totals[i] = (sums[i][0] + sums[i][1]) + (sums[i][2] + sums[i][3]); });
  return totals;
}

// The sums of xx, xy and yy of the slopes.
template <typename T>
std::array<double, 3> SumSlopeProducts(const Planes<T>& planes, ImageSize size) {
  return SumOver<3>(planes, size, [](auto, auto x, auto y) {
    return std::array{RoundedProducts(x, x), RoundedProducts(x, y), RoundedProducts(y, y)};
  });
}

// The sums of each slope times the difference of the windows.
template <typename T>
std::array<double, 2> SumMismatch(const Planes<T>& planes, ImageSize size) {
  return SumOver<2>(planes, size, [](auto d, auto x, auto y) {
    return std::array{ExactProducts(x, d), ExactProducts(y, d)};
  });
}

template <typename T>
double SumSquaredDifferences(const Planes<T>& planes, ImageSize size) {
  return SumOver<1>(planes, size, [](auto d, auto, auto) { return std::array{ExactProducts(d, d)}; })[0];
}

}  // namespace vyx::flow
