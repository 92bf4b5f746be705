/**
 * @file
 * Flat morphology with 64-bit sizes.
 */
#ifndef VYXKQ_MORPHOLOGY_L_H
#define VYXKQ_MORPHOLOGY_L_H

#include "types.h"

/**
 * @defgroup morphology_l Flat morphology with 64-bit sizes
 * Masks, borders, `1u` images and floats are as in @ref morphology, but the specs are different and must not be mixed
 * with those. One spec serves every pixel type. `pBorderValue` points to one value for each channel, and may be null
 * unless the border's kind is #BorderConstant.
 *
 * Erosion and dilation take a spec from vyxiErodeInit_L() or vyxiDilateInit_L(), sized by the `GetSpecSize_L` query
 * of the same name, and a buffer sized by its `GetBufferSize_L` query for the very region of the call. The operations
 * of two stages take a spec from vyxiMorphInit_L() and a buffer, sized by vyxiMorphGetSpecSize_L() and
 * vyxiMorphGetBufferSize_L(). The initialisers need no buffer.
 *
 * The whole image may pass 2 GiB; a width, height or step may not.
 * @{
 */

/** An analysed element, in the caller's memory. It points into itself, and must not be moved. */
typedef struct MorphSpecL MorphSpecL;
/** An element and its rotation, for the operations of two stages. It must not be moved. */
typedef struct MorphAdvSpecL MorphAdvSpecL;

/**
 * @name Sizes for erosion and dilation
 * The two operations have the same sizes. The buffer must have been sized for the very region of the call.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusSizeOverflow  a side of the region is above 2147483647
 * @retval StatusBadSize       a side of the region or the mask is below 1
 * @retval StatusBadDataType   the buffer queries: the type is not 1u, 8u, 16u, 16s or 32f
 * @retval StatusNumChannels   the buffer queries: the channel count is not 1, 3 or 4
 * @retval StatusSizeOverflow  a side of the mask is above 2147483647, or the size does not fit its result
 * @{
 */
VYX_API Status vyxiDilateGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, int64_t* pSpecSize);
VYX_API Status vyxiDilateGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                         int64_t* pBufferSize);
VYX_API Status vyxiErodeGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, int64_t* pSpecSize);
VYX_API Status vyxiErodeGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                        int64_t* pBufferSize);
/** @} */

/**
 * @name Initialisers for erosion and dilation
 * Both fill the same spec.
 *
 * @retval StatusNullPointer   the mask or the spec is null
 * @retval StatusBadSize       a side of the region or the mask is below 1
 * @retval StatusSizeOverflow  a side of the region or the mask is above 2147483647
 * @retval StatusBadSize       the mask is wider than 65535, unless it is all set and both sides are odd
 * @{
 */
VYX_API Status vyxiDilateInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, MorphSpecL* pSpec);
VYX_API Status vyxiErodeInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, MorphSpecL* pSpec);
/** @} */

/**
 * @name Erosion and dilation
 * Source and destination must not overlap, though only some forms test for it. #BorderStageInMemoryTop and its fellows
 * mean #BorderInMemoryTop and so on, and higher bits are ignored; the `1u` forms ignore the former and refuse the
 * latter.
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null; C3, C4: a constant border has no value
 * @retval StatusBadSize         a bit offset is negative, or the width or height is below 1
 * @retval StatusSizeOverflow    the width or height is above 2147483647
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusNullPointer     the erosion of `1u`: a constant border has no value
 * @retval StatusInPlaceRefused  `1u`, 16s and the erosion of 16u: pSrc equals pDst
 * @retval StatusSizeOverflow    not `1u`: the width or height, then a step, is above 2147483646. The C1 dilations and
 *                               the 8u C1 and C3 erosions answer #StatusBadSize and #StatusBadStep instead
 * @retval StatusNullPointer     a constant border has no value
 * @retval StatusSizeOverflow    not `1u`: a side of the mask is above 2147483646
 * @{
 */
VYX_API Status vyxiDilate_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                   const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                   const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                   const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                    const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                    const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                    const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                    const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                    const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiDilate_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                   int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                   const uint8_t* pBorderValue, const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                   const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                   const MorphSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiErode_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                                   uint8_t* pBuffer);
VYX_API Status vyxiErode_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                                   uint8_t* pBuffer);
VYX_API Status vyxiErode_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                                   uint8_t* pBuffer);
VYX_API Status vyxiErode_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                  int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                  const uint8_t* pBorderValue, const MorphSpecL* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Sizes for the operations of two stages
 * These sizes serve the given region and every smaller one.
 *
 * @retval StatusNullPointer   the result pointer is null
 * @retval StatusBadSize       a side of the region or the mask is below 1
 * @retval StatusSizeOverflow  a side of the region is above 2147483647
 * @retval StatusBadDataType   the type is not 1u, 8u, 16u, 16s or 32f
 * @retval StatusNumChannels   the channel count is not 1, 3 or 4
 * @retval StatusSizeOverflow  a side of the mask, or for the spec a side of the region with the reach of both stages,
 *                             is above 2147483647; or the size does not fit its result
 * @{
 */
VYX_API Status vyxiMorphGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                      int64_t* pSpecSize);
VYX_API Status vyxiMorphGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                        int64_t* pBufferSize);
/** @} */

/**
 * @name Initialiser for the operations of two stages
 * Leaves the spec in mode 0. The second element is the mask rotated by half a turn, with the ordinary anchor: **along
 * an even side of the mask, an opening or closing comes out moved by one pixel**.
 *
 * @retval StatusSizeOverflow  a side of the region is above 2147483647
 * @retval StatusNullPointer   the mask or the spec is null
 * @retval other               as vyxiMorphGetSpecSize_L()
 * @retval StatusBadSize       the mask is wider than 65535, unless it is all set and both sides are odd
 * @{
 */
VYX_API Status vyxiMorphInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, DataType dataType,
                               int numChannels, MorphAdvSpecL* pSpec);
/** @} */

/**
 * @name Mode
 * In modes 0 and 4 the second element is the rotated mask; in modes 1 and 5, the mask as given. In modes 4 and 5 the
 * 16s and 32f top-hat and black-hat keep negative differences.
 *
 * @retval StatusNullPointer  the spec is null
 * @retval StatusBadMode      the mode is not 0, 1, 4 or 5
 * @{
 */
VYX_API Status vyxiMorphSetMode_L(int mode, MorphAdvSpecL* pSpec);
/** @} */

/**
 * @name Opening and closing
 * Opening erodes, then dilates; closing dilates, then erodes. Both work in place.
 *
 * A side flagged #BorderInMemoryTop or the like is read as far as both stages reach together, and gives the result
 * that the larger image would. A side flagged only #BorderStageInMemoryTop or the like is read by the first stage and
 * built by the second.
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null, or a constant border has no value
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusSizeOverflow    the width or height is above 2147483647
 * @retval StatusBadStep         a step does not cover a row; **for `1u`, it is below the width in pixels**
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is above 0xFFF, or its kind is unknown and a side is not in memory
 * @retval StatusSizeOverflow    the width or height is above 2147483646
 * @retval other                 what the first stage, then the second, refuses
 * @{
 */
VYX_API Status vyxiMorphOpen_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                      ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                      const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                      ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                      const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                      ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                      const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphOpen_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                      int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                      const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                       const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphClose_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                       int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                       const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Top-hat and black-hat
 * The source minus its opening, and the closing minus the source. Integers saturate. Negative differences, and NaNs,
 * become 0 except in modes 4 and 5. In place the result is all zeros.
 *
 * @retval StatusSizeOverflow  the width or height is above 2147483646
 * @retval other               as the opening or closing
 * @{
 */
VYX_API Status vyxiMorphTophat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                        ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                        const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                         ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                         const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                         ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                         const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                         ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                         const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                         ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                         const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                         ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                         const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphTophat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                        int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                        const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphBlackhat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                          int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                          const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Gradient
 * The dilation by the first element minus **the erosion by the second**. Integers saturate; 16s and 32f keep negative
 * differences in every mode. The stage flags are ignored. Source and destination must not overlap.
 *
 * @retval StatusSizeOverflow    the width or height is above 2147483646
 * @retval StatusNullPointer     an image, the spec or the buffer is null
 * @retval StatusBadSize         a bit offset is negative
 * @retval StatusNullPointer     not 32f: a constant border has no value
 * @retval StatusBadBorder       32f C3 and C4: as for the opening
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       as for the opening
 * @retval other                 what the dilation by the first element, then the erosion by the second, refuses
 * @{
 */
VYX_API Status vyxiMorphGradient_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                          ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                          const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                           const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiMorphGradient_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                          int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                          const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
