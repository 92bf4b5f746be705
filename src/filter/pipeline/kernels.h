// The arithmetic of the pipelines: a weighted sum in single precision, in 32-bit integers or in 16-bit integers.
//
// A kernel writes `length` outputs, and its window tells it where the samples of each tap lie: further along the same
// row, or in another row. So the row pass and the column pass, and one channel and three, all share their kernels.
#pragma once

#include <array>
#include <cstdlib>

#include "core/float_block.h"
#include "core/streaming.h"
#include "filter/pipeline/sum_orders.h"

namespace vyx::pipeline {

// Output x reads window(t)[x] for each tap t.
template <typename T>
struct RowWindow {
  const T* first;
  i64 channels;

  VYX_INLINE const T* operator()(i64 t) const { return first + t * channels; }
};

template <typename T>
struct ColumnWindow {
  const T* const* rows;
  i64 column;

  VYX_INLINE const T* operator()(i64 t) const { return rows[t] + column; }
};

// The taps that go with a type of sample.
template <typename T>
using TapOf = std::conditional_t<kIs<T, u8>, i16, T>;

template <typename Tap>
struct Weights {
  const Tap* taps;
  int size;
  int divisor = 1;

  float Reciprocal() const { return 1.0f / static_cast<float>(divisor); }
  int Q14Multiplier() const { return 16384 / divisor; }
  bool IsSymmetric() const { return std::equal(taps, taps + size / 2, std::reverse_iterator(taps + size)); }

  // No sum exceeds the largest sample by more than this factor.
  i64 Gain() const {
    i64 gain = 0;
    for (int t = 0; t < size; ++t) gain += std::abs(taps[t]);
    return gain;
  }
};

template <typename Window, typename Dst, typename Tap>
using Kernel = void (*)(Window window, Dst* dst, i64 length, Weights<Tap> weights);

// Every form has unrolled kernels for three and five taps.
template <typename KernelPointer>
KernelPointer BySize(int size, KernelPointer three, KernelPointer five, KernelPointer any) {
  return size == 3 ? three : size == 5 ? five : any;
}

// `get` itself for any count. For a fixed one, its values are worked out once and stay in registers.
template <int Count, typename Get>
VYX_INLINE auto Hoist(Get get) {
  if constexpr (Count == kAnyTaps) {
    return get;
  } else {
    std::array<decltype(get(0)), Count> values;
    Unroll<Count>([&](int i) { values[i] = get(i); });
    return [values](i64 i) { return values[i]; };
  }
}

// Blocks of Wide while they fit, then of 8, so that a short span is cheap. Each element is visited once, which lets the
// column pass write over a row that it is reading.
template <int Wide, typename Body>
VYX_INLINE void ForEachNarrowingBlock(i64 length, Body body) {
  i64 done = 0;
  if constexpr (Wide > 8)
    for (; done + Wide <= length; done += Wide) body(done, Whole<Wide>{});
  ForEachBlock<8>(length - done, [&](i64 x, auto lanes) { body(done + x, lanes); });
}

// ---- Single precision

// What the reciprocal of the divisor multiplies.
enum class Scaled { kNothing, kTaps, kSum };

template <typename TapAt, typename SamplesAt>
struct Products {
  TapAt tap;
  SamplesAt samples;

  VYX_INLINE auto operator()(i64 t) const { return tap(t) * samples(t); }
  VYX_INLINE auto Pair(i64 t, i64 mirrored) const { return tap(t) * (samples(t) + samples(mirrored)); }
};

template <typename Order, Scaled What, typename Window, typename Dst, typename Tap>
[[gnu::flatten]] void FloatSums(Window window, Dst* dst, i64 length, Weights<Tap> weights) {
  const i64 k = Order::kTaps == kAnyTaps ? weights.size : Order::kTaps;
  const float scale = What == Scaled::kNothing ? 1 : weights.Reciprocal();
  const auto source = Hoist<Order::kTaps>(window);
  const auto tap = Hoist<Order::kTaps>([=](i64 t) {
    const auto value = static_cast<float>(weights.taps[t]);
    return What == Scaled::kTaps ? value * scale : value;
  });
  ForEachNarrowingBlock<Order::kBlock>(length, [&](i64 x, auto lanes) {
    const auto samples = [&](i64 t) { return LoadAsFloat(source(t) + x, lanes); };
    auto sum = Order::Sum(Products<decltype((tap)), decltype((samples))>{tap, samples}, k);
    if constexpr (What == Scaled::kSum) sum = scale * sum;
    if constexpr (std::integral<Dst>) sum = ClampTo<Dst>(sum);
    StoreFromFloat(dst + x, sum, lanes);
  });
}

// ---- 32-bit integers

// How a 32-bit sum becomes an output.
enum class Narrowing {
  kRounded,    // times the reciprocal, rounded and saturated
  kTruncated,  // times the reciprocal, truncated and saturated
  kQ14Bits,    // bits 14 .. 29 of its product with the Q14 multiplier
};

// Multiplies and adds two taps at a time. The sums wrap at 32 bits, which only kQ14Bits means to happen.
template <int Taps, Narrowing How, typename Window, typename Dst>
[[gnu::flatten]] void Int32Sums(Window window, Dst* dst, i64 length, Weights<i16> weights) {
  const i64 k = Taps == kAnyTaps ? weights.size : Taps;
  const auto source = Hoist<Taps>(window);
  const auto tapPair = Hoist<Taps / 2>([=](i64 i) { return Splat(ReadUnaligned<i32>(weights.taps + 2 * i)); });
  const I32x4 unpairedTap = Splat<i32>(static_cast<u16>(weights.taps[k - 1]));
  const float scale = weights.Reciprocal();
  const I32x4 multiplier = Splat(weights.Q14Multiplier());

  const auto narrow = [&](I32x4 low, I32x4 high) {
    if constexpr (How == Narrowing::kQ14Bits) {
      const auto bits = [&](I32x4 sum) { return _mm_srai_epi32(_mm_slli_epi32(sum * multiplier, 2), 16); };
      return _mm_packs_epi32(bits(low), bits(high));
    } else {
      constexpr Rounding kRounding = How == Narrowing::kTruncated ? Rounding::kTowardZero : Rounding::kCurrentMode;
      if (weights.divisor == 1) return _mm_packs_epi32(low, high);
      return PackTo16Bits<Dst, kRounding>(scale * ToFloat(low, high));
    }
  };

  ForEachNarrowingBlock<How == Narrowing::kRounded ? 16 : 8>(length, [&](i64 x, auto lanes) {
    constexpr int kVectors = decltype(lanes)::kWidth / 8;
    const auto lanesOf = [&](int v) { return lanes.template Slice<8>(8 * v); };
    I32x4 low[kVectors] = {}, high[kVectors] = {};
    const auto add = [&](i64 first, i64 second, I32x4 taps) {
      Unroll<kVectors>([&](int v) {
        const I16x8 a = LoadAsInt16(source(first) + x + 8 * v, lanesOf(v));
        const I16x8 b = LoadAsInt16(source(second) + x + 8 * v, lanesOf(v));
        low[v] += _mm_madd_epi16(_mm_unpacklo_epi16(a, b), taps);
        high[v] += _mm_madd_epi16(_mm_unpackhi_epi16(a, b), taps);
      });
    };
    if (k % 2 != 0) add(k - 1, k - 1, unpairedTap);
    for (i64 i = 0; i < k / 2; ++i) add(2 * i, 2 * i + 1, tapPair(i));
    Unroll<kVectors>([&](int v) {
      const __m128i words = narrow(low[v], high[v]);
      StoreBits(dst + x + 8 * v, sizeof(Dst) == 2 ? words : PackTo8Bits<Dst>(words, words), lanesOf(v));
    });
  });
}

// Along a row, these serve as FilterRowInterior3, FilterRowInterior5 and FilterRowInteriorN, for 8u16s and 16s.
template <typename Window, typename Dst>
Kernel<Window, Dst, i16> RoundedInt32Sums(int size) {
  constexpr Narrowing kHow = Narrowing::kRounded;
  if (size == 7) return Int32Sums<7, kHow>;
  return BySize<Kernel<Window, Dst, i16>>(size, Int32Sums<3, kHow>, Int32Sums<5, kHow>, Int32Sums<kAnyTaps, kHow>);
}

// ---- 16-bit integers

// floor(sum * multiplier / 16384), saturated.
VYX_INLINE I16x8 ScaleByQ14(I16x8 sum, int multiplier) {
  if (multiplier >= -8192 && multiplier < 8192) return _mm_mulhi_epi16(sum, Splat(static_cast<i16>(4 * multiplier)));
  // That leaves the divisors 1, 2 and -1.
  if (multiplier == 16384) return sum;
  return multiplier == 8192 ? I16x8(_mm_srai_epi16(sum, 1)) : SubSaturated(Splat<i16>(0), sum);
}

// Products and sums wrap at 16 bits. Streaming applies if `dst` is on a 16-byte boundary; the caller fences.
template <int Taps, Stores How = Stores::kOrdinary, typename Window>
[[gnu::flatten]] void Int16Sums(Window window, i16* dst, i64 length, Weights<i16> weights) {
  constexpr int kLine = 32;  // outputs in a cache line
  const i64 k = Taps == kAnyTaps ? weights.size : Taps;
  const auto source = Hoist<Taps>(window);
  const auto tap = Hoist<Taps>([=](i64 t) { return Splat(weights.taps[t]); });
  const int multiplier = weights.Q14Multiplier();
  const bool streams = How == Stores::kStreaming && IsAligned(dst, 16);

  const auto block = [&](i64 x, auto lanes) {
    constexpr int kVectors = decltype(lanes)::kWidth / 8;
    const auto lanesOf = [&](int v) { return lanes.template Slice<8>(8 * v); };
    I16x8 sums[kVectors] = {};
    for (i64 t = 0; t < k; ++t)
      Unroll<kVectors>([&](int v) { sums[v] += tap(t) * LoadAsInt16(source(t) + x + 8 * v, lanesOf(v)); });
    Unroll<kVectors>([&](int v) { sums[v] = ScaleByQ14(sums[v], multiplier); });
    if (streams && lanes.count == kLine) {
      Unroll<kVectors>([&](int v) { StoreStreaming(dst + x + 8 * v, sums[v]); });
    } else {
      Unroll<kVectors>([&](int v) { Store(dst + x + 8 * v, sums[v], lanesOf(v)); });
    }
  };

  // Only whole cache lines are streamed: a line that gets both kinds of store is slower than either.
  i64 head = 0;
  for (; streams && head + 8 <= length && !IsAligned(dst + head, 64); head += 8) block(head, Whole<8>{});
  ForEachNarrowingBlock<kLine>(length - head, [&](i64 x, auto lanes) { block(head + x, lanes); });
}

// Along a row, these serve as FilterRowLowInterior3, FilterRowLowInterior5 and FilterRowLowInteriorN. Wrapping sums are
// the same in any order, so the first is FilterRowLowInterior3Sym, FilterRowLowInterior3Unscaled and
// FilterRowLowInterior3SymUnscaled too.
template <typename Window>
Kernel<Window, i16, i16> OrdinaryInt16Sums(int size) {
  return BySize<Kernel<Window, i16, i16>>(size, Int16Sums<3>, Int16Sums<5>, Int16Sums<kAnyTaps>);
}

}  // namespace vyx::pipeline
