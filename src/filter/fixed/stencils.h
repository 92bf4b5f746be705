// The short one-dimensional kernels that the fixed-kernel and derivative filters are made of.
//
// A stencil is a function of a window `p`, in which p[0] is the centre and p[-1] lies left of it or above it. The same
// stencil serves rows and columns, floats and 16-bit integers. Its grouping is part of the float results, and it never
// touches a pixel of weight 0, so that a NaN there does not show.
#pragma once

#include "core/vector.h"

namespace vyx {

// What pixels are summed in. No fixed kernel takes bytes beyond 16 bits.
template <typename T>
using StencilSum = std::conditional_t<kIs<T, float>, float, i16>;

template <int Radius, typename V>
struct Window {
  V values[2 * Radius + 1];

  VYX_INLINE V operator[](int offset) const { return values[Radius + offset]; }
};

// The window of at(-Radius) .. at(Radius). The offsets are std::integral_constants; what no stencil uses costs nothing.
template <int Radius, typename At>
VYX_INLINE auto Gather(At at) {
  Window<Radius, decltype(at(std::integral_constant<int, 0>{}))> window;
  Unroll<2 * Radius + 1>([&](auto i) { window.values[i] = at(std::integral_constant<int, i - Radius>{}); });
  return window;
}

VYX_INLINE F32x8 Times(float weight, F32x8 value) { return weight * value; }
VYX_INLINE I16x8 Times(i16 weight, I16x8 value) { return Splat(weight) * value; }
VYX_INLINE auto Twice(auto value) { return value + value; }

// ---- Three taps. kSum is the sum of the weights.

struct Deriv3 {  // 1 0 -1
  static constexpr int kRadius = 1, kSum = 0;
  auto operator()(const auto& p) const { return p[-1] - p[1]; }
};

struct NegDeriv3 {  // -1 0 1
  static constexpr int kRadius = 1, kSum = 0;
  auto operator()(const auto& p) const { return p[1] - p[-1]; }
};

struct SecondDeriv3 {  // 1 -2 1
  static constexpr int kRadius = 1, kSum = 0;
  auto operator()(const auto& p) const { return (p[-1] + p[1]) - Twice(p[0]); }
};

struct Smooth3 {  // 1 2 1
  static constexpr int kRadius = 1, kSum = 4;
  auto operator()(const auto& p) const { return (p[-1] + p[1]) + Twice(p[0]); }
};

struct Smooth3InPairs {  // 1 2 1
  static constexpr int kRadius = 1, kSum = 4;
  auto operator()(const auto& p) const { return (p[-1] + p[0]) + (p[0] + p[1]); }
};

struct ScharrSmooth3 {  // 3 10 3
  static constexpr int kRadius = 1, kSum = 16;
  auto operator()(const auto& p) const { return Times(3, p[-1] + p[1]) + Times(10, p[0]); }

  // Eight columns of bytes, straight from their rows: (3 above + 5 centre) + (3 below + 5 centre), each from byte
  // pairs. The sums are exact, and the same as those of the widened rows.
  I16x8 FromBytes(const Window<1, const u8*>& rows, i64 x, Whole<8> lanes) const {
    const __m128i centre = LoadBits(rows[0] + x, lanes), weights = _mm_set1_epi16(5 << 8 | 3);
    return _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(LoadBits(rows[-1] + x, lanes), centre), weights),
                         _mm_maddubs_epi16(_mm_unpacklo_epi8(LoadBits(rows[1] + x, lanes), centre), weights));
  }
};

struct Box3 {  // 1 1 1
  static constexpr int kRadius = 1, kSum = 3;
  auto operator()(const auto& p) const { return (p[-1] + p[1]) + p[0]; }
};

struct Box3InOrder {  // 1 1 1
  static constexpr int kRadius = 1, kSum = 3;
  auto operator()(const auto& p) const { return (p[-1] + p[0]) + p[1]; }
};

struct Laplacian3Sides {  // 1 0 1
  static constexpr int kRadius = 1, kSum = 2;
  auto operator()(const auto& p) const { return p[-1] + p[1]; }
};

struct Laplacian3Centre {  // 0 8 0
  static constexpr int kRadius = 1, kSum = 8;
  auto operator()(const auto& p) const { return Times(8, p[0]); }
};

// ---- Five taps

struct Deriv5 {  // 1 2 0 -2 -1
  static constexpr int kRadius = 2, kSum = 0;
  auto operator()(const auto& p) const { return (p[-2] - p[2]) + Twice(p[-1] - p[1]); }
};

struct NegDeriv5 {  // -1 -2 0 2 1
  static constexpr int kRadius = 2, kSum = 0;
  auto operator()(const auto& p) const { return (p[2] - p[-2]) + Twice(p[1] - p[-1]); }
};

struct SecondDeriv5 {  // 1 0 -2 0 1
  static constexpr int kRadius = 2, kSum = 0;
  auto operator()(const auto& p) const { return (p[-2] + p[2]) - Twice(p[0]); }
};

struct Smooth5 {  // 1 4 6 4 1
  static constexpr int kRadius = 2, kSum = 16;
  auto operator()(const auto& p) const { return (Times(6, p[0]) + (p[-2] + p[2])) + Times(4, p[-1] + p[1]); }
};

struct Box5 {  // 1 1 1 1 1
  static constexpr int kRadius = 2, kSum = 5;
  auto operator()(const auto& p) const { return ((p[-2] + p[2]) + p[0]) + (p[-1] + p[1]); }
};

// ---- Windows from memory
//
// Stencils run on blocks of eight pixels or on one pixel alone: a border strip is one or two pixels wide, and there a
// partial load for every tap would cost more than the rest of its row.

using Eight = Whole<8>;
using Single = Whole<1>;

template <typename T, typename Lanes>
VYX_INLINE Vector<StencilSum<T>> LoadAsSum(const T* src, Lanes lanes) {
  if constexpr (std::integral<T> && kIs<Lanes, Single>) {
    return _mm_cvtsi32_si128(*src);
  } else if constexpr (kIs<T, u8>) {
    return LoadAsInt16(src, lanes);
  } else {
    return Load(src, lanes);
  }
}

template <int Radius, typename T, typename Lanes>
VYX_INLINE auto RowWindow(const T* centre, Lanes lanes) {
  return Gather<Radius>([&](int offset) { return LoadAsSum(centre + offset, lanes); });
}

template <int Radius, typename T, typename Lanes>
VYX_INLINE auto ColumnWindow(const Window<Radius, const T*>& rows, i64 x, Lanes lanes) {
  return Gather<Radius>([&](int offset) { return LoadAsSum(rows[offset] + x, lanes); });
}

}  // namespace vyx
