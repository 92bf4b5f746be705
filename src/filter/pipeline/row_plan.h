// Which kernel computes which outputs of a row.
//
// The arithmetic of the row pipeline depends on an output's place: whether its window lies inside the row and, for some
// forms, on which side of a block boundary it falls. That is the same for every row, so it is decided once for a call.
#pragma once

#include <span>

#include "filter/pipeline/kernels.h"

namespace vyx::pipeline {

template <typename Src>
using RowOutput = std::conditional_t<kIs<Src, u8>, i16, Src>;

template <typename Src>
using RowKernel = Kernel<RowWindow<Src>, RowOutput<Src>, TapOf<Src>>;

// A row has a left edge, an interior whose windows lie inside the row, and a right edge. Any of them may be empty.
struct RowShape {
  i64 width;
  int channels;
  int kernelSize;
  int anchor;

  i64 InteriorBegin() const { return std::min<i64>(anchor, width); }
  i64 InteriorSize() const { return std::max<i64>(width - kernelSize + 1, 0); }
  i64 InteriorEnd() const { return InteriorBegin() + InteriorSize(); }
};

// A span that reaches outside the row has at most this many outputs.
constexpr i64 LongestEdgeSpan(int kernelSize) { return std::max(kernelSize - 1, 9); }

template <typename Src>
class RowPlan {
 public:
  struct Span {
    i64 begin, end;
    RowKernel<Src> kernel;
  };

  // Gives the kernel the outputs from the end of the last span up to `end`, if there are any.
  RowPlan& Until(i64 end, RowKernel<Src> kernel) {
    const i64 begin = count_ == 0 ? 0 : spans_[count_ - 1].end;
    if (begin < end) spans_[count_++] = {begin, end, kernel};
    return *this;
  }

  std::span<const Span> spans() const { return {spans_, spans_ + count_}; }

  Stores stores = Stores::kOrdinary;

 private:
  Span spans_[5] = {};
  int count_ = 0;
};

RowPlan<u8> FilterRowBorderPipelineDispatch_8u16s(RowShape row, Weights<i16> weights);
RowPlan<i16> FilterRowBorderPipelineDispatch_16s(RowShape row, Weights<i16> weights);
RowPlan<u16> FilterRowBorderPipelineDispatch_16u(RowShape row);
RowPlan<float> FilterRowBorderPipelineDispatch_32f(RowShape row);
RowPlan<i16> FilterRowBorderPipelineLowDispatch_16s(RowShape row, Weights<i16> weights, BorderType border, i64 height);

}  // namespace vyx::pipeline
