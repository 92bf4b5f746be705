/**
 * @file
 * The Canny edge detector.
 */
#ifndef VYXKQ_CANNY_H
#define VYXKQ_CANNY_H

#include "types.h"

/**
 * @defgroup canny Canny edges
 * Writes 255 on the edges of an image and 0 elsewhere.
 *
 * A pixel is a candidate if its gradient magnitude is above the low threshold and is a maximum among its two neighbours
 * along the gradient, taken to the nearest 45 degrees. It may equal the neighbour to its right or the one below it, but
 * no other; pixels outside the region have magnitude 0. The edges are the candidates above the high threshold, and all
 * candidates that are 8-connected to those through other candidates. A NaN threshold gives no edges.
 *
 * Size the work buffer with vyxiCannyGetSize(), vyxiCannyGetSize_L() or vyxiCannyBorderGetSize(), as the form needs,
 * then call with that buffer; there is nothing to initialise.
 * @{
 */

/**
 * @name Size queries for given derivatives
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusSizeOverflow  the width or height is above 2147483647
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size does not fit its result
 * @{
 */
VYX_API Status vyxiCannyGetSize(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiCannyGetSize_L(ImageSizeL roiSize, int64_t* pBufferSize);
/** @} */

/**
 * @name Edges from given derivatives
 * dx is right minus left, and dy lower minus upper. The magnitude is |dx| + |dy|; the `_L` forms can use the L2 norm
 * instead, for which they compare squares. The destination must not overlap the derivatives or the buffer.
 *
 * - vyxiCanny_32f8u_C1R() alone admits a magnitude **equal** to the low threshold. A NaN magnitude counts as 0.
 * - A 16s L1 magnitude saturates at 65535, except in the last `width % 8` columns. In L2, -32768 counts as -32767.
 * - The last `width % 4` columns of 16s derivatives round differently: a gradient within a rounding error of the line
 *   between two directions, or a square within one of the high threshold, can fall on the other side there.
 *
 * @retval StatusNullPointer     an image or the buffer is null
 * @retval StatusSizeOverflow    the width, the height or a step is above 2147483647
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the low threshold is negative or above the high one
 * @retval StatusBadNorm         the norm is not #GradientNormL1 or #GradientNormL2
 * @{
 */
VYX_API Status vyxiCanny_16s8u_C1R(const int16_t* pSrcDx, int srcDxStep, const int16_t* pSrcDy, int srcDyStep,
                                   uint8_t* pDst, int dstStep, ImageSize roiSize, float lowThreshold,
                                   float highThreshold, uint8_t* pBuffer);
VYX_API Status vyxiCanny_32f8u_C1R(const float* pSrcDx, int srcDxStep, const float* pSrcDy, int srcDyStep,
                                   uint8_t* pDst, int dstStep, ImageSize roiSize, float lowThreshold,
                                   float highThreshold, uint8_t* pBuffer);
VYX_API Status vyxiCanny_16s8u_C1R_L(const int16_t* pSrcDx, int64_t srcDxStep, const int16_t* pSrcDy, int64_t srcDyStep,
                                     uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize, float lowThreshold,
                                     float highThreshold, GradientNorm norm, uint8_t* pBuffer);
VYX_API Status vyxiCanny_32f8u_C1R_L(const float* pSrcDx, int64_t srcDxStep, const float* pSrcDy, int64_t srcDyStep,
                                     uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize, float lowThreshold,
                                     float highThreshold, GradientNorm norm, uint8_t* pBuffer);
/** @} */

/**
 * The work buffer of vyxiCannyBorder_8u_C1R(). `filterType` and `dataType` are not read.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadMaskSize   the mask is not 3x3 or 5x5
 * @retval StatusSizeOverflow  the size does not fit its result
 */
VYX_API Status vyxiCannyBorderGetSize(ImageSize roiSize, GradientFilterType filterType, MaskSizeCode mask,
                                      DataType dataType, int* pBufferSize);

/**
 * Edges of an image, from its Sobel (3x3 or 5x5) or Scharr (3x3) derivatives. Source and destination may be the same.
 *
 * Borders are #BorderReplicate or #BorderConstant with any in-memory flags, or #BorderInMemory. **No step is compared
 * with the width.** A region of fewer than four rows takes its directions from the arc tangent, and can round a
 * gradient that is almost exactly between two of them the other way.
 *
 * @retval StatusBadMaskSize   the mask is not 3x3 or 5x5, or is 5x5 with Scharr
 * @retval StatusNullPointer   an image or the buffer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the filter or the norm is not accepted, or the low threshold is negative or above the
 *                             high one
 * @retval StatusBadBorder     the border type is not accepted
 * @retval StatusBadStep       the source step is below 1, and the region has fewer than four rows, or has a side
 *                             shorter than the mask and a border to build
 * @retval StatusSizeOverflow  the size query refuses the region
 */
VYX_API Status vyxiCannyBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      GradientFilterType filterType, MaskSizeCode mask, BorderType borderType,
                                      uint8_t borderValue, float lowThreshold, float highThreshold, GradientNorm norm,
                                      uint8_t* pBuffer);

/** @} */

#endif
