// The column pipeline. Columns never mix, so three channels are one channel of three times the width.

#include <bit>

#include "core/checks.h"
#include "filter/pipeline/kernels.h"
#include "vyxkq/pipeline.h"

namespace vyx::pipeline {
namespace {

template <typename Src, typename Dst>
struct ColumnCall {
  const Src* const* src;
  Rows<Dst> dst;
  ImageSize roi;
  Weights<Src> weights;
  const u8* buffer;  // required, but the sums never leave the registers
};

template <typename Src, typename Dst>
Status CheckColumnCall(const ColumnCall<Src, Dst>& call, i64 length) {
  if (AnyNull(call.src, call.dst, call.weights.taps)) return StatusNullPointer;
  if (IsEmpty(call.roi)) return StatusBadSize;
  for (i64 y = 0; y < i64{call.roi.height} + call.weights.size - 1; ++y)
    if (call.src[y] == nullptr) return StatusNullPointer;
  if (call.weights.size < 1) return StatusBadSize;
  if (AnyStepShorterThan(length, call.dst)) return StatusBadStep;
  if (AnyStepMisaligned(call.dst)) return StatusMisalignedStep;
  if (call.buffer == nullptr) return StatusNullPointer;
  return call.weights.divisor == 0 ? StatusBadArgument : StatusOk;
}

template <typename Src, typename Dst>
using ColumnKernel = Kernel<ColumnWindow<Src>, Dst, Src>;

// The output rows of a band. The source rows that one output row reads soon outgrow the first-level cache, so a band
// shares each load among as many outputs as the registers allow.
constexpr int kBand = 4;

template <typename Src, typename Dst>
using ColumnBandKernel = void (*)(const Src* const* rows, Rows<Dst> dst, i64 length, Weights<Src> weights);

// From `firstBodyRow` on, `body` computes as many whole blocks as a row holds, or `band` does for kBand rows at once
// where it can. `rest` computes every other output. Callers rely on each form's results to the bit, so these bounds are
// not tuning.
template <typename Src, typename Dst>
struct ColumnPlan {
  ColumnKernel<Src, Dst> body;
  i64 block = 1;
  ColumnKernel<Src, Dst> rest = body;
  int firstBodyRow = 0;
  ColumnBandKernel<Src, Dst> band = nullptr;
};

// One order of additions for every output, row by row or in bands.
template <typename Order, Scaled What, typename Src, typename Dst>
ColumnPlan<Src, Dst> InOneOrder() {
  return {.body = FloatSums<Order, What>, .band = FloatSumsOfBand<kBand, Order, What>};
}

template <typename Src, typename Dst>
void FilterColumns(const ColumnCall<Src, Dst>& call, i64 length, const ColumnPlan<Src, Dst>& plan) {
  const i64 blocksEnd = length - length % plan.block;
  const auto rest = [&](int y, i64 split) {
    if (split < length) plan.rest({call.src + y, split}, call.dst[y] + split, length - split, call.weights);
  };
  for (int y = 0; y < call.roi.height;) {
    const i64 split = y < plan.firstBodyRow ? 0 : blocksEnd;
    if (plan.band != nullptr && split > 0 && call.roi.height - y >= kBand) {
      plan.band(call.src + y, call.dst.From(0, y), split, call.weights);
      for (int r = 0; r < kBand; ++r) rest(y + r, split);
      y += kBand;
    } else {
      if (split > 0) plan.body({call.src + y, 0}, call.dst[y], split, call.weights);
      rest(y, split);
      ++y;
    }
  }
}

// With a power of two for a divisor and no sum beyond 2^24, single precision rounds nothing, so integers agree with it.
bool IsExactInFloat(Weights<i16> weights) {
  return std::has_single_bit(static_cast<u64>(std::abs(i64{weights.divisor}))) && weights.Gain() * 32768 <= 1 << 24;
}

// For each type of source, the three cases serve as FilterColumnPipeline3, FilterColumnPipeline5 and
// FilterColumnPipelineN.
template <typename Dst>
ColumnPlan<i16, Dst> PlanColumns(Weights<i16> weights) {
  constexpr Scaled kWhat = Scaled::kTaps;
  if (IsExactInFloat(weights)) return {RoundedInt32Sums<ColumnWindow<i16>, Dst>(weights.size)};
  if (weights.size == 3 && weights.IsSymmetric())
    return {.body = FloatSums<Folded<3>, kWhat>,
            .block = 8,
            .rest = FloatSums<InTapOrder<3>, kWhat>,
            .firstBodyRow = 1,
            .band = FloatSumsOfBand<kBand, Folded<3>, kWhat>};
  if (weights.size == 3) return InOneOrder<InTapOrder<3>, kWhat, i16, Dst>();
  if (weights.size == 5) return InOneOrder<SecondPairLast, kWhat, i16, Dst>();
  return {FloatSums<InTapOrder<kAnyTaps>, kWhat>};
}

template <typename Dst>
ColumnPlan<u16, Dst> PlanColumns(Weights<u16> weights) {
  constexpr Scaled kWhat = Scaled::kSum;
  if (weights.size == 3) return InOneOrder<InTapOrder<3>, kWhat, u16, Dst>();
  if (weights.size == 5)
    return {.body = FloatSums<SecondPairLast, kWhat>,
            .block = 4,
            .rest = FloatSums<AdjacentPairs, kWhat>,
            .band = FloatSumsOfBand<kBand, SecondPairLast, kWhat>};
  return {.body = FloatSums<InTapOrder<kAnyTaps>, kWhat>, .block = 8, .rest = FloatSums<StaggeredEights, kWhat>};
}

template <typename Dst>
ColumnPlan<float, Dst> PlanColumns(Weights<float> weights) {
  constexpr Scaled kWhat = Scaled::kNothing;
  if (weights.size == 3) return InOneOrder<InTapOrder<3>, kWhat, float, Dst>();
  if (weights.size == 5) return InOneOrder<SecondPairLast, kWhat, float, Dst>();
  return {FloatSums<InTapOrder<kAnyTaps>, kWhat>};
}

template <typename Src, typename Dst>
Status FilterColumnPipeline(int channels, const ColumnCall<Src, Dst>& call) {
  const i64 length = i64{call.roi.width} * channels;
  if (const Status status = CheckColumnCall(call, length)) return status;

  FilterColumns(call, length, PlanColumns<Dst>(call.weights));
  return StatusOk;
}

// Whether row y of a large image is streamed. FilterColumnLowSym5Div16, the case of five symmetric taps and divisor 16,
// asks for an aligned destination; the others ask it of this row and of every row in its window.
bool StreamsRow(const ColumnCall<i16, i16>& call, i64 length, int y) {
  const Weights<i16> weights = call.weights;
  const auto isAligned = [](const i16* row) { return IsAligned(row, 16); };
  if (weights.size == 5 && weights.divisor == 16 && call.roi.height >= 3 && weights.IsSymmetric())
    return isAligned(call.dst.first) && call.dst.step % 16 == 0;
  return length >= 16 && isAligned(call.dst[y]) && std::all_of(call.src + y, call.src + y + weights.size, isAligned);
}

// Serves as FilterColumnPipelineLow3, FilterColumnPipelineLow5 (with FilterColumnLow5) and FilterColumnPipelineLowN.
// Wrapping sums are the same in any order, so they differ only in their stores, and the last never streams.
Status FilterColumnPipelineLow(int channels, const ColumnCall<i16, i16>& call) {
  constexpr i64 kStreamingArea = 0x40001;
  constexpr ColumnKernel<i16, i16> kThree = Int16Sums<3, Stores::kStreaming>, kFive = Int16Sums<5, Stores::kStreaming>;
  const i64 length = i64{call.roi.width} * channels;
  if (const Status status = CheckColumnCall(call, length)) return status;

  const int size = call.weights.size;
  const bool mayStream = length * call.roi.height >= kStreamingArea && IsOneOf(size, 3, 5);
  const auto ordinary = OrdinaryInt16Sums<ColumnWindow<i16>>(size), streaming = size == 3 ? kThree : kFive;
  for (int y = 0; y < call.roi.height; ++y) {
    const auto kernel = mayStream && StreamsRow(call, length, y) ? streaming : ordinary;
    kernel({call.src + y, 0}, call.dst[y], length, call.weights);
  }
  Fence(StreamIf(mayStream));
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pipeline

using namespace vyx;
using namespace vyx::pipeline;

Status vyxiFilterColumnPipeline_16s8s_C1R(const int16_t* const* ppSrc, int8_t* pDst, int dstStep, ImageSize roiSize,
                                          const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, i8>(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16s8s_C3R(const int16_t* const* ppSrc, int8_t* pDst, int dstStep, ImageSize roiSize,
                                          const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, i8>(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16s8u_C1R(const int16_t* const* ppSrc, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                          const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, u8>(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16s8u_C3R(const int16_t* const* ppSrc, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                          const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, u8>(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16s_C1R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep, ImageSize roiSize,
                                        const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, i16>(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16s_C3R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep, ImageSize roiSize,
                                        const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<i16, i16>(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16u_C1R(const uint16_t* const* ppSrc, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                        const uint16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<u16, u16>(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_16u_C3R(const uint16_t* const* ppSrc, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                        const uint16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipeline<u16, u16>(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_32f_C1R(const float* const* ppSrc, float* pDst, int dstStep, ImageSize roiSize,
                                        const float* pKernel, int kernelSize, uint8_t* pBuffer) {
  return FilterColumnPipeline<float, float>(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize}, pBuffer});
}

Status vyxiFilterColumnPipeline_32f_C3R(const float* const* ppSrc, float* pDst, int dstStep, ImageSize roiSize,
                                        const float* pKernel, int kernelSize, uint8_t* pBuffer) {
  return FilterColumnPipeline<float, float>(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize}, pBuffer});
}

Status vyxiFilterColumnPipeline_Low_16s_C1R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep, ImageSize roiSize,
                                            const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipelineLow(1, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}

Status vyxiFilterColumnPipeline_Low_16s_C3R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep, ImageSize roiSize,
                                            const int16_t* pKernel, int kernelSize, int divisor, uint8_t* pBuffer) {
  return FilterColumnPipelineLow(3, {ppSrc, {pDst, dstStep}, roiSize, {pKernel, kernelSize, divisor}, pBuffer});
}
