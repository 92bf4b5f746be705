/*
 * Gives the bytes of work buffer that the row and column pipelines need, from linear formulas
 * picked by source type and channel count. Each exported query fixes those two, and a shared
 * helper then works out the size first and checks the arguments after. The two BufferSize
 * functions make no checks, so code that adds their results to its own must pass valid arguments.
 * Row sizes depend on the kernel and not on the width; column sizes follow the width, the kernel
 * or both, by source type. The Low forms have formulas of their own.
 */
#include "filter/pipeline/sizes.h"

#include "core/checks.h"
#include "vyxkq/pipeline.h"

namespace vyx {
namespace {

// `bytes` means nothing unless the checks pass.
Status CheckAndReport(ByteCount bytes, ImageSize roi, int kernelSize, int* size) {
  // A null `size` is reported before a bad region or kernel, and in both cases nothing is written
  // through the pointer.
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi) || kernelSize < 1) return StatusBadSize;
  return ReportSize(bytes, size);
}

// The region is checked but plays no part in the size. Five taps need 24 * 5 + 96 = 216 bytes for
// one channel and 208 * 5 + 96 = 1136 for three.
Status FilterRowBorderPipelineLowGetBufferSize(int channels, ImageSize roi, int kernelSize, int* size) {
  // Widening the kernel size first keeps the product out of 32-bit arithmetic, which matters
  // because it is formed before the checks.
  return CheckAndReport((channels == 1 ? 24 : 208) * i64{kernelSize} + 96, roi, kernelSize, size);
}

Status FilterColumnPipelineLowGetBufferSize(int channels, ImageSize roi, int kernelSize, int* size) {
  // The width is rounded up to 8 pixels before the channels multiply it: 10 pixels of three
  // channels give 12 * 16 * 3 + 64 = 640. The kernel size is only checked.
  return CheckAndReport(12 * AlignUp(roi.width, 8) * channels + 64, roi, kernelSize, size);
}

}  // namespace

ByteCount FilterRowBorderPipelineBufferSize(DataType source, int channels, int kernelSize) {
  const i64 k = kernelSize;
  switch (source) {
    case DataType8u: return (channels == 1 ? 36 : 60) * k + 144;
    // Three channels need less than one here: with five taps, 296 bytes against 352.
    case DataType16s: return channels == 1 ? 48 * k + 112 : 40 * k + 96;
    case DataType16u: return (channels == 1 ? 64 : 128) * k + 96;
    // This serves 32f, but any type without a case of its own lands here too, without an error.
    default: return (channels == 1 ? 96 : 288) * k + 96;
  }
}

ByteCount FilterColumnPipelineBufferSize(DataType source, int channels, int width, int kernelSize) {
  const i64 k = kernelSize;
  switch (source) {
    // The kernel size has no effect: 10 pixels of three channels give 12 * 12 * 3 + 64 = 496
    // whatever the taps.
    case DataType16s: return 12 * AlignUp(width, 4) * channels + 64;
    // The row is rounded up in bytes, after the channels are counted: 10 pixels of three channels
    // are 240, rounded to 256, and five taps bring that to 256 + 160 + 64 = 480.
    case DataType16u: return AlignUp(i64{8} * width * channels, 32) + 32 * k + 64;
    // Neither width nor channels count for 32f; five taps need 192 bytes.
    default: return 32 * k + 32;
  }
}

Status FilterRowBorderPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size) {
  return CheckAndReport(FilterRowBorderPipelineBufferSize(source, channels, kernelSize), roi, kernelSize, size);
}

// Only the width is taken from the region for the size, but an empty height still fails the check.
Status FilterColumnPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size) {
  return CheckAndReport(FilterColumnPipelineBufferSize(source, channels, roi.width, kernelSize), roi, kernelSize, size);
}

}  // namespace vyx

using namespace vyx;

// The size goes by the source type alone, so the 16s output is not mentioned.
Status vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType8u, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType8u, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType16s, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType16s, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType16u, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType16u, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType32f, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineGetBufferSize(DataType32f, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineLowGetBufferSize(1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterRowBorderPipelineLowGetBufferSize(3, roiSize, kernelSize, pBufferSize);
}

// All 16s column forms, whether they write 8s, 8u or 16s, share one formula and so get equal sizes
// for equal arguments.
Status vyxiFilterColumnPipelineGetBufferSize_16s8s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16s8s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16s8u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16s, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16u, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType16u, 3, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType32f, 1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineGetBufferSize(DataType32f, 3, roiSize, kernelSize, pBufferSize);
}

// This is not interchangeable with the ordinary 16s query: the width is rounded to 8 and not to 4,
// so 10 pixels need 256 bytes here and 208 there.
Status vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineLowGetBufferSize(1, roiSize, kernelSize, pBufferSize);
}

Status vyxiFilterColumnPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize) {
  return FilterColumnPipelineLowGetBufferSize(3, roiSize, kernelSize, pBufferSize);
}
