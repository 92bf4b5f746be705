/**
 * @file
 * Distance transforms.
 */
#ifndef VYXKQ_DISTANCE_H
#define VYXKQ_DISTANCE_H

#include "types.h"

/**
 * @defgroup distance Distance transforms
 * Each gives every pixel its distance to the nearest source pixel that is zero. Only the region counts: there is no
 * border. Source and destination must not overlap, except in the in-place forms.
 *
 * The chamfer transforms need no buffer; the Euclidean transform and fast marching need the one that their own query
 * reports. Nothing needs initialising.
 * @{
 */

/**
 * @name Chamfer distance
 * The cost of the cheapest path that stays inside the region. `pMetrics` holds the costs of an orthogonal move, a
 * diagonal move and, for 5x5, a knight's move; they may stand in any proportion.
 *
 * Integer distances are exact. Float ones are sums rounded along the way, in no promised order. A distance too large
 * for the type is its largest value (FLT_MAX for floats), as is every pixel of a region without a zero. A NaN metric is
 * no error, but gives distances without meaning.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadMetric       a metric is zero or negative
 * @{
 */
VYX_API Status vyxiDistanceTransform_3x3_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                ImageSize roiSize, const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_3x3_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize,
                                                 const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_3x3_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                   ImageSize roiSize, const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_3x3_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                                   ImageSize roiSize, const float* pMetrics);
VYX_API Status vyxiDistanceTransform_5x5_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                                ImageSize roiSize, const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_5x5_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize,
                                                 const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_5x5_8u16u_C1R(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                   ImageSize roiSize, const int32_t* pMetrics);
VYX_API Status vyxiDistanceTransform_5x5_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                                   ImageSize roiSize, const float* pMetrics);
/** @} */

/**
 * @name Standard metrics
 * Write the two (`kerSize` 3) or three (`kerSize` 5) metrics with which the chamfer distance follows a norm.
 *
 * | Norm | 3x3 | 5x5 |
 * |---|---|---|
 * | #NormInf | 1, 1 | 1, 1, 2 |
 * | #NormL1 | 1, 2 | 1, 2, 3 |
 * | #NormL2, floats | 0.955, 1.3693 | 1, 1.4, 2.1969 |
 * | #NormL2, integers | 2, 3 | 5, 7, 11 |
 *
 * @retval StatusNullPointer  the pointer is null
 * @retval StatusBadSize      `kerSize` is neither 3 nor 5
 * @retval StatusBadArgument  the norm is none of the three
 * @{
 */
VYX_API Status vyxiGetDistanceTransformMask_32f(int kerSize, NormType norm, float* pMetrics);
VYX_API Status vyxiGetDistanceTransformMask_32s(int kerSize, NormType norm, int32_t* pMetrics);
/** @} */

/** The float metrics for `maskType` = 10 * kerSize + norm. The statuses are the same, but the norm is tested first. */
VYX_API Status vyxiGetDistanceTransformMask(int maskType, float* pMetrics);

/**
 * @name Buffer sizes
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 * @{
 */
VYX_API Status vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiFastMarchingGetBufferSize_8u32f_C1R(ImageSize roiSize, int* pBufferSize);
/** @} */

/**
 * The Euclidean distance: its square is found exactly, rounded to a float, and its root taken. A region without a zero
 * gets the root of FLT_MAX, about 1.8446743e19.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  `dstStep` is not a multiple of 4
 */
VYX_API Status vyxiTrueDistanceTransform_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                                   ImageSize roiSize, uint8_t* pBuffer);

/**
 * The arrival time T of a front that leaves the zero pixels at unit speed: the first-order upwind solution of
 * |grad T| = 1. A region without a zero gets 999999 plus the time from pixel (0, 0).
 *
 * With a `radius` of 0 (or NaN) the zero pixels get 0. With a positive one, those that have a non-zero pixel among
 * their four neighbours get -1e-10, those within `radius` of these get minus the time from them, and the rest get 0.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  `dstStep` is not a multiple of 4
 * @retval StatusBadArgument     the radius is negative
 */
VYX_API Status vyxiFastMarching_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                          float radius, uint8_t* pBuffer);

/** @} */

#endif
