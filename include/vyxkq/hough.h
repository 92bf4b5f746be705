/**
 * @file
 * The Hough transforms for lines and line segments.
 */
#ifndef VYXKQ_HOUGH_H
#define VYXKQ_HOUGH_H

#include "types.h"

/**
 * @defgroup hough Hough lines
 * Finds straight lines through the pixels of an image that are not 0.
 *
 * Each pixel votes, at every multiple of `delta.theta` from 0 to 3.14159, for its distance x cos(theta) + y sin(theta)
 * in steps of `delta.rho`. There are (2 (width + height) + 1) / `delta.rho` distances, centred on 0; with a coarse step
 * a vote can miss them all, and is then dropped. The angles that are voted on are summed in single precision, so they
 * drift slightly from the multiples that are reported, and the last angle is not a neighbour of the first.
 *
 * The steps are *too fine* if the number of angles or of distances exceeds 2147483647; for the two transforms that
 * report whole lines, and their size query, also if (width + height) / `delta.rho` reaches 2097152.
 *
 * The transforms for whole lines need the work buffer that vyxiHoughLineGetSize_8u_C1R() reports for the region, the
 * steps and the largest number of lines. The transform for segments needs a spec filled by
 * vyxiHoughProbLineInit_8u32f_C1R() and a buffer, both sized by vyxiHoughProbLineGetSize_8u_C1R().
 * @{
 */

/** The line x cos(theta) + y sin(theta) = rho, or a pair of steps in those two parameters. */
typedef struct ImagePointPolar {
  float rho;   /**< The signed distance from the region's first pixel. */
  float theta; /**< The angle of the normal, in radians. */
} ImagePointPolar;

/**
 * The work buffer of vyxiHoughLine_8u32f_C1R() and vyxiHoughLine_Region_8u32f_C1R().
 *
 * @retval StatusNullPointer       the result pointer is null
 * @retval StatusBadSize           the width or height is below 1
 * @retval StatusBadArgument       a step is not above 0, or is too fine; next, #StatusBadSize if `maxLineCount`, which
 *                                 is not otherwise tested here, takes the size below 1
 * @retval StatusWarnSizeOverflow  only the low 32 bits of the size are written, and the transforms will refuse
 */
VYX_API Status vyxiHoughLineGetSize_8u_C1R(ImageSize roiSize, ImagePointPolar delta, int maxLineCount, int* pBufSize);

/**
 * @name Lines
 * A line has more than `threshold` votes, more than its neighbours at the next lower distance and angle, and no fewer
 * than those at the next higher ones. The strongest come first; equals are in order of angle, then of distance.
 *
 * The region form counts only votes between the corners `region[0]` and `region[1]`, and **writes their angles back,
 * clamped to 0 .. 3.14159**. It votes in integers, so far from the origin a pixel can fall to the next distance.
 *
 * @retval StatusNullPointer       a pointer is null
 * @retval StatusBadStep           the source step is below 1; it is not compared with the width
 * @retval StatusBadSize           the width, the height or `maxLineCount` is below 1
 * @retval StatusBadArgument       a step is not above 0 or is too fine, `delta.rho` is above width + height,
 *                                 `delta.theta` is above 3.14159, or the threshold is below 1
 * @retval StatusEmptyRange        the corners are not in order, or hold a NaN; the count is set to 0
 * @retval StatusSizeOverflow      the size of the buffer does not fit 32 bits
 * @retval StatusWarnTooManyLines  there are more lines than the `maxLineCount` that were written
 * @{
 */
VYX_API Status vyxiHoughLine_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, ImagePointPolar delta,
                                       int threshold, ImagePointPolar* pLine, int maxLineCount, int* pLineCount,
                                       uint8_t* pBuffer);
VYX_API Status vyxiHoughLine_Region_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize,
                                              ImagePointPolar* pLine, ImagePointPolar region[2], int maxLineCount,
                                              int* pLineCount, ImagePointPolar delta, int threshold, uint8_t* pBuffer);
/** @} */

/** The steps and their table of sines and cosines, in the caller's memory. It serves regions of any size. */
typedef struct HoughProbLineSpec HoughProbLineSpec;

/**
 * The spec and the work buffer of vyxiHoughProbLine_8u32f_C1R().
 *
 * @retval StatusNullPointer   a result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   a step is not above 0, or is too fine
 * @retval StatusSizeOverflow  a size does not fit its result
 */
VYX_API Status vyxiHoughProbLineGetSize_8u_C1R(ImageSize roiSize, ImagePointPolar delta, int* pSpecSize, int* pBufSize);

/**
 * Fills the spec. `hint` is stored and has no effect.
 *
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadArgument   a step is not above 0, or is too fine
 * @retval StatusNullPointer   the spec is null
 * @retval StatusSizeOverflow  the spec's size does not fit 32 bits, as the size query also says
 */
VYX_API Status vyxiHoughProbLineInit_8u32f_C1R(ImageSize roiSize, ImagePointPolar delta, int hint,
                                               HoughProbLineSpec* pSpec);

/**
 * Finds line segments, and writes the two ends of each to `pLine`, which holds 2 * `maxLineCount` points.
 *
 * The pixels vote one by one, in a pseudo-random order that is the same in every call; distances are truncated, not
 * rounded. When a vote reaches `threshold`, its line is followed both ways from the pixel, across gaps of up to
 * `lineGap`, and the pixels on it are used up. If the ends are `lineLength` apart in x or in y the segment is written,
 * and each of its pixels takes a vote off all its lines, whether or not it has voted. The source step is not tested.
 *
 * @retval StatusNullPointer       a pointer is null
 * @retval StatusBadSize           the width or height is below 1
 * @retval StatusBadArgument       the threshold is below 1, the length or the gap is negative, or the spec's steps are
 *                                 not above 0 or are too fine for this region
 * @retval StatusSizeOverflow      the size query refuses the region
 * @retval StatusWarnTooManyLines  the search stopped at a segment that did not fit
 */
VYX_API Status vyxiHoughProbLine_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int threshold,
                                           int lineLength, int lineGap, ImagePoint* pLine, int maxLineCount,
                                           int* pLineCount, uint8_t* pBuffer, const HoughProbLineSpec* pSpec);

/** @} */

#endif
