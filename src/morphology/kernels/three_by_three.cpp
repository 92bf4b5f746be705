// The 3x3 rectangle and cross, straight from the source.

#include <array>

#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

enum Shape { kRectangle, kCross };

// N rows at once. Each is the fold of a line at three neighbouring positions: for the rectangle a line of column
// extrema, for the cross its middle row. A vector of a line is formed once and shifted into place for its neighbours,
// and neighbouring lines of the rectangle share the extrema of the two rows that they have in common.
// After a first vector, the stores fall on vector boundaries of the top row from `head` on: that costs far less than
// stores that straddle cache lines. Stops where the next vector would pass the window, and returns where it stopped.
template <int N, MorphOp Op, typename T, int Channels, Shape S>
i64 SeveralRows(Rows<const T> src, Rows<T> dst, i64 head, i64 length) {
  constexpr int kShift = Channels * sizeof(T);
  if (length + 2 * Channels < head + 2 * kLanes<T>) return 0;
  const auto fold = [](Vector<T> a, Vector<T> b) { return Extremum<Op, T>(a, b); };
  const auto lines = [&](i64 x) {
    std::array<Vector<T>, N> line;
    Unroll<N / 2>([&](int i) {
      const int k = 2 * i;
      const Vector<T> upper = Load(src[k + 1] + x), lower = Load(src[k + 2] + x);
      if constexpr (S == kCross) {
        line[k] = upper, line[k + 1] = lower;
      } else {
        const Vector<T> both = fold(upper, lower);
        line[k] = fold(both, Load(src[k] + x)), line[k + 1] = fold(both, Load(src[k + 3] + x));
      }
    });
    return line;
  };
  const auto store = [&](i64 x, const auto& current, const auto& next) {
    const auto centre = [&](int k) -> Vector<T> { return _mm_alignr_epi8(next[k].bits, current[k].bits, kShift); };
    // The column of a cross: the rows above and below line k are the lines beside it, but at the ends of the band.
    const auto column = [&](int k) {
      const Vector<T> above = k > 0 ? centre(k - 1) : Load(src[0] + x + Channels);
      const Vector<T> below = k + 1 < N ? centre(k + 1) : Load(src[N + 1] + x + Channels);
      return fold(fold(above, centre(k)), below);
    };
    Unroll<N>([&](int k) {
      const Vector<T> sides = fold(current[k], _mm_alignr_epi8(next[k].bits, current[k].bits, 2 * kShift));
      Store(dst[k] + x, fold(sides, S == kCross ? column(k) : centre(k)));
    });
  };
  if (head > 0) store(0, lines(0), lines(kLanes<T>));
  auto current = lines(head);
  i64 x = head;
#pragma GCC unroll 2
  for (; x + 2 * kLanes<T> <= length + 2 * Channels; x += kLanes<T>) {
    const auto next = lines(x + kLanes<T>);
    store(x, current, next);
    current = next;
  }
  return x;
}

template <MorphOp Op, typename T, int Channels, Shape S>
[[gnu::flatten]] void IntegerRows(const Window<T> window) {
  // What SeveralRows leaves: serves as DilateRect3x3Tail and ErodeRect3x3Tail.
  const auto finishRow = [&](i64 y, i64 done) {
    const i64 x = std::min(done, std::max<i64>(window.length - kLanes<T>, 0));
    Fold<Op, T, 1>(window.dst[y] + x, window.length - x, kNeutral<Op, T>, window.srcEnds, [&](auto visit) {
      Unroll<9>([&](int i) {
        if (S == kRectangle || i / 3 == 1 || i % 3 == 1) visit(window.src[y + i / 3] + x + i % 3 * Channels);
      });
    });
  };
  for (i64 y = 0; y < window.height;) {
    const i64 rows = window.height - y >= 4 ? 4 : std::min<i64>(window.height - y, 2);
    const auto several = [&](auto n) {
      return SeveralRows<decltype(n)::value, Op, T, Channels, S>(window.src.From(0, y), window.dst.From(0, y),
                                                                 ElementsToAlignment(window.dst[y], sizeof(Vector<T>)),
                                                                 window.length);
    };
    const i64 done = rows == 4   ? several(std::integral_constant<int, 4>{})
                     : rows == 2 ? several(std::integral_constant<int, 2>{})
                                 : 0;
    for (i64 k = 0; k < rows; ++k) {
      if (done < window.length) finishRow(y + k, done);
    }
    y += rows;
  }
}

template <MorphOp Op, Shape S, typename T>
void Integer3x3(const Window<T>& window) {
  if constexpr (kIs<T, u8>) {
    if (window.channels == 3) return IntegerRows<Op, T, 3, S>(window);
    if (window.channels == 4) return IntegerRows<Op, T, 4, S>(window);
  }
  IntegerRows<Op, T, 1, S>(window);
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
    // The ends go first, as whole vectors; the aligned vectors overwrite what is theirs. A vector is aligned when the
    // index of its first element, address / 4, is a multiple of 8, which is a 32-byte boundary only for an address
    // that is a multiple of 4.
    rowEnd(0, kWhole);
    rowEnd(window.length - 8, kWhole);
    const i64 head = static_cast<i64>(-(reinterpret_cast<std::uintptr_t>(dst) / kSizeOf<float>)) & 7;
    for (i64 x = head; x + 8 <= window.length; x += 8)
      Store(dst + x, fold(column(x, 2, kWhole), fold(column(x, 1, kWhole), column(x, 0, kWhole))));
  }
}

}  // namespace

template <MorphOp Op, typename T>
void ErodeDilateRect3x3(const Window<T>& window) {
  if constexpr (kIs<T, float>) {
    Rect3x3Float<Op>(window);
  } else {
    Integer3x3<Op, kRectangle>(window);
  }
}

template <MorphOp Op, std::integral T>
void ErodeDilateCross3x3(const Window<T>& window) {
  Integer3x3<Op, kCross>(window);
}

template void ErodeDilateCross3x3<kDilate>(const Window<u8>&);
template void ErodeDilateCross3x3<kErode>(const Window<u8>&);
template void ErodeDilateCross3x3<kDilate>(const Window<u16>&);
template void ErodeDilateCross3x3<kErode>(const Window<u16>&);
template void ErodeDilateCross3x3<kDilate>(const Window<i16>&);
template void ErodeDilateCross3x3<kErode>(const Window<i16>&);

template void ErodeDilateRect3x3<kDilate>(const Window<u8>&);
template void ErodeDilateRect3x3<kErode>(const Window<u8>&);
template void ErodeDilateRect3x3<kDilate>(const Window<u16>&);
template void ErodeDilateRect3x3<kErode>(const Window<u16>&);
template void ErodeDilateRect3x3<kDilate>(const Window<i16>&);
template void ErodeDilateRect3x3<kErode>(const Window<i16>&);
template void ErodeDilateRect3x3<kDilate>(const Window<float>&);
template void ErodeDilateRect3x3<kErode>(const Window<float>&);

}  // namespace vyx
