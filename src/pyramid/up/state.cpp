/*
 * Reports how much memory an enlarging state needs, and builds the state in memory that the caller
 * provides. The size function comes first, then the init function with the same size, rate and
 * kernel length. The buffer holds a header, then the scaled taps, then the work memory that the
 * enlarging calls write to. The header points into the buffer itself, so the buffer must stay
 * where it is for as long as the state is used; a copy elsewhere would still refer to the old
 * place.
 */
#include "pyramid/up/state.h"

#include "core/scratch.h"

namespace vyx::pyramid {
namespace {

// This and PyramidLayerUpInit are the two halves of PyramidUpSizeInit.
template <typename T, int Channels, typename Size, typename Int>
Status PyramidLayerUpGetSize(Size roi, float rate, int kernelSize, Int* stateSize) {
  // The shape is checked before the pointer, so a bad rate or kernel size is reported even when
  // `stateSize` is null.
  if (const Status status = CheckLayerShape(roi, rate, kernelSize)) return status;
  if (IsNull(stateSize)) return StatusNullPointer;

  return ReportSize(UpStateBytes<T, Channels>(roi, rate, kernelSize), stateSize);
}

// Integer taps are rounded at 2^14 and then halved; one that is too large keeps its low bits.
Status BuildUpTaps(const i16* kernel, int size, i16* taps) {
  // For the kernel 1 4 6 4 1 with sum 16, the tap 1 becomes 1024 and then 512, and the 6 becomes
  // 6144 and then 3072. All five add up to 2^13.
  return BuildTaps<float>(kernel, size, taps, [](float value, float sum, bool isCentre) {
    // The centre is divided by the sum, while the others are multiplied by a rounded reciprocal.
    // The two can differ in the last bit, so merging them could change a tap.
    const float scaled = isCentre ? value * 16384 / sum : value * (16384 * (1 / sum));
    const float raised = scaled + 0.5f;
    // The narrowing comes before the halving: a centre of 4 with sum 2 scales to 32768, wraps to
    // -32768 and ends as -16384.
    return static_cast<i16>(static_cast<i32>(raised)) >> 1;
  });
}

// Lays out the state from the start of `memory`, which need not be aligned for the header: that is
// written unaligned and read back the same way.
template <typename T, typename Size>
Status PyramidLayerUpInit(PyramidLayerUpState** result, Size roi, float rate, const Tap<T>* kernel, int kernelSize,
                          int mode, u8* memory) {
  if (const Status status = CheckLayerShape(roi, rate, kernelSize)) return status;
  if (AnyNull(result, kernel, memory)) return StatusNullPointer;
  if (mode != PyramidModeLinear) return StatusBadArgument;

  constexpr i16 kBinomial[] = {1, 4, 6, 4, 1};
  // Tested on the caller's integers, before they are scaled. For float it stays false, because the
  // enlarging call compares the float taps themselves.
  const bool fastKernel = !kIs<T, float> && std::equal(kernel, kernel + kernelSize, kBinomial, kBinomial + 5);
  Scratch scratch(memory + sizeof(UpState<Size>));
  Tap<T>* const taps = scratch.Take<Tap<T>>(kernelSize, 32);
  // The work memory starts at the first 32-byte boundary after the taps, as the resampler expects,
  // so Rest() must be read after the taps are taken. The gap depends on the buffer's address.
  WriteUnaligned(
      memory, UpState<Size>{taps, AlignUp(scratch.Rest(), 32), kernelSize, kDataType<T>, roi, mode, rate, fastKernel});
  *result = reinterpret_cast<PyramidLayerUpState*>(memory);
  // `*result` is already set here, whatever status building the taps returns, so a caller must go
  // by the status and not by the pointer.
  if constexpr (kIs<T, float>) {
    return BuildFloatTaps(kernel, kernelSize, taps);
  } else {
    return BuildUpTaps(kernel, kernelSize, taps);
  }
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx;
using namespace vyx::pyramid;

Status vyxiPyramidLayerUpGetSize_8u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<u8, 1>(srcRoi, rate, kernelSize, pStateSize);
}

// Three channels need wider rows in the work memory, so a state for C3R must be sized here and not
// by the C1R function.
Status vyxiPyramidLayerUpGetSize_8u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<u8, 3>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpGetSize_16u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<u16, 1>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpGetSize_16u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<u16, 3>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpGetSize_32f_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<float, 1>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpGetSize_32f_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize) {
  return PyramidLayerUpGetSize<float, 3>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpGetSize_32f_C1R_L(ImageSizeL srcRoi, float rate, int kernelSize, int64_t* pStateSize) {
  return PyramidLayerUpGetSize<float, 1>(srcRoi, rate, kernelSize, pStateSize);
}

Status vyxiPyramidLayerUpInit_8u_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                     const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<u8>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

// The same call as for C1R, since the header does not record the channel count. Only the size of
// the buffer differs.
Status vyxiPyramidLayerUpInit_8u_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                     const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<u8>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

Status vyxiPyramidLayerUpInit_16u_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                      const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<u16>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

Status vyxiPyramidLayerUpInit_16u_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                      const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<u16>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

Status vyxiPyramidLayerUpInit_32f_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate, const float* pKernel,
                                      int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<float>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

Status vyxiPyramidLayerUpInit_32f_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate, const float* pKernel,
                                      int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<float>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}

// Writes a header with 64-bit sizes, which only the _L enlarging function reads back correctly.
Status vyxiPyramidLayerUpInit_32f_C1R_L(PyramidLayerUpState** ppState, ImageSizeL srcRoi, float rate,
                                        const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf) {
  return PyramidLayerUpInit<float>(ppState, srcRoi, rate, pKernel, kernelSize, mode, pStateBuf);
}
