/**
 * @file
 * Pyramidal Lucas-Kanade optical flow.
 */
#ifndef VYXKQ_OPTICAL_FLOW_H
#define VYXKQ_OPTICAL_FLOW_H

#include "pyramid.h"

/**
 * @defgroup optical_flow Optical flow
 * Follows points from one image to another by matching square windows, from a coarse level of their pyramids down to
 * level 0. Size with vyxiOpticalFlowPyrLKGetSize(), fill the state with an initialiser, then track.
 * @{
 */

/** The tracker's settings and work memory, in the caller's memory. It serves one call at a time. */
typedef struct OpticalFlowPyrLKState OpticalFlowPyrLKState;

/**
 * @name Size query and initialisers
 * Levels that are narrower and lower than `roiSize` are differentiated whole, once for all points, and the others
 * window by window; the size of level 0 is the usual choice. `hint` has no effect.
 *
 * @retval StatusBadSize       the window size, width or height is below 1
 * @retval StatusBadDataType   the type is not 8u, 16u or 32f
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiOpticalFlowPyrLKGetSize(int winSize, ImageSize roiSize, DataType dataType, int hint,
                                           int* pStateSize);
VYX_API Status vyxiOpticalFlowPyrLKInit_8u_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize,
                                               int hint, uint8_t* pStateBuf);
VYX_API Status vyxiOpticalFlowPyrLKInit_16u_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize,
                                                int hint, uint8_t* pStateBuf);
VYX_API Status vyxiOpticalFlowPyrLKInit_32f_C1R(OpticalFlowPyrLKState** ppState, ImageSize roiSize, int winSize,
                                                int hint, uint8_t* pStateBuf);
/** @} */

/**
 * @name Tracker
 * `pPrev` holds positions in the first image, and `pNext`, another array, estimates in the second, which are refined in
 * place; both are on level 0. The pyramids need images and steps for levels 0 to `maxLev`. The sizes of the first serve
 * both.
 *
 * On each level a point is refined until a step is shorter than `threshold`, in pixels of that level, or for `maxIter`
 * steps, which also counts as success. A step that undoes the one before is taken only halfway, and is the last.
 *
 * A point that reaches level 0 gets status 0, and as its error the root mean square difference of the windows before
 * the last step.
 *
 * A point is lost on a level whose image or step is unusable, or where its windows have no texture, hold values that
 * are not finite, or lie outside the image. It gets that level plus 1 as its status and an error of 0. If its windows
 * have no part inside both images, `pNext` receives the estimate at that moment; otherwise it keeps the caller's, or
 * that of the last level that was differentiated whole.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       `numFeat` is below 1, or the window size is not the state's
 * @retval StatusBadArgument   `maxLev` or `threshold` is negative, or `maxIter` is below 1
 * @retval StatusBadArgument   `maxLev` is above either pyramid's `level`, or above 126
 * @retval StatusSpecMismatch  the state was made for a type that needs less memory: 8u least, 16u most
 * @{
 */
VYX_API Status vyxiOpticalFlowPyrLK_8u_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2,
                                           const ImagePoint32f* pPrev, ImagePoint32f* pNext, int8_t* pStatus,
                                           float* pError, int numFeat, int winSize, int maxLev, int maxIter,
                                           float threshold, OpticalFlowPyrLKState* pState);
VYX_API Status vyxiOpticalFlowPyrLK_16u_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2,
                                            const ImagePoint32f* pPrev, ImagePoint32f* pNext, int8_t* pStatus,
                                            float* pError, int numFeat, int winSize, int maxLev, int maxIter,
                                            float threshold, OpticalFlowPyrLKState* pState);
VYX_API Status vyxiOpticalFlowPyrLK_32f_C1R(const PyramidRecord* pPyr1, const PyramidRecord* pPyr2,
                                            const ImagePoint32f* pPrev, ImagePoint32f* pNext, int8_t* pStatus,
                                            float* pError, int numFeat, int winSize, int maxLev, int maxIter,
                                            float threshold, OpticalFlowPyrLKState* pState);
/** @} */

/** @} */

#endif
