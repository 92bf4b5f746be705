/**
 * @file
 * Flat morphology with 32-bit sizes.
 */
#ifndef VYXKQ_MORPHOLOGY_H
#define VYXKQ_MORPHOLOGY_H

#include "types.h"

/**
 * @defgroup morphology Flat morphology
 * Dilation takes the maximum, and erosion the minimum, of each channel under a structuring element. The element is
 * given as a mask of W x H bytes without gaps, in which any byte but 0 is set. Byte (c, r) of the mask meets the source
 * pixel (x + c - (W - 1) / 2, y + r - (H - 1) / 2): **the mask is not reflected, for dilation either**. A mask with no
 * byte set copies the source.
 *
 * Size with a `GetSize` function, fill the spec with the `Init` function of the same name and suffix, then operate.
 * A spec serves any region. **The work buffer must have been sized for the very region of the call**: a region no
 * larger than the mask can need more than a larger one.
 *
 * Borders are #BorderReplicate, #BorderMirror (not for `1u`), #BorderNeutral or #BorderConstant with any in-memory
 * flags, or #BorderInMemory. A side in memory is read up to W / 2 columns or H / 2 rows out. `borderValue` is used only
 * for a constant border; for `1u`, any value but 0 is a set pixel.
 *
 * Pixel x of a `1u` row is bit (offset + x) % 8 of byte (offset + x) / 8. Other bits of the destination keep their
 * values. A step must be at least (width + 7) / 8, whatever the offset.
 *
 * Floats are folded with the processor's maximum and minimum: a NaN discards what came before it and is discarded by
 * what comes after, and of two zeros the later wins. A window that holds only -infinity dilates to either that or
 * -FLT_MAX, and likewise for erosion. For a full rectangle, what happens in these cases depends on where the pixel
 * lies in the region and in memory.
 * @{
 */

/** An analysed element, in the caller's memory. It points into itself, and must not be moved. */
typedef struct MorphBorderSpec MorphBorderSpec;
/** The same for `1u` images. */
typedef struct BitMorphBorderSpec BitMorphBorderSpec;
/** An element and its reflection, for the operations of two stages. It must not be moved. */
typedef struct MorphAdvSpec MorphAdvSpec;

/**
 * @name Sizes for erosion and dilation
 * @retval StatusNullPointer   a result pointer is null
 * @retval StatusBadSize       a side of the region or the mask is below 1
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiMorphologyBorderGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                  int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                  int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                  int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                   int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                   int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                   int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                   int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                   int* pBufferSize);
VYX_API Status vyxiMorphologyBorderGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize,
                                                  int* pBufferSize);
/** @} */

/**
 * @name Initialisers for erosion and dilation
 * All but the `1u` form fill the same spec.
 *
 * @retval StatusNullPointer  the mask, the spec or the buffer is null
 * @retval StatusBadSize      a side of the region or the mask is below 1
 * @retval StatusBadSize      not `1u`: the mask is wider than 65535, unless it is all set and both sides are odd
 * @{
 */
VYX_API Status vyxiMorphologyBorderInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                               MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                               MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                               MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                                MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                                MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                                MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                                MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                                MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphologyBorderInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                               BitMorphBorderSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Erosion and dilation
 * Source and destination must not overlap, though only some forms test for it. #BorderStageInMemoryTop and its fellows
 * are accepted and ignored, except by vyxiDilateBorder_8u_C1R(), which takes them as #BorderInMemoryTop and so on.
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null, or a constant border has no value
 * @retval StatusBadSize         a bit offset is negative, or the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusInPlaceRefused  `1u`, 16s and the erosion of 16u: pSrc equals pDst
 * @{
 */
VYX_API Status vyxiDilateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, uint8_t borderValue, const MorphBorderSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const uint8_t borderValue[3],
                                       const MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const uint8_t borderValue[4],
                                       const MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                        ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                        const MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                        BorderType borderType, int16_t borderValue, const MorphBorderSpec* pSpec,
                                        uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        BorderType borderType, float borderValue, const MorphBorderSpec* pSpec,
                                        uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        BorderType borderType, const float borderValue[3], const MorphBorderSpec* pSpec,
                                        uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                        BorderType borderType, const float borderValue[4], const MorphBorderSpec* pSpec,
                                        uint8_t* pBuffer);
VYX_API Status vyxiDilateBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                       int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                       const BitMorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, uint8_t borderValue, const MorphBorderSpec* pSpec,
                                      uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[3], const MorphBorderSpec* pSpec,
                                      uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[4], const MorphBorderSpec* pSpec,
                                      uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                       ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                       const MorphBorderSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, int16_t borderValue, const MorphBorderSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, float borderValue, const MorphBorderSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[3], const MorphBorderSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[4], const MorphBorderSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiErodeBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                      int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                      const BitMorphBorderSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Sizes for the operations of two stages
 * The statuses are those of vyxiMorphologyBorderGetSize_8u_C1R().
 * @{
 */
VYX_API Status vyxiMorphAdvGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiMorphAdvGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize);
/** @} */

/**
 * @name Initialisers for the operations of two stages
 * They leave the spec in mode 0. The statuses are those of vyxiMorphologyBorderInit_8u_C1R().
 * @{
 */
VYX_API Status vyxiMorphAdvInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphAdvInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer);
/** @} */

/**
 * @name Mode
 * In modes 0 and 4 the second stage of an opening or closing uses the element reflected through its anchor; in modes 1
 * and 5, the element as given.
 *
 * @retval StatusNullPointer  the spec is null
 * @retval StatusBadMode      the mode is not 0, 1, 4 or 5
 * @{
 */
VYX_API Status vyxiMorphSetMode(int mode, MorphAdvSpec* pSpec);
/** @} */

/**
 * @name Opening and closing
 * Opening erodes, then dilates; closing dilates, then erodes. Both work in place. Only the first stage sees the
 * in-memory flags: the second builds all four sides by the border's kind, or after #BorderInMemory as #BorderNeutral.
 *
 * The statuses are those of erosion, without #StatusInPlaceRefused. vyxiMorphCloseBorder_1u_C1R() tests its steps
 * before its bit offsets.
 * @{
 */
VYX_API Status vyxiMorphOpenBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                          const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint8_t borderValue[3],
                                          const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint8_t borderValue[4],
                                          const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                           const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                           const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                           BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                           uint8_t* pBuffer);
VYX_API Status vyxiMorphOpenBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst,
                                          int dstStep, int dstBitOffset, ImageSize roiSize, BorderType borderType,
                                          uint8_t borderValue, const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                           const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const uint8_t borderValue[3],
                                           const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                           ImageSize roiSize, BorderType borderType, const uint8_t borderValue[4],
                                           const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                            ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                            ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                            BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                            uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                            BorderType borderType, const float borderValue[3],
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                            BorderType borderType, const float borderValue[4],
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphCloseBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst,
                                           int dstStep, int dstBitOffset, ImageSize roiSize, BorderType borderType,
                                           uint8_t borderValue, const MorphAdvSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Top-hat and black-hat
 * The source minus its opening, and the closing minus the source, with the statuses of those. Integers saturate, so
 * **16s keeps negative differences**; for 32f they, and NaNs, become 0. The mode changes neither. In place the result
 * is all zeros.
 * @{
 */
VYX_API Status vyxiMorphTophatBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImageSize roiSize, BorderType borderType, const uint8_t borderValue[3],
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                            ImageSize roiSize, BorderType borderType, const uint8_t borderValue[4],
                                            const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                             const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                             const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, float borderValue,
                                             const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, const float borderValue[3],
                                             const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                             ImageSize roiSize, BorderType borderType, const float borderValue[4],
                                             const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophatBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst,
                                            int dstStep, int dstBitOffset, ImageSize roiSize, BorderType borderType,
                                            uint8_t borderValue, const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, const uint8_t borderValue[3],
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, const uint8_t borderValue[4],
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, float borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, const float borderValue[3],
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, const float borderValue[4],
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhatBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst,
                                              int dstStep, int dstBitOffset, ImageSize roiSize, BorderType borderType,
                                              uint8_t borderValue, const MorphAdvSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Gradient
 * The dilation minus the erosion, both by the element as given, subtracted as for the top-hat. Source and destination
 * must not overlap. The statuses are those of dilation, but #BorderNeutral and the stage flags are not accepted.
 * @{
 */
VYX_API Status vyxiMorphGradientBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, const uint8_t borderValue[3],
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                              ImageSize roiSize, BorderType borderType, const uint8_t borderValue[4],
                                              const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, int16_t borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, float borderValue,
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, const float borderValue[3],
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                               ImageSize roiSize, BorderType borderType, const float borderValue[4],
                                               const MorphAdvSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradientBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst,
                                              int dstStep, int dstBitOffset, ImageSize roiSize, BorderType borderType,
                                              uint8_t borderValue, const MorphAdvSpec* pSpec, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
