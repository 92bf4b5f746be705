/**
 * @file
 * Lens undistortion.
 */
#ifndef VYXKQ_GEOMETRY_H
#define VYXKQ_GEOMETRY_H

#include "types.h"

/**
 * @defgroup geometry Lens undistortion
 * A camera has focal lengths fx and fy and a principal point (cx, cy), all in pixels, radial coefficients k1 and k2,
 * and tangential ones p1 and p2. With u = (x - cx) / fx, v = (y - cy) / fy and r2 = u^2 + v^2, pixel (x, y) of the
 * corrected image shows the distorted image at
 *
 *     cx + fx (u (1 + k1 r2 + k2 r2^2) + 2 p1 u v + p2 (r2 + 2 u^2)),
 *     cy + fy (v (1 + k1 r2 + k2 r2^2) + 2 p2 u v + p1 (r2 + 2 v^2)).
 *
 * Parameters that are NaN or infinite are no error.
 * @{
 */

/**
 * Reports the size of the optional buffer.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 */
VYX_API Status vyxiUndistortGetSize(ImageSize roiSize, int* pBufferSize);

/**
 * @name Radial undistortion
 * Samples the source bilinearly at each pixel's position. **A pixel whose position is outside is not written**, and the
 * source's last column and row count as outside: fill the destination first. The images must not overlap.
 *
 * The arithmetic is single precision, rounded toward zero except in the lens's constants, which round to nearest;
 * integer results then round halves up. The caller's rounding mode changes nothing and is restored. `pBuffer` may be
 * null, or come from vyxiUndistortGetSize(). Passing one selects another order of operations, which can change the last
 * bits.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     a focal length is zero
 * @{
 */
VYX_API Status vyxiUndistortRadial_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, float fx, float fy, float cx, float cy, float k1, float k2,
                                          uint8_t* pBuffer);
VYX_API Status vyxiUndistortRadial_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, float fx, float fy, float cx, float cy, float k1, float k2,
                                          uint8_t* pBuffer);
VYX_API Status vyxiUndistortRadial_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, float fx, float fy, float cx, float cy, float k1,
                                           float k2, uint8_t* pBuffer);
VYX_API Status vyxiUndistortRadial_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, float fx, float fy, float cx, float cy, float k1,
                                           float k2, uint8_t* pBuffer);
VYX_API Status vyxiUndistortRadial_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           float fx, float fy, float cx, float cy, float k1, float k2,
                                           uint8_t* pBuffer);
VYX_API Status vyxiUndistortRadial_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           float fx, float fy, float cx, float cy, float k1, float k2,
                                           uint8_t* pBuffer);
/** @} */

/**
 * Writes each pixel's position in the distorted image to two maps, in single precision rounded to nearest whatever
 * the caller's rounding mode. `pBuffer` may be null, and changes nothing. The statuses are those of the radial
 * undistortion.
 */
VYX_API Status vyxiCreateMapCameraUndistort_32f_C1R(float* pXMap, int xMapStep, float* pYMap, int yMapStep,
                                                    ImageSize roiSize, float fx, float fy, float cx, float cy, float k1,
                                                    float k2, float p1, float p2, uint8_t* pBuffer);

/** @} */

#endif
