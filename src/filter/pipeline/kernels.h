// The arithmetic of the pipelines: a weighted sum in single precision, in 32-bit integers or in 16-bit integers.
//
// A kernel writes `length` outputs, and its window tells it where the samples of each tap lie: further along the same
// row, or in another row. So the row pass and the column pass, and one channel and three, all share their kernels.
#pragma once

#include <array>
#include <cstdlib>

#include "core/float_block.h"
#include "core/rows.h"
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

// Where the samples of tap t + 1 lie, seen from those of tap t. Some kernels save work when they know.
enum class Spacing {
  kAny,       // in another row, or in the next pixel of a row of several channels
  kAdjacent,  // one element further: a row of one channel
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

// The taps as the products take them, prescaled if asked.
template <typename Order, Scaled What, typename Tap>
VYX_INLINE auto FloatTaps(Weights<Tap> weights) {
  const float scale = weights.Reciprocal();
  return Hoist<Order::kTaps>([=](i64 t) {
    const auto value = static_cast<float>(weights.taps[t]);
    return What == Scaled::kTaps ? value * scale : value;
  });
}

// One block of outputs from the samples of each tap, ready to store as Dst.
template <typename Order, Scaled What, typename Dst>
VYX_INLINE auto FloatSum(const auto& tap, const auto& samples, i64 k, float scale) {
  auto sum = Order::Sum(Products<decltype((tap)), decltype((samples))>{tap, samples}, k);
  if constexpr (What == Scaled::kSum) sum = scale * sum;
  if constexpr (std::integral<Dst>) sum = ClampTo<Dst>(sum);
  return sum;
}

template <typename Order, Scaled What, typename Window, typename Dst, typename Tap>
[[gnu::flatten]] void FloatSums(Window window, Dst* dst, i64 length, Weights<Tap> weights) {
  const i64 k = Order::kTaps == kAnyTaps ? weights.size : Order::kTaps;
  const float scale = What == Scaled::kNothing ? 1 : weights.Reciprocal();
  const auto source = Hoist<Order::kTaps>(window);
  const auto tap = FloatTaps<Order, What>(weights);
  ForEachNarrowingBlock<Order::kBlock>(length, [&](i64 x, auto lanes) {
    // Floats move the most bytes for their arithmetic, span by span and row by row, which leaves the processor's
    // prefetcher behind.
    if constexpr (kIs<Dst, float>) {
      PrefetchAhead(source(k - 1) + x, lanes);
      PrefetchAhead(dst + x, lanes);
    }
    const auto samples = [&](i64 t) { return LoadAsFloat(source(t) + x, lanes); };
    StoreFromFloat(dst + x, FloatSum<Order, What, Dst>(tap, samples, k, scale), lanes);
  });
}

// A band of the column pass: output row r of `dst` takes tap t from source row r + t, so that each source row is loaded
// once for all the outputs of the band that it serves, instead of once for each. Each output is that of FloatSums.
template <int Band, typename Order, Scaled What, typename Src, typename Dst>
[[gnu::flatten]] void FloatSumsOfBand(const Src* const* rows, Rows<Dst> dst, i64 length, Weights<Src> weights) {
  constexpr int kWindows = Band + Order::kTaps - 1;
  static_assert(Order::kTaps != kAnyTaps);
  const float scale = What == Scaled::kNothing ? 1 : weights.Reciprocal();
  const auto source = Hoist<kWindows>([=](i64 i) { return rows[i]; });
  const auto tap = FloatTaps<Order, What>(weights);
  // Every window is loaded before the first store, so a destination row may be its own first source row.
  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    std::array<F32x8, kWindows> windows;
    Unroll<kWindows>([&](int i) { windows[i] = LoadAsFloat(source(i) + x, lanes); });
    Unroll<Band>([&](int r) {
      const auto samples = [&](i64 t) { return windows[r + t]; };
      StoreFromFloat(dst[r] + x, FloatSum<Order, What, Dst>(tap, samples, Order::kTaps, scale), lanes);
    });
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
//
// Adjacent samples need no interleaving: a multiply-add of the eight samples from tap 2i on gives the pair's part of
// the even outputs, and of those from tap 2i + 1 on the part of the odd ones. Each lane adds the same two products
// either way, so the integer sums are the same.
template <int Taps, Narrowing How, Spacing Samples = Spacing::kAny, typename Window, typename Dst>
[[gnu::flatten]] void Int32Sums(Window window, Dst* dst, i64 length, Weights<i16> weights) {
  const i64 k = Taps == kAnyTaps ? weights.size : Taps;
  const auto source = Hoist<Taps>(window);
  const auto tapPair = Hoist<Taps / 2>([=](i64 i) { return Splat(ReadUnaligned<i32>(weights.taps + 2 * i)); });
  // An odd count leaves the last tap without a partner: it pairs with 0, after it for adjacent odd outputs.
  const I32x4 unpairedTap = Splat<i32>(static_cast<u16>(weights.taps[k - 1]));
  const I32x4 unpairedTapSecond = _mm_slli_epi32(unpairedTap, 16);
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

  // Adjacent samples share no load between vectors, and a single vector keeps its taps in registers.
  constexpr int kBlock = How == Narrowing::kRounded && Samples == Spacing::kAny ? 16 : 8;
  ForEachNarrowingBlock<kBlock>(length, [&](i64 x, auto lanes) {
    constexpr int kVectors = decltype(lanes)::kWidth / 8;
    const auto lanesOf = [&](int v) { return lanes.template Slice<8>(8 * v); };
    I32x4 low[kVectors] = {}, high[kVectors] = {};
    if constexpr (Samples == Spacing::kAdjacent && kIsWhole<decltype(lanes)>) {
      static_assert(kVectors == 1);
      const auto at = [&](i64 t) { return LoadAsInt16(source(t) + x); };
      I32x4 even = {}, odd = {};
      if (k % 2 != 0) {
        even += _mm_madd_epi16(at(k - 1), unpairedTap);
        odd += _mm_madd_epi16(at(k - 1), unpairedTapSecond);
      }
      for (i64 i = 0; i < k / 2; ++i) {
        even += _mm_madd_epi16(at(2 * i), tapPair(i));
        odd += _mm_madd_epi16(at(2 * i + 1), tapPair(i));
      }
      low[0] = _mm_unpacklo_epi32(even, odd);
      high[0] = _mm_unpackhi_epi32(even, odd);
    } else {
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
    }
    Unroll<kVectors>([&](int v) {
      const __m128i words = narrow(low[v], high[v]);
      StoreBits(dst + x + 8 * v, sizeof(Dst) == 2 ? words : PackTo8Bits<Dst>(words, words), lanesOf(v));
    });
  });
}

// Along a row, these serve as FilterRowInterior3, FilterRowInterior5 and FilterRowInteriorN for 8u16s, and as the first
// two for 16s.
template <typename Window, typename Dst, Spacing Samples = Spacing::kAny>
Kernel<Window, Dst, i16> RoundedInt32Sums(int size) {
  constexpr Narrowing kHow = Narrowing::kRounded;
  if (size == 7) return Int32Sums<7, kHow, Samples>;
  return BySize<Kernel<Window, Dst, i16>>(size, Int32Sums<3, kHow, Samples>, Int32Sums<5, kHow, Samples>,
                                          Int32Sums<kAnyTaps, kHow, Samples>);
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
