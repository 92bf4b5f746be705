/**
 * @file
 * Inpainting.
 */
#ifndef VYXKQ_INPAINT_H
#define VYXKQ_INPAINT_H

#include "types.h"

/**
 * @defgroup inpaint Inpainting
 * Replaces the damaged pixels of an image, those where a mask is not zero, one at a time by a weighted mean of the
 * known pixels within a radius. A filled pixel is known to those that follow.
 *
 * The order is that of a distance map, smallest first and ties in raster order; vyxiFastMarching_8u32f_C1R() makes a
 * suitable one from the mask. Ask for the sizes, initialise a state from mask and map, then repair any number of
 * images.
 * @{
 */

/** How the known pixels are weighted. */
typedef uint32_t InpaintMethod;
/** Values of #InpaintMethod. */
enum VYX_OF(InpaintMethod) {
  InpaintDistanceWeighted = 0, /**< Favours those that lie along the gradient of the distance map. */
  InpaintIsophoteWeighted = 1  /**< Favours those whose line of equal brightness points at the pixel. */
};

/** The analysed mask and map, with room to work in. It serves one call at a time. */
typedef struct InpaintState InpaintState;

/**
 * Reports the sizes of the state and the buffer for this very mask. For an empty mask the buffer size is 0.
 *
 * @retval StatusNullPointer   the mask is null; then, after the size, a result pointer
 * @retval StatusBadStep       the step does not cover a row
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   the radius is below 1 or NaN, or `flags` is no #InpaintMethod
 * @retval StatusNumChannels   `channels` is neither 1 nor 3
 * @retval StatusSizeOverflow  a size exceeds 2147483647
 */
VYX_API Status vyxiInpaintGetSize(const uint8_t* pMask, int maskStep, ImageSize roiSize, float radius,
                                  InpaintMethod flags, int channels, int* pStateSize, int* pBufferSize);

/**
 * @name Initialisers
 * Fill a state in `pStateBuf` and store its address in `*ppState`. The state keeps its own copies of mask and map.
 *
 * The mask alone says which pixels are filled. For their order, a distance that is not positive counts as 0. A NaN in
 * the map is read as 0, and an infinity as the largest float of its sign.
 *
 * @retval StatusNullPointer     the mask is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         `maskStep` does not cover a row
 * @retval StatusNullPointer     the map or `ppState` is null
 * @retval StatusBadStep         `distStep` does not cover a row
 * @retval StatusMisalignedStep  `distStep` is not a multiple of 4
 * @retval StatusNullPointer     `pStateBuf` is null, or `pBuffer` is and the mask is not empty
 * @retval StatusBadArgument     the radius is below 1 or NaN, or `flags` is no #InpaintMethod
 * @retval StatusSizeOverflow    the size of the state or the buffer exceeds 2147483647
 * @{
 */
VYX_API Status vyxiInpaintInit_8u_C1R(InpaintState** ppState, const float* pDist, int distStep, const uint8_t* pMask,
                                      int maskStep, ImageSize roiSize, float radius, InpaintMethod flags,
                                      uint8_t* pStateBuf, uint8_t* pBuffer);
VYX_API Status vyxiInpaintInit_8u_C3R(InpaintState** ppState, const float* pDist, int distStep, const uint8_t* pMask,
                                      int maskStep, ImageSize roiSize, float radius, InpaintMethod flags,
                                      uint8_t* pStateBuf, uint8_t* pBuffer);
/** @} */

/**
 * @name Repair
 * Copy the source to the destination and fill its damaged pixels. The two are either apart or the very same.
 *
 * Closer to the image's edge than the radius, the radius is rounded down and the weights differ slightly. Where the
 * weights all but vanish, a pixel gets the mean of those of its four neighbours that are known. One with nothing known
 * around it gets 0. #InpaintDistanceWeighted then moves each mean, by at most the root of 2, along the image's slopes
 * near the pixel. It estimates a slope as twice the difference of the two neighbours where both are known, but as a
 * plain difference where only one is, so that the two kinds count four to one.
 *
 * @retval StatusNullPointer  an image or the state is null
 * @retval StatusBadSize      the size is not the one that the state was initialised with
 * @retval StatusBadStep      a step does not cover a row
 * @retval StatusNullPointer  the buffer is null and the mask is not empty
 * @retval StatusNumChannels  the state was initialised for the other channel count
 * @{
 */
VYX_API Status vyxiInpaint_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  InpaintState* pState, uint8_t* pBuffer);
VYX_API Status vyxiInpaint_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  InpaintState* pState, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
