// The Gaussian spec. The `_L` form is one half-kernel block; the 32-bit form has a GaussianFullKernel block in front.
//
// Each block is a header followed by taps at the next boundary of the block's own address. The filters compute with the
// half kernel alone. Of the full block, whose taps are quantised to the data type, they read only the header.
#pragma once

#include "core/border.h"
#include "vyxkq/gaussian.h"

namespace vyx {

struct GaussianBlockHeader {
  i32 kernelSize;
  u32 blockCode;
  DataType dataType;
  BorderType borderType;  // full block only
  u32 fractionBits;
};
static_assert(sizeof(GaussianBlockHeader) == 20 && offsetof(GaussianBlockHeader, borderType) == 12);

inline constexpr i64 kGaussianFullTapAlignment = 16;
inline constexpr i64 kGaussianHalfTapAlignment = 64;

// Also the offset of the half block.
constexpr i64 GaussianFullKernelSize(i64 kernelSize, DataType type) {
  return type == DataType32f ? 32 * kernelSize + 32 : 16 * kernelSize + 36;
}

struct GaussianHalfKernel {
  int size;
  const float* taps;  // size / 2 + 1 of them, from the outermost to the centre

  int radius() const { return size / 2; }
};

inline GaussianHalfKernel ReadGaussianHalfKernel(const void* block) {
  const void* taps = AlignUp(AddBytes(block, kSizeOf<GaussianBlockHeader>), kGaussianHalfTapAlignment);
  return {ReadUnaligned<GaussianBlockHeader>(block).kernelSize, static_cast<const float*>(taps)};
}

constexpr bool IsGaussianKernelSize(int size) { return size >= 3 && size % 2 == 1; }

// With all four sides in memory the kind does not matter.
constexpr bool IsGaussianBorder(BorderType border) {
  return IsFilterBorder(border) || (border <= 0xFF && IsAllInMemory(border));
}

}  // namespace vyx
