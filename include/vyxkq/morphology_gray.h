/**
 * @file
 * Grey-scale morphology.
 */
#ifndef VYXKQ_MORPHOLOGY_GRAY_H
#define VYXKQ_MORPHOLOGY_GRAY_H

#include "types.h"

/**
 * @defgroup morphology_gray Grey-scale morphology
 * Every position (c, r) of the mask has a value, which is added to the source pixel
 * (x + c - anchor.x, y + r - anchor.y). Dilation takes the largest of the sums and erosion the smallest: **erosion adds
 * the values too, and the mask is never reflected**.
 *
 * For 8u the values are 32-bit integers, the sums are exact and the result is saturated. For 32f a sum that is NaN
 * never wins, and dilation starts from -FLT_MAX, erosion from FLT_MAX.
 *
 * Size the state with the `vyxiMorphGrayGetSize` function of the type, fill it with the `vyxiMorphGrayInit` function
 * for the largest region that will be used, then operate. There is no work buffer. The border is always
 * #BorderReplicate.
 * @{
 */

/** A copy of the mask, in the caller's memory. It points into itself, and must not be moved. */
typedef struct MorphGrayState MorphGrayState;

/**
 * @name Size queries
 * @retval StatusNullPointer   the mask or the result pointer is null
 * @retval StatusBadSize       a side of the region or the mask is below 1
 * @retval StatusSizeOverflow  the size does not fit its result
 * @{
 */
VYX_API Status vyxiMorphGrayGetSize_8u_C1R(ImageSize roiSize, const int32_t* pMask, ImageSize maskSize, int* pSize);
VYX_API Status vyxiMorphGrayGetSize_32f_C1R(ImageSize roiSize, const float* pMask, ImageSize maskSize, int* pSize);
/** @} */

/**
 * @name Initialisers
 * @retval StatusNullPointer  the mask or the state is null
 * @retval StatusBadSize      a side of the region or the mask is below 1
 * @retval StatusBadAnchor    the anchor is outside the mask
 * @{
 */
VYX_API Status vyxiMorphGrayInit_8u_C1R(MorphGrayState* pState, ImageSize roiSize, const int32_t* pMask,
                                        ImageSize maskSize, ImagePoint anchor);
VYX_API Status vyxiMorphGrayInit_32f_C1R(MorphGrayState* pState, ImageSize roiSize, const float* pMask,
                                         ImageSize maskSize, ImagePoint anchor);
/** @} */

/**
 * @name Erosion and dilation
 * Source and destination must not overlap.
 *
 * @retval StatusNullPointer     an image or the state is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the border type is not exactly #BorderReplicate
 * @retval StatusBadSize         the region is wider or higher than the one given to the initialiser
 * @{
 */
VYX_API Status vyxiGrayDilateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const MorphGrayState* pState);
VYX_API Status vyxiGrayDilateBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                            BorderType borderType, const MorphGrayState* pState);
VYX_API Status vyxiGrayErodeBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const MorphGrayState* pState);
VYX_API Status vyxiGrayErodeBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, const MorphGrayState* pState);
/** @} */

/** @} */

#endif
