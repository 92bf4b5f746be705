/**
 * @file
 * Watershed and gradient segmentation, and the boundaries of segments.
 */
#ifndef VYXKQ_WATERSHED_H
#define VYXKQ_WATERSHED_H

#include "types.h"

/**
 * @defgroup watershed Segmentation from markers
 * Grows the non-zero pixels of a marker image, the seeds, over its zero pixels, in place. Labels are not renumbered,
 * and the result is fully determined, ties included. The source is only read. Only the pixels of the region take part:
 * there is no border.
 * @{
 */

/** A method OR-ed with a line rule. Other bits are ignored. */
typedef int32_t WatershedFlags;
/** Bits of #WatershedFlags. */
enum VYX_OF(WatershedFlags) {
  WatershedByQueue = 1,    /**< Flood level by level, first in first out. Wins over #WatershedByDistance. */
  WatershedByDistance = 2, /**< Flood by raster sweeps; within a level the shorter path wins. */
  WatershedLines4 = 64,    /**< Draw lines where labels share an edge. */
  WatershedLines8 = 128    /**< Draw lines where labels share an edge or a corner. */
};

/** How #WatershedByDistance measures a path. A region one pixel wide always takes unit steps. */
typedef int32_t WatershedMetric;
/** Values of #WatershedMetric. */
enum VYX_OF(WatershedMetric) {
  WatershedMetricChessboard = 0, /**< Unit steps to eight neighbours. */
  WatershedMetricCityBlock = 1,  /**< Unit steps to four neighbours. */
  WatershedMetricChamfer = 2,    /**< Steps of 11 to the sides and 15 to the corners. */
  WatershedMetricEuclidean = 3   /**< An approximation of the Euclidean length, from four neighbours. */
};

/**
 * @name Size queries
 * The work buffer, for any method and norm.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size does not fit the result
 * @{
 */
VYX_API Status vyxiSegmentWatershedGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiSegmentWatershedGetBufferSize_8u16u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiSegmentWatershedGetBufferSize_32f16u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiSegmentGradientGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiSegmentGradientGetBufferSize_8u_C3R(ImageSize roiSize, int* pBufferSize);
/** @} */

/**
 * @name Watershed
 * Floods the source from its lowest level upward. `norm` is #NormInf or #NormL1, for eight or four neighbours, with
 * #WatershedByQueue, and a #WatershedMetric with #WatershedByDistance.
 *
 * Lines take the largest value of the marker type, and may overwrite seeds. A pixel that holds this value on entry is a
 * seed, and spreads it. With both line bits set, 8u sources get four-neighbour lines (though the queue compares its
 * seeds with eight neighbours), and float sources get eight-neighbour lines.
 *
 * On a plateau, #WatershedByDistance gives a pixel to the nearest seed, with two exceptions. Under
 * #WatershedMetricEuclidean a pixel takes the label of its nearer neighbour, so a boundary may stray by a few pixels.
 * And with 8u sources, no path steps diagonally into the first column.
 *
 * Float sources are flooded by distance only. NaN, +infinity and the largest finite float count as the float just
 * below that one; +0 and -0 are different levels, of which neither is lower. **A float flood may leave a label where
 * none of its seeds can reach.** The sweeps end when one changes nothing, and a pixel that refuses every offer only
 * takes its parent's label again; pixels whose parents point at one another keep the label that they hold, even once
 * the pixels around have gone to another seed.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadMode         #WatershedByQueue is set for a float source
 * @retval StatusBadArgument     no method is set, or the method does not accept the norm
 * @{
 */
VYX_API Status vyxiSegmentWatershed_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                            ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer);
VYX_API Status vyxiSegmentWatershed_8u16u_C1IR(const uint8_t* pSrc, int srcStep, uint16_t* pMarker, int markerStep,
                                               ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer);
VYX_API Status vyxiSegmentWatershed_32f16u_C1IR(const float* pSrc, int srcStep, uint16_t* pMarker, int markerStep,
                                                ImageSize roiSize, int norm, WatershedFlags flag, uint8_t* pBuffer);
/** @} */

/**
 * @name Gradient segmentation
 * Grows labels across the smallest difference between neighbours first; for three channels that is the largest of the
 * channels' differences. Markers are 0 for free pixels, 1 to 253 for labels and 255 for barriers. 254 is written where
 * labels meet if a line bit is set (#WatershedLines8 wins over #WatershedLines4), and spreads like a label that never
 * wins a tie.
 *
 * **The outermost pixels come back as 255, and seeds on them are lost.** But if no free inner pixel touches an inner
 * seed, or a side is below 3, the markers are left untouched.
 *
 * @retval StatusNullPointer  a pointer is null
 * @retval StatusBadSize      the width or height is below 1
 * @retval StatusBadStep      a step does not cover a row
 * @retval StatusBadArgument  the norm is not #NormInf (eight neighbours) or #NormL1 (four)
 * @{
 */
VYX_API Status vyxiSegmentGradient_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                           ImageSize roiSize, NormType norm, WatershedFlags flag, uint8_t* pBuffer);
VYX_API Status vyxiSegmentGradient_8u_C3IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                           ImageSize roiSize, NormType norm, WatershedFlags flag, uint8_t* pBuffer);
/** @} */

/**
 * @name Segment boundaries
 * In raster order, sets a pixel to `val` if an earlier neighbour holds neither `val` nor the pixel's label. So lines
 * are one pixel wide, and lie on the right or lower side.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     the norm is not #NormInf (eight neighbours) or #NormL1 (four)
 * @{
 */
VYX_API Status vyxiBoundSegments_8u_C1IR(uint8_t* pMarker, int markerStep, ImageSize roiSize, uint8_t val,
                                         NormType norm);
VYX_API Status vyxiBoundSegments_16u_C1IR(uint16_t* pMarker, int markerStep, ImageSize roiSize, uint16_t val,
                                          NormType norm);
/** @} */

/** @} */

#endif
