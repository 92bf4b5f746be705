/**
 * @file
 * Morphological reconstruction.
 */
#ifndef VYXKQ_RECONSTRUCT_H
#define VYXKQ_RECONSTRUCT_H

#include "types.h"

/**
 * @defgroup reconstruct Morphological reconstruction
 * Reconstruction by dilation grows a marker by one pixel and lowers it to a mask, again and again until nothing
 * changes. Reconstruction by erosion shrinks the marker and raises it to the mask. Pixels outside the region take no
 * part, so there is no border.
 *
 * Size the work buffer, then call; there is nothing to initialise. The mask and the marker must not overlap.
 * @{
 */

/**
 * Reports the size of the work buffer, which serves both operations and both connectivities.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       the width or height is below 1
 * @retval StatusBadDataType   the type is not 8u, 16u, 32f or 64f
 * @retval StatusChannelCount  the channel count is not 1
 * @retval StatusSizeOverflow  the size exceeds 2147483647
 */
VYX_API Status vyxiMorphReconstructGetBufferSize(ImageSize roiSize, DataType dataType, int numChannels,
                                                 int* pBufferSize);

/**
 * @name Reconstruction
 * `pSrc` is the mask. `pSrcDst` is the marker, and receives the result, which is exact. A marker on the wrong side of
 * the mask is clipped to it first. `norm` is #NormInf for eight neighbours or #NormL1 for four.
 *
 * The time depends on the pictures: a value needs another pass each time its path turns between up and down. With NaNs
 * the call ends and succeeds. A NaN in the marker stays, and its neighbours take it as a value beyond every mask: those
 * beside it in its row, and with #NormL1 those above and below it too, reach their mask value and spread it as any
 * other. Beyond that, what NaNs lead to is unspecified, and so is the sign of a zero.
 *
 * @retval StatusNullPointer     an image or the buffer is null
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadArgument     `norm` is neither of the two
 * @{
 */
VYX_API Status vyxiMorphReconstructDilate_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pSrcDst, int srcDstStep,
                                                  ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructDilate_16u_C1IR(const uint16_t* pSrc, int srcStep, uint16_t* pSrcDst, int srcDstStep,
                                                   ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructDilate_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                                   ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructDilate_64f_C1IR(const double* pSrc, int srcStep, double* pSrcDst, int srcDstStep,
                                                   ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructErode_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pSrcDst, int srcDstStep,
                                                 ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructErode_16u_C1IR(const uint16_t* pSrc, int srcStep, uint16_t* pSrcDst, int srcDstStep,
                                                  ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructErode_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep,
                                                  ImageSize roiSize, uint8_t* pBuffer, NormType norm);
VYX_API Status vyxiMorphReconstructErode_64f_C1IR(const double* pSrc, int srcStep, double* pSrcDst, int srcDstStep,
                                                  ImageSize roiSize, uint8_t* pBuffer, NormType norm);
/** @} */

/** @} */

#endif
