/**
 * @file
 * Means, deviations, extremes and norms.
 */
#ifndef VYXKQ_STATISTICS_H
#define VYXKQ_STATISTICS_H

#include "types.h"

/**
 * @defgroup statistics Statistics and norms
 * Each function measures one channel over the selected pixels, and needs no buffer. A mask selects the pixels whose
 * byte is not zero. `coi`, the channel of interest, counts from 1.
 *
 * Integer sums are exact. Sums of 32f pixels, and of 16u squares in the L2 norms, are rounded in a fixed order, which
 * can depend on the size of the image and the alignment of its rows.
 *
 * All functions share these statuses. The 16u means, and the 16u and 32f norms of one image, test the mask's step after
 * the alignment of the source's.
 *
 * | In order | When |
 * |---|---|
 * | #StatusNullPointer | an image, the mask or a required result pointer is null |
 * | #StatusBadSize | the width or height is below 1 |
 * | #StatusBadStep | a step does not cover a row |
 * | #StatusMisalignedStep | a step is not a multiple of the element size |
 * | #StatusBadChannelOfInterest | `coi` is not 1, 2 or 3 |
 * @{
 */

/**
 * @name Mean
 * The sum divided by the count; 0 if nothing is selected.
 * @{
 */
VYX_API Status vyxiMean_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                double* pMean);
VYX_API Status vyxiMean_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                 ImageSize roiSize, int coi, double* pMean);
VYX_API Status vyxiMean_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                 ImageSize roiSize, double* pMean);
VYX_API Status vyxiMean_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                  ImageSize roiSize, int coi, double* pMean);
VYX_API Status vyxiMean_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                 double* pMean);
VYX_API Status vyxiMean_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                                  int coi, double* pMean);
/** @} */

/**
 * @name Mean and standard deviation
 * The deviation is that of the population; both are 0 if nothing is selected, and either pointer may be null. Sums are
 * multiplied by the reciprocal of the count, so a flat image can give a mean that is off in its last bit and a tiny
 * deviation. The 32f forms make a second pass, centred on the mean, when the deviation is small beside it.
 * @{
 */
VYX_API Status vyxiMean_StdDev_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, double* pMean,
                                      double* pStdDev);
VYX_API Status vyxiMean_StdDev_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                       ImageSize roiSize, double* pMean, double* pStdDev);
VYX_API Status vyxiMean_StdDev_8u_C3CR(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                                       double* pStdDev);
VYX_API Status vyxiMean_StdDev_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                        ImageSize roiSize, int coi, double* pMean, double* pStdDev);
VYX_API Status vyxiMean_StdDev_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, double* pMean,
                                       double* pStdDev);
VYX_API Status vyxiMean_StdDev_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                        ImageSize roiSize, double* pMean, double* pStdDev);
VYX_API Status vyxiMean_StdDev_16u_C3CR(const uint16_t* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                                        double* pStdDev);
VYX_API Status vyxiMean_StdDev_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                         ImageSize roiSize, int coi, double* pMean, double* pStdDev);
VYX_API Status vyxiMean_StdDev_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, double* pMean,
                                       double* pStdDev);
VYX_API Status vyxiMean_StdDev_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                        ImageSize roiSize, double* pMean, double* pStdDev);
VYX_API Status vyxiMean_StdDev_32f_C3CR(const float* pSrc, int srcStep, ImageSize roiSize, int coi, double* pMean,
                                        double* pStdDev);
VYX_API Status vyxiMean_StdDev_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                         ImageSize roiSize, int coi, double* pMean, double* pStdDev);
/** @} */

/**
 * @name Minimum and maximum
 * The extremes, and where each first occurs in raster order. Any of the four pointers may be null. The masked forms
 * return #StatusWarnEmptyMask, with zeros as results, if nothing is selected; also if all four pointers are null.
 *
 * **NaN pixels can hide a true extreme**, differently for each choice of outputs, and a location can then be (-1, 0) or
 * have the width as its column.
 * @{
 */
VYX_API Status vyxiMinMaxIndx_8u_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                                     ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                      ImageSize roiSize, float* pMin, float* pMax, ImagePoint* pMinAt,
                                      ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_8u_C3CR(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin,
                                      float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                       ImageSize roiSize, int coi, float* pMin, float* pMax, ImagePoint* pMinAt,
                                       ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_16u_C1R(const uint16_t* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                                      ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                       ImageSize roiSize, float* pMin, float* pMax, ImagePoint* pMinAt,
                                       ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_16u_C3CR(const uint16_t* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin,
                                       float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                        ImageSize roiSize, int coi, float* pMin, float* pMax, ImagePoint* pMinAt,
                                        ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float* pMin, float* pMax,
                                      ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                       ImageSize roiSize, float* pMin, float* pMax, ImagePoint* pMinAt,
                                       ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_32f_C3CR(const float* pSrc, int srcStep, ImageSize roiSize, int coi, float* pMin,
                                       float* pMax, ImagePoint* pMinAt, ImagePoint* pMaxAt);
VYX_API Status vyxiMinMaxIndx_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                        ImageSize roiSize, int coi, float* pMin, float* pMax, ImagePoint* pMinAt,
                                        ImagePoint* pMaxAt);
/** @} */

/**
 * @name Norms
 * `Inf` is the largest absolute value, `L1` the sum of the absolute values and `L2` the root of the sum of squares; 0
 * if nothing is selected. `NormDiff` measures src1 - src2, and `NormRel` divides that by the norm of src2. If that norm
 * is zero, the result is NaN or an infinity and the status #StatusWarnZeroDenominator.
 *
 * The 32f forms, except vyxiNorm_Inf_32f_C3CMR(), **multiply by the mask**: an infinity or NaN in a pixel that is not
 * selected can make the result NaN.
 * @{
 */
VYX_API Status vyxiNorm_Inf_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_Inf_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_Inf_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_Inf_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                      ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_Inf_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_Inf_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                      ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L1_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                   ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L1_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L1_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L1_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L1_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L1_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L2_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                   ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L2_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L2_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L2_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNorm_L2_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNorm_L2_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                     ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_Inf_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_Inf_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_Inf_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_Inf_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                          const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi,
                                          double* pNorm);
VYX_API Status vyxiNormDiff_Inf_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_Inf_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                          const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi,
                                          double* pNorm);
VYX_API Status vyxiNormDiff_L1_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L1_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_L1_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L1_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_L1_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L1_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_L2_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L2_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_L2_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L2_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormDiff_L2_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormDiff_L2_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_Inf_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_Inf_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_Inf_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_Inf_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_Inf_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_Inf_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                         const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L1_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                      const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L1_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L1_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L1_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L1_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L1_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L2_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                      const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L2_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L2_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L2_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
VYX_API Status vyxiNormRel_L2_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                       const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm);
VYX_API Status vyxiNormRel_L2_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                        const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm);
/** @} */

/** @} */

#endif
