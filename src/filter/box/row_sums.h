// The ways to sum the pixels under a mask along one row.
//
// Each is made for a row and then asked, from left to right, for the sums of one block of kBlock columns after another.
// None reads a pixel that its lanes' windows do not hold. The grouping of the additions is part of the result.
#pragma once

#include "core/vector.h"

namespace vyx::box {

// The pixels k columns to the right of a block, as a function of k.
template <typename Lanes>
VYX_INLINE auto Shifted(const float* block, Lanes lanes) {
  return [=](i64 k) __attribute__((always_inline)) { return Load(block + k, lanes); };
}

VYX_INLINE F32x8 SumOfTwo(auto p, i64 k) { return p(k) + p(k + 1); }
VYX_INLINE F32x8 SumOfFour(auto p, i64 k) { return SumOfTwo(p, k) + SumOfTwo(p, k + 2); }

// Pairs each pixel with the one four columns on. In a whole block the first and last such pairs hold, within each half
// of the register, the two between them, which saves half the loads.
template <typename Lanes>
VYX_INLINE F32x8 SumOfEight(const float* block, Lanes lanes) {
  const auto p = Shifted(block, lanes);
  const F32x8 first = p(0) + p(4), last = p(3) + p(7);
  const F32x8 second = kIsWhole<Lanes> ? F32x8{_mm256_shuffle_ps(first, last, _MM_SHUFFLE(1, 0, 2, 1))} : p(1) + p(5);
  const F32x8 third = kIsWhole<Lanes> ? F32x8{_mm256_shuffle_ps(first, last, _MM_SHUFFLE(2, 1, 3, 2))} : p(2) + p(6);
  return (first + second) + (third + last);
}

// Width 1 and the odd widths up to 9: every sum is formed from its own pixels.
template <int Width>
class DirectSums {
 public:
  static constexpr int kBlock = 8;

  VYX_INLINE DirectSums(const float* row, i64 /*width*/) : row_(row) {}

  VYX_INLINE F32x8 Next(i64 x, auto lanes) const {
    const auto p = Shifted(row_ + x, lanes);
    if constexpr (Width == 1) return p(0);
    if constexpr (Width == 3) return SumOfTwo(p, 0) + p(2);
    if constexpr (Width == 5) return SumOfTwo(p, 0) + Middle(p);
    if constexpr (Width == 7) return Middle(p) + (SumOfTwo(p, 5) + SumOfTwo(p, 0));
    if constexpr (Width == 9) return (SumOfTwo(p, 0) + SumOfTwo(p, 5)) + (Middle(p) + SumOfTwo(p, 7));
  }

 private:
  VYX_INLINE static F32x8 Middle(auto p) { return (p(2) + p(4)) + p(3); }

  const float* row_;
};

// Widths 11, 13 and 15. What a window holds beyond its first eight pixels is the head of the window eight columns on,
// so that sum is formed once and used twice.
template <int Width>
class SharedHeadSums {
 public:
  static constexpr int kBlock = 8;

  VYX_INLINE SharedHeadSums(const float* row, i64 /*width*/) : row_(row), head_(Head(Shifted(row, Whole<8>{}))) {}

  VYX_INLINE F32x8 Next(i64 x, auto lanes) {
    const auto p = Shifted(row_ + x, lanes);
    F32x8 firstEight = head_;
    if constexpr (Width == 11) firstEight = (firstEight + p(4)) + p(3);
    firstEight += p(7);
    if constexpr (Width != 15) firstEight += SumOfTwo(p, 5);
    head_ = Head(Shifted(row_ + x + 8, lanes));
    return firstEight + head_;
  }

 private:
  VYX_INLINE static F32x8 Head(auto p) {
    if constexpr (Width == 11) return SumOfTwo(p, 0) + p(2);
    if constexpr (Width == 13) return ((p(0) + p(4)) + p(1)) + SumOfTwo(p, 2);
    if constexpr (Width == 15) return SumOfFour(p, 0) + (SumOfTwo(p, 4) + p(6));
  }

  const float* row_;
  F32x8 head_;
};

// Even widths from 8 and odd widths from 17. Each lane is a running sum that moves eight columns at a time.
class RunningSumsByEight {
 public:
  static constexpr int kBlock = 8;

  VYX_INLINE RunningSumsByEight(const float* row, i64 width) : row_(row), entering_(width - 8) {
    i64 k = 0;
    for (; k + 8 <= entering_; k += 8) carry_ += SumOfEight(row + k, Whole<8>{});
    for (; k < entering_; ++k) carry_ += Load(row + k);
  }

  VYX_INLINE F32x8 Next(i64 x, auto lanes) {
    const F32x8 sums = carry_ + SumOfEight(row_ + x + entering_, lanes);
    carry_ = sums - SumOfEight(row_ + x, lanes);
    return sums;
  }

 private:
  const float* row_;
  i64 entering_;      // where a window's last eight pixels start
  F32x8 carry_ = {};  // the sums of the pixels before those
};

// Widths 2 and 6: running sums that move four columns at a time, and take their pixels in by pairs. For width 2 the
// carry is zero while the pixels are finite, but it decides how far an infinity or a NaN spreads.
class RunningSumsOfPairs {
 public:
  static constexpr int kBlock = 4;

  VYX_INLINE RunningSumsOfPairs(const float* row, i64 width) : row_(row), lastPair_(width - 2) {
    if (width == 6) sums_ += SumOfFour(Shifted(row, Whole<4>{}), 0);
  }

  VYX_INLINE F32x8 Next(i64 x, auto lanes) {
    const auto p = Shifted(row_ + x, lanes);
    if (x > 0) sums_ = (SumOfTwo(p, lastPair_ - 2) + sums_) - SumOfFour(p, -4);
    const F32x8 pair = SumOfTwo(p, lastPair_);
    sums_ += pair;
    // The third of three columns at the end of a row gives its pair back and takes it again, which rounds twice more.
    if (lanes.count == 3) return _mm256_blend_ps(sums_, (sums_ - pair) + pair, 0b100);
    return sums_;
  }

 private:
  const float* row_;
  i64 lastPair_;
  F32x8 sums_ = {};
};

// Width 4. Here too the carry is zero while the pixels are finite.
class RunningSumsOfFour {
 public:
  static constexpr int kBlock = 4;

  VYX_INLINE RunningSumsOfFour(const float* row, i64 /*width*/) : row_(row) {}

  VYX_INLINE F32x8 Next(i64 x, auto lanes) {
    const F32x8 window = SumOfFour(Shifted(row_ + x, lanes), 0), sums = carry_ + window;
    carry_ = sums - window;
    return sums;
  }

 private:
  const float* row_;
  F32x8 carry_ = {};
};

// Any width from 2: one running sum, a column at a time.
class RunningSum {
 public:
  static constexpr int kBlock = 1;

  VYX_INLINE RunningSum(const float* row, i64 width) : row_(row), last_(width - 1), carry_(row[0]) {
    float odd = 0, even = 0;
    i64 k = 1;
    for (; k + 1 < last_; k += 2) {
      odd += row[k];
      even += row[k + 1];
    }
    if (k > 1) carry_ += odd + even;
    if (k < last_) carry_ += row[k];
  }

  // The sum of the window that `entering` completes and that starts with `leaving`.
  VYX_INLINE float Slide(float entering, float leaving) {
    const float sum = carry_ + entering;
    carry_ = sum - leaving;
    return sum;
  }

  VYX_INLINE F32x8 Next(i64 x, auto /*lanes*/) { return F32x8{Slide(row_[x + last_], row_[x])}; }

 private:
  const float* row_;
  i64 last_;
  float carry_;  // the next window without its last pixel
};

}  // namespace vyx::box
