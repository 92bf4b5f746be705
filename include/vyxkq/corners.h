/**
 * @file
 * Corner detection: eigenvalues, the Harris response, line suppression, FastN and peaks.
 */
#ifndef VYXKQ_CORNERS_H
#define VYXKQ_CORNERS_H

#include "types.h"

/**
 * @defgroup eigen Eigenvalue corner measures
 * A pixel's structure matrix [[a, b], [b, c]] holds the means of dx^2, dx dy and dy^2 over a square of side
 * `avgWindow`, 3 or 5. The derivatives have the side `apertureSize`, 3 or 5; Scharr only 3. Here the matrix is scaled
 * by 1 / 4080 for aperture 3 and 1 / 65280 for aperture 5, and for Scharr by another 0.6125, whatever the source type.
 *
 * Size the work buffer with the `GetBufferSize` query of the measure and the source type, then call; there is nothing
 * to initialise.
 *
 * The border is replicate, mirror or constant with any in-memory flags, or #BorderInMemory; the forms without one
 * replicate. Only the derivatives read the sides that are in memory. The products are always extended by the border's
 * kind: mirrored for #BorderInMemory, and **padded with `borderValue` itself** for #BorderConstant. `pDst` may be
 * `pSrc`; otherwise the images must not overlap.
 *
 * The image functions' statuses, in order:
 *
 * | Status | When |
 * |---|---|
 * | #StatusNullPointer | an image or the buffer is null |
 * | #StatusBadSize | the width or height is below 1 |
 * | #StatusBadStep | a step does not cover a row |
 * | #StatusMisalignedStep | a step is not a multiple of the element size |
 * | #StatusBadArgument | `kernType` is not an #EigenKernelType |
 * | #StatusBadSize | the aperture or the window is not accepted |
 * | #StatusBadBorder | the border type is not accepted |
 * @{
 */

/**
 * @name Buffer size
 * One buffer serves both measures and all kernel types of a source type.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1, or the aperture or window is neither 3 nor 5
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 * @{
 */
VYX_API Status vyxiMinEigenValGetBufferSize_8u32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow,
                                                      int* pBufferSize);
VYX_API Status vyxiMinEigenValGetBufferSize_32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow,
                                                    int* pBufferSize);
VYX_API Status vyxiEigenValsVecsGetBufferSize_8u32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow,
                                                        int* pBufferSize);
VYX_API Status vyxiEigenValsVecsGetBufferSize_32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow,
                                                      int* pBufferSize);
/** @} */

/**
 * @name The smaller eigenvalue
 * One float for each pixel.
 * @{
 */
VYX_API Status vyxiMinEigenVal_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer);
VYX_API Status vyxiMinEigenVal_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer);
VYX_API Status vyxiMinEigenValBorder_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, EigenKernelType kernType, int apertureSize,
                                               int avgWindow, BorderType borderType, uint8_t borderValue,
                                               uint8_t* pBuffer);
VYX_API Status vyxiMinEigenValBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                             ImageSize roiSize, EigenKernelType kernType, int apertureSize,
                                             int avgWindow, BorderType borderType, float borderValue, uint8_t* pBuffer);
/** @} */

/**
 * @name Eigenvalues and eigenvectors
 * Six floats for each pixel: the larger eigenvalue, the smaller, then x and y of the unit eigenvector of each, with y
 * pointing down. With t = 0.001 max(a, c):
 *
 * - If the determinant or min(a, c) is below t, all six are 0. The determinant grows with the square of the matrix and
 *   t does not, so faint corners count as degenerate too. A flat neighbourhood also gives zeros.
 * - Otherwise, if |b| is below t, the vectors are (0, 1) and (1, 0), **whichever of a and c is larger**.
 *
 * The vectors of #EigenKernelSobelNegX are mirrored in x against those of the other two types.
 * @{
 */
VYX_API Status vyxiEigenValsVecs_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                           ImageSize roiSize, EigenKernelType kernType, int apertureSize, int avgWindow,
                                           uint8_t* pBuffer);
VYX_API Status vyxiEigenValsVecs_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer);
VYX_API Status vyxiEigenValsVecsBorder_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep,
                                                 ImageSize roiSize, EigenKernelType kernType, int apertureSize,
                                                 int avgWindow, BorderType borderType, uint8_t borderValue,
                                                 uint8_t* pBuffer);
VYX_API Status vyxiEigenValsVecsBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, EigenKernelType kernType, int apertureSize,
                                               int avgWindow, BorderType borderType, float borderValue,
                                               uint8_t* pBuffer);
/** @} */

/** @} */

/**
 * @defgroup harris Harris response and line suppression
 * Both stand on the matrix [[a, b], [b, c]] of the means of dx^2, dx dy and dy^2 over a square of side `avgWindow`. An
 * even window reaches one pixel further right and down than left and up. The means are running sums in single
 * precision: a large gradient leaves its rounding error, and a NaN or an infinity itself, in pixels some way beyond its
 * windows.
 *
 * Size the work buffer with vyxiHarrisCornerGetBufferSize() or vyxiLineSuppressionGetBufferSize(), then call; there is
 * nothing to initialise.
 *
 * A side that is in memory is read as far as window and derivative reach together. On the other sides the source is
 * extended for the derivatives, and then the products by the same rule; #BorderConstant pads the products with 0.
 * Steps are not compared with the row.
 * @{
 */

/**
 * @name Buffer size
 * The two are the same, and serve every filter and border type. Line suppression takes #DataType8u.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadMaskSize   the mask is neither 3x3 nor 5x5
 * @retval StatusBadDataType   the source type is neither 8u nor 32f
 * @retval StatusChannelCount  the channel count is not 1
 * @retval StatusBadSize       the window is below 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 * @{
 */
VYX_API Status vyxiHarrisCornerGetBufferSize(ImageSize roiSize, MaskSizeCode maskSize, int avgWindow, DataType dataType,
                                             int numChannels, int* pBufferSize);
VYX_API Status vyxiLineSuppressionGetBufferSize(ImageSize roiSize, MaskSizeCode maskSize, int avgWindow,
                                                DataType dataType, int numChannels, int* pBufferSize);
/** @} */

/**
 * @name Harris response
 * dst = (a c - (k (a + c)^2 + b^2)) scale avgWindow^4, the response of the window's sums. The border is replicate,
 * mirror or constant with any in-memory flags, or #BorderInMemory. The images must not overlap.
 *
 * @retval StatusNullPointer     an image or the buffer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadFilterType   the filter is not a #GradientFilterType
 * @retval StatusBadMaskSize     the mask is not 3x3, nor 5x5 with Sobel
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusBadSize         the window is below 1
 * @retval StatusBadStep         a step is negative, or `srcStep` is 0 with Sobel or Scharr
 * @retval StatusInPlaceRefused  32f only: `pDst` is `pSrc`
 * @{
 */
VYX_API Status vyxiHarrisCorner_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                          GradientFilterType filterType, MaskSizeCode maskSize, int avgWindow, float k,
                                          float scale, BorderType borderType, uint8_t borderValue, uint8_t* pBuffer);
VYX_API Status vyxiHarrisCorner_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        GradientFilterType filterType, MaskSizeCode maskSize, int avgWindow, float k,
                                        float scale, BorderType borderType, float borderValue, uint8_t* pBuffer);
/** @} */

/**
 * Copies a feature image, but writes 0 where the source looks like a line: where (a + c)^2 > threshold (a c - b^2).
 *
 * The statuses are those of the Harris response, except that #BorderMirror is not accepted and #StatusInPlaceRefused
 * answers a `pDst` that is `pFeature`. A destination that overlaps the source is not refused, and its result is
 * unspecified.
 */
VYX_API Status vyxiLineSuppression_8u_C1R(const uint8_t* pSrc, int srcStep, const uint8_t* pFeature, int featureStep,
                                          uint8_t* pDst, int dstStep, ImageSize roiSize, GradientFilterType filterType,
                                          MaskSizeCode maskSize, int avgWindow, float threshold, BorderType borderType,
                                          uint8_t borderValue, uint8_t* pBuffer);

/** @} */

/**
 * @defgroup fastn FastN corners
 * A pixel is a corner when N contiguous pixels of the circle around it are all brighter than it, or all darker, by more
 * than a threshold. Its score is the lowest threshold at which it would be none. The radius is 1, 2, 3, 5, 7 or 9, for
 * circles of 8, 12, 16, 28, 40 or 52 pixels, and N is more than half of those and at most all.
 *
 * Size and fill a spec, size the buffer, detect into maps, and if a list is wanted convert them with the same spec.
 * @{
 */

/** The detector's parameters. Calls may share a filled one. */
typedef struct FastNSpec FastNSpec;

/** Bits of `option`. */
enum VYX_OF(int32_t) {
  FastNOrientation = 1, /**< Give each corner one of `orientationBins` directions, 1 to 64. */
  FastNSuppression = 2, /**< Drop a corner if one of its eight neighbours scores higher. Needs #FastNScore. */
  FastNCornerMap = 4,   /**< Write the corner map. Always required. */
  FastNScore = 0x20     /**< Write the score map. */
};

/** Parts of a byte of the corner map, which is 0 where there is no corner. */
enum VYX_OF(int32_t) {
  FastNCornerBinMask = 0x3F, /**< The orientation bin, or 0. */
  FastNCornerBright = 0x40,  /**< The arc is brighter than the centre. */
  FastNCornerDark = 0x80     /**< The arc is darker than the centre. */
};

/** One entry of a list of corners. */
typedef struct FastNCorner {
  int32_t x;    /**< Column in the maps. */
  int32_t y;    /**< Row in the maps. */
  int32_t type; /**< 1 for a dark arc, 0 for a bright one. */
  int32_t bin;  /**< The orientation bin; -1 without #FastNOrientation. */
  float angle;  /**< Where the bin starts, in degrees; -1 without #FastNOrientation. */
  float score;  /**< The score; -1 without #FastNScore. */
} FastNCorner;

/**
 * @name The spec
 * `srcSize` is the size of the whole source. The threshold is truncated; from 255 on, or as a NaN, it finds no corner.
 *
 * @retval StatusNullPointer   the last argument is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadThreshold  the threshold is negative
 * @retval StatusBadDataType   the type is not 8u
 * @retval StatusChannelCount  the channel count is not 1
 * @retval StatusBadArgument   the option is not accepted
 * @retval StatusOutOfRange    with #FastNOrientation, the number of bins is not 1 to 64
 * @retval StatusBadArgument   the radius is not accepted
 * @retval StatusOutOfRange    N does not suit the circle
 * @{
 */
VYX_API Status vyxiFastNGetSize(ImageSize srcSize, int circleRadius, int N, int orientationBins, int option,
                                DataType dataType, int nChannels, int* pSpecSize);
VYX_API Status vyxiFastNInit(ImageSize srcSize, int circleRadius, int N, int orientationBins, int option,
                             float threshold, DataType dataType, int nChannels, FastNSpec* pSpec);
/** @} */

/**
 * Reports the size of the detector's work buffer.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 */
VYX_API Status vyxiFastNGetBufferSize(const FastNSpec* pSpec, ImageSize dstRoiSize, int* pBufferSize);

/**
 * Detects the corners of a region of the source, and counts them. `pSrc` is the first pixel of the whole source. Pixels
 * whose circle leaves the source are no corners; corners just outside the region do suppress those inside.
 *
 * Only the part of the region that the source covers is written, and it **starts at the first pixel of the maps** even
 * if the offset is negative. `pScore` may be null without #FastNScore. Steps are not tested; no image may overlap
 * another.
 *
 * The orientation points to the brighter side of the circle: 0 is left, a quarter turn is down. An angle that rounds to
 * a full turn gets the bin `orientationBins` (modulo 64), one past the last.
 *
 * @retval StatusNullPointer        a pointer other than `pScore` is null; then, after the spec's type, channel count,
 *                                  size and option, `pScore` if #FastNScore is set
 * @retval StatusBadSize            the width or height is below 1
 * @retval StatusSpecMismatch       the spec was not filled by vyxiFastNInit()
 * @retval other                    a damaged spec gets the statuses of vyxiFastNInit(): for its type, channel count,
 *                                  size and option before the test of `pScore`, and for its radius and N after it
 * @retval StatusWarnRegionClipped  the region is not wholly inside the source; if it is wholly outside, nothing is
 *                                  written, not even the count
 */
VYX_API Status vyxiFastN_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pCorner, int cornerStep, uint8_t* pScore,
                                int scoreStep, int* pCount, ImagePoint srcRoiOffset, ImageSize dstRoiSize,
                                const FastNSpec* pSpec, uint8_t* pBuffer);

/**
 * Lists the first `maxCount` corners of the maps in raster order. `*pCount` is the number of all corners, which may be
 * more; so a `maxCount` of 0 sizes the list. Steps are not tested.
 *
 * @retval StatusNullPointer   a pointer other than `pScore` is null; then, after the spec's type, channel count and
 *                             option, `pScore` if #FastNScore is set
 * @retval StatusBadSize       the width or height is below 1, or `maxCount` is negative
 * @retval StatusSpecMismatch  the spec was not filled by vyxiFastNInit()
 * @retval other               a damaged spec gets the statuses of vyxiFastNInit() for its type, channel count and
 *                             option
 */
VYX_API Status vyxiFastN2DToVec_8u(const uint8_t* pCorner, int cornerStep, const uint8_t* pScore, int scoreStep,
                                   FastNCorner* pDst, ImageSize roiSize, int maxCount, int* pCount,
                                   const FastNSpec* pSpec);

/** @} */

/**
 * @defgroup peaks Peaks
 * A pixel whose magnitude exceeds the threshold is a peak if it is positive and no neighbour is higher, or if it is not
 * positive and no neighbour is lower. So all pixels of a plateau are peaks. Floats within 2^-126 count as equal. NaNs,
 * infinities and the integer -2147483648 are never peaks; the effect of a NaN on its neighbours is unspecified.
 * @{
 */

/**
 * @name Buffer size
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width is below 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 * @{
 */
VYX_API Status vyxiFindPeaks3x3GetBufferSize_32s_C1R(int roiWidth, int* pBufferSize);
VYX_API Status vyxiFindPeaks3x3GetBufferSize_32f_C1R(int roiWidth, int* pBufferSize);
/** @} */

/**
 * @name Search
 * Lists peaks in raster order, leaving out `border` pixels along each side. `norm` is #NormInf for eight neighbours or
 * #NormL1 for four. `*pPeakCount` is the number written: a full list ends the search, and is a success.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width, height, `maxPeakCount` or `border` is below 1, or `border` exceeds half the
 *                               shorter side
 * @retval StatusBadStep         the step does not cover a row
 * @retval StatusMisalignedStep  the step is not a multiple of 4
 * @retval StatusBadArgument     `norm` is neither of the two
 * @{
 */
VYX_API Status vyxiFindPeaks3x3_32s_C1R(const int32_t* pSrc, int srcStep, ImageSize roiSize, int32_t threshold,
                                        ImagePoint* pPeak, int maxPeakCount, int* pPeakCount, NormType norm, int border,
                                        uint8_t* pBuffer);
VYX_API Status vyxiFindPeaks3x3_32f_C1R(const float* pSrc, int srcStep, ImageSize roiSize, float threshold,
                                        ImagePoint* pPeak, int maxPeakCount, int* pPeakCount, NormType norm, int border,
                                        uint8_t* pBuffer);
/** @} */

/** @} */

#endif
