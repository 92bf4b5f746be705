// The row pipeline: one set of checks, and one loop that runs a form's plan over every row.

#include "core/border.h"
#include "core/scratch.h"
#include "filter/pipeline/row_plan.h"
#include "vyxkq/pipeline.h"

namespace vyx::pipeline {
namespace {

// Filters an image along its rows with a weighted sum and writes each result row through its own
// output pointer. An exported function packs its arguments into one call record, which holds
// pointers and copies no samples or taps. The record is checked first, because choosing a plan
// already reads the taps and may divide by the divisor. The plan is chosen once, from the row's
// shape and for some types its taps, and then its spans run over every row. The caller's buffer is
// scratch for extended edge pixels, so calls that run at the same time need separate buffers.
template <typename Src>
struct RowCall {
  Rows<const Src> src;
  // One pointer for each of the roi.height output rows, so the rows need no common step.
  RowOutput<Src>* const* dst;
  ImageSize roi;
  Weights<TapOf<Src>> weights;
  // Index of the tap that falls on the output's own pixel: output x reads pixels x - anchor to x -
  // anchor + size - 1.
  int anchor;
  BorderType border;
  const Src* borderValue;
  u8* buffer;
};

// The order of the tests decides which status a call with several bad arguments gets.
// BorderBeforeDivisor moves the border test ahead of the divisor test.
template <typename Src, int Channels, bool BorderBeforeDivisor>
Status CheckRowCall(const RowCall<Src>& call) {
  if (AnyNull(call.src, call.dst, call.weights.taps, call.buffer)) return StatusNullPointer;
  if (IsEmpty(call.roi)) return StatusBadSize;
  // The row pointers can be walked only now that the array is known to be non-null and the size
  // non-empty.
  if (std::any_of(call.dst, call.dst + call.roi.height, [](auto* row) { return IsNull(row); }))
    return StatusNullPointer;
  // Tested whatever the border type, so a three-channel caller must pass values even for a border
  // that doesn't use them.
  if (call.borderValue == nullptr) return StatusNullPointer;
  if (call.weights.size < 1) return StatusBadSize;
  if (call.anchor < 0 || call.anchor >= call.weights.size) return StatusBadAnchor;
  // The product is taken in 64 bits: 800,000,000 pixels of three channels make 2,400,000,000
  // elements, more than an int holds.
  if (AnyStepShorterThan(i64{call.roi.width} * Channels, call.src)) return StatusBadStep;
  if (AnyStepMisaligned(call.src)) return StatusMisalignedStep;
  if (BorderBeforeDivisor && !IsFilterBorder(call.border)) return StatusBadBorder;
  // Signed taps allow a negative divisor, unsigned ones don't. The 32f calls set no divisor and
  // pass with the default of 1.
  if (kIs<Src, u16> ? call.weights.divisor < 1 : call.weights.divisor == 0) return StatusBadArgument;
  return IsFilterBorder(call.border) ? StatusOk : StatusBadBorder;
}

// A span reads the row itself if it can, and otherwise an extended copy of the pixels that it needs. That one
// copy serves every form, as BuildBorderWindows5 and RowEdgeStripLow3 among others.
template <typename Src, int Channels>
void FilterRows(const RowCall<Src>& call, const RowPlan<Src>& plan) {
  const BorderAxis columns = BorderAxis::Horizontal(call.border, call.roi.width);
  // Pixels that a span reads beyond its number of outputs.
  const i64 reach = call.weights.size - 1;
  // The copy is all that the buffer holds, and far smaller than any of its reported sizes.
  Src* const strip = Scratch(call.buffer).Take<Src>((LongestEdgeSpan(call.weights.size) + reach) * Channels);

  for (int y = 0; y < call.roi.height; ++y) {
    for (const auto& span : plan.spans()) {
      // Source pixels of the span, with `to` exclusive. With five taps and anchor 2, outputs 0 and
      // 1 read from -2 up to 4, so pixels -2 to 3, while outputs 2 to 97 of a row of 100 read
      // pixels 0 to 99.
      const i64 from = span.begin - call.anchor, to = span.end - call.anchor + reach;
      // Testing the two end pixels is enough as long as the readable pixels form one unbroken run.
      const bool readable = columns.IsReadable(from) && columns.IsReadable(to - 1);
      if (!readable) ExtendRow<Channels>(call.src[y], columns, call.borderValue, from, to, strip);
      // Both sources start at pixel `from`, the sample of tap 0 for the span's first output. The
      // length counts elements, not pixels, so one kernel handles every channel count.
      span.kernel({readable ? call.src[y] + from * Channels : strip, Channels}, call.dst[y] + span.begin * Channels,
                  (span.end - span.begin) * Channels, call.weights);
    }
  }
  // Int16Sums leaves the fence for its streaming stores to its caller, and one after the last row
  // covers them all.
  Fence(plan.stores);
}

template <typename Src, int Channels>
Status FilterRowBorderPipeline(const RowCall<Src>& call) {
  // With an unknown border and divisor 0, 8u reports StatusBadBorder for one channel but
  // StatusBadArgument for three; 16s does the opposite.
  constexpr bool kBorderBeforeDivisor = Channels == 1 ? kIs<Src, u8> : kIs<Src, i16>;
  if (const Status status = CheckRowCall<Src, Channels, kBorderBeforeDivisor>(call)) return status;

  const RowShape row = {call.roi.width, Channels, call.weights.size, call.anchor};
  RowPlan<Src> plan;
  // The 8u and 16s plans also depend on the taps, whose gain bounds the sums. For 8u with divisor
  // 1, a gain of 128 gives at most 255 * 128 = 32640 and fits 16 bits, while 129 gives 32895 and
  // takes 32-bit sums.
  if constexpr (kIs<Src, u8>) plan = FilterRowBorderPipelineDispatch_8u16s(row, call.weights);
  if constexpr (kIs<Src, i16>) plan = FilterRowBorderPipelineDispatch_16s(row, call.weights);
  if constexpr (kIs<Src, u16>) plan = FilterRowBorderPipelineDispatch_16u(row);
  if constexpr (kIs<Src, float>) plan = FilterRowBorderPipelineDispatch_32f(row);
  FilterRows<Src, Channels>(call, plan);
  return StatusOk;
}

// Scales by the integer 16384 / divisor instead of a float reciprocal, and rounds down. Divisor 3
// becomes 5461, so a sum of 300 gives 99.
template <int Channels>
Status FilterRowBorderPipelineLow(const RowCall<i16>& call) {
  if (const Status status = CheckRowCall<i16, Channels, false>(call)) return status;

  const RowShape row = {call.roi.width, Channels, call.weights.size, call.anchor};
  // The border and the height matter here because one plan serves only a replicated border and
  // streams its stores by area: 1024 x 512 outputs stay just under its limit of 524,289.
  FilterRows<i16, Channels>(call,
                            FilterRowBorderPipelineLowDispatch_16s(row, call.weights, call.border, call.roi.height));
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pipeline

using namespace vyx;
using namespace vyx::pipeline;

// Away from divisor 1, interior outputs are rounded and edge outputs truncated: a sum of 7 with
// divisor 4 gives 2 inside the row and 1 at its edges.
Status vyxiFilterRowBorderPipeline_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* const* ppDst, ImageSize roiSize,
                                             const int16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                             uint8_t borderValue, int divisor, uint8_t* pBuffer) {
  // The address of the by-value border parameter stays valid because the whole filter runs before
  // this function returns.
  return FilterRowBorderPipeline<u8, 1>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, &borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_8u16s_C3R(const uint8_t* pSrc, int srcStep, int16_t* const* ppDst, ImageSize roiSize,
                                             const int16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                             const uint8_t borderValue[3], int divisor, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<u8, 3>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst, ImageSize roiSize,
                                           const int16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           int16_t borderValue, int divisor, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<i16, 1>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, &borderValue, pBuffer});
}

// The taps are multiplied by the reciprocal before the sum, across the whole row.
Status vyxiFilterRowBorderPipeline_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst, ImageSize roiSize,
                                           const int16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           const int16_t borderValue[3], int divisor, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<i16, 3>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* const* ppDst, ImageSize roiSize,
                                           const uint16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           uint16_t borderValue, int divisor, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<u16, 1>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, &borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* const* ppDst, ImageSize roiSize,
                                           const uint16_t* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           const uint16_t borderValue[3], int divisor, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<u16, 3>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, borderValue, pBuffer});
}

// Without a divisor the sums are stored unscaled, so any normalisation has to be in the taps.
Status vyxiFilterRowBorderPipeline_32f_C1R(const float* pSrc, int srcStep, float* const* ppDst, ImageSize roiSize,
                                           const float* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           float borderValue, uint8_t* pBuffer) {
  return FilterRowBorderPipeline<float, 1>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize}, xAnchor, borderType, &borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_32f_C3R(const float* pSrc, int srcStep, float* const* ppDst, ImageSize roiSize,
                                           const float* pKernel, int kernelSize, int xAnchor, BorderType borderType,
                                           const float borderValue[3], uint8_t* pBuffer) {
  return FilterRowBorderPipeline<float, 3>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize}, xAnchor, borderType, borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_Low_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                               ImageSize roiSize, const int16_t* pKernel, int kernelSize, int xAnchor,
                                               BorderType borderType, int16_t borderValue, int divisor,
                                               uint8_t* pBuffer) {
  return FilterRowBorderPipelineLow<1>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, &borderValue, pBuffer});
}

Status vyxiFilterRowBorderPipeline_Low_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                               ImageSize roiSize, const int16_t* pKernel, int kernelSize, int xAnchor,
                                               BorderType borderType, const int16_t borderValue[3], int divisor,
                                               uint8_t* pBuffer) {
  return FilterRowBorderPipelineLow<3>(
      {{pSrc, srcStep}, ppDst, roiSize, {pKernel, kernelSize, divisor}, xAnchor, borderType, borderValue, pBuffer});
}
