/**
 * @file
 * The separable filter.
 */
#ifndef VYXKQ_SEPARABLE_H
#define VYXKQ_SEPARABLE_H

#include "types.h"

/**
 * @defgroup separable Separable filter
 * Filters an image with the caller's row kernel, then with the caller's column kernel. The taps are not reversed: tap 0
 * weights the leftmost or topmost pixel of the window, and tap (length - 1) / 2 the pixel itself, so an even kernel
 * reaches one pixel further right or down. `kernelSize` is the row kernel's length by the column kernel's.
 *
 * Size with vyxiFilterSeparableGetSpecSize() and vyxiFilterSeparableGetBufferSize(), fill the spec (the initialisers
 * need no buffer), then filter. The 8u, 8u16s and 16s filters take 16-bit taps, from vyxiFilterSeparableInit_16s(); the
 * 16u and 32f filters take float taps, from vyxiFilterSeparableInit_32f(). A spec serves any region and channel count,
 * and the `_L` functions too.
 *
 * All types are filtered in single precision, in the current rounding mode. Three things may surprise:
 * - **The divisor acts in both passes**, as a single-precision reciprocal: the result is scaled by 1 / divisor^2. Taps
 *   1 2 1 both ways want the divisor 4, not 16.
 * - **Integer results are clamped and truncated toward zero**, and a NaN gives 0. A sum of 41 with the divisor 41 falls
 *   just short of 1, and stores 0.
 * - The order of additions is fixed, but depends on the position, the channel and the width. Where sums are not exact,
 *   a flat image need not give a flat result, and the sign of a zero may vary.
 *
 * Borders are #BorderReplicate, #BorderMirror or #BorderConstant with any in-memory flags, or #BorderInMemory. A side
 * in memory is read as far as the kernel reaches on that side. In a region smaller than that reach, mirrored columns
 * come from the opposite side if it is in memory, while mirrored rows always fold within the region. Constant rows
 * above and below the region hold the border value throughout, whatever the left and right flags say, and filter to
 * the sum of the row taps times the value: with 16-bit taps, divided by the divisor for one channel but multiplied by
 * its reciprocal for three and four, which can differ in the last bit. Source and destination may be the same image,
 * with the same step and type, unless the border is mirrored; they must not overlap in any other way.
 *
 * The denormal-operand exception is masked during a call, and its flag is left as the caller had it.
 * @{
 */

/** The kernels, in the caller's memory. It points into itself, so it cannot be moved or copied. */
typedef struct FilterSeparableSpec FilterSeparableSpec;

/**
 * @name Size queries
 * `kernelType` is the type of the taps. A buffer serves every region that is no wider than `roiSize`.
 * The `_L` queries test the sizes before the pointer.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       a width or height, of the region or the kernel, is below 1
 * @retval StatusBadDataType   the data type is not 8u, 16u, 16s or 32f, or the kernel type is not 16s or 32f
 * @retval StatusNumChannels   the channel count is not 1, 3 or 4
 * @retval StatusSizeOverflow  the size does not fit its result
 * @{
 */
VYX_API Status vyxiFilterSeparableGetSpecSize(ImageSize kernelSize, DataType kernelType, int numChannels,
                                              int* pSpecSize);
VYX_API Status vyxiFilterSeparableGetBufferSize(ImageSize roiSize, ImageSize kernelSize, DataType dataType,
                                                DataType kernelType, int numChannels, int* pBufferSize);
VYX_API Status vyxiFilterSeparableGetSpecSize_L(ImageSize kernelSize, DataType kernelType, int numChannels,
                                                int* pSpecSize);
VYX_API Status vyxiFilterSeparableGetBufferSize_L(ImageSizeL roiSize, ImageSize kernelSize, DataType dataType,
                                                  DataType kernelType, int numChannels, int64_t* pBufferSize);
/** @} */

/**
 * @name Initialisers
 * Copy the taps as they are. The divisor may be negative; `scaleFactor` is stored and has no effect. Float taps are
 * accepted for the data type 8u, but the 8u filters refuse that spec. The `_L` forms are the same functions.
 *
 * @retval StatusNullPointer  a kernel or the spec is null
 * @retval StatusBadSize      a kernel length is below 1
 * @retval StatusBadDataType  the data type is not 8u or 16s (16-bit taps), or not 8u, 16u or 32f (float taps)
 * @retval StatusNumChannels  the channel count is not 1, 3 or 4
 * @retval StatusZeroDivisor  the divisor is 0
 * @{
 */
VYX_API Status vyxiFilterSeparableInit_16s(const int16_t* pRowKernel, const int16_t* pColumnKernel,
                                           ImageSize kernelSize, int divisor, int scaleFactor, DataType dataType,
                                           int numChannels, FilterSeparableSpec* pSpec);
VYX_API Status vyxiFilterSeparableInit_32f(const float* pRowKernel, const float* pColumnKernel, ImageSize kernelSize,
                                           DataType dataType, int numChannels, FilterSeparableSpec* pSpec);
VYX_API Status vyxiFilterSeparableInit_16s_L(const int16_t* pRowKernel, const int16_t* pColumnKernel,
                                             ImageSize kernelSize, int divisor, int scaleFactor, DataType dataType,
                                             int numChannels, FilterSeparableSpec* pSpec);
VYX_API Status vyxiFilterSeparableInit_32f_L(const float* pRowKernel, const float* pColumnKernel, ImageSize kernelSize,
                                             DataType dataType, int numChannels, FilterSeparableSpec* pSpec);
/** @} */

/**
 * @name Filters
 * With three or four channels `borderValue` points to one value for each, and is required whatever the border.
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusNullPointer     `borderValue` is null
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusNullPointer     the spec holds the other kind of taps
 * @retval StatusBadBorder       the border type is not accepted
 * @{
 */
VYX_API Status vyxiFilterSeparable_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                          const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint8_t* borderValue,
                                          const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint8_t* borderValue,
                                          const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C3R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, const uint8_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C4R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, const uint8_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const int16_t* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C4R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const int16_t* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const uint16_t* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C4R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const uint16_t* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, float borderValue, const FilterSeparableSpec* pSpec,
                                           uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, const float* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, const float* borderValue,
                                           const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, uint8_t borderValue,
                                            const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                            const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                            const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C1R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                               ImageSizeL roiSize, BorderType borderType, uint8_t borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C3R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                               ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_8u16s_C4R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                               ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                               const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, int16_t borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C3R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const int16_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16s_C4R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const int16_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, uint16_t borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const uint16_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_16u_C4R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const uint16_t* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, float borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const float* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterSeparable_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                             ImageSizeL roiSize, BorderType borderType, const float* borderValue,
                                             const FilterSeparableSpec* pSpec, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
