/**
 * @file
 * Filters with fixed kernels, Sobel kernels of any length, and the reduction of a colour gradient to one channel.
 */
#ifndef VYXKQ_FIXED_FILTERS_H
#define VYXKQ_FIXED_FILTERS_H

#include "types.h"

/**
 * @defgroup fixed_filters Fixed-kernel filters
 * The Laplacian, low-pass and cross-Sobel filters, 3x3 or 5x5. Their weights, top row first, with each pair of
 * vectors standing for one applied along the rows and one down the columns:
 *
 * | Filter | 3x3 | 5x5 |
 * |---|---|---|
 * | Laplacian | `2 0 2 / 0 -8 0 / 2 0 2` | `1 4 6 4 1` by `1 0 -2 0 1`, plus its transpose |
 * | low-pass | the mean | the mean |
 * | cross-Sobel | `1 0 -1` by `-1 0 1` | `1 2 0 -2 -1` by `-1 -2 0 2 1` |
 *
 * The cross-Sobel filter is thus the **negated** mixed derivative: the image x * y gives -4 and -64.
 *
 * The 8u16s results are exact and never saturate. The 8u 3x3 mean rounds half up. **The 8u 5x5 mean truncates**: it is
 * (sum * 2621) >> 16, so a flat image of k > 0 gives k - 1. The 32f means multiply by 0.11111111f and 0.04f.
 *
 * Each filter needs the work buffer that its own query reports, for the width of the call or a larger one; there is
 * nothing to initialise.
 *
 * Borders are #BorderReplicate, #BorderMirror or #BorderConstant with any in-memory flags, or #BorderInMemory. A side
 * in memory is read one pixel out for 3x3 and two for 5x5. Source and destination must not overlap, with one
 * exception: vyxiFilterLowpassBorder_32f_C1R() works in place with #BorderReplicate.
 * @{
 */

/**
 * @name Size queries
 * The work buffer of the filter of the same name. It depends on the width, not on the height.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadMaskSize   the mask is not 3x3 or 5x5
 * @retval StatusSizeOverflow  the size does not fit its result
 * @{
 */
VYX_API Status vyxiFilterLaplacianGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
VYX_API Status vyxiFilterLaplacianGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
VYX_API Status vyxiFilterLowpassGetBufferSize_8u_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
VYX_API Status vyxiFilterLowpassGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
VYX_API Status vyxiFilterSobelCrossGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
VYX_API Status vyxiFilterSobelCrossGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize);
/** @} */

/**
 * @name Filters
 * `borderValue` is used by #BorderConstant alone.
 *
 * @retval StatusNullPointer     an image or the buffer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusBadMaskSize     the mask is not 3x3 or 5x5
 * @{
 */
VYX_API Status vyxiFilterLaplacianBorder_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                                   ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                                   uint8_t borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterLaplacianBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                 ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                                 float borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterLowpassBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                              uint8_t borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterLowpassBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                               float borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterSobelCrossBorder_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                                    ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                                    uint8_t borderValue, uint8_t* pBuffer);
VYX_API Status vyxiFilterSobelCrossBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                  ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                                  float borderValue, uint8_t* pBuffer);
/** @} */

/**
 * @name Sobel kernels
 * Write the `kernelSize` taps of the one-dimensional Sobel kernel for the derivative of an `order`: tap j is the
 * coefficient of z^j in (z + 1)^(kernelSize - 1 - order) * (z - 1)^order. Size 5 and order 1 give `-1 -2 0 2 1`.
 * A negative `sign` negates the taps, which makes a float zero -0.0.
 *
 * From size 19 on, **16s taps can exceed their type; they wrap**, and the status is still #StatusOk.
 *
 * @retval StatusNullPointer  the destination is null
 * @retval StatusBadSize      the size is even or below 1, or the order is negative or not below the size
 * @{
 */
VYX_API Status vyxiGenSobelKernel_16s(int16_t* pDst, int kernelSize, int order, int sign);
VYX_API Status vyxiGenSobelKernel_32f(float* pDst, int kernelSize, int order, int sign);
/** @} */

/**
 * @name Colour gradient to grey
 * Reduce the three channels of each pixel to one value:
 *
 * | Norm | 8u, 16u | 32f |
 * |---|---|---|
 * | #NormInf | the largest | the largest absolute value |
 * | #NormL1 | the **mean**, rounded | the **sum** of the absolute values |
 * | #NormL2 | the root of the mean square, rounded | the root of the mean square |
 *
 * The 16u mean is (sum * 5461 + 8192) >> 14, which falls short by up to 4: three times 65535 gives 65531. The root is
 * good to a few units in the last place of a float. In 32f those last bits depend on where the destination lies
 * relative to a 32-byte boundary: in place and into a separate destination at the same alignment they agree, while at
 * another alignment a few results differ by up to a few units in the last place. The integer forms take their roots
 * in a buffer of their own, so where their destination lies changes nothing. In 32f the absolute value of -0.0 is
 * -0.0, and #NormInf passes on a NaN in the first channel but ignores one in the others.
 *
 * The destination may overlap the source. Pixels are then taken one at a time, along each row and down the rows, and
 * each is read before its result is written, so that a result may become part of a later pixel. A destination that
 * starts at or before the source, with a step no larger, gives the results of separate images.
 *
 * @retval StatusNullPointer     an image is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the norm is not one of the three
 * @{
 */
VYX_API Status vyxiGradientColorToGray_8u_C3C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                ImageSize roiSize, NormType norm);
VYX_API Status vyxiGradientColorToGray_16u_C3C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                 ImageSize roiSize, NormType norm);
VYX_API Status vyxiGradientColorToGray_32f_C3C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                 ImageSize roiSize, NormType norm);
/** @} */

/** @} */

#endif
