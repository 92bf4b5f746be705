/**
 * @file
 * Copies at subpixel positions, and the pixels along a line.
 */
#ifndef VYXKQ_SUBPIXEL_H
#define VYXKQ_SUBPIXEL_H

#include "types.h"

/**
 * @defgroup subpixel Subpixel sampling
 * The copies interpolate bilinearly, with the centre of pixel (x, y) at x, y. From 8u to an integer type the weights
 * have 14 bits and results round half up; the `Sfs` forms first multiply by 2 to the power of minus any scale factor,
 * and saturate. Each of the four weights is one unit too large, and the largest gives up the excess: without a
 * fraction they are 16381, 1, 1 and 1. The other forms work in single precision, and round 16u results to nearest.
 * Source and destination must not overlap.
 * @{
 */

/**
 * @name Shifted copy
 * dst(x, y) = src(x + fx, y + fy), where fx and fy are the fractional parts of the shifts: **their integer parts are
 * ignored**, so -0.25 is 0.75. A shift that is not finite counts as 0. **The source is read one column and one row
 * beyond `roiSize`**, whatever the shifts. For a 32f destination a fraction is never quite 0, but as much as 0.000001,
 * so an unshifted copy is not exact.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @{
 */
VYX_API Status vyxiCopySubpix_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                     float dx, float dy);
VYX_API Status vyxiCopySubpix_8u16u_C1R_Sfs(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                            ImageSize roiSize, float dx, float dy, int scaleFactor);
VYX_API Status vyxiCopySubpix_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        float dx, float dy);
VYX_API Status vyxiCopySubpix_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                      float dx, float dy);
VYX_API Status vyxiCopySubpix_16u32f_C1R(const uint16_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         float dx, float dy);
VYX_API Status vyxiCopySubpix_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                      float dx, float dy);
/** @} */

/**
 * @name Window around a point
 * Fills the destination with a window centred on `point`, replicating the source's edges as far as needed. `pMin` and
 * `pMax` receive the first and last column and row whose four source pixels all exist; along an axis that has none, the
 * last is one less than the first. A coordinate that is not a number lies far to the left or above. The 16u form
 * truncates in rows above and below the source.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         a width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @{
 */
VYX_API Status vyxiCopySubpixIntersect_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize, uint8_t* pDst,
                                              int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                              ImagePoint* pMax);
VYX_API Status vyxiCopySubpixIntersect_8u16u_C1R_Sfs(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize,
                                                     uint16_t* pDst, int dstStep, ImageSize dstRoiSize,
                                                     ImagePoint32f point, ImagePoint* pMin, ImagePoint* pMax,
                                                     int scaleFactor);
VYX_API Status vyxiCopySubpixIntersect_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst,
                                                 int dstStep, ImageSize dstRoiSize, ImagePoint32f point,
                                                 ImagePoint* pMin, ImagePoint* pMax);
VYX_API Status vyxiCopySubpixIntersect_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoiSize, uint16_t* pDst,
                                               int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                               ImagePoint* pMax);
VYX_API Status vyxiCopySubpixIntersect_16u32f_C1R(const uint16_t* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst,
                                                  int dstStep, ImageSize dstRoiSize, ImagePoint32f point,
                                                  ImagePoint* pMin, ImagePoint* pMax);
VYX_API Status vyxiCopySubpixIntersect_32f_C1R(const float* pSrc, int srcStep, ImageSize srcRoiSize, float* pDst,
                                               int dstStep, ImageSize dstRoiSize, ImagePoint32f point, ImagePoint* pMin,
                                               ImagePoint* pMax);
/** @} */

/**
 * @name Line sampling
 * Copies the pixels nearest to the line from `pt1` to `pt2`, both included: one more than the larger of the distances
 * along x and y. Exact halves round toward `pt1`, so the way back is not always the same.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         the step does not cover a row
 * @retval StatusMisalignedStep  the step is not a multiple of the element size
 * @retval StatusOutOfRange      a point is outside the region
 * @{
 */
VYX_API Status vyxiSampleLine_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, uint8_t* pDst, ImagePoint pt1,
                                     ImagePoint pt2);
VYX_API Status vyxiSampleLine_8u_C3R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, uint8_t* pDst, ImagePoint pt1,
                                     ImagePoint pt2);
VYX_API Status vyxiSampleLine_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, uint16_t* pDst,
                                      ImagePoint pt1, ImagePoint pt2);
VYX_API Status vyxiSampleLine_16u_C3R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, uint16_t* pDst,
                                      ImagePoint pt1, ImagePoint pt2);
VYX_API Status vyxiSampleLine_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float* pDst, ImagePoint pt1,
                                      ImagePoint pt2);
VYX_API Status vyxiSampleLine_32f_C3R(const float* pSrc, int srcStep, ImageSize roiSize, float* pDst, ImagePoint pt1,
                                      ImagePoint pt2);
/** @} */

/** @} */

#endif
