/**
 * @file
 * The row and column filter pipelines.
 */
#ifndef VYXKQ_PIPELINE_H
#define VYXKQ_PIPELINE_H

#include "types.h"

/**
 * @defgroup pipeline Row and column filter pipelines
 * The two passes of a separable filter, for callers that keep the rows between them. The row pass writes each filtered
 * row to an address of the caller's choice; the column pass combines a list of such rows into an image.
 *
 * Taps are applied in the order given, not reversed, and every channel has the same taps. Except in the `Low` forms,
 * the divisor acts as a multiplication by its single-precision reciprocal, so an exact tie may round either way unless
 * the divisor is a power of two. Integer results are rounded in the current rounding mode (normally to nearest, ties to
 * even) and saturated. The order of the float additions depends on the kernel size and on an output's place in its row,
 * so equal windows may differ in the last place; it never depends on addresses.
 *
 * Each function needs a work buffer of the size that its own query reports. There is nothing to initialise.
 * @{
 */

/**
 * @name Size queries
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width, height or kernel size is below 1
 * @retval StatusSizeOverflow  the size does not fit its result
 * @{
 */
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int kernelSize,
                                                                    int* pBufferSize);
VYX_API Status vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int kernelSize,
                                                                    int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s8s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s8s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s8u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int kernelSize, int* pBufferSize);
VYX_API Status vyxiFilterColumnPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int kernelSize, int* pBufferSize);
/** @} */

/**
 * @name Row pass
 * `ppDst[y][x]` is the sum of `pKernel[t] * src(x + t - xAnchor, y)` over all taps, divided by the divisor. The
 * destination rows must not overlap the source. The *edges* of a row are the outputs whose window reaches outside it,
 * whatever the border type; a row narrower than the kernel is all edge. **The 8u16s forms truncate their edges toward
 * zero**: on a row of 7s, taps (1, 0, 0) with anchor 1 and divisor 2 give 3, 4, ..., 4, 3.
 *
 * Borders are #BorderReplicate, #BorderMirror or #BorderConstant with any in-memory flags, or #BorderInMemory; the top
 * and bottom flags change nothing. A side in memory is read as far as the windows reach. If the other side is mirrored
 * and the row is narrower than the kernel, the reflection lands in that memory too, up to kernelSize - 1 pixels out.
 *
 * @retval StatusNullPointer     the source, `ppDst`, the kernel or the buffer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusNullPointer     a row address is null, or a three-channel border value is, whatever the border type
 * @retval StatusBadSize         the kernel size is below 1
 * @retval StatusBadAnchor       the anchor is not in 0 .. kernelSize - 1
 * @retval StatusBadStep         the step does not cover a row
 * @retval StatusMisalignedStep  the step is not a multiple of the element size
 * @retval StatusBadArgument     the divisor is 0 or, for 16u, negative
 * @retval StatusBadBorder       the border type is not accepted; `8u16s_C1R` and `16s_C3R` test it before the divisor
 * @{
 */
VYX_API Status vyxiFilterRowBorderPipeline_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                     ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                     int xAnchor, BorderType borderType, uint8_t borderValue,
                                                     int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_8u16s_C3R(const uint8_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                     ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                     int xAnchor, BorderType borderType, const uint8_t borderValue[3],
                                                     int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                   ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                   int xAnchor, BorderType borderType, int16_t borderValue, int divisor,
                                                   uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                   ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                   int xAnchor, BorderType borderType, const int16_t borderValue[3],
                                                   int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* const* ppDst,
                                                   ImageSize roiSize, const uint16_t* pKernel, int kernelSize,
                                                   int xAnchor, BorderType borderType, uint16_t borderValue,
                                                   int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* const* ppDst,
                                                   ImageSize roiSize, const uint16_t* pKernel, int kernelSize,
                                                   int xAnchor, BorderType borderType, const uint16_t borderValue[3],
                                                   int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_32f_C1R(const float* pSrc, int srcStep, float* const* ppDst,
                                                   ImageSize roiSize, const float* pKernel, int kernelSize, int xAnchor,
                                                   BorderType borderType, float borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_32f_C3R(const float* pSrc, int srcStep, float* const* ppDst,
                                                   ImageSize roiSize, const float* pKernel, int kernelSize, int xAnchor,
                                                   BorderType borderType, const float borderValue[3], uint8_t* pBuffer);
/** @} */

/**
 * @name Column pass
 * Pixel x of destination row y is the sum of `pKernel[t] * ppSrc[y + t][x]` over all taps, divided by the divisor.
 * `ppSrc` lists height + kernelSize - 1 rows; the caller makes the border by listing a row more than once. Destination
 * row y may be the very row `ppSrc[y]` if the types are the same and no later entry names it.
 *
 * Every product is rounded to single precision, even with divisor 1: taps (30001, -30001) on (1000, 999) give 30000.
 * The 16u forms accept a negative divisor, and then give zeros.
 *
 * @retval StatusNullPointer     `ppSrc`, the destination or the kernel is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusNullPointer     a row address is null
 * @retval StatusBadSize         the kernel size is below 1
 * @retval StatusBadStep         the step does not cover a row
 * @retval StatusMisalignedStep  the step is not a multiple of the element size
 * @retval StatusNullPointer     the buffer is null
 * @retval StatusBadArgument     the divisor is 0
 * @{
 */
VYX_API Status vyxiFilterColumnPipeline_16s8s_C1R(const int16_t* const* ppSrc, int8_t* pDst, int dstStep,
                                                  ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                  int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16s8s_C3R(const int16_t* const* ppSrc, int8_t* pDst, int dstStep,
                                                  ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                  int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16s8u_C1R(const int16_t* const* ppSrc, uint8_t* pDst, int dstStep,
                                                  ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                  int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16s8u_C3R(const int16_t* const* ppSrc, uint8_t* pDst, int dstStep,
                                                  ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                  int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16s_C1R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep,
                                                ImageSize roiSize, const int16_t* pKernel, int kernelSize, int divisor,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16s_C3R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep,
                                                ImageSize roiSize, const int16_t* pKernel, int kernelSize, int divisor,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16u_C1R(const uint16_t* const* ppSrc, uint16_t* pDst, int dstStep,
                                                ImageSize roiSize, const uint16_t* pKernel, int kernelSize, int divisor,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_16u_C3R(const uint16_t* const* ppSrc, uint16_t* pDst, int dstStep,
                                                ImageSize roiSize, const uint16_t* pKernel, int kernelSize, int divisor,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_32f_C1R(const float* const* ppSrc, float* pDst, int dstStep, ImageSize roiSize,
                                                const float* pKernel, int kernelSize, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_32f_C3R(const float* const* ppSrc, float* pDst, int dstStep, ImageSize roiSize,
                                                const float* pKernel, int kernelSize, uint8_t* pBuffer);
/** @} */

/**
 * @name Fixed-point passes
 * The same arguments, borders and statuses, with faster and coarser arithmetic. The result is floor(sum * m / 16384),
 * where m is 16384 / divisor truncated toward zero: taps (1, 1, 1) and divisor 3 turn ones into zeros, and a divisor
 * beyond 16384 in magnitude gives zeros throughout.
 *
 * **Keep the sums within 16 bits.** Beyond that the column pass and the interior of a row wrap the sum at 16 bits and
 * saturate the result, while the edges of a row keep a 32-bit sum and wrap the result. In one case the 16-bit sums
 * cover the first 8 * floor((width - 2) / 8) outputs instead of the interior: one channel, five symmetric taps,
 * anchor 2, divisor 16, #BorderReplicate without flags and a width of at least 11.
 *
 * Destination rows that start on a 16-byte boundary are written past the caches in that case from 524289 pixels on, and
 * by a column pass of three or five taps from 262145 elements on if its source rows start on such a boundary too. With
 * five symmetric taps, divisor 16 and three rows or more, it asks this of all destination rows and of no source row.
 * @{
 */
VYX_API Status vyxiFilterRowBorderPipeline_Low_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                       ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                       int xAnchor, BorderType borderType, int16_t borderValue,
                                                       int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterRowBorderPipeline_Low_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* const* ppDst,
                                                       ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                       int xAnchor, BorderType borderType, const int16_t borderValue[3],
                                                       int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_Low_16s_C1R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep,
                                                    ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                    int divisor, uint8_t* pBuffer);
VYX_API Status vyxiFilterColumnPipeline_Low_16s_C3R(const int16_t* const* ppSrc, int16_t* pDst, int dstStep,
                                                    ImageSize roiSize, const int16_t* pKernel, int kernelSize,
                                                    int divisor, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
