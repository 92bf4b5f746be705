// The plans of the row pipeline. Callers rely on each form's results to the bit, so the bounds here are not tuning.

#include "filter/pipeline/row_plan.h"

namespace vyx::pipeline {
namespace {

constexpr i64 RoundDown(i64 count, i64 block) { return std::max<i64>(count, 0) / block * block; }

// `body` for the first `bodySize` outputs of the interior, `tail` for the rest of it, and `edges` for every other
// output.
template <typename Src>
RowPlan<Src> BodyTailAndEdges(RowShape row, i64 bodySize, RowKernel<Src> body, RowKernel<Src> tail,
                              RowKernel<Src> edges) {
  return RowPlan<Src>()
      .Until(row.InteriorBegin(), edges)
      .Until(row.InteriorBegin() + bodySize, body)
      .Until(row.InteriorEnd(), tail)
      .Until(row.width, edges);
}

template <typename Src>
RowPlan<Src> BodyAndRest(RowShape row, i64 bodySize, RowKernel<Src> body, RowKernel<Src> rest) {
  return BodyTailAndEdges<Src>(row, bodySize, body, rest, rest);
}

template <typename Src>
RowPlan<Src> InteriorAndEdges(RowShape row, RowKernel<Src> interior, RowKernel<Src> edges) {
  return BodyAndRest<Src>(row, row.InteriorSize(), interior, edges);
}

template <typename Src>
RowPlan<Src> Throughout(RowShape row, RowKernel<Src> kernel) {
  return InteriorAndEdges<Src>(row, kernel, kernel);
}

// With three taps this is the whole of FilterRowBorderPipeline3 and FilterRowBorderPipeline3Core, for 16u, for 32f and
// for 16s with three channels.
template <typename Src, Scaled What>
RowKernel<Src> FilterRowInTapOrder(int size) {
  return BySize<RowKernel<Src>>(size, FloatSums<InTapOrder<3>, What>, FloatSums<InTapOrder<5>, What>,
                                FloatSums<InTapOrder<kAnyTaps>, What>);
}

// ---- 8u to 16s

// For the kernels of hundreds of huge taps whose sums can leave 32 bits.
template <Rounding Mode>
void Int64Sums(RowWindow<u8> window, i16* dst, i64 length, Weights<i16> weights) {
  const float scale = weights.Reciprocal();
  for (i64 x = 0; x < length; ++x) {
    i64 sum = 0;
    for (int t = 0; t < weights.size; ++t) sum += i64{weights.taps[t]} * window(t)[x];
    const float value = ClampTo<i16>(static_cast<float>(sum) * scale);
    dst[x] = static_cast<i16>(Mode == Rounding::kTowardZero ? TruncateToInt(value) : RoundToInt(value));
  }
}

// ---- 16s

// Serves as FilterRowInteriorN on the integer path: the exact 32-bit sum of each four taps in a row joins a
// single-precision total, and so does the product of each tap left over, in any order.
template <int Taps>
[[gnu::flatten]] void FilterRowInteriorN_16s_C1R(RowWindow<i16> window, i16* dst, i64 length, Weights<i16> weights) {
  const i64 k = Taps == kAnyTaps ? weights.size : Taps, grouped = k / 4 * 4;
  const auto source = Hoist<Taps>(window);
  const auto tapPair = Hoist<Taps / 2>([=](i64 i) { return Splat(ReadUnaligned<i32>(weights.taps + 2 * i)); });
  const auto tap = Hoist<Taps>([=](i64 t) { return Splat(static_cast<float>(weights.taps[t])); });
  const F32x8 scale = Splat(weights.Reciprocal());

  ForEachBlock<8>(length, [&](i64 x, auto lanes) {
    F32x8 total = {};
    for (i64 g = 0; g < grouped; g += 4) {
      const I32x4 firstPair = tapPair(g / 2), secondPair = tapPair(g / 2 + 1);
      I32x4 low, high;
      if constexpr (kIsWhole<decltype(lanes)>) {
        // A multiply-add of the eight samples from tap t on gives the even outputs' part of taps t and t + 1, and of
        // those from tap t + 1 on the odd outputs' part.
        const auto at = [&](i64 t) { return LoadAsInt16(source(t) + x); };
        I32x4 even = _mm_madd_epi16(at(g), firstPair), odd = _mm_madd_epi16(at(g + 1), firstPair);
        even += _mm_madd_epi16(at(g + 2), secondPair);
        odd += _mm_madd_epi16(at(g + 3), secondPair);
        low = _mm_unpacklo_epi32(even, odd);
        high = _mm_unpackhi_epi32(even, odd);
      } else {
        // The samples of a short block stop at its last output, so each pair of taps takes its samples interleaved.
        const auto at = [&](i64 t) { return LoadAsInt16(source(t) + x, lanes); };
        const I16x8 a = at(g), b = at(g + 1), c = at(g + 2), d = at(g + 3);
        low = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), firstPair);
        high = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), firstPair);
        low += _mm_madd_epi16(_mm_unpacklo_epi16(c, d), secondPair);
        high += _mm_madd_epi16(_mm_unpackhi_epi16(c, d), secondPair);
      }
      total += ToFloat(low, high);
    }
    // A product of two 16-bit values rounds to the float of the exact product.
    const auto samples = [&](i64 t) { return LoadAsFloat(source(t) + x, lanes); };
    if (kIsWhole<decltype(lanes)> && k - grouped == 3) {
      // In each half, the middle tap's four samples are the second and third of the first tap's and of the last tap's.
      const F32x8 first = samples(grouped), last = samples(grouped + 2);
      total += tap(grouped) * first;
      total += tap(grouped + 1) * _mm256_shuffle_ps(first, last, _MM_SHUFFLE(2, 1, 2, 1));
      total += tap(grouped + 2) * last;
    } else {
      for (i64 t = grouped; t < k; ++t) total += tap(t) * samples(t);
    }
    // Four terms keep the total of seven taps inside the range of a 32-bit integer; many more could round past it.
    StoreFromFloat(dst + x, Taps == 7 ? scale * total : ClampTo<i16>(scale * total), lanes);
  });
}

// Serves as FilterRowInterior3FloatSym and FilterRowInterior5FloatSym, then as FilterRowInterior3Float,
// FilterRowInterior5Float and FilterRowInteriorNFloat.
RowKernel<i16> FilterRowInteriorFloat_16s(Weights<i16> weights) {
  if (weights.size == 3 && weights.IsSymmetric()) return FloatSums<Folded<3>, Scaled::kTaps>;
  if (weights.size == 5 && weights.IsSymmetric()) return FloatSums<Folded<5>, Scaled::kTaps>;
  return FilterRowInTapOrder<i16, Scaled::kTaps>(weights.size);
}

// Two interior routines compute their blocks and the single outputs that finish a row in different ways. Folded taps
// serve only the blocks of four, taken while eight outputs remain; a single output multiplies each sample by its own
// tap. The general integer routine adds sums of four taps in blocks of eight, taken while sixteen outputs remain; its
// last 8 to 15 outputs add each product by itself.
RowPlan<i16> FilterRowBorderPipelineDispatch_16s_C1R(RowShape row, Weights<i16> weights, RowKernel<i16> edges) {
  const i16* const end = weights.taps + weights.size;
  const i64 size = row.InteriorSize();
  const bool unrolled = weights.size == 3 || weights.size == 5;
  const bool inIntegers =
      weights.Gain() < 65535 && (unrolled || (size >= 17 && std::find(weights.taps, end, kLowest<i16>) == end));
  // With a gain of at most 512 every product, group sum and partial total is an integer of at most 2^24 in magnitude,
  // which single precision holds: then the general routine's sums are exact too.
  constexpr i64 kExactGain = i64{1} << (24 - 15);
  if (inIntegers && (unrolled || weights.Gain() <= kExactGain))
    return InteriorAndEdges<i16>(row, RoundedInt32Sums<RowWindow<i16>, i16, Spacing::kAdjacent>(weights.size), edges);
  if (inIntegers) {
    const RowKernel<i16> blocks =
        weights.size == 7 ? FilterRowInteriorN_16s_C1R<7> : FilterRowInteriorN_16s_C1R<kAnyTaps>;
    return BodyTailAndEdges<i16>(row, RoundDown(size - 8, 8), blocks, FloatSums<InTapOrder<kAnyTaps>, Scaled::kSum>,
                                 edges);
  }
  const RowKernel<i16> interior = FilterRowInteriorFloat_16s(weights);
  if (unrolled && weights.IsSymmetric())
    return BodyTailAndEdges<i16>(row, RoundDown(size - 4, 4), interior,
                                 FilterRowInTapOrder<i16, Scaled::kTaps>(weights.size), edges);
  return InteriorAndEdges<i16>(row, interior, edges);
}

// ---- 32f

template <typename Order>
constexpr RowKernel<float> kSums32f = FloatSums<Order, Scaled::kNothing>;

// Its interior serves as FilterRowBorderPipeline5Core.
RowPlan<float> FilterRowBorderPipeline5_32f_C1R(RowShape row) {
  RowKernel<float> left = kSums32f<SecondPairLast>, right = kSums32f<AlternatePairs>;
  if (row.anchor == 2 && row.width >= 2) left = kSums32f<TrailingPairs>;
  if (row.anchor == 4 && row.width >= 4) left = kSums32f<AdjacentPairs>;
  if (row.anchor == 2 && row.width >= 4) right = kSums32f<AdjacentPairs>;
  return RowPlan<float>()
      .Until(row.InteriorBegin(), left)
      .Until(row.InteriorEnd(), kSums32f<InTapOrder<5>>)
      .Until(row.width, right);
}

RowPlan<float> FilterRowBorderPipelineN_32f_C1R(RowShape row) {
  const i64 begin = row.InteriorBegin(), size = row.InteriorSize();
  RowPlan<float> plan;
  plan.Until(RoundDown(begin, 8), kSums32f<EightLanes>).Until(begin, kSums32f<TreesOfEight>);
  if (row.width >= 33 && row.width > row.kernelSize) {
    // These two spans serve as FilterRowBorderPipelineNCore. Its loop is bound by its loads, so the common sizes keep
    // their taps in registers.
    RowKernel<float> blocks = kSums32f<PairedSixes<kAnyTaps>>;
    if (row.kernelSize == 7) blocks = kSums32f<PairedSixes<7>>;
    if (row.kernelSize == 9) blocks = kSums32f<PairedSixes<9>>;
    plan.Until(begin + RoundDown(size - 1, 8), blocks).Until(begin + size, kSums32f<Threes>);
  } else {
    plan.Until(begin + RoundDown(size, 8), kSums32f<EightLanes>).Until(begin + size, kSums32f<TreesOfEight>);
  }
  return plan.Until(row.width, kSums32f<TreesOfEight>);
}

// ---- Fixed point

constexpr RowKernel<i16> kLowEdges = Int32Sums<kAnyTaps, Narrowing::kQ14Bits>;

// Here the 16-bit sums cover whole blocks from the first output on, edge or not, and the 32-bit sums the 2 to 9 others.
RowPlan<i16> FilterRowLowSym5Div16_16s_C1R(RowShape row, i64 height) {
  constexpr i64 kStreamingArea = 0x80001;
  RowPlan<i16> plan;
  plan.stores = StreamIf(row.width * height >= kStreamingArea);
  RowKernel<i16> body = Int16Sums<5>;
  if (plan.stores == Stores::kStreaming) body = Int16Sums<5, Stores::kStreaming>;
  return plan.Until(8, Int16Sums<5>).Until(RoundDown(row.width - 2, 8), body).Until(row.width, kLowEdges);
}

}  // namespace

// The sums are exact, in the narrowest type that holds them. The interior rounds them and the edges truncate.
// With divisor 1 nothing is scaled, which serves as FilterRowBorderPipeline3Div1 and FilterRowInterior3Div1.
RowPlan<u8> FilterRowBorderPipelineDispatch_8u16s(RowShape row, Weights<i16> weights) {
  const i64 largestSum = kHighest<u8> * weights.Gain();
  if (largestSum <= kHighest<i16> && weights.divisor == 1)
    return Throughout<u8>(row, OrdinaryInt16Sums<RowWindow<u8>>(weights.size));
  if (largestSum <= kHighest<i32>) {
    const RowKernel<u8> interior = row.channels == 1
                                       ? RoundedInt32Sums<RowWindow<u8>, i16, Spacing::kAdjacent>(weights.size)
                                       : RoundedInt32Sums<RowWindow<u8>, i16>(weights.size);
    return InteriorAndEdges<u8>(row, interior, Int32Sums<kAnyTaps, Narrowing::kTruncated>);
  }
  return InteriorAndEdges<u8>(row, Int64Sums<Rounding::kCurrentMode>, Int64Sums<Rounding::kTowardZero>);
}

RowPlan<i16> FilterRowBorderPipelineDispatch_16s(RowShape row, Weights<i16> weights) {
  if (row.channels == 3) return Throughout<i16>(row, FilterRowInTapOrder<i16, Scaled::kTaps>(weights.size));
  const auto edges =
      BySize<RowKernel<i16>>(weights.size, FloatSums<InTapOrder<3>, Scaled::kSum>,
                             FloatSums<InTapOrder<5>, Scaled::kSum>, FloatSums<InTapOrder<kAnyTaps>, Scaled::kTaps>);
  return FilterRowBorderPipelineDispatch_16s_C1R(row, weights, edges);
}

RowPlan<u16> FilterRowBorderPipelineDispatch_16u(RowShape row) {
  constexpr Scaled kWhat = Scaled::kSum;
  if (row.kernelSize == 5 && row.channels == 1)
    return BodyAndRest<u16>(row, RoundDown(row.InteriorSize(), 4), FloatSums<SecondPairLast, kWhat>,
                            FloatSums<AlternatePairs, kWhat>);
  if (row.kernelSize == 5)
    return InteriorAndEdges<u16>(row, FloatSums<InTapOrder<5>, kWhat>, FloatSums<AdjacentPairs, kWhat>);
  if (row.kernelSize >= 7 && row.channels == 1) return Throughout<u16>(row, FloatSums<ChainedSixes, kWhat>);
  return Throughout<u16>(row, FilterRowInTapOrder<u16, kWhat>(row.kernelSize));
}

RowPlan<float> FilterRowBorderPipelineDispatch_32f(RowShape row) {
  const RowKernel<float> inTapOrder = FilterRowInTapOrder<float, Scaled::kNothing>(row.kernelSize);
  if (row.kernelSize == 3) return Throughout<float>(row, inTapOrder);
  if (row.channels == 3)
    return BodyAndRest<float>(row, RoundDown(row.InteriorSize() - 1, 8), inTapOrder,
                              row.kernelSize == 5 ? kSums32f<AdjacentPairs> : kSums32f<Fours>);
  if (row.kernelSize == 1) return Throughout<float>(row, inTapOrder);
  return row.kernelSize == 5 ? FilterRowBorderPipeline5_32f_C1R(row) : FilterRowBorderPipelineN_32f_C1R(row);
}

// The test serves as FilterRowBorderPipelineLow5Dispatch, and the general plan as FilterRowBorderPipelineLow3,
// FilterRowBorderPipelineLow5 and FilterRowBorderPipelineLowN.
RowPlan<i16> FilterRowBorderPipelineLowDispatch_16s(RowShape row, Weights<i16> weights, BorderType border, i64 height) {
  if (row.channels == 1 && weights.size == 5 && row.anchor == 2 && weights.IsSymmetric() && weights.divisor == 16 &&
      border == BorderReplicate && row.width >= 11)
    return FilterRowLowSym5Div16_16s_C1R(row, height);
  return InteriorAndEdges<i16>(row, OrdinaryInt16Sums<RowWindow<i16>>(weights.size), kLowEdges);
}

}  // namespace vyx::pipeline
