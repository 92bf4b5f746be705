// The state of an up layer, and the two workers that use its memory.
#pragma once

#include "core/byte_count.h"
#include "pyramid/levels/layer.h"

namespace vyx::pyramid {

// What a PyramidLayerUpState holds, at the caller's address, however aligned.
template <typename Size>
struct UpState {
  const void* pTaps;
  u8* pWork;  // on a 32-byte boundary
  i32 kernelSize;
  DataType dataType;
  Size srcRoi;
  i32 mode;
  float rate;
  u8 fastKernel;  // whether an integer kernel was given as 1 4 6 4 1
};

template <typename T>
struct UpImages {
  Rows<const T> src;
  ImageSizeL srcRoi;
  Rows<T> dst;
  ImageSizeL dstRoi;
};

// Any rate and kernel. Both workers mirror their indices, which takes the place of a PyramidCopyBorder.
template <typename T>
void PyramidUpResample(const UpImages<T>& images, int channels, float rate, const Tap<T>* taps, int kernelSize,
                       u8* work);
ByteCount PyramidUpResampleBytes(ImageSizeL srcRoi, ByteCount dstWidth, int channels, int kernelSize);

// Rate 2 with the kernel 1 4 6 4 1, for one channel of 8u or 32f. It needs three rows of twice the source's width, for
// which every state has room. Serves as PyramidUpRate2Row and PyramidUpRate2Column too.
template <typename T>
void PyramidUpRate2(const UpImages<T>& images, u8* work);

}  // namespace vyx::pyramid
