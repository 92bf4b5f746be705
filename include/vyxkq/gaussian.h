/**
 * @file
 * The Gaussian filter.
 */
#ifndef VYXKQ_GAUSSIAN_H
#define VYXKQ_GAUSSIAN_H

#include "types.h"

/**
 * @defgroup gaussian Gaussian filter
 * Smooths an image with the kernel exp(-x^2 / (2 sigma^2)), sampled at an odd number of points, normalised to sum 1
 * and applied along rows, then along columns.
 *
 * Size with vyxiFilterGaussianGetBufferSize(), fill the spec with vyxiFilterGaussianInit() and that buffer, then filter
 * with the same buffer. The `_L` functions have a sequence and a spec of their own: vyxiFilterGaussianGetSpecSize_L()
 * reports the spec and the initialiser's buffer, and vyxiFilterGaussianGetBufferSize_L() the filters' buffer. Nothing
 * marks a spec's form, and the two must not be mixed. A spec serves any region and either channel count, and the three
 * integer types share one; the work buffer must have been sized for the region and channel count being filtered.
 *
 * All types are filtered in single precision. Integer results are rounded in the current rounding mode (normally to
 * nearest, ties to even) and saturated, with one exception: **16s with a kernel of 5 truncates toward zero**, so a flat
 * image can come out one nearer to zero.
 *
 * Borders are #BorderReplicate, #BorderMirror or #BorderConstant with any in-memory flags, or #BorderInMemory. A side
 * in memory is read up to kernelSize / 2 pixels out. Constant rows above and below the region hold the border value
 * throughout, whatever the left and right flags say. Source and destination may be the same image unless the border
 * is mirrored; they must not overlap in any other way.
 * @{
 */

/** The kernel, in the caller's memory. It may be copied to an address with the same remainder modulo 64. */
typedef struct FilterGaussianSpec FilterGaussianSpec;

/**
 * @name Size queries
 * vyxiFilterGaussianGetBufferSize() reports the spec and one buffer that serves the initialiser and the filters alike.
 * The `GetSpecSize` queries report the spec and the buffer of the initialiser alone.
 *
 * @retval StatusNullPointer   a result pointer is null
 * @retval StatusBadSize       the buffer queries: the width or height is below 1
 * @retval StatusBadArgument   the kernel size is even or below 3
 * @retval StatusBadDataType   the type is not 8u, 16u, 16s or 32f
 * @retval StatusNumChannels   the channel count is not 1 or 3
 * @retval StatusBadBorder     vyxiFilterGaussianGetBufferSize_L(): the border type is not accepted
 * @retval StatusSizeOverflow  a size does not fit its result
 * @{
 */
VYX_API Status vyxiFilterGaussianGetBufferSize(ImageSize roiSize, int kernelSize, DataType dataType, int numChannels,
                                               int* pSpecSize, int* pBufferSize);
VYX_API Status vyxiFilterGaussianGetSpecSize(int kernelSize, DataType dataType, int numChannels, int* pSpecSize,
                                             int* pInitBufferSize);
VYX_API Status vyxiFilterGaussianGetBufferSize_L(ImageSizeL roiSize, int kernelSize, DataType dataType,
                                                 BorderType borderType, int numChannels, int64_t* pBufferSize);
VYX_API Status vyxiFilterGaussianGetSpecSize_L(int kernelSize, DataType dataType, int numChannels, int64_t* pSpecSize,
                                               int64_t* pInitBufferSize);
/** @} */

/**
 * @name Initialisers
 * Build the kernel. Only the `vyxiFilterGaussianBorder` functions use the border type given here. With all four
 * in-memory flags set the other functions ignore the kind, but vyxiFilterGaussianInit() wants it valid or 0.
 *
 * @retval StatusNullPointer  the spec or the buffer is null
 * @retval StatusBadSize      the width or height is below 1
 * @retval StatusBadArgument  the kernel size is even or below 3
 * @retval StatusBadDataType  the type is not 8u, 16u, 16s or 32f
 * @retval StatusNumChannels  the channel count is not 1 or 3
 * @retval StatusBadArgument  sigma is not above 0
 * @retval StatusBadBorder    the border type is not accepted
 * @{
 */
VYX_API Status vyxiFilterGaussianInit(ImageSize roiSize, int kernelSize, float sigma, BorderType borderType,
                                      DataType dataType, int numChannels, FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianInit_L(ImageSizeL roiSize, int kernelSize, float sigma, BorderType borderType,
                                        DataType dataType, int numChannels, FilterGaussianSpec* pSpec,
                                        uint8_t* pBuffer);
/** @} */

/**
 * @name Filters that take a border type
 * `pBorderValue` points to one value for each channel, and may be null unless a constant border is built.
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null
 * @retval StatusBadStep         a step is below 1
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusBadArgument     the spec does not hold a valid kernel size
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusNullPointer     a constant border has no value
 * @{
 */
VYX_API Status vyxiFilterGaussian_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                         ImageSize roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                         const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                         ImageSize roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                         const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const int16_t* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                          ImageSize roiSize, BorderType borderType, const int16_t* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                          BorderType borderType, const float* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                          BorderType borderType, const float* pBorderValue,
                                          const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Filters that use the spec's border type
 * Otherwise the same as the filters above, statuses included.
 * @{
 */
VYX_API Status vyxiFilterGaussianBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                               ImageSize roiSize, uint8_t borderValue, const FilterGaussianSpec* pSpec,
                                               uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep,
                                               ImageSize roiSize, const uint8_t borderValue[3],
                                               const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                ImageSize roiSize, uint16_t borderValue,
                                                const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                                ImageSize roiSize, const uint16_t borderValue[3],
                                                const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                                ImageSize roiSize, int16_t borderValue, const FilterGaussianSpec* pSpec,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                                ImageSize roiSize, const int16_t borderValue[3],
                                                const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                ImageSize roiSize, float borderValue, const FilterGaussianSpec* pSpec,
                                                uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussianBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep,
                                                ImageSize roiSize, const float borderValue[3],
                                                const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
/** @} */

/**
 * @name Filters with 64-bit sizes
 * These need a spec from vyxiFilterGaussianInit_L() and a buffer from vyxiFilterGaussianGetBufferSize_L().
 *
 * @retval StatusNullPointer     an image, the spec or the buffer is null
 * @retval StatusBadStep         a step does not cover a row
 * @retval StatusBadSize         the width or height is below 1
 * @retval StatusMisalignedStep  a step is not a multiple of the element size
 * @retval StatusBadBorder       the border type is not accepted
 * @retval StatusNullPointer     a constant border has no value
 * @retval StatusBadArgument     the spec does not hold a valid kernel size
 * @{
 */
VYX_API Status vyxiFilterGaussian_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                           const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                           ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                           const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_16s_C3R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
VYX_API Status vyxiFilterGaussian_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                            ImageSizeL roiSize, BorderType borderType, const float* pBorderValue,
                                            const FilterGaussianSpec* pSpec, uint8_t* pBuffer);
/** @} */

/** @} */

#endif
