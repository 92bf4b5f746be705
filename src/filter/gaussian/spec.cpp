// The Gaussian size queries and initialisers.

#include "filter/gaussian/spec.h"

#include <cmath>

#include "core/byte_count.h"
#include "core/saturate.h"
#include "core/scale.h"
#include "core/scratch.h"
#include "filter/gaussian/worker.h"
#include "filter/pipeline/sizes.h"

namespace vyx {
namespace {

// Sizes the memory a Gaussian filter needs and fills the caller's spec with normalised taps. The
// size queries and the initialisers share one layout: a full block with a half block behind it,
// or, for the `_L` form, the half block alone. Callers ask for sizes, allocate, then initialise,
// so a change to what an initialiser writes must be matched in the size formulas. Arguments are
// tested before anything is written, and the region is tested but leaves no trace in the spec.
constexpr u32 kFullBlockCode = 20;
constexpr u32 kHalfBlockCode = 64;
// Kernels up to 11 get this floor, since 4 * 11 + 15 is 59; from 13 on the formula wins with 67.
constexpr i64 kSmallestInitBuffer = 64;

// The half block, which is the whole of an `_L` spec.
constexpr i64 GaussianGetSpecSize64(i64 kernelSize) { return 2 * kernelSize + 130; }

// For bytes and a kernel of 5 this is 116 + 140 = 256.
constexpr i64 TwoBlockSpecSize(i64 kernelSize, DataType type) {
  return GaussianFullKernelSize(kernelSize, type) + GaussianGetSpecSize64(kernelSize);
}

// The full kernel's weights, from a 16-byte boundary.
constexpr i64 TwoBlockInitBufferSize(i64 kernelSize) { return std::max(4 * kernelSize + 15, kSmallestInitBuffer); }

// What a row pipeline and a column pipeline with the full kernel would need. That is far more than the worker does,
// but callers' allocations are built on this figure. With GaussianFullKernelSize it serves as
// GaussianFullKernelGetSize; they are apart so that a buffer too large to report cannot fail a filter.
ByteCount GaussianFullKernelBufferSize(ImageSize roi, int kernelSize, DataType type, int channels) {
  const i64 k = kernelSize, windowRows = std::min(roi.height, kernelSize);
  // With width 100, kernel 5 and one channel, 105 is rounded up to 112. The kernel size is 64 bits
  // wide here, so the addition cannot overflow an int.
  const ByteCount paddedLength = AlignUp((roi.width + k) * channels, 8);
  const ByteCount rows = type == DataType32f ? paddedLength * 4 * (windowRows + 2 * k) + 8 * (windowRows + k)
                                             : paddedLength * 2 * (windowRows + 2 * k - 1) + 8 * (roi.height + k);
  // Bytes are costed as 16-bit signed values between the two passes; other types keep their own.
  const DataType betweenPasses = type == DataType8u ? DataType16s : type;
  return rows + FilterRowBorderPipelineBufferSize(type, channels, kernelSize) +
         FilterColumnPipelineBufferSize(betweenPasses, channels, roi.width, kernelSize) + 192;
}

// When several arguments are bad, the order of the tests decides which status is returned. Callers
// use the result as a condition, so StatusOk has to be zero.
Status CheckKernel(int kernelSize, DataType type, int channels) {
  if (!IsGaussianKernelSize(kernelSize)) return StatusBadArgument;
  if (!IsOneOf(type, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  if (!IsOneOf(channels, 1, 3)) return StatusNumChannels;
  return StatusOk;
}

// All that the two initialisers test alike; the border comes last, and there they differ.
Status CheckInit(ImageSizeL roi, int kernelSize, float sigma, DataType type, int channels, void* spec, u8* buffer) {
  if (AnyNull(spec, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (const Status status = CheckKernel(kernelSize, type, channels)) return status;
  // Written this way round, the test also turns away a NaN sigma. An infinite one passes and gives
  // equal weights.
  return sigma > 0 ? StatusOk : StatusBadArgument;
}

// Before normalisation. The centre is exactly 1 even when sigma is so small that its reciprocal square is infinite.
float Weight(int distance, float sigma) {
  const float x = static_cast<float>(distance);
  // With an infinite reciprocal, distance 0 would give 0 times infinity, a NaN that would spread
  // through the sum to every tap. The other distances give exp of minus infinity, which is 0.
  return distance == 0 ? 1.0f : std::exp(-0.5f * (x * x) * (1.0f / (sigma * sigma)));
}

// Padding depends on the block's address: at 1000, 64-byte taps start at 1024, 24 bytes in; at
// 1024 they start at 1088, 64 bytes in. ReadGaussianHalfKernel repeats this calculation, so a spec
// copied to an address with another remainder would be misread.
Scratch AfterHeader(void* block) { return Scratch(AddBytes(block, kSizeOf<GaussianBlockHeader>)); }

// Builds raw weights in the caller's buffer, then stores them scaled by the reciprocal of their
// sum, as floats or as fixed-point integers.
void GaussianFullKernelInit(int kernelSize, float sigma, BorderType border, DataType type, void* block, u8* buffer) {
  float* const weights = Scratch(buffer).Take<float>(kernelSize, 16);
  float sum = 0;
  for (int j = 0; j < kernelSize; ++j) {
    weights[j] = Weight(j - kernelSize / 2, sigma);
    sum += weights[j];
  }
  const float reciprocal = 1.0f / sum;

  const u32 fractionBits = type == DataType32f ? 0 : type == DataType8u ? 12 : 15;
  if (type == DataType32f) {
    float* const taps = AfterHeader(block).Take<float>(8 * i64{kernelSize}, kGaussianFullTapAlignment);
    // Each tap is stored eight times in a row, which is where the 32 bytes per tap in
    // GaussianFullKernelSize come from.
    for (i64 j = 0; j < kernelSize; ++j) std::fill_n(taps + 8 * j, 8, weights[j] * reciprocal);
  } else {
    u16* const taps = AfterHeader(block).Take<u16>(kernelSize, kGaussianFullTapAlignment);
    const float scale = static_cast<float>(1 << fractionBits);
    // A tiny sigma leaves the centre at 1.0, or 32768 with 15 fraction bits. That fits u16 but not
    // i16, where it is held at 32767.
    const int highest = type == DataType16u ? kHighest<u16> : kHighest<i16>;
    for (int j = 0; j < kernelSize; ++j) {
      // The half is added in double, as a float sum could round a value just below one half up to
      // 1. Taps are rounded one by one, so their total can miss the scale: bytes, kernel 3 and
      // sigma 1 give 1123, 1851, 1123, which is 4097.
      const double scaled = scale * weights[j] * reciprocal;
      taps[j] = static_cast<u16>(std::min(TruncateToInt(scaled + 0.5), highest));
    }
  }
  WriteUnaligned(block, GaussianBlockHeader{kernelSize, kFullBlockCode, type, border, fractionBits});
}

// Stores one side and the centre, outermost first. Kernel 5 with sigma 1 gives 0.135, 0.607 and 1,
// divided by 2.484 to make 0.054, 0.244 and 0.403.
void GaussianHalfKernelInit(int kernelSize, float sigma, DataType type, void* block) {
  const int radius = kernelSize / 2;
  float* const taps = AfterHeader(block).Take<float>(radius + 1, kGaussianHalfTapAlignment);
  float side = 0;
  for (int i = 0; i < radius; ++i) {
    taps[i] = Weight(radius - i, sigma);
    side += taps[i];
  }
  taps[radius] = 1;
  // Each side tap stands for two of the kernel's, hence the doubled sum.
  DivC_32f_I(1 + 2 * side, taps, radius + 1);

  // The header is written whole, so the border field is read first and put back as it was. Its
  // value in a half block means nothing.
  const BorderType unused = ReadUnaligned<GaussianBlockHeader>(block).borderType;
  WriteUnaligned(block, GaussianBlockHeader{kernelSize, kHalfBlockCode, type, unused, 0});
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFilterGaussianGetBufferSize(ImageSize roiSize, int kernelSize, DataType dataType, int numChannels,
                                       int* pSpecSize, int* pBufferSize) {
  if (AnyNull(pSpecSize, pBufferSize)) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  if (const Status status = CheckKernel(kernelSize, dataType, numChannels)) return status;

  // The larger figure is taken so that the worker's ring always fits, whatever the pipeline
  // formula yields.
  const ByteCount buffer = std::max(GaussianFullKernelBufferSize(roiSize, kernelSize, dataType, numChannels),
                                    GaussianGetBufferSize64(roiSize.width, kernelSize, numChannels));
  return ReportSizes(TwoBlockSpecSize(kernelSize, dataType), pSpecSize, buffer, pBufferSize);
}

Status vyxiFilterGaussianGetSpecSize(int kernelSize, DataType dataType, int numChannels, int* pSpecSize,
                                     int* pInitBufferSize) {
  if (AnyNull(pSpecSize, pInitBufferSize)) return StatusNullPointer;
  if (const Status status = CheckKernel(kernelSize, dataType, numChannels)) return status;
  return ReportSizes(TwoBlockSpecSize(kernelSize, dataType), pSpecSize, TwoBlockInitBufferSize(kernelSize),
                     pInitBufferSize);
}

// The height is tested but does not enter the size, so one buffer serves any height at this width.
Status vyxiFilterGaussianGetBufferSize_L(ImageSizeL roiSize, int kernelSize, DataType dataType, BorderType borderType,
                                         int numChannels, int64_t* pBufferSize) {
  if (pBufferSize == nullptr) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  if (const Status status = CheckKernel(kernelSize, dataType, numChannels)) return status;
  if (!IsGaussianBorder(borderType)) return StatusBadBorder;
  return ReportSize(GaussianGetBufferSize64(roiSize.width, kernelSize, numChannels), pBufferSize);
}

Status vyxiFilterGaussianGetSpecSize_L(int kernelSize, DataType dataType, int numChannels, int64_t* pSpecSize,
                                       int64_t* pInitBufferSize) {
  if (AnyNull(pSpecSize, pInitBufferSize)) return StatusNullPointer;
  if (const Status status = CheckKernel(kernelSize, dataType, numChannels)) return status;
  return ReportSizes(GaussianGetSpecSize64(kernelSize), pSpecSize, kSmallestInitBuffer, pInitBufferSize);
}

Status vyxiFilterGaussianInit(ImageSize roiSize, int kernelSize, float sigma, BorderType borderType, DataType dataType,
                              int numChannels, FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  if (const Status status = CheckInit(Widen(roiSize), kernelSize, sigma, dataType, numChannels, pSpec, pBuffer))
    return status;
  // Narrower than the `_L` test, which also takes borders with all four sides in memory.
  if (!IsFilterBorder(borderType)) return StatusBadBorder;

  GaussianFullKernelInit(kernelSize, sigma, borderType, dataType, pSpec, pBuffer);
  // The offset must be the same GaussianFullKernelSize that the spec size was built from.
  GaussianHalfKernelInit(kernelSize, sigma, dataType, AddBytes(pSpec, GaussianFullKernelSize(kernelSize, dataType)));
  return StatusOk;
}

Status vyxiFilterGaussianInit_L(ImageSizeL roiSize, int kernelSize, float sigma, BorderType borderType,
                                DataType dataType, int numChannels, FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  if (const Status status = CheckInit(roiSize, kernelSize, sigma, dataType, numChannels, pSpec, pBuffer)) return status;
  if (!IsGaussianBorder(borderType)) return StatusBadBorder;

  // The buffer had to be non-null but is not used, and the border is checked without being
  // recorded.
  GaussianHalfKernelInit(kernelSize, sigma, dataType, pSpec);
  return StatusOk;
}
