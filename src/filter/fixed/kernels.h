// The row and column passes of the fixed-kernel filters.
//
// A filter that is the sum of two separable products keeps two planes in each filtered row, one for each product, so
// that the source is swept once.
#pragma once

#include "core/border.h"
#include "filter/fixed/row_sweep.h"

namespace vyx {

// The distance between the planes of a filtered row, in elements.
constexpr i64 PlaneLength(i64 width) { return AlignUp(width, 16); }

template <typename T>
VYX_INLINE auto BorderedRow(const T* row, const BorderAxis& columns, T borderValue) {
  return [=](i64 x) {
    const std::optional<i64> source = columns.Source(x);
    return source ? row[*source] : borderValue;
  };
}

// Writes a plane for each stencil. By its stencils it serves as FixedRowDeriv3, FixedRowDeriv5, FixedRowSecondDeriv5,
// FixedRowSmooth5, FixedRowBox3, FixedRowBox5 and FixedRowLaplacian3. It takes any width, and so also as their wide
// forms: RowFilterDeriv3Wide, RowFilterDeriv5Wide, RowFilterSecondDeriv5Wide, RowFilterSmooth5Wide, RowFilterBox3Wide,
// RowFilterBox5Wide and RowFilterLaplacian3Wide.
template <typename T, typename... Stencils>
[[gnu::flatten]] void FixedRow(const T* src, StencilSum<T>* dst, const BorderAxis& columns, T borderValue) {
  constexpr int kRadius = std::max({Stencils::kRadius...});
  const i64 width = columns.length, planeLength = PlaneLength(width);
  ForEachRowWindow<kRadius>(src, width, BorderedRow(src, columns, borderValue), [&](i64 x, auto window, auto lanes) {
    if constexpr (kIs<T, float>) PrefetchAhead(src + x, lanes);
    i64 plane = 0;
    (Store(dst + plane++ * planeLength + x, Stencils{}(window), lanes), ...);
  });
}

// ---- What the column pass makes of the windows of its one or two planes, beyond the plain stencils

struct FixedColumnLaplacian3 {
  static constexpr int kRadius = 1;
  auto operator()(const auto& sides, const auto& centre) const { return Twice(sides[-1] + sides[1]) - centre[0]; }
};

// Serves as FixedColumnSecondDeriv5 and FixedColumnSmooth5Add at once, so the destination is written only once.
struct FixedColumnLaplacian5 {
  static constexpr int kRadius = 2;
  auto operator()(const auto& smoothed, const auto& differenced) const {
    return SecondDeriv5{}(smoothed) + Smooth5{}(differenced);
  }
};

// For floats, this and the next serve as FixedColumnBox3 and FixedColumnBox5.
struct LowpassColumn3x3 {
  static constexpr int kRadius = 1;
  F32x8 operator()(const Window<1, F32x8>& p) const { return Box3InOrder{}(p)*0.11111111f; }
  // Rounds a ninth half up, for every sum of nine bytes.
  I16x8 operator()(const Window<1, I16x8>& p) const {
    return _mm_mulhi_epi16(Box3{}(p) + Splat<i16>(5), Splat<i16>(7280));
  }
};

struct LowpassColumn5x5 {
  static constexpr int kRadius = 2;
  F32x8 operator()(const Window<2, F32x8>& p) const { return Box5{}(p)*0.04f; }
  // Truncates, and its factor is just short of 1/25: callers rely on this member's results.
  I16x8 operator()(const Window<2, I16x8>& p) const { return _mm_mulhi_epi16(Box5{}(p), Splat<i16>(2621)); }
};

// One destination row, from the window of filtered rows around slot `centre`. With NegDeriv3 it serves as
// FixedColumnDeriv3 (ColumnCentralDiff and ColumnCentralDiffStream), with NegDeriv5 as FixedColumnDeriv5.
template <typename Sum, typename Dst, typename Column, int Planes>
[[gnu::flatten]] void FixedColumn(const RowRing<Sum>& ring, i64 centre, Dst* dst, i64 width, Stores stores) {
  const auto rows = Gather<Column::kRadius>([&](int offset) -> const Sum* { return ring[centre + offset]; });
  const auto result = [&](i64 x, auto lanes) {
    if constexpr (Planes == 1) {
      return Column{}(ColumnWindow(rows, x, lanes));
    } else {
      return Column{}(ColumnWindow(rows, x, lanes), ColumnWindow(rows, PlaneLength(width) + x, lanes));
    }
  };
  ForEachAlignedBlock<kLanes<Dst>>(0, width, [&](i64 x, auto lanes) {
    if constexpr (kIs<Dst, float>) PrefetchAhead(dst + x, lanes);
    if constexpr (kIs<Dst, Sum>) {
      StoreOrStream(dst + x, result(x, lanes), lanes, stores);
    } else if constexpr (kIs<decltype(lanes), Single>) {
      Store(dst + x, _mm_packus_epi16(result(x, lanes), _mm_setzero_si128()), lanes);
    } else {
      StoreOrStream(dst + x, _mm_packus_epi16(result(x, Eight{}), result(x + 8, Eight{})), lanes, stores);
    }
  });
}

// Both passes of the 3x3 cross-Sobel filter in one sweep: differences the source row below a destination row into
// `below`, and writes that less the differences of the row above. By the kind of `columns` it serves as
// SobelCross3x3Const, SobelCross3x3Replicate and SobelCross3x3Mirror.
template <typename T, typename Sum>
[[gnu::flatten]] void SobelCross3x3SinglePass(const T* src, const Sum* above, Sum* below, Sum* dst,
                                              const BorderAxis& columns, T borderValue, Stores stores) {
  ForEachRowWindow<1>(src, columns.length, BorderedRow(src, columns, borderValue), [&](i64 x, auto window, auto lanes) {
    const auto difference = Deriv3{}(window);
    Store(below + x, difference, lanes);
    StoreOrStream(dst + x, difference - LoadAsSum(above + x, lanes), lanes, stores);
  });
}

}  // namespace vyx
