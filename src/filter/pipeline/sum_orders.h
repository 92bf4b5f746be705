// The orders in which the pipelines add their products. Float addition is not associative, so each order gives results
// of its own, and callers rely on them. That includes a sum that starts from zero, which never gives -0.
//
// In Sum(p, k), p(t) is the product of tap t for a block of outputs and k is the number of taps. kTaps is the only k
// that an order takes, and kBlock the outputs that it computes at once: 8 for those that only serve the ends of a row.
#pragma once

#include "core/sum_orders.h"

namespace vyx::pipeline {

// As a template argument: the number of taps is known only at run time.
inline constexpr int kAnyTaps = 0;

template <int Taps>
struct InTapOrder {
  static constexpr int kTaps = Taps, kBlock = Taps == kAnyTaps ? 32 : 16;
  VYX_INLINE static auto Sum(const auto& p, i64 k) { return AddEach(p(0), p, 1, k); }
};

// For symmetric taps: the two samples that share a tap are added before it multiplies them.
template <int Taps>
struct Folded {
  static constexpr int kTaps = Taps, kBlock = 16;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    auto sum = p.Pair(0, k - 1);
    for (i64 t = 1; t < k / 2; ++t) sum += p.Pair(t, k - 1 - t);
    return sum + p(k / 2);
  }
};

// ---- Five taps

struct SecondPairLast {
  static constexpr int kTaps = 5, kBlock = 16;
  VYX_INLINE static auto Sum(const auto& p, i64 /*k*/) { return ((p(0) + p(1)) + p(4)) + (p(2) + p(3)); }
};

struct AdjacentPairs {
  static constexpr int kTaps = 5, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 /*k*/) { return ((p(0) + p(1)) + (p(2) + p(3))) + p(4); }
};

struct AlternatePairs {
  static constexpr int kTaps = 5, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 /*k*/) { return ((p(0) + p(2)) + (p(1) + p(3))) + p(4); }
};

struct TrailingPairs {
  static constexpr int kTaps = 5, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 /*k*/) { return (p(0) + (p(1) + p(2))) + (p(3) + p(4)); }
};

// ---- Any number of taps, in groups

// The groups are SumGroupsThenForward's and SumGroupsThenBackward's.

VYX_INLINE auto TreeOfEight(auto at) {
  return ((at(0) + at(4)) + (at(2) + at(6))) + ((at(1) + at(5)) + (at(3) + at(7)));
}

struct Threes {
  static constexpr int kTaps = kAnyTaps, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenForward<3>(p, k, [&](auto sum, i64 t) { return (sum + p(t + 2)) + (p(t) + p(t + 1)); });
  }
};

struct Fours {
  static constexpr int kTaps = kAnyTaps, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenBackward<4>(p, k,
                                    [&](auto sum, i64 t) { return ((sum + p(t)) + (p(t + 1) + p(t + 2))) + p(t + 3); });
  }
};

template <int Taps>
struct PairedSixes {
  static constexpr int kTaps = Taps, kBlock = Taps == kAnyTaps ? 32 : 16;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenForward<6>(p, k, [&](auto sum, i64 t) {
      sum += p(t + 4) + p(t + 5);
      return ((p(t) + p(t + 1)) + (p(t + 2) + p(t + 3))) + sum;
    });
  }
};

struct ChainedSixes {
  static constexpr int kTaps = kAnyTaps, kBlock = 16;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenForward<6>(
        p, k, [&](auto sum, i64 t) { return sum + InTapOrder<6>::Sum([&](i64 i) { return p(t + i); }, 6); });
  }
};

struct StaggeredEights {
  static constexpr int kTaps = kAnyTaps, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenBackward<8>(p, k, [&](auto sum, i64 t) {
      return (p(t + 6) + p(t + 7)) + (((p(t + 3) + p(t + 4)) + p(t + 5)) + ((p(t + 1) + p(t + 2)) + (sum + p(t))));
    });
  }
};

struct TreesOfEight {
  static constexpr int kTaps = kAnyTaps, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 k) {
    return SumGroupsThenBackward<8>(
        p, k, [&](auto sum, i64 t) { return sum + TreeOfEight([&](i64 i) { return p(t + i); }); });
  }
};

// Eight running sums of every eighth tap, joined by the tree of TreeOfEight.
struct EightLanes {
  static constexpr int kTaps = kAnyTaps, kBlock = 8;
  VYX_INLINE static auto Sum(const auto& p, i64 k) { return SumInLanes<8>(p, k); }
};

}  // namespace vyx::pipeline
