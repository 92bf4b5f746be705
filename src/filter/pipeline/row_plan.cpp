// The plans of the row pipeline. Callers rely on each form's results to the bit, so the bounds here are not tuning.

#include "filter/pipeline/row_plan.h"

namespace vyx::pipeline {
namespace {

constexpr i64 RoundDown(i64 count, i64 block) { return std::max<i64>(count, 0) / block * block; }

// `body` for the first `bodySize` outputs of the interior, and `rest` for every other output.
template <typename Src>
RowPlan<Src> BodyAndRest(RowShape row, i64 bodySize, RowKernel<Src> body, RowKernel<Src> rest) {
  return RowPlan<Src>()
      .Until(row.InteriorBegin(), rest)
      .Until(row.InteriorBegin() + bodySize, body)
      .Until(row.InteriorEnd(), rest)
      .Until(row.width, rest);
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

// Serves as FilterRowInterior3FloatSym and FilterRowInterior5FloatSym, then as FilterRowInterior3Float,
// FilterRowInterior5Float and FilterRowInteriorNFloat.
RowKernel<i16> FilterRowInteriorFloat_16s(Weights<i16> weights) {
  if (weights.size == 3 && weights.IsSymmetric()) return FloatSums<Folded<3>, Scaled::kTaps>;
  if (weights.size == 5 && weights.IsSymmetric()) return FloatSums<Folded<5>, Scaled::kTaps>;
  return FilterRowInTapOrder<i16, Scaled::kTaps>(weights.size);
}

RowKernel<i16> FilterRowInterior_16s_C1R(RowShape row, Weights<i16> weights) {
  const i16* const end = weights.taps + weights.size;
  const bool unrolled = weights.size == 3 || weights.size == 5;
  const bool inIntegers = weights.Gain() < 65535 &&
                          (unrolled || (row.InteriorSize() >= 17 && std::find(weights.taps, end, kLowest<i16>) == end));
  if (!inIntegers) return FilterRowInteriorFloat_16s(weights);
  return RoundedInt32Sums<RowWindow<i16>, i16, Spacing::kAdjacent>(weights.size);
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
  return InteriorAndEdges<i16>(row, FilterRowInterior_16s_C1R(row, weights), edges);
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
