// The full 3x3 rectangle, straight from the source: the extrema of columns, then of three neighbouring columns.

#include <array>

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// Two rows at once. A vector of column extrema is formed once, and shifted into place for its neighbours. Stops where
// the next vector would pass the window, and returns the number of elements done.
template <MorphOp Op, typename T, int Channels>
i64 TwoRows(Rows<const T> src, Rows<T> dst, i64 length) {
  constexpr int kShift = Channels * sizeof(T);
  if (length + 2 * Channels < 2 * kLanes<T>) return 0;
  const auto fold = [](Vector<T> a, Vector<T> b) { return Extremum<Op, T>(a, b); };
  const auto columns = [&](i64 x) {
    const Vector<T> shared = fold(Load(src[1] + x), Load(src[2] + x));
    return std::array{fold(shared, Load(src[0] + x)), fold(shared, Load(src[3] + x))};
  };
  auto current = columns(0);
  i64 x = 0;
#pragma GCC unroll 4
  for (; x + 2 * kLanes<T> <= length + 2 * Channels; x += kLanes<T>) {
    const auto next = columns(x + kLanes<T>);
    Unroll<2>([&](int k) {
      const Vector<T> centre = _mm_alignr_epi8(next[k].bits, current[k].bits, kShift);
      const Vector<T> right = _mm_alignr_epi8(next[k].bits, current[k].bits, 2 * kShift);
      Store(dst[k] + x, fold(fold(current[k], centre), right));
    });
    current = next;
  }
  return x;
}

template <MorphOp Op, typename T, int Channels>
[[gnu::flatten]] void Rect3x3Integer(const Window<T> window) {
  const auto finishRow = [&](i64 y, i64 done) {
    const i64 x = std::min(done, std::max<i64>(window.length - kLanes<T>, 0));
    Fold<Op, T, 1>(window.dst[y] + x, window.length - x, kNeutral<Op, T>, window.srcEnds,
                   [&](auto visit) { Unroll<9>([&](int i) { visit(window.src[y + i / 3] + x + i % 3 * Channels); }); });
  };
  for (i64 y = 0; y < window.height; y += 2) {
    const i64 rows = std::min<i64>(window.height - y, 2);
    const i64 done =
        rows == 2 ? TwoRows<Op, T, Channels>(window.src.From(0, y), window.dst.From(0, y), window.length) : 0;
    for (i64 k = 0; k < rows; ++k) finishRow(y + k, done);
  }
}

// The vectors that are aligned in the destination combine their columns from the right, the elements before and after
// them from the left. Only a NaN or a signed zero can tell.
template <MorphOp Op>
[[gnu::flatten]] void Rect3x3Float(const Window<float> window) {
  const auto fold = [](F32x8 a, F32x8 b) { return Extremum<Op, float>(a, b); };
  for (i64 y = 0; y < window.height; ++y) {
    const Rows<const float> src = window.src.From(0, y);
    float* const dst = window.dst[y];
    const auto column = [&](i64 x, int c, auto lanes) {
      const auto load = [&](int r) { return LoadFrom(window.srcEnds, src[r] + x + c * window.channels, lanes); };
      return fold(fold(load(0), load(1)), load(2));
    };
    const auto rowEnd = [&](i64 x, auto lanes) {
      Store(dst + x, fold(fold(column(x, 0, lanes), column(x, 1, lanes)), column(x, 2, lanes)), lanes);
    };

    constexpr Whole<8> kWhole;
    if (window.length < 8) {
      rowEnd(0, Partial<8>{static_cast<int>(window.length)});
      continue;
    }
    // The ends go first, as whole vectors; the aligned vectors overwrite what is theirs.
    rowEnd(0, kWhole);
    rowEnd(window.length - 8, kWhole);
    for (i64 x = BytesToAlignment(dst, 32) / kSizeOf<float>; x + 8 <= window.length; x += 8)
      Store(dst + x, fold(column(x, 2, kWhole), fold(column(x, 1, kWhole), column(x, 0, kWhole))));
  }
}

}  // namespace

template <MorphOp Op, typename T>
void ErodeDilateRect3x3(const Window<T>& window) {
  if constexpr (kIs<T, float>) {
    Rect3x3Float<Op>(window);
  } else {
    if constexpr (kIs<T, u8>) {
      if (window.channels == 3) return Rect3x3Integer<Op, T, 3>(window);
      if (window.channels == 4) return Rect3x3Integer<Op, T, 4>(window);
    }
    Rect3x3Integer<Op, T, 1>(window);
  }
}

template void ErodeDilateRect3x3<kDilate>(const Window<u8>&);
template void ErodeDilateRect3x3<kErode>(const Window<u8>&);
template void ErodeDilateRect3x3<kDilate>(const Window<u16>&);
template void ErodeDilateRect3x3<kErode>(const Window<u16>&);
template void ErodeDilateRect3x3<kDilate>(const Window<i16>&);
template void ErodeDilateRect3x3<kErode>(const Window<i16>&);
template void ErodeDilateRect3x3<kDilate>(const Window<float>&);
template void ErodeDilateRect3x3<kErode>(const Window<float>&);

}  // namespace vyx
