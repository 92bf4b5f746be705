// The two raster passes of the chamfer transforms, for distances of type u8, u16 or float.
#pragma once

#include <algorithm>

#include "core/rows.h"

namespace vyx {

// Wide enough for sums of metrics.
template <typename T>
using ChamferCost = std::conditional_t<kIs<T, float>, float, i64>;

// The cost of a move that never pays.
template <typename T>
inline constexpr T kImpassable = kIs<T, float> ? std::numeric_limits<T>::infinity() : kHighest<T>;

// What a step within the 5x5 neighbourhood costs, whether it is one move or a chain of them.
template <typename T>
struct ChamferMask {
  ChamferCost<T> straight, diagonal, knight;  // (1, 0), (1, 1), (2, 1)
  ChamferCost<T> twoStraight, twoDiagonal;    // (2, 0), (2, 2)
  int reach;                                  // 1 if a pass need only look one row back, else 2
  bool hasShortcuts;                          // whether a step of two may cost less than two steps of one
};

// Writes rows begin .. end - 1, top to bottom: 0 where the source is, elsewhere the cheapest way from above or the
// left.
template <typename T>
void ChamferFwdRows(Rows<const u8> src, Rows<T> dst, ImageSize roi, int begin, int end, const ChamferMask<T>& mask);

// Lowers rows end - 1 .. begin, bottom to top, to the cheapest way from below or the right.
template <typename T>
void ChamferBwdRows(Rows<T> dst, ImageSize roi, int begin, int end, const ChamferMask<T>& mask);

}  // namespace vyx
