// Loops over a row in blocks of N elements.
//
// A kernel states its arithmetic once, in a generic lambda that takes a position and its `lanes`. It is instantiated
// for whole blocks and for the part of a block at the end of the row; loads and stores that are given the lanes touch
// only the elements that exist.
#pragma once

#include <algorithm>
#include <utility>

#include "core/types.h"

namespace vyx {

// All N elements of a block.
template <int N>
struct Whole {
  static constexpr int kWidth = N;
  static constexpr int count = N;

  // The lanes of the M elements from `first` on.
  template <int M>
  static constexpr Whole<M> Slice(int /*first*/) {
    return {};
  }
};

// The first `count` elements of a block of N; possibly none.
template <int N>
struct Partial {
  static constexpr int kWidth = N;
  int count;

  template <int M>
  constexpr Partial<M> Slice(int first) const {
    return {std::clamp(count - first, 0, M)};
  }
};

template <typename Lanes>
inline constexpr bool kIsWhole = kIs<Lanes, Whole<Lanes::kWidth>>;

// Calls body(x, lanes) for x = 0, N, 2N and so on. Each element is visited once, in order.
template <int N, typename Body>
VYX_INLINE void ForEachBlock(i64 length, Body body) {
  i64 x = 0;
  for (; x + N <= length; x += N) body(x, Whole<N>{});
  if (x < length) body(x, Partial<N>{static_cast<int>(length - x)});
}

// Faster at the end of a row, where it steps back to finish with a whole block. Some elements are visited twice, so it
// is for kernels that neither read what they write nor depend on where a block starts.
template <int N, typename Body>
VYX_INLINE void ForEachOverlappingBlock(i64 length, Body body) {
  if (length >= N) {
    // The body appears once, so that it is inlined: the second pass of the outer loop is the stepped-back block.
    const i64 last = length - N;
    for (i64 x = 0;; x = last) {
      do body(x, Whole<N>{});
      while ((x += N) <= last);
      if (x == length) break;
    }
  } else if (length > 0) {
    body(i64{0}, Partial<N>{static_cast<int>(length)});
  }
}

// Calls body(0) .. body(N - 1) without a loop, so that arrays indexed by the argument can live in registers.
// The argument is a std::integral_constant.
template <int N, typename Body>
VYX_INLINE void Unroll(Body body) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (body(std::integral_constant<int, I>{}), ...);
  }
  (std::make_integer_sequence<int, N>{});
}

}  // namespace vyx
