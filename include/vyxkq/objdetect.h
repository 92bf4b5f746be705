/**
 * @file
 * Integral images and Haar classifiers.
 */
#ifndef VYXKQ_OBJDETECT_H
#define VYXKQ_OBJDETECT_H

#include "types.h"

/**
 * @defgroup objdetect Integral images and Haar classifiers
 * To run a cascade: build the integral and squared-integral images, take the windows' standard deviations from them as
 * the norm image, and apply the stages one after another to one mask of candidate windows. Nothing works in place, and
 * 32s sums wrap silently.
 * @{
 */

/**
 * @name Upright integral images
 * Each output has width + 1 columns and height + 1 rows. Element (X, Y) is `val` plus the sum of the pixels left of
 * column X and above row Y; in the squared image, `valSqr` plus the sum of their squares.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @{
 */
VYX_API Status vyxiIntegral_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize);
VYX_API Status vyxiIntegral_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                      float val);
VYX_API Status vyxiIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, ImageSize roiSize,
                                      int32_t val);
VYX_API Status vyxiSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, double* pSqr,
                                            int sqrStep, ImageSize roiSize, float val, double valSqr);
VYX_API Status vyxiSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, double* pSqr,
                                            int sqrStep, ImageSize roiSize, int32_t val, double valSqr);
VYX_API Status vyxiSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep, int32_t* pSqr,
                                         int sqrStep, ImageSize roiSize, int32_t val, int32_t valSqr);
/** @} */

/**
 * @name Tilted integral images
 * Each output has width + 2 columns and height + 2 rows, of which the first two hold the offset. Element (X, Y) adds
 * the triangle that has source pixels X - 1 and X of row Y - 2 as its tip and widens upward at 45 degrees. Column 0
 * leaves out its tip, and the elements built on it inherit the difference, which cancels in every four-corner sum. The
 * statuses are those of the upright images.
 * @{
 */
VYX_API Status vyxiTiltedIntegral_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                            ImageSize roiSize, float val);
VYX_API Status vyxiTiltedIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                            ImageSize roiSize, int32_t val);
VYX_API Status vyxiTiltedSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                                  double* pSqr, int sqrStep, ImageSize roiSize, float val,
                                                  double valSqr);
VYX_API Status vyxiTiltedSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                                  double* pSqr, int sqrStep, ImageSize roiSize, int32_t val,
                                                  double valSqr);
VYX_API Status vyxiTiltedSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                               int32_t* pSqr, int sqrStep, ImageSize roiSize, int32_t val,
                                               int32_t valSqr);
/** @} */

/**
 * @name Standard deviation of a rectangle
 * For each position (px, py) of the region, the standard deviation of the pixels in `rect`, from an integral image and
 * a squared one. An upright rectangle starts at (px + x, py + y). A tilted one has its top corner at element
 * (px + x - y, py + x + y), and reaches `width` steps down to the right and `height` steps down to the left.
 *
 * **The images must hold every corner at every position**; a tilted corner can lie left of the pointers passed. The
 * variance is a difference of rounded means, so a flat window may give a small result other than 0; the upright 32s32f
 * form, which rounds each squared corner to single precision, is the coarsest. The 32s forms multiply by
 * 2^-scaleFactor (its magnitude taken modulo 32) and round halves up.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row, which for the sources includes the rectangle's reach
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadSize         the rectangle is empty or has a negative coordinate
 * @{
 */
VYX_API Status vyxiRectStdDev_32f_C1R(const float* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst,
                                      int dstStep, ImageSize roiSize, ImageRect rect);
VYX_API Status vyxiRectStdDev_32s32f_C1R(const int32_t* pSrc, int srcStep, const double* pSqr, int sqrStep, float* pDst,
                                         int dstStep, ImageSize roiSize, ImageRect rect);
VYX_API Status vyxiRectStdDev_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pSqr, int sqrStep,
                                         int32_t* pDst, int dstStep, ImageSize roiSize, ImageRect rect,
                                         int scaleFactor);
VYX_API Status vyxiTiltedRectStdDev_32f_C1R(const float* pSrc, int srcStep, const double* pSqr, int sqrStep,
                                            float* pDst, int dstStep, ImageSize roiSize, ImageRect rect);
VYX_API Status vyxiTiltedRectStdDev_32s32f_C1R(const int32_t* pSrc, int srcStep, const double* pSqr, int sqrStep,
                                               float* pDst, int dstStep, ImageSize roiSize, ImageRect rect);
VYX_API Status vyxiTiltedRectStdDev_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pSqr, int sqrStep,
                                               int32_t* pDst, int dstStep, ImageSize roiSize, ImageRect rect,
                                               int scaleFactor);
/** @} */

/** One stage of a cascade, in the caller's memory. It points into itself and cannot be moved. */
typedef struct HaarClassifierState HaarClassifierState;

/**
 * @name Building a stage
 * A stage has `length` features. Feature i owns the next `pRectCounts[i]` rectangles and weights, and element i of the
 * other arrays. The `Tilted` initialisers turn every rectangle by 45 degrees about its top corner (x, y).
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the length, a count, or the query's width or height is below 1
 * @retval StatusBadDataType   the type is not 32s or 32f
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 * @retval StatusBadArgument   a rectangle is empty, has a negative coordinate or, tilted, a height above x + 1; the
 *                             state is then partly written and must not be used
 * @{
 */
VYX_API Status vyxiHaarClassifierGetSize(DataType dataType, ImageSize roiSize, const int* pRectCounts, int length,
                                         int* pSize);
VYX_API Status vyxiHaarClassifierInit_32f(HaarClassifierState* pState, const ImageRect* pRects, const float* pWeights,
                                          const float* pThresholds, const float* pValuesBelow,
                                          const float* pValuesAbove, const int* pRectCounts, int length);
VYX_API Status vyxiHaarClassifierInit_32s(HaarClassifierState* pState, const ImageRect* pRects, const int32_t* pWeights,
                                          const int32_t* pThresholds, const int32_t* pValuesBelow,
                                          const int32_t* pValuesAbove, const int* pRectCounts, int length);
VYX_API Status vyxiTiltedHaarClassifierInit_32f(HaarClassifierState* pState, const ImageRect* pRects,
                                                const float* pWeights, const float* pThresholds,
                                                const float* pValuesBelow, const float* pValuesAbove,
                                                const int* pRectCounts, int length);
VYX_API Status vyxiTiltedHaarClassifierInit_32s(HaarClassifierState* pState, const ImageRect* pRects,
                                                const int32_t* pWeights, const int32_t* pThresholds,
                                                const int32_t* pValuesBelow, const int32_t* pValuesAbove,
                                                const int* pRectCounts, int length);
/** @} */

/**
 * @name Tilting some features
 * Turns the features of an upright stage whose byte in `pMask` is not zero: about each rectangle's top-left corner if
 * `fromTop` is not zero, otherwise about its bottom-left. The new corners are not tested and may lie outside the
 * window.
 *
 * @retval StatusNullPointer  a pointer is null
 * @retval StatusBadArgument  the stage already has tilted features
 * @{
 */
VYX_API Status vyxiTiltHaarFeatures_32f(const uint8_t* pMask, int fromTop, HaarClassifierState* pState);
VYX_API Status vyxiTiltHaarFeatures_32s(const uint8_t* pMask, int fromTop, HaarClassifierState* pState);
/** @} */

/**
 * @name The window of a stage
 * How far right and how far down the stage's rectangles reach.
 *
 * @retval StatusNullPointer  a pointer is null
 * @{
 */
VYX_API Status vyxiGetHaarClassifierSize_32f(const HaarClassifierState* pState, ImageSize* pSize);
VYX_API Status vyxiGetHaarClassifierSize_32s(const HaarClassifierState* pState, ImageSize* pSize);
/** @} */

/**
 * @name Applying a stage
 * Evaluates the stage at each position whose mask byte is not zero. A feature votes its value below if its weighted sum
 * of rectangles is less than its threshold times the position's norm, and its value above otherwise. If the votes add
 * up to less than `threshold` the mask byte is cleared. `pPositive` receives the number of survivors.
 *
 * The `Mixed` forms read tilted features from the tilted image, with (1, 1) added to their corners; the others read
 * every feature from the upright one. **The images must hold every corner at every position**, candidate or not. The
 * 32s forms take a 32s stage and shift each feature sum left by -scaleFactor (modulo 64); the others take a 32f stage.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover the region's width
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the scale factor is positive
 * @retval StatusNullPointer     the state is zeroed, not initialised (not tested by the `Mixed` forms)
 * @{
 */
VYX_API Status vyxiApplyHaarClassifier_32f_C1R(const float* pSrc, int srcStep, const float* pNorm, int normStep,
                                               uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                               float threshold, HaarClassifierState* pState);
VYX_API Status vyxiApplyHaarClassifier_32s32f_C1R(const int32_t* pSrc, int srcStep, const float* pNorm, int normStep,
                                                  uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                                  float threshold, HaarClassifierState* pState);
VYX_API Status vyxiApplyHaarClassifier_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pNorm, int normStep,
                                                  uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                                  int32_t threshold, HaarClassifierState* pState, int scaleFactor);
VYX_API Status vyxiApplyMixedHaarClassifier_32f_C1R(const float* pSrc, int srcStep, const float* pTilted,
                                                    int tiltedStep, const float* pNorm, int normStep, uint8_t* pMask,
                                                    int maskStep, ImageSize roiSize, int* pPositive, float threshold,
                                                    const HaarClassifierState* pState);
VYX_API Status vyxiApplyMixedHaarClassifier_32s32f_C1R(const int32_t* pSrc, int srcStep, const int32_t* pTilted,
                                                       int tiltedStep, const float* pNorm, int normStep, uint8_t* pMask,
                                                       int maskStep, ImageSize roiSize, int* pPositive, float threshold,
                                                       const HaarClassifierState* pState);
VYX_API Status vyxiApplyMixedHaarClassifier_32s_C1RSfs(const int32_t* pSrc, int srcStep, const int32_t* pTilted,
                                                       int tiltedStep, const int32_t* pNorm, int normStep,
                                                       uint8_t* pMask, int maskStep, ImageSize roiSize, int* pPositive,
                                                       int32_t threshold, const HaarClassifierState* pState,
                                                       int scaleFactor);
/** @} */

/** @} */

#endif
