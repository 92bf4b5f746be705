/**
 * @file
 * Motion analysis: frame differences, accumulators, motion history and a background model.
 */
#ifndef VYXKQ_MOTION_H
#define VYXKQ_MOTION_H

#include "types.h"

/**
 * @defgroup motion Motion analysis
 * Frame differences, accumulators and the motion history work pixel by pixel within the region: they need no buffer,
 * take no border, and have nothing to initialise. The background model keeps a state, which the caller sizes and
 * initialises.
 * @{
 */

/**
 * @name Absolute difference
 * dst = |src1 - src2| or |src - value|, exact for the integer types, whose `value` is first limited to their range. In
 * 32f a difference of -0.0 or NaN is passed on unchanged. The destination may be a source; where images overlap
 * otherwise, pixels are taken one at a time in raster order.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @{
 */
VYX_API Status vyxiAbsDiff_8u_C1R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, uint8_t* pDst,
                                  int dstStep, ImageSize roiSize);
VYX_API Status vyxiAbsDiff_8u_C3R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, uint8_t* pDst,
                                  int dstStep, ImageSize roiSize);
VYX_API Status vyxiAbsDiff_16u_C1R(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                   uint16_t* pDst, int dstStep, ImageSize roiSize);
VYX_API Status vyxiAbsDiff_32f_C1R(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, float* pDst,
                                   int dstStep, ImageSize roiSize);
VYX_API Status vyxiAbsDiffC_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                   int value);
VYX_API Status vyxiAbsDiffC_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                    int value);
VYX_API Status vyxiAbsDiffC_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    float value);
/** @} */

/**
 * @name Accumulators
 * Add a frame, its square or the product of two frames to a 32f image, or move that image toward a frame:
 * acc = (src - acc) * alpha + acc. vyxiAddWeighted_32f_C1R() writes (src1 - src2) * alpha + src2 to a third image. Each
 * operation is rounded to single precision. Where images overlap, pixels are taken one at a time in raster order.
 *
 * A mask does not skip pixels but **multiplies by zero**. So under a zero mask byte -0.0 becomes +0.0, and an infinity
 * or NaN in a 32f source (or in the accumulator of a weighted average) leaves NaN.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size; for a 16u source this is tested before
 *                               the mask's and the accumulator's steps are looked at
 * @{
 */
VYX_API Status vyxiAdd_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAdd_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                   int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAdd_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                   ImageSize roiSize);
VYX_API Status vyxiAdd_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAdd_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                 int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddSquare_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                        ImageSize roiSize);
VYX_API Status vyxiAddSquare_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                         float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddSquare_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                         ImageSize roiSize);
VYX_API Status vyxiAddSquare_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                          float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddSquare_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                      ImageSize roiSize);
VYX_API Status vyxiAddSquare_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                       float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddProduct_8u32f_C1IR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                         float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddProduct_8u32f_C1IMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                          const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep,
                                          ImageSize roiSize);
VYX_API Status vyxiAddProduct_16u32f_C1IR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                          float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddProduct_16u32f_C1IMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                           const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep,
                                           ImageSize roiSize);
VYX_API Status vyxiAddProduct_32f_C1IR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                       float* pSrcDst, int srcDstStep, ImageSize roiSize);
VYX_API Status vyxiAddProduct_32f_C1IMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep,
                                        ImageSize roiSize);
VYX_API Status vyxiAddWeighted_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                          ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                           float* pSrcDst, int srcDstStep, ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                           ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                            float* pSrcDst, int srcDstStep, ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                        ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                         float* pSrcDst, int srcDstStep, ImageSize roiSize, float alpha);
VYX_API Status vyxiAddWeighted_32f_C1R(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, float* pDst,
                                       int dstStep, ImageSize roiSize, float alpha);
/** @} */

/**
 * @name Motion history
 * Writes `stamp` into the history wherever the silhouette is not zero, and elsewhere clears values below
 * stamp - duration. With that limit exactly +0.0, the integer forms turn a -0.0 near either end of a row into +0.0.
 *
 * @retval StatusNullPointer     an image pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusOutOfRange      the duration is negative
 * @{
 */
VYX_API Status vyxiUpdateMotionHistory_8u32f_C1IR(const uint8_t* pSil, int silStep, float* pMhi, int mhiStep,
                                                  ImageSize roiSize, float stamp, float duration);
VYX_API Status vyxiUpdateMotionHistory_16u32f_C1IR(const uint16_t* pSil, int silStep, float* pMhi, int mhiStep,
                                                   ImageSize roiSize, float stamp, float duration);
VYX_API Status vyxiUpdateMotionHistory_32f_C1IR(const float* pSil, int silStep, float* pMhi, int mhiStep,
                                                ImageSize roiSize, float stamp, float duration);
/** @} */

/** The parameters of the background model. Distances are squared, and in units of a component's variance. */
typedef struct FgmmParams {
  uint32_t historyLength;    /**< The automatic rate is 1 / min(2 * frame number, this); 0 counts as 1. */
  uint32_t componentCount;   /**< Components in use for each pixel. The initialiser ignores it and uses them all. */
  float initialVariance;     /**< The variance of a new component. */
  float minVariance;         /**< The lower bound of an updated variance. */
  float maxVariance;         /**< The upper bound of an updated variance. */
  float backgroundThreshold; /**< The distance within which a background component explains a pixel. */
  float backgroundWeight;    /**< The heaviest components are background until their weights add up to this. */
  float matchThreshold;      /**< The distance within which a pixel updates a component. */
  float pruneFactor;         /**< Each frame drains this times the rate from every weight; smaller weights become 0. */
  uint8_t shadowLabel;       /**< The mask value of a shadow. */
  uint8_t shadowEnabled;     /**< Nonzero to look for shadows. */
  float shadowMinRatio;      /**< The darkest a shadow can be, as a share of the background's brightness. */
} FgmmParams;

/**
 * @name Background model
 * Models each pixel of a colour video as a mixture of Gaussians. Size the state, initialise it, then feed it frames of
 * that size. The state points into itself and cannot be moved.
 *
 * vyxiFGMMForeground_8u_C3R() updates the model and writes a one-channel mask: 0 for background, 255 for foreground, or
 * the shadow label. A non-null `pModel` replaces the parameters. A negative or NaN `learningRate` asks for the
 * automatic rate, which the first frame always uses. vyxiFGMMBackground_8u_C3R() writes the weighted mean of each
 * pixel's background components, and only reads the state.
 *
 * The shadow test sees a component that has just been created, so with shadows enabled the first frame is all shadow
 * except where it is black. Pixels are updated in groups of four, and the last width % 4 by slightly different rules,
 * so a pixel's result can depend on its column and on the rest of its group. Steps are only tested for being positive.
 *
 * @retval StatusNullPointer   a pointer is null, other than the update's `pModel`
 * @retval StatusBadStep       a step is below 1
 * @retval StatusBadSize       the width or height is below 1, or the frame has more pixels than the state
 * @retval StatusBadArgument   `maxComponents` is not 1 to 255, or the update's `componentCount` is not 1 to the
 *                             state's `maxComponents`
 * @retval StatusSizeOverflow  the state would exceed 2147483647 bytes
 * @{
 */
VYX_API Status vyxiFGMMGetBufferSize_8u_C3R(ImageSize roiSize, int maxComponents, int* pBufferSize);
VYX_API Status vyxiFGMMInit_8u_C3R(ImageSize roiSize, int maxComponents, const FgmmParams* pModel, uint8_t* pState);
VYX_API Status vyxiFGMMForeground_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                         ImageSize roiSize, uint8_t* pState, const FgmmParams* pModel,
                                         double learningRate);
VYX_API Status vyxiFGMMBackground_8u_C3R(uint8_t* pDst, int dstStep, ImageSize roiSize, const uint8_t* pState);
/** @} */

/** @} */

#endif
