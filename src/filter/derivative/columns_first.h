// A separable mask with its column pass first. The column results never leave the registers: each group of eight is
// shifted against the next to give the row pass its neighbours.
#pragma once

#include <array>

#include "core/rows.h"
#include "filter/fixed/row_sweep.h"

namespace vyx {

template <typename AlongRows, typename DownColumns>
struct SeparableMask {
  static constexpr int kRadius = AlongRows::kRadius;
  static constexpr AlongRows kAlongRows = {};
  static constexpr DownColumns kDownColumns = {};
};

// Lanes First .. First + 7 of the sixteen in a and b. First is at most 4.
template <int First>
VYX_INLINE I16x8 LanesFrom(I16x8 a, I16x8 b) {
  return First == 0 ? a : I16x8(_mm_alignr_epi8(b, a, 2 * First));
}

template <int First>
VYX_INLINE F32x8 LanesFrom(F32x8 a, F32x8 b) {
  const F32x8 from4 = _mm256_permute2f128_ps(a, b, 0x21);
  const F32x8 from2 = _mm256_shuffle_ps(a, from4, _MM_SHUFFLE(1, 0, 3, 2));
  const F32x8 from1 = _mm256_shuffle_ps(a, from2, _MM_SHUFFLE(2, 1, 2, 1));
  const F32x8 from3 = _mm256_shuffle_ps(from2, from4, _MM_SHUFFLE(2, 1, 2, 1));
  return std::array{a, from1, from2, from3, from4}[First];
}

// The column pass of one mask, from the rows themselves where its stencil knows a shorter way for them.
template <typename Mask, int Radius, typename T, typename Lanes>
VYX_INLINE auto DownColumns(const Window<Radius, const T*>& rows, i64 x, Lanes lanes) {
  if constexpr (requires { Mask::kDownColumns.FromBytes(rows, x, lanes); }) {
    return Mask::kDownColumns.FromBytes(rows, x, lanes);
  } else {
    return Mask::kDownColumns(ColumnWindow(rows, x, lanes));
  }
}

// Filters the first row of `src` with each of the masks, which share their loads.
template <typename... Masks, typename T>
[[gnu::flatten]] void FilterColumnsFirst(Rows<const T> src, std::array<StencilSum<T>*, sizeof...(Masks)> dst,
                                         i64 width) {
  constexpr int kRadius = std::max({Masks::kRadius...});
  const auto rows = Gather<kRadius>([&](int offset) { return src[offset]; });
  const auto columnPass = [&](i64 x, auto lanes) __attribute__((always_inline)) {
    return std::array{DownColumns<Masks>(rows, x, lanes)...};
  };
  // columnsAt(offset) holds, for each mask, the column results that far from x.
  const auto rowPass = [&](i64 x, auto lanes, auto columnsAt) __attribute__((always_inline)) {
    const auto window = Gather<kRadius>(columnsAt);
    int i = 0;
    ((Store(dst[i] + x, Masks::kAlongRows(Gather<kRadius>([&](int offset) { return window[offset][i]; })), lanes), ++i),
     ...);
  };

  i64 x = 0;
  if (const i64 lastShifted = width + 2 * kRadius - 16; lastShifted >= 0) {
    auto group = columnPass(-kRadius, Eight{});
#pragma GCC unroll 2
    for (; x <= lastShifted; x += 8) {
      const auto next = columnPass(x - kRadius + 8, Eight{});
      rowPass(x, Eight{}, [&](auto offset) {
        auto shifted = group;
        Unroll<sizeof...(Masks)>(
            [&](int i) { shifted[i] = LanesFrom<kRadius + decltype(offset)::value>(group[i], next[i]); });
        return shifted;
      });
      group = next;
    }
  }

  // Where a whole next group would run past the window, the neighbours are computed afresh.
  const auto unshifted = [&](i64 at, auto lanes) __attribute__((always_inline)) {
    rowPass(at, lanes, [&](int offset) { return columnPass(at + offset, lanes); });
  };
  ForEachOverlappingBlockFrom(x, width, unshifted);
}

}  // namespace vyx
