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

// Any rate and kernel. Both workers mirror their indices, which takes the place of a PyramidCopyBorder. `workBytes` is
// the size of `work`: at least the resample bytes, and the worker puts any more to use.
template <typename T>
void PyramidUpResample(const UpImages<T>& images, int channels, float rate, const Tap<T>* taps, int kernelSize,
                       u8* work, i64 workBytes);
ByteCount PyramidUpResampleBytes(ImageSizeL srcRoi, ByteCount dstWidth, int channels, int kernelSize);

// The size of a state, which the query reports and the run relies on.
template <typename T, int Channels, typename Size>
ByteCount UpStateBytes(Size roi, float rate, int kernelSize) {
  // The size that callers are promised. It is enough up to rate 2.
  const ByteCount k = kernelSize, width = ByteCount(roi.width) + (kernelSize - 1);
  const ByteCount height = ByteCount(roi.height) + (kernelSize - 1), longer = std::max(width, height);
  const ByteCount nominal = (kIs<T, float> ? Channels * (12 * width * height + 8 * longer) + 8 * k
                                           : Channels * (10 * width * height + 16 * longer) + 4 * k) +
                            (kIs<Size, ImageSizeL> ? 320 : 304);
  // The header, then the taps and the work memory, each from a boundary of 32 bytes.
  const ByteCount used =
      kSizeOf<UpState<Size>> + 2 * 31 + k * kSizeOf<Tap<T>> +
      PyramidUpResampleBytes({roi.width, roi.height}, LargestFine(roi.width, rate), Channels, kernelSize);
  return std::max(nominal, used);
}

// Rate 2 with the kernel 1 4 6 4 1, for one channel of 8u or 32f. It needs three rows of twice the source's width, for
// which every state has room. Serves as PyramidUpRate2Row and PyramidUpRate2Column too.
template <typename T>
void PyramidUpRate2(const UpImages<T>& images, u8* work);

}  // namespace vyx::pyramid
