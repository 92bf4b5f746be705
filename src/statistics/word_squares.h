// The sums of squares behind the L2 norms of 16u images. Squares are rounded to single precision and a few are added in
// it, so each of the five orders gives last bits of its own, and callers rely on them.
#pragma once

#include <array>

#include "statistics/norm_terms.h"

namespace vyx::statistics {

// One row of terms, consumed from the left.
template <typename Terms>
class SquareStream {
 public:
  SquareStream(const Terms& terms, i64 y, i64 width) : terms_(terms), y_(y), width_(width) {}

  bool Has(i64 count) const { return width_ - x_ >= count; }

  // The squares of the next 4 * Groups terms, in groups of four.
  template <int Groups>
  std::array<F32x4, Groups> Take() {
    std::array<F32x4, Groups> groups;
    Unroll<(Groups + 1) / 2>([&](int i) {
      const __m128i words =
          Groups == 1 ? terms_.Block(x_, y_, Partial<8>{4}) : terms_.Block(x_ + 8 * i, y_, Whole<8>{});
      groups[2 * i] = Square(_mm_cvtepu16_epi32(words));
      if constexpr (Groups > 1) groups[2 * i + 1] = Square(_mm_unpackhi_epi16(words, __m128i{}));
    });
    x_ += 4 * Groups;
    return groups;
  }

  // Adds the squares of the remaining terms, fewer than eight, in order; they are rounded to `Precision`.
  template <typename Precision = float>
  double AddRest(double sum) const {
    const int count = static_cast<int>(width_ - x_);
    if (count == 0) return sum;
    const auto words = std::bit_cast<std::array<u16, 8>>(terms_.Block(x_, y_, Partial<8>{count}));
    for (int i = 0; i < count; ++i) sum += static_cast<Precision>(words[i]) * static_cast<Precision>(words[i]);
    return sum;
  }

 private:
  static F32x4 Square(I32x4 values) { return ToFloat(values) * ToFloat(values); }

  const Terms& terms_;
  i64 y_, width_, x_ = 0;
};

// Lanes 0 + 2 and 1 + 3, added in single precision, and two zeros.
VYX_INLINE F64x4 FoldHalves(F32x4 group) { return ToDouble(F32x4{group[0] + group[2], group[1] + group[3], 0, 0}); }

template <Operation Op, typename Terms>
void AddOneChannelSquares(SquareStream<Terms> row, bool aligned, F64x4& sums) {
  if constexpr (Op == Operation::kRel) {
    while (row.Has(16)) {
      const auto s = row.template Take<4>();
      sums += FoldHalves((s[0] + s[1]) + (s[2] + s[3]));
    }
    while (row.Has(4)) sums += FoldHalves(row.template Take<1>()[0]);
  } else {
    while (Op == Operation::kNorm && row.Has(32)) {
      const auto s = row.template Take<8>();
      sums += ToDouble(((s[0] + s[2]) + (s[1] + s[3])) + ((s[4] + s[6]) + (s[5] + s[7])));
    }
    while (row.Has(16)) {
      const auto s = row.template Take<4>();
      const F32x4 block = Op == Operation::kNorm ? (s[0] + s[2]) + (s[1] + s[3]) : ((s[0] + s[1]) + s[2]) + s[3];
      const F64x4 folded = FoldHalves(block);
      sums += Op == Operation::kNorm && aligned ? F64x4{0, 0, folded[0], folded[1]} : ToDouble(block);
    }
    if (row.Has(8)) {
      const auto s = row.template Take<2>();
      sums += ToDouble(s[0] + s[1]);
    }
    if (row.Has(4)) sums += ToDouble(row.template Take<1>()[0]);
  }
  constexpr int kRestLane = Op == Operation::kNorm ? 2 : 0;
  sums[kRestLane] = row.AddRest(sums[kRestLane]);
}

template <Operation Op, typename Terms>
void AddThreeChannelSquares(SquareStream<Terms> row, int channel, F64x4& sums) {
  while (row.Has(8)) {
    const auto s = row.template Take<2>();
    sums += Op == Operation::kNorm ? ToDouble(s[0] + s[1]) : FoldHalves(s[0] + s[1]);
  }
  auto lanes = std::bit_cast<std::array<double, 4>>(sums);
  if constexpr (Op == Operation::kNorm) {
    lanes[channel] = row.AddRest(lanes[channel]);
  } else {
    lanes[channel % 2] = row.template AddRest<double>(lanes[channel % 2]);
  }
  sums = std::bit_cast<F64x4>(lanes);
}

template <Operation Op, int Channels, typename Terms>
[[gnu::flatten]] double SumOfWordSquares(const Terms terms, ImageSize roi) {
  F64x4 sums = {};
  for (i64 y = 0; y < roi.height; ++y) {
    const SquareStream row(terms, y, roi.width);
    if constexpr (Channels == 1) {
      AddOneChannelSquares<Op>(row, IsAligned(terms.a.rows()[y], 16) && IsAligned(terms.mask[y], 16), sums);
    } else {
      AddThreeChannelSquares<Op>(row, terms.a.index(), sums);
    }
  }
  return FoldLanes(sums);
}

}  // namespace vyx::statistics
