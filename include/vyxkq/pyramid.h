/**
 * @file
 * Image pyramids.
 */
#ifndef VYXKQ_PYRAMID_H
#define VYXKQ_PYRAMID_H

#include "types.h"

/**
 * @defgroup pyramid Pyramids
 * A pyramid is an image, level 0, with ever coarser copies of it. The rate from one level to the next is above 1 and at
 * most 10. A record describes the levels, whose images the caller allocates; a down layer makes a level from the finer
 * one, and an up layer from the coarser one.
 *
 * The size queries and initialisers of the record and of the down layer walk through the levels. That is quick, unless
 * a rate barely above 1 gives a huge size millions of them.
 *
 * A layer's kernel has an odd number of taps. It is made symmetric from its first half and its centre, and normalised
 * unless it sums to zero. The integer types hold their taps in 16 bits, and one that is too large after normalising, as
 * can happen with negative taps, keeps its low bits. Borders are mirrored. Source and destination must not overlap.
 *
 * A layer's state is also its work memory, so it serves one call at a time. It serves any source that is no larger than
 * the one it was made for, but only the function of its own type, channel count and size width.
 * @{
 */

/** The levels of a pyramid. It starts at the address given to the initialiser, aligned or not. */
typedef struct PyramidRecord {
  uint8_t** pImage; /**< The first pixel of each level; null until the caller fills it in. */
  ImageSize* pRoi;  /**< The size of each level. */
  double* pRate;    /**< The scale of each level relative to level 0. */
  int32_t* pStep;   /**< The step of each level in bytes; 0 until the caller fills it in. */
  void* pAux;       /**< Null; the library does not read it. */
  int32_t level;    /**< The last level: each array has one entry more. */
} PyramidRecord;

/** The same with 64-bit sizes and steps. */
typedef struct PyramidRecordL {
  uint8_t** pImage; /**< The first pixel of each level; null until the caller fills it in. */
  ImageSizeL* pRoi; /**< The size of each level. */
  double* pRate;    /**< The scale of each level relative to level 0. */
  int64_t* pStep;   /**< The step of each level in bytes; 0 until the caller fills it in. */
  void* pAux;       /**< Null; the library does not read it. */
  int32_t level;    /**< The last level: each array has one entry more. */
} PyramidRecordL;

/** The taps and work memory of a down layer, in the caller's memory. */
typedef struct PyramidLayerDownState PyramidLayerDownState;

/** The taps and work memory of an up layer, in the caller's memory. */
typedef struct PyramidLayerUpState PyramidLayerUpState;

/** How a layer samples between pixels. */
enum {
  PyramidModeLinear = 2 /**< Linear interpolation, the only mode. */
};

/**
 * @name Level sizes
 * Along each axis, a coarse size n owns the fine sizes above those of n - 1, up to n * rate (in single precision,
 * truncated, and at least n + 1). vyxiGetPyramidUpROI() reports that range, and vyxiGetPyramidDownROI() the coarse size
 * that owns a fine one: at rate 2, half of it rounded up.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the rate is out of range
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiGetPyramidDownROI(ImageSize srcRoi, ImageSize* pDstRoi, float rate);
VYX_API Status vyxiGetPyramidUpROI(ImageSize srcRoi, ImageSize* pDstRoiMin, ImageSize* pDstRoiMax, float rate);
VYX_API Status vyxiGetPyramidDownROI_L(ImageSizeL srcRoi, ImageSizeL* pDstRoi, float rate);
VYX_API Status vyxiGetPyramidUpROI_L(ImageSizeL srcRoi, ImageSizeL* pDstRoiMin, ImageSizeL* pDstRoiMax, float rate);
/** @} */

/**
 * @name The record
 * The initialiser fills in the sizes and scales of levels 0 to `level`. **It stops at 1 x 1 without a warning**, so
 * read the record's own `level`. The second buffer receives all sizes down to 1 x 1, and is not needed afterwards.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the rate is out of range, or `level` is below 1
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiPyramidGetSize(int* pPyrSize, int* pBufSize, int level, ImageSize roiSize, float rate);
VYX_API Status vyxiPyramidInit(PyramidRecord** ppPyr, int level, ImageSize roiSize, float rate, uint8_t* pPyrStrBuffer,
                               uint8_t* pPyrBuffer);
VYX_API Status vyxiPyramidGetSize_L(int64_t* pPyrSize, int64_t* pBufSize, int level, ImageSizeL roiSize, float rate);
VYX_API Status vyxiPyramidInit_L(PyramidRecordL** ppPyr, int level, ImageSizeL roiSize, float rate,
                                 uint8_t* pPyrStrBuffer, uint8_t* pPyrBuffer);
/** @} */

/**
 * @name Down layer: size queries
 * Report the state and the buffer of the initialiser, which is 0 unless the source is wider and higher than the kernel.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the rate is out of range, or the kernel size is even or below 3
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiPyramidLayerDownGetSize_8u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                  int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_8u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                  int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_16u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                   int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_16u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                   int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_32f_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                   int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_32f_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize,
                                                   int* pBufSize);
VYX_API Status vyxiPyramidLayerDownGetSize_32f_C1R_L(ImageSizeL srcRoi, float rate, int kernelSize, int64_t* pStateSize,
                                                     int64_t* pBufSize);
/** @} */

/**
 * @name Down layer: initialisers
 * The buffer is not needed afterwards, and may be null if its size is 0.
 *
 * @retval StatusBadArgument             the mode is not #PyramidModeLinear
 * @retval StatusNullPointer             a pointer is null
 * @retval StatusBadSize                 the width or height is below 1
 * @retval StatusBadArgument             the rate is out of range, or the kernel size is even or below 3
 * @retval StatusWarnKernelNotSymmetric  the second half of the kernel is different; the state is complete
 * @{
 */
VYX_API Status vyxiPyramidLayerDownInit_8u_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                               const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                               uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_8u_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                               const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                               uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_16u_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                                const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                                uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_16u_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                                const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                                uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_32f_C1R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                                const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                                uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_32f_C3R(PyramidLayerDownState** ppState, ImageSize srcRoi, float rate,
                                                const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                                uint8_t* pBuffer);
VYX_API Status vyxiPyramidLayerDownInit_32f_C1R_L(PyramidLayerDownState** ppState, ImageSizeL srcRoi, float rate,
                                                  const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf,
                                                  uint8_t* pBuffer);
/** @} */

/**
 * @name Down layer
 * Smooths the source and samples it at multiples of the rate, interpolating linearly. A rate within 0.00002 of 2 keeps
 * every other row and column, if that gives the destination's size.
 *
 * Results are reproducible to the bit, but how a pixel is rounded, or in which order its floats are added, depends on
 * its column and on the width. The integer types keep three fraction bits after smoothing, and then round half up. One
 * channel of 8u at rate 2 with five taps rounds once, and **adds three quarters**, which can give one more. A source no
 * wider or no higher than the kernel is smoothed directly: the integer types floor each product of the row pass, and
 * with three channels floor the column sums too.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the source width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the state holds no valid rate
 * @retval StatusBadSize         the destination is not the size that vyxiGetPyramidDownROI() gives
 * @retval StatusBadArgument     the state was not filled by an initialiser
 * @retval StatusBadSize         the source is wider or higher than the one the state was made for
 * @{
 */
VYX_API Status vyxiPyramidLayerDown_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst,
                                           int dstStep, ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst,
                                           int dstStep, ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst,
                                            int dstStep, ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst,
                                            int dstStep, ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                            ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_32f_C3R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                            ImageSize dstRoi, PyramidLayerDownState* pState);
VYX_API Status vyxiPyramidLayerDown_32f_C1R_L(const float* pSrc, int64_t srcStep, ImageSizeL srcRoi, float* pDst,
                                              int64_t dstStep, ImageSizeL dstRoi, PyramidLayerDownState* pState);
/** @} */

/**
 * @name Up layer: size queries
 * The state has room for the largest destination that the rate allows.
 *
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the rate is out of range, or the kernel size is even or below 3
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiPyramidLayerUpGetSize_8u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_8u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_16u_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_16u_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_32f_C1R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_32f_C3R(ImageSize srcRoi, float rate, int kernelSize, int* pStateSize);
VYX_API Status vyxiPyramidLayerUpGetSize_32f_C1R_L(ImageSizeL srcRoi, float rate, int kernelSize, int64_t* pStateSize);
/** @} */

/**
 * @name Up layer: initialisers
 * Build the taps.
 *
 * @retval StatusBadSize                 the width or height is below 1
 * @retval StatusBadArgument             the rate is out of range, or the kernel size is even or below 3
 * @retval StatusNullPointer             a pointer is null
 * @retval StatusBadArgument             the mode is not #PyramidModeLinear
 * @retval StatusWarnKernelNotSymmetric  the second half of the kernel is different; the state is complete
 * @{
 */
VYX_API Status vyxiPyramidLayerUpInit_8u_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                             const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_8u_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                             const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_16u_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                              const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_16u_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                              const int16_t* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_32f_C1R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                              const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_32f_C3R(PyramidLayerUpState** ppState, ImageSize srcRoi, float rate,
                                              const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
VYX_API Status vyxiPyramidLayerUpInit_32f_C1R_L(PyramidLayerUpState** ppState, ImageSizeL srcRoi, float rate,
                                                const float* pKernel, int kernelSize, int mode, uint8_t* pStateBuf);
/** @} */

/**
 * @name Up layer
 * Source pixel i lies at i * rate in the destination. Each result is the mean of the pixels within the kernel's radius,
 * weighted by the kernel interpolated linearly; **where none is that near, the result is 0**. 8u results are rounded,
 * but **16u results are truncated**.
 *
 * One channel of 8u or 32f at exactly rate 2 with the kernel 1 4 6 4 1 is much faster. It replicates the right and
 * bottom edges instead of mirroring them, except for a 32f source of at least 2 x 2.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the source width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the state holds no valid rate
 * @retval StatusBadSize         the destination is outside the range that vyxiGetPyramidUpROI() gives
 * @retval StatusBadSize         the source is wider or higher than the one the state was made for
 * @{
 */
VYX_API Status vyxiPyramidLayerUp_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                         ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize srcRoi, uint8_t* pDst, int dstStep,
                                         ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst,
                                          int dstStep, ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize srcRoi, uint16_t* pDst,
                                          int dstStep, ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                          ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_32f_C3R(const float* pSrc, int srcStep, ImageSize srcRoi, float* pDst, int dstStep,
                                          ImageSize dstRoi, PyramidLayerUpState* pState);
VYX_API Status vyxiPyramidLayerUp_32f_C1R_L(const float* pSrc, int64_t srcStep, ImageSizeL srcRoi, float* pDst,
                                            int64_t dstStep, ImageSizeL dstRoi, PyramidLayerUpState* pState);
/** @} */

/** @} */

#endif
