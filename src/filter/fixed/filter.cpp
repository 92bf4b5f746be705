// The exported fixed-kernel filters.

#include "filter/fixed/filter.h"

#include "vyxkq/fixed_filters.h"

using namespace vyx;

// The height is only checked for emptiness; the figure depends on the width and the mask, so one
// buffer serves regions of any height.
Status vyxiFilterLaplacianGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<u8>(FixedFilter::kLaplacian, roiSize, mask, pBufferSize);
}

// Sums are kept as floats here, so each ring element takes four bytes against two in the 8-bit
// form.
Status vyxiFilterLaplacianGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<float>(FixedFilter::kLaplacian, roiSize, mask, pBufferSize);
}

// A box is a single separable product, so it needs one plane per filtered row where the Laplacian
// needs two.
Status vyxiFilterLowpassGetBufferSize_8u_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<u8>(FixedFilter::kLowpass, roiSize, mask, pBufferSize);
}

Status vyxiFilterLowpassGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<float>(FixedFilter::kLowpass, roiSize, mask, pBufferSize);
}

// For width 100 and a 3x3 mask, the plane term is 112 * 2 * 21 + 24 * 3 = 4776 bytes, since rows
// are padded to a multiple of 16 elements.
Status vyxiFilterSobelCrossGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<u8>(FixedFilter::kSobelCross, roiSize, mask, pBufferSize);
}

Status vyxiFilterSobelCrossGetBufferSize_32f_C1R(ImageSize roiSize, MaskSizeCode mask, int* pBufferSize) {
  return FixedFilterGetBufferSize<float>(FixedFilter::kSobelCross, roiSize, mask, pBufferSize);
}

// The sums are stored as they stand, without scaling. The size of pBuffer can't be seen here, so
// the caller must have sized it with the matching query for the same width and mask.
Status vyxiFilterLaplacianBorder_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                           ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                           uint8_t borderValue, uint8_t* pBuffer) {
  return FixedFilterBorder<FixedFilter::kLaplacian, u8, i16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask,
                                                             borderType, borderValue, pBuffer);
}

// Arguments are checked before any pixel is written, and the first failure decides the status:
// null pointers, then size, steps, border and mask.
Status vyxiFilterLaplacianBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         MaskSizeCode mask, BorderType borderType, float borderValue,
                                         uint8_t* pBuffer) {
  return FixedFilterBorder<FixedFilter::kLaplacian, float, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask,
                                                                  borderType, borderValue, pBuffer);
}

// The rounding depends on the mask. A flat area of 10 stays 10 under 3x3, where (90 + 5) * 7280 >>
// 16 is 10, but becomes 9 under 5x5, where 250 * 2621 >> 16 is 9.
Status vyxiFilterLowpassBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      MaskSizeCode mask, BorderType borderType, uint8_t borderValue, uint8_t* pBuffer) {
  return FilterLowpassBorder<u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask, borderType, borderValue, pBuffer);
}

// The mean is the sum times a rounded reciprocal, so a flat area may differ from its input in the
// last bits.
Status vyxiFilterLowpassBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       MaskSizeCode mask, BorderType borderType, float borderValue, uint8_t* pBuffer) {
  return FilterLowpassBorder<float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask, borderType, borderValue, pBuffer);
}

// With a 3x3 mask the area picks the driver: 1024 by 1023 pixels go through the single sweep,
// while 1024 by 1024 reaches the limit and is filtered in stripes.
Status vyxiFilterSobelCrossBorder_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep,
                                            ImageSize roiSize, MaskSizeCode mask, BorderType borderType,
                                            uint8_t borderValue, uint8_t* pBuffer) {
  return FixedFilterBorder<FixedFilter::kSobelCross, u8, i16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask,
                                                              borderType, borderValue, pBuffer);
}

// A 3x3 mask takes the single sweep at any size, and only its last row may be streamed.
Status vyxiFilterSobelCrossBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                          MaskSizeCode mask, BorderType borderType, float borderValue,
                                          uint8_t* pBuffer) {
  return FixedFilterBorder<FixedFilter::kSobelCross, float, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, mask,
                                                                   borderType, borderValue, pBuffer);
}
