/*
 * Enlarges an image to a finer pyramid level, with a state that PyramidLayerUpInit has prepared.
 * The exports fix the sample type and channel count and pass on to one template. It checks the
 * images against the state, then hands them to the doubling code, for one channel of 8u or 32f
 * with the kernel 1 4 6 4 1, or else to the general resampler. Both write into the work memory
 * inside the state, so calls running at the same time need a state each.
 */
#include "pyramid/up/state.h"

namespace vyx::pyramid {
namespace {

// Float taps are compared as stored, exactly and together with their count, so a kernel of another
// length cannot match.
template <typename T, typename Size>
bool HasBinomialKernel(const UpState<Size>& state) {
  if constexpr (kIs<T, float>) {
    constexpr float kBinomial[] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
    const auto* const taps = static_cast<const float*>(state.pTaps);
    return std::equal(taps, taps + state.kernelSize, kBinomial, kBinomial + 5);
  } else {
    // Set at init from the caller's integers, before scaling: 1 4 6 4 1 matches, but 2 8 12 8 2
    // does not, though its proportions are the same.
    return state.fastKernel == 1;
  }
}

template <typename T, int Channels, typename Size>
Status PyramidLayerUp(Rows<const T> src, Size srcRoi, Rows<T> dst, Size dstRoi, PyramidLayerUpState* memory) {
  if (const Status status = CheckLayerImages<Channels>(src, srcRoi, dst, dstRoi, memory)) return status;
  const auto state = ReadUnaligned<UpState<Size>>(memory);
  if (!IsRate(state.rate)) return StatusBadArgument;
  if (IsEmpty(dstRoi) || !IsSameSize(CoarseSize(dstRoi, state.rate), srcRoi)) return StatusBadSize;
  // A source smaller than the state's is accepted, since the work memory was sized for the larger
  // one.
  if (srcRoi.width > state.srcRoi.width || srcRoi.height > state.srcRoi.height) return StatusBadSize;

  const UpImages<T> images = {src, {srcRoi.width, srcRoi.height}, dst, {dstRoi.width, dstRoi.height}};
  if constexpr (Channels == 1 && !kIs<T, u16>) {
    // Beyond 2^24 pixels the sizes of levels are rounded, and a destination can be more than twice its source.
    const bool doubles = state.rate == 2 && dstRoi.width - srcRoi.width <= srcRoi.width &&
                         dstRoi.height - srcRoi.height <= srcRoi.height;
    // The doubling code makes just two results from each source sample: a width of 5 can give 10
    // columns, but 11 must go to the resampler.
    if (doubles && HasBinomialKernel<T>(state)) {
      PyramidUpRate2(images, state.pWork);
      return StatusOk;
    }
  }
  // The bytes from pWork to the end of the state. They follow from the state's own source size,
  // not this call's, because that is what the buffer was sized for.
  const i64 workBytes = UpStateBytes<T, Channels>(state.srcRoi, state.rate, state.kernelSize).value() -
                        (state.pWork - reinterpret_cast<u8*>(memory));
  PyramidUpResample(images, Channels, state.rate, static_cast<const Tap<T>*>(state.pTaps), state.kernelSize,
                    state.pWork, workBytes);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::pyramid

using namespace vyx;
using namespace vyx::pyramid;

Status vyxiPyramidLayerUp_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                 ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<u8, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerUp_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                 ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<u8, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerUp_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst, int dstStep,
                                  ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<u16, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerUp_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst, int dstStep,
                                  ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<u16, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerUp_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                  ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<float, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

Status vyxiPyramidLayerUp_32f_C3R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                  ImageSize dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<float, 3>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}

// The layout of UpState depends on the size type, so this needs a state from the _L init function.
Status vyxiPyramidLayerUp_32f_C1R_L(const float* pSrc, int64_t srcStep, ImageSizeL srcRoi, float* pDst, int64_t dstStep,
                                    ImageSizeL dstRoi, PyramidLayerUpState* pState) {
  return PyramidLayerUp<float, 1>({pSrc, srcStep}, srcRoi, {pDst, dstStep}, dstRoi, pState);
}
