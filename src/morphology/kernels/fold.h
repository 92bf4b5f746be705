// The one loop of flat morphology: dst[i] = the maximum or minimum of tap[i] over a sequence of taps.
#pragma once

#include "core/runs.h"
#include "core/vector.h"

namespace vyx {

enum MorphOp { kDilate, kErode };

constexpr MorphOp Dual(MorphOp op) { return op == kDilate ? kErode : kDilate; }

// The pixel type of bit-packed images, which are handled a byte at a time.
struct Bit;

template <typename T>
using Element = std::conditional_t<kIs<T, Bit>, u8, T>;

// The value that never wins, except against an infinity.
template <MorphOp Op, typename T>
inline constexpr Element<T> kNeutral = Op == kDilate ? kLowest<Element<T>> : kHighest<Element<T>>;

// For floats, b when the two are equal or either is a NaN.
template <MorphOp Op, typename T, typename V>
VYX_INLINE V Extremum(V a, V b) {
  if constexpr (kIs<T, Bit>) {
    return Op == kDilate ? a | b : a & b;
  } else {
    return Op == kDilate ? Max(a, b) : Min(a, b);
  }
}

// Rows in a work buffer are padded: a whole vector may be loaded from any of their elements. The caller's are not.
enum class RowEnds { kExact, kPadded };

template <typename E, typename Lanes>
VYX_INLINE Vector<E> LoadFrom(RowEnds ends, const E* src, Lanes lanes) {
  return kIsWhole<Lanes> || ends == RowEnds::kPadded ? Load(src) : Load(src, lanes);
}

// Calls body.operator()<N>(x, lanes) for groups of N vectors with those lanes each: `Vectors` of them if the row is
// long enough, or else one. The last group steps back to end with the row.
template <typename E, int Vectors, typename Body>
VYX_INLINE void ForEachVectorGroup(i64 length, Body body) {
  if (constexpr i64 kGroup = Vectors * kLanes<E>; Vectors > 1 && length >= kGroup) {
    for (i64 x = 0; x < length; x += kGroup)
      body.template operator()<Vectors>(std::min(x, length - kGroup), Whole<kLanes<E>>{});
  } else {
    ForEachOverlappingBlock<kLanes<E>>(length, [&](i64 x, auto lanes) { body.template operator()<1>(x, lanes); });
  }
}

// Enough independent accumulators to hide the cost of walking the taps.
inline constexpr int kFoldVectors = 8;

// forEachTap(visit) calls visit(tap) with the first element of each tap. They are folded in that order, as second
// operands, from `start`. The end of the row is reached by stepping back, so `dst` may be the first tap only if
// `length` is a FoldLength.
template <MorphOp Op, typename T, int Vectors = kFoldVectors, typename ForEachTap>
VYX_INLINE void Fold(Element<T>* dst, i64 length, Element<T> start, RowEnds ends, ForEachTap forEachTap) {
  using E = Element<T>;
  ForEachVectorGroup<E, Vectors>(length, [&]<int N>(i64 x, auto lanes) {
    Vector<E> folded[N];
    Unroll<N>([&](int i) { folded[i] = Splat(start); });
    forEachTap([&](const E* tap) {
      tap += x;
      asm("" : "+r"(tap));  // or g++ keeps a register for the offset of each vector
      Unroll<N>([&](int i) { folded[i] = Extremum<Op, T>(folded[i], LoadFrom(ends, tap + i * kLanes<E>, lanes)); });
    });
    Unroll<N>([&](int i) { Store(dst + x + i * kLanes<E>, folded[i], lanes); });
  });
}

// The next length that Fold covers without visiting an element twice.
template <typename E>
constexpr i64 FoldLength(i64 length) {
  constexpr i64 kBlock = kFoldVectors * kLanes<E>;
  return length < kBlock ? AlignUp(length, kLanes<E>) : AlignUp(length, kBlock);
}

// Taps `stride` elements apart from `first`, and a last one at exactly `first + last`, which is not negative.
template <typename E>
struct StridedTaps {
  const E* first;
  i64 stride;
  i64 last;

  template <typename Visit>
  VYX_INLINE void operator()(Visit visit) const {
    const E* const end = first + last;
    for (const E* tap = first; tap < end; tap += stride) visit(tap);
    visit(end);
  }
};

// Along a row, with the channel count as the stride, this is the row stage of a rectangle (DilateRowMax and
// ErodeRowMin); across rows, its column stage (DilateColMax and ErodeColMin).
template <MorphOp Op, typename T>
[[gnu::flatten, gnu::noinline]] void FoldStrided(const Element<T>* first, i64 stride, i64 last, Element<T>* dst,
                                                 i64 length, RowEnds ends, Element<T> start = kNeutral<Op, T>) {
  // No taps: the start value, and nothing read.
  if (last < 0) [[unlikely]] {
    if (length > 0) SetUnchecked<Element<T>>(start, dst, length);
    return;
  }
  Fold<Op, T>(dst, length, start, ends, StridedTaps<Element<T>>{first, stride, last});
}

}  // namespace vyx
