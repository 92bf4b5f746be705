/**
 * @file
 * Flood fills, labelling of connected components, and speckle marking.
 */
#ifndef VYXKQ_FLOOD_FILL_H
#define VYXKQ_FLOOD_FILL_H

#include "types.h"

/**
 * @defgroup flood_fill Flood fill and labelling
 * A fill paints, in place, the seed and every pixel that is connected to it through pixels that pass its test: across
 * edges in the `4Con` forms, across corners too in the `8Con` forms. Tests see the values from before the call, so the
 * new value may be any, and the whole region is painted whatever its shape. A pixel of three channels passes if all
 * three do. The seed is painted even if it would not pass, as a NaN does not. Only the pixels of the region take part:
 * there is no border.
 * @{
 */

/** What a fill has painted. */
typedef struct FilledRegion {
  double area;     /**< The number of pixels. */
  double value[3]; /**< The new value; 0 for channels that the image does not have. */
  ImageRect rect;  /**< The bounding rectangle. */
} FilledRegion;

/**
 * @name Size queries
 * vyxiFloodFillGetSize() serves the exact and range fills, vyxiFloodFillGetSize_Grad() the gradient fill, and each
 * `vyxiLabelMarkersGetBufferSize` query the labelling of its type. A buffer serves its region, or one no wider and no
 * higher; there is nothing to initialise.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusSizeOverflow  the size does not fit the result
 * @{
 */
VYX_API Status vyxiFloodFillGetSize(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiFloodFillGetSize_Grad(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiLabelMarkersGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiLabelMarkersGetBufferSize_16u_C1R(ImageSize roiSize, int* pBufferSize);
VYX_API Status vyxiLabelMarkersGetBufferSize_8u32s_C1R(ImageSize roiSize, int* pBufferSize);
/** @} */

/**
 * @name Exact fill
 * A pixel passes if it equals the seed; floats compare as numbers. **If the seed already equals the new value, the call
 * succeeds without writing anything, not even the region record.**
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusOutOfRange      the seed is outside the region
 * @{
 */
VYX_API Status vyxiFloodFill_4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                          uint8_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                          const uint8_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           uint16_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           const uint16_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_32s_C1IR(int32_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           int32_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           float newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           const float* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                          uint8_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                          const uint8_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           uint16_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           const uint16_t* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_32s_C1IR(int32_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           int32_t newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           float newVal, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                           const float* pNewVal, FilledRegion* pRegion, uint8_t* pBuffer);
/** @} */

/**
 * @name Range fill
 * A pixel passes if seed - minDelta <= pixel <= seed + maxDelta. Float deltas may be negative, and the float bounds are
 * rounded to nearest whatever the caller's rounding mode.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusOutOfRange      the seed is outside the region
 * @{
 */
VYX_API Status vyxiFloodFill_Range4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               uint8_t newVal, uint8_t minDelta, uint8_t maxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const uint8_t* pNewVal, const uint8_t* pMinDelta,
                                               const uint8_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                uint16_t newVal, uint16_t minDelta, uint16_t maxDelta,
                                                FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                const uint16_t* pNewVal, const uint16_t* pMinDelta,
                                                const uint16_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                float newVal, float minDelta, float maxDelta, FilledRegion* pRegion,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                                FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               uint8_t newVal, uint8_t minDelta, uint8_t maxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const uint8_t* pNewVal, const uint8_t* pMinDelta,
                                               const uint8_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                uint16_t newVal, uint16_t minDelta, uint16_t maxDelta,
                                                FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                const uint16_t* pNewVal, const uint16_t* pMinDelta,
                                                const uint16_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                float newVal, float minDelta, float maxDelta, FilledRegion* pRegion,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Range8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                                const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                                FilledRegion* pRegion, uint8_t* pBuffer);
/** @} */

/**
 * @name Gradient fill
 * A pixel passes if neighbour - minDelta <= pixel <= neighbour + maxDelta for a neighbour that has joined. Floats fail
 * if |(pixel - neighbour) + (minDelta - maxDelta) / 2| > (minDelta + maxDelta) / 2 in single precision, or if the
 * difference is NaN; a NaN delta is accepted, and lets every other difference pass.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusOutOfRange      the seed is outside the region, or a delta is negative
 * @{
 */
VYX_API Status vyxiFloodFill_Grad4Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                              uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                              uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad4Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                              const uint8_t* pNewVal, const uint8_t* pMinDelta,
                                              const uint8_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad4Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               uint16_t newVal, uint16_t minDelta, uint16_t maxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad4Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const uint16_t* pNewVal, const uint16_t* pMinDelta,
                                               const uint16_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad4Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               float newVal, float minDelta, float maxDelta, FilledRegion* pRegion,
                                               uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad4Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_8u_C1IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                              uint8_t newVal, uint8_t minDelta, uint8_t maxDelta, FilledRegion* pRegion,
                                              uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_8u_C3IR(uint8_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                              const uint8_t* pNewVal, const uint8_t* pMinDelta,
                                              const uint8_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_16u_C1IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               uint16_t newVal, uint16_t minDelta, uint16_t maxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_16u_C3IR(uint16_t* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const uint16_t* pNewVal, const uint16_t* pMinDelta,
                                               const uint16_t* pMaxDelta, FilledRegion* pRegion, uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_32f_C1IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               float newVal, float minDelta, float maxDelta, FilledRegion* pRegion,
                                               uint8_t* pBuffer);
VYX_API Status vyxiFloodFill_Grad8Con_32f_C3IR(float* pImage, int imageStep, ImageSize roiSize, ImagePoint seed,
                                               const float* pNewVal, const float* pMinDelta, const float* pMaxDelta,
                                               FilledRegion* pRegion, uint8_t* pBuffer);
/** @} */

/**
 * @name Marker labelling
 * Labels the connected components of non-zero pixels in the raster order of their first pixels, from `minLabel` to
 * `maxLabel` and then from `minLabel` again. `pNumber` receives the number of components, not of distinct labels.
 * `norm` is #NormInf for eight neighbours or #NormL1 for four.
 *
 * @retval StatusNullPointer     a pointer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     not 1 <= minLabel <= maxLabel < the largest value of the type, or another norm
 * @{
 */
VYX_API Status vyxiLabelMarkers_8u_C1IR(uint8_t* pMarker, int markerStep, ImageSize roiSize, int minLabel, int maxLabel,
                                        NormType norm, int* pNumber, uint8_t* pBuffer);
VYX_API Status vyxiLabelMarkers_16u_C1IR(uint16_t* pMarker, int markerStep, ImageSize roiSize, int minLabel,
                                         int maxLabel, NormType norm, int* pNumber, uint8_t* pBuffer);
VYX_API Status vyxiLabelMarkers_8u32s_C1R(const uint8_t* pSrc, int srcStep, int32_t* pDst, int dstStep,
                                          ImageSize roiSize, int minLabel, int maxLabel, NormType norm, int* pNumber,
                                          uint8_t* pBuffer);
/** @} */

/**
 * @name Size query of speckle marking
 * The work buffer.
 *
 * @retval StatusNullPointer   a pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadDataType   the type is not 8u, 16u, 16s or 32f
 * @retval StatusChannelCount  the channel count is not 1
 * @retval StatusSizeOverflow  the size does not fit the result
 * @{
 */
VYX_API Status vyxiMarkSpecklesGetBufferSize(ImageSize roiSize, DataType dataType, int numChannels, int* pBufferSize);
/** @} */

/**
 * @name Speckle marking
 * Sets every region of at most `maxSpeckleSize` pixels to `speckleVal`. Pixels that share an edge are in one region if
 * they differ by at most `maxPixDiff`, so a negative one joins nothing. Pixels that equal `speckleVal` are in no
 * region.
 * **The step is not tested.**
 *
 * @retval StatusNullPointer  a pointer is null
 * @retval StatusBadSize      the width or height is below 1
 * @retval StatusBadNorm      the norm is not #NormL1
 * @{
 */
VYX_API Status vyxiMarkSpeckles_8u_C1IR(uint8_t* pSrcDst, int srcDstStep, ImageSize roiSize, uint8_t speckleVal,
                                        int maxSpeckleSize, uint8_t maxPixDiff, NormType norm, uint8_t* pBuffer);
VYX_API Status vyxiMarkSpeckles_16u_C1IR(uint16_t* pSrcDst, int srcDstStep, ImageSize roiSize, uint16_t speckleVal,
                                         int maxSpeckleSize, uint16_t maxPixDiff, NormType norm, uint8_t* pBuffer);
VYX_API Status vyxiMarkSpeckles_16s_C1IR(int16_t* pSrcDst, int srcDstStep, ImageSize roiSize, int16_t speckleVal,
                                         int maxSpeckleSize, int16_t maxPixDiff, NormType norm, uint8_t* pBuffer);
VYX_API Status vyxiMarkSpeckles_32f_C1IR(float* pSrcDst, int srcDstStep, ImageSize roiSize, float speckleVal,
                                         int maxSpeckleSize, float maxPixDiff, NormType norm, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
