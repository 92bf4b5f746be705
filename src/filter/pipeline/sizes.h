// The work buffers of the row and column pipelines. Other filters add these sizes to their own, so they never change.
#pragma once

#include "core/byte_count.h"

namespace vyx {

// `source` is 8u (for the 8u16s forms), 16s, 16u or 32f; `channels` is 1 or 3.
ByteCount FilterRowBorderPipelineBufferSize(DataType source, int channels, int kernelSize);

// `source` is 16s, 16u or 32f; `channels` is 1 or 3.
ByteCount FilterColumnPipelineBufferSize(DataType source, int channels, int width, int kernelSize);

// The same as size queries, with their checks.
Status FilterRowBorderPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size);
Status FilterColumnPipelineGetBufferSize(DataType source, int channels, ImageSize roi, int kernelSize, int* size);

}  // namespace vyx
