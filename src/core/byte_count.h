// The arithmetic of size queries, which have to notice an overflow however large their arguments are.
#pragma once

#include <algorithm>

#include "core/types.h"

namespace vyx {

// A count that is never negative. It sticks at the largest 64-bit value instead of wrapping, and then fits no result.
class ByteCount {
 public:
  constexpr ByteCount(i128 count = 0) : count_(static_cast<i64>(std::min<i128>(count, kHighest<i64>))) {}

  constexpr i64 value() const { return count_; }

  template <typename Int>
  constexpr bool Fits() const {
    return count_ <= kHighest<Int> && count_ < kHighest<i64>;
  }

  friend constexpr ByteCount operator+(ByteCount a, ByteCount b) { return i128{a.count_} + b.count_; }
  friend constexpr ByteCount operator*(ByteCount a, ByteCount b) { return i128{a.count_} * b.count_; }
  friend constexpr bool operator<(ByteCount a, ByteCount b) { return a.count_ < b.count_; }
  constexpr ByteCount& operator+=(ByteCount more) { return *this = *this + more; }

  friend constexpr ByteCount AlignUp(ByteCount a, i64 multiple) {
    return i128{a.count_} + (multiple - a.count_ % multiple) % multiple;
  }

 private:
  i64 count_;
};

// The last step of a size query: writes the result if it fits.
template <typename Int>
constexpr Status ReportSize(ByteCount size, Int* result) {
  if (!size.Fits<Int>()) return StatusSizeOverflow;
  *result = static_cast<Int>(size.value());
  return StatusOk;
}

// Writes both results or neither.
template <typename Int>
constexpr Status ReportSizes(ByteCount first, Int* firstResult, ByteCount second, Int* secondResult) {
  if (!std::max(first, second).Fits<Int>()) return StatusSizeOverflow;
  ReportSize(first, firstResult);
  return ReportSize(second, secondResult);
}

}  // namespace vyx
