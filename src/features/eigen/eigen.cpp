// The eigenvalue measures: derivatives, their products, the means of those, and a kernel. The stages take turns on a
// band of rows, so that the planes between them stay in the cache.

#include "features/eigen/kernels.h"
#include "filter/fixed/filter.h"
#include "vyxkq/corners.h"

namespace vyx {
namespace {

// The floats written for each pixel.
enum Measure { kMinEigenVal = 1, kEigenValsVecs = 6 };

// A pair of derivative filters with the corrections their results need. The gain goes into the
// common scale and so acts on both measures, while xSign reaches only the eigenvectors: the
// eigenvalues depend on the square of the cross term, which no sign can change.
struct EigenKernel {
  DerivFilterKind x, y;
  float gain;
  float xSign;
};

// By EigenKernelType. The last has the sign of the first but not its derivative, so its vectors are mirrored in x.
constexpr EigenKernel kEigenKernels[] = {
    {DerivKindSobelX, DerivKindSobelY, 1.0f, -1},
    {DerivKindScharrX, DerivKindScharrY, 0.6125f, 1},
    {DerivKindSobelNegX, DerivKindSobelY, 1.0f, -1},
};

// The last band also takes the rows that are left over. So none is thinner than the filters reach.
constexpr int kBandRows = 16;

// Both decimal digits of the code hold the side, so 3 gives 33 and 5 gives 55.
constexpr MaskSizeCode MaskOfSide(int side) { return 11 * side; }

// Planes of the whole region, then the filters' buffer.
template <typename T>
Status EigenGetBufferSize(ImageSize roi, int aperture, int window, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  // The kernel type is not known here, so an aperture of 5 gets a size even though Eigen refuses
  // it for Scharr.
  if (IsEmpty(roi) || !IsOneOf(aperture, 3, 5) || !IsOneOf(window, 3, 5)) return StatusBadSize;

  // Counts all rows of the region, not those of one band, because an in-place call treats the
  // region as a single band. The first factor is a ByteCount, so the product is not formed in int.
  const ByteCount planes = ByteCount(AlignUp(roi.width, 16)) * roi.height * (2 * kSizeOf<Derivative<T>> + 12);
  // The derivative and the averaging filters run one after the other in the same leftover space,
  // so the larger demand covers both.
  const ByteCount filters = std::max(FilterDerivBorderBufferSize(roi, MaskOfSide(aperture), kDataType<T>),
                                     FilterLowpassBufferSize<float>(roi.width, MaskOfSide(window)));
  return ReportSize(planes + filters + 224, size);
}

// The averaged matrices of rows top .. bottom - 1, in the buffer.
template <typename T>
StructureMatrix AverageBand(Rows<const T> src, ImageSize roi, int top, int bottom, const EigenKernel& kernel,
                            int aperture, int window, BorderType border, T borderValue, u8* buffer) {
  // Where a band does not end at the edge of the region it takes window / 2 more rows, so that the
  // averages there use real products and not an invented border. With a window of 5, the band of
  // rows 16 to 31 in a region of 48 is extended to rows 14 to 33.
  const int above = top > 0 ? window / 2 : 0, below = bottom < roi.height ? window / 2 : 0;
  // The flags let a filter read beyond that side. For the derivatives these are source rows: with
  // top = 16 and both sizes 5, the planes start at row 14 and the filter reads from row 12. For
  // the averages they are the extra product rows.
  const BorderType innerSides =
      (above > 0 ? BorderType{BorderInMemoryTop} : 0) | (below > 0 ? BorderType{BorderInMemoryBottom} : 0);
  const ImageSize band = {roi.width, bottom - top}, extended = {roi.width, above + band.height + below};

  Scratch scratch(buffer);
  // The planes have to be taken before Rest() is called, since the filters work in what lies
  // behind them.
  const StructurePlanes<T> planes(scratch, extended.width, extended.height);
  for (const auto& [kind, plane] : {std::pair(kernel.x, planes.dx), std::pair(kernel.y, planes.dy)}) {
    FilterDerivBorder<T>(kind, src.From(0, top - above), plane, extended, MaskOfSide(aperture), border | innerSides,
                         borderValue, scratch.Rest());
  }
  StructureProducts(planes, extended);

  // No product exists outside the region, whichever sides of the source are in memory.
  const BorderType productBorder = border == BorderInMemory ? BorderType{BorderMirror} : BorderKind(border);
  return planes.Means([&](Rows<float> product, Rows<float> mean) {
    // Starting at row `above` skips the extra rows, so a mean has exactly the rows of the band,
    // while the filter can still look back at them.
    FilterLowpassBorder<float>(product.From(0, above), mean, band, MaskOfSide(window), productBorder | innerSides,
                               borderValue, scratch.Rest());
  });
}

// Checks the arguments, then takes each band through AverageBand to the kernel that Kind selects.
// All checks come before the first write, so a refused call leaves the destination and the buffer
// untouched.
template <Measure Kind, typename T>
Status Eigen(Rows<const T> src, Rows<float> dst, ImageSize roi, EigenKernelType kernelType, int aperture, int window,
             BorderType border, T borderValue, u8* buffer) {
  if (AnyNull(src, dst, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  // A pixel takes Kind floats, so 1000 pixels with vectors need 6000. The product is formed in 64
  // bits because six times a large width may not fit an int.
  if (AnyStepShorterThan(roi.width, src) || AnyStepShorterThan(i64{roi.width} * Kind, dst)) return StatusBadStep;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  // Must come before the table lookup below, which uses the enumerator as an index.
  if (!IsOneOf(kernelType, EigenKernelSobel, EigenKernelScharr, EigenKernelSobelNegX)) return StatusBadArgument;
  if (aperture != 3 && (aperture != 5 || kernelType == EigenKernelScharr)) return StatusBadSize;
  if (!IsOneOf(window, 3, 5)) return StatusBadSize;
  if (!IsFilterBorder(border)) return StatusBadBorder;

  const EigenKernel& kernel = kEigenKernels[kernelType];
  // The divisor is 255 << 4 = 4080 for an aperture of 3 and 255 << 8 = 65280 for 5. The matrix
  // entries are already products of two derivatives, so the kernels apply this factor once.
  const float scale = 1.0f / static_cast<float>(255 << (2 * aperture - 2)) * kernel.gain;
  // In place, the whole source is read before anything is written.
  const bool inPlace = static_cast<const void*>(src.first) == dst.first;
  for (int top = 0, bottom = 0; top < roi.height; top = bottom) {
    // Of 40 rows the first band takes 0 to 15; then 24 remain, fewer than 32, so the second takes
    // 16 to 39. In place there has to be a single band, because a later one would read source rows
    // above it that the kernel has already overwritten.
    bottom = inPlace || roi.height - top < 2 * kBandRows ? roi.height : top + kBandRows;
    // The means lie in the buffer, which the next band fills again, so the kernel must be done
    // with them within this pass.
    const StructureMatrix means =
        AverageBand(src, roi, top, bottom, kernel, aperture, window, border, borderValue, buffer);
    if constexpr (Kind == kMinEigenVal) {
      MinEigenValKernel_32f(means, dst.From(0, top), {roi.width, bottom - top}, scale);
    } else {
      EigenValsVecsKernel_32f(means, dst.From(0, top), {roi.width, bottom - top}, scale, kernel.xSign);
    }
  }
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// The size does not depend on the measure, because the kernels write straight to the destination.
// Both families of size functions therefore share one computation, and only the source type makes
// a difference.
Status vyxiMinEigenValGetBufferSize_8u32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow, int* pBufferSize) {
  return EigenGetBufferSize<u8>(roiSize, apertureSize, avgWindow, pBufferSize);
}

Status vyxiMinEigenValGetBufferSize_32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow, int* pBufferSize) {
  return EigenGetBufferSize<float>(roiSize, apertureSize, avgWindow, pBufferSize);
}

Status vyxiEigenValsVecsGetBufferSize_8u32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow, int* pBufferSize) {
  return EigenGetBufferSize<u8>(roiSize, apertureSize, avgWindow, pBufferSize);
}

Status vyxiEigenValsVecsGetBufferSize_32f_C1R(ImageSize roiSize, int apertureSize, int avgWindow, int* pBufferSize) {
  return EigenGetBufferSize<float>(roiSize, apertureSize, avgWindow, pBufferSize);
}

// Replication continues the edge pixels outwards, so the border value of 0 has no effect.
Status vyxiMinEigenVal_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                 EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer) {
  return Eigen<kMinEigenVal, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                 BorderReplicate, 0, pBuffer);
}

// The scale is the same as for bytes, with its division by 255. Eigenvalues grow with the square
// of the pixel values, so an image in 0 to 1 gives results 65025 times smaller than the same image
// in 0 to 255.
Status vyxiMinEigenVal_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                               EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer) {
  return Eigen<kMinEigenVal, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                    BorderReplicate, 0, pBuffer);
}

// The border value goes to the derivative filters and again to the averaging of the products.
Status vyxiMinEigenValBorder_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       EigenKernelType kernType, int apertureSize, int avgWindow, BorderType borderType,
                                       uint8_t borderValue, uint8_t* pBuffer) {
  return Eigen<kMinEigenVal, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                 borderType, borderValue, pBuffer);
}

Status vyxiMinEigenValBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                     EigenKernelType kernType, int apertureSize, int avgWindow, BorderType borderType,
                                     float borderValue, uint8_t* pBuffer) {
  return Eigen<kMinEigenVal, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                    borderType, borderValue, pBuffer);
}

// Each pixel gets six consecutive floats: the larger eigenvalue, the smaller one, then x and y of
// the vector of each in the same order.
Status vyxiEigenValsVecs_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer) {
  return Eigen<kEigenValsVecs, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                   BorderReplicate, 0, pBuffer);
}

Status vyxiEigenValsVecs_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                 EigenKernelType kernType, int apertureSize, int avgWindow, uint8_t* pBuffer) {
  return Eigen<kEigenValsVecs, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                      BorderReplicate, 0, pBuffer);
}

Status vyxiEigenValsVecsBorder_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                         EigenKernelType kernType, int apertureSize, int avgWindow,
                                         BorderType borderType, uint8_t borderValue, uint8_t* pBuffer) {
  return Eigen<kEigenValsVecs, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                   borderType, borderValue, pBuffer);
}

Status vyxiEigenValsVecsBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       EigenKernelType kernType, int apertureSize, int avgWindow, BorderType borderType,
                                       float borderValue, uint8_t* pBuffer) {
  return Eigen<kEigenValsVecs, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, kernType, apertureSize, avgWindow,
                                      borderType, borderValue, pBuffer);
}
