#include "filter/pipeline/sizes.h"

#include "core/checks.h"

namespace vyx {

ByteCount FilterRowBorderPipelineBufferSize(DataType source, int channels, int kernelSize) {
  const i64 k = kernelSize;
  switch (source) {
    case DataType8u: return (channels == 1 ? 36 : 60) * k + 144;
    case DataType16s: return channels == 1 ? 48 * k + 112 : 40 * k + 96;
    case DataType16u: return (channels == 1 ? 64 : 128) * k + 96;
    default: return (channels == 1 ? 96 : 288) * k + 96;
  }
}

ByteCount FilterColumnPipelineBufferSize(DataType source, int channels, int width, int kernelSize) {
  const i64 k = kernelSize;
  switch (source) {
    case DataType16s: return 12 * AlignUp(width, 4) * channels + 64;
    case DataType16u: return AlignUp(i64{8} * width * channels, 32) + 32 * k + 64;
    default: return 32 * k + 32;
  }
}

Status FilterRowBorderPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi) || kernelSize < 1) return StatusBadSize;
  return ReportSize(FilterRowBorderPipelineBufferSize(source, channels, kernelSize), size);
}

Status FilterColumnPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi) || kernelSize < 1) return StatusBadSize;
  return ReportSize(FilterColumnPipelineBufferSize(source, channels, roi.width, kernelSize), size);
}

}  // namespace vyx
