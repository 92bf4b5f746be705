// The exported Gaussian filters: three ways of naming the border and the kernel, one set of checks, one worker.

#include "core/checks.h"
#include "filter/gaussian/spec.h"
#include "filter/gaussian/worker.h"

namespace vyx {
namespace {

// Validates the arguments and then runs the filter; the exported calls all end here. The _L
// entries come straight in with their spec as `halfBlock`, the Border entries first take the
// border type from the spec header, and they and the plain entries go through FilterGaussian,
// which finds the half kernel behind the full one. The tests run in a fixed order and the first
// that fails decides the status, so moving one changes what a caller with two bad arguments gets
// back. The worker starts only after the last test, so a refused call leaves the destination as it
// was.
template <typename T, int Channels>
Status FilterGaussianCheck(Rows<const T> src, Rows<T> dst, ImageSizeL roi, BorderType border, const T* borderValue,
                           const void* halfBlock, u8* buffer) {
  // `borderValue` is left out here because null is acceptable for borders that need no constant.
  // The size of `buffer` cannot be checked, so the caller must have made it large enough.
  if (AnyNull(src, dst, buffer, halfBlock)) return StatusNullPointer;
  // The row length is counted in samples, so 100 pixels of three channels need 300. The product is
  // taken in 128 bits because a 64-bit width times 3 could overflow and make a short step look
  // long enough.
  if (AnyStepShorterThan(i128{roi.width} * Channels, src, dst)) return StatusBadStep;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  if (!IsGaussianBorder(border)) return StatusBadBorder;
  // This has to follow the border check, since only a valid border type says whether the constant
  // will be read. For other borders a null pointer goes on to the worker.
  if (BuildsConstant(border) && borderValue == nullptr) return StatusNullPointer;
  // The block is read only now that its pointer is known not to be null.
  const GaussianHalfKernel kernel = ReadGaussianHalfKernel(halfBlock);
  // The size read from the half block itself is tested, even when FilterGaussian has already
  // tested the one in the full header. The kernel tables rely on it: GaussianKernelClass maps 3, 5
  // and 7 to 0, 1 and 2 and larger sizes to 3, but a size of 1 would give -1, an index before the
  // table.
  if (!IsGaussianKernelSize(kernel.size)) return StatusBadArgument;

  // No result is taken from the worker, so whatever can be refused must be refused above.
  FilterGaussianWorker<T, Channels>(src, dst, roi, border, borderValue, kernel, buffer);
  return StatusOk;
}

// Serves specs that hold the full kernel first and the half kernel after it. It tests only what it
// needs to get from one to the other, plus steps and size, and leaves the rest to
// FilterGaussianCheck.
template <typename T, int Channels>
Status FilterGaussian(Rows<const T> src, Rows<T> dst, ImageSize roi, BorderType border, const T* borderValue,
                      const FilterGaussianSpec* spec, u8* buffer) {
  // The spec must be tested here: once an offset has been added to it, the null test on
  // `halfBlock` in FilterGaussianCheck would no longer notice a null spec.
  if (AnyNull(src, dst, spec, buffer)) return StatusNullPointer;
  if (AnyStepNotPositive(src, dst)) return StatusBadStep;
  // Testing this before the step lengths settles which error wins. A region 10 wide and 0 high
  // with a positive but too short step gives StatusBadSize here, while the _L entries, which go
  // directly to FilterGaussianCheck, give StatusBadStep.
  if (IsEmpty(roi)) return StatusBadSize;
  // The header is copied out with an unaligned read, so the spec may lie at any address.
  const int kernelSize = ReadUnaligned<GaussianBlockHeader>(spec).kernelSize;
  // The offset below is computed from this size, so a bad one must be stopped first or the half
  // block would be read from a wrong place. It also means that a bad kernel size is reported ahead
  // of a short step or a bad border.
  if (!IsGaussianKernelSize(kernelSize)) return StatusBadArgument;

  // The distance to the half block is worked out from the kernel size and the pixel type, so the
  // spec has to be one prepared for the same `T`.
  const void* halfBlock = AddBytes(spec, GaussianFullKernelSize(kernelSize, kDataType<T>));
  // Widening the size lets the 32-bit and 64-bit entries share one instantiation of the checks and
  // the worker.
  return FilterGaussianCheck<T, Channels>(src, dst, Widen(roi), border, borderValue, halfBlock, buffer);
}

// Takes the border type from the spec instead of from an argument, then continues as
// FilterGaussian.
template <typename T, int Channels>
Status FilterGaussianBorder(Rows<const T> src, Rows<T> dst, ImageSize roi, const T* borderValue,
                            const FilterGaussianSpec* spec, u8* buffer) {
  // The header is read on the next line, before FilterGaussian makes its own null tests.
  if (spec == nullptr) return StatusNullPointer;
  // The value is passed on unchecked; FilterGaussianCheck rejects a border type that the filter
  // does not support.
  const BorderType border = ReadUnaligned<GaussianBlockHeader>(spec).borderType;
  return FilterGaussian<T, Channels>(src, dst, roi, border, borderValue, spec, buffer);
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// `pBorderValue` may be null unless the border type is one that builds a constant border.
Status vyxiFilterGaussian_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                 BorderType borderType, const uint8_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                 uint8_t* pBuffer) {
  return FilterGaussian<u8, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                 BorderType borderType, const uint8_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                 uint8_t* pBuffer) {
  return FilterGaussian<u8, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint16_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<u16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint16_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<u16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

// For signed 16-bit pixels the column kernels of radius 2, that is of size 5, round toward zero,
// so a sum of 2.7 is stored as 2 and -2.7 as -2. Other radii use the current rounding mode.
Status vyxiFilterGaussian_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const int16_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<i16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const int16_t* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<i16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const float* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<float, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussian_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const float* pBorderValue, const FilterGaussianSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterGaussian<float, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer);
}

// The constant arrives by value and its address is handed on. The parameter lives until this call
// returns, and its address is never null, so the test for a missing constant cannot fail here.
Status vyxiFilterGaussianBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                       uint8_t borderValue, const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianBorder<u8, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, &borderValue, pSpec, pBuffer);
}

// The array parameter is really a pointer, so the compiler does not enforce the three elements and
// null can be passed. Null is refused only if the border type in the spec builds a constant
// border.
Status vyxiFilterGaussianBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                       const uint8_t borderValue[3], const FilterGaussianSpec* pSpec,
                                       uint8_t* pBuffer) {
  return FilterGaussianBorder<u8, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                        ImageSize roiSize, uint16_t borderValue, const FilterGaussianSpec* pSpec,
                                        uint8_t* pBuffer) {
  return FilterGaussianBorder<u16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, &borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                        ImageSize roiSize, const uint16_t borderValue[3],
                                        const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianBorder<u16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                        int16_t borderValue, const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianBorder<i16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, &borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                        const int16_t borderValue[3], const FilterGaussianSpec* pSpec,
                                        uint8_t* pBuffer) {
  return FilterGaussianBorder<i16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        float borderValue, const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianBorder<float, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, &borderValue, pSpec, pBuffer);
}

Status vyxiFilterGaussianBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        const float borderValue[3], const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianBorder<float, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderValue, pSpec, pBuffer);
}

// The spec is handed over as the half block itself, with no full kernel skipped. It therefore
// needs another layout than the entries without _L, although the pointer type is the same and the
// compiler will not tell them apart.
Status vyxiFilterGaussian_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                   const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<u8, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                    pBuffer);
}

Status vyxiFilterGaussian_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                   const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<u8, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                    pBuffer);
}

Status vyxiFilterGaussian_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<u16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                     pBuffer);
}

Status vyxiFilterGaussian_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<u16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                     pBuffer);
}

Status vyxiFilterGaussian_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<i16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                     pBuffer);
}

Status vyxiFilterGaussian_16s_C3R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<i16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                     pBuffer);
}

// A bad kernel size is the last thing reported here, after steps, region and border, because no
// earlier step needs the size to find the half block.
Status vyxiFilterGaussian_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<float, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                       pBuffer);
}

Status vyxiFilterGaussian_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                    const FilterGaussianSpec* pSpec, uint8_t* pBuffer) {
  return FilterGaussianCheck<float, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec,
                                       pBuffer);
}
