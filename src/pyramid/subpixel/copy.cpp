// The plain subpixel copy. Which members floor their fractions, and which rows take the ratio form, shows in the last
// bits of results that callers rely on.
#include <cmath>

#include "core/checks.h"
#include "core/saturate.h"
#include "pyramid/subpixel/subpixel.h"
#include "vyxkq/subpixel.h"

namespace vyx::subpixel {
namespace {

// From 0 to 1; a tiny negative shift gives 1 itself.
template <bool FixedPoint>
float FractionOf(float shift) {
  // NaN and the infinities count as no shift.
  if (!std::isfinite(shift)) return 0;
  // The whole pixels of a shift are dropped and never applied to `src`; only the fraction counts.
  const float whole = std::trunc(shift), fraction = shift - whole;
  if (fraction >= 0) return fraction;
  // Both orders turn -1.25 into 0.75, but they can round apart in the last bits, so one can't
  // replace the other.
  return FixedPoint ? (shift + 1) - whole : fraction + 1;
}

template <typename Src>
OddRows OddRowsToFloat(ImageSize roi) {
  if (kIs<Src, float>) return OddRowsOfFloatBlock(roi);
  // Above 128 columns the height doesn't matter: u8 takes the ratio form and u16 the direct one.
  // Up to 128 both change at four rows, so 128 x 3 is direct and 128 x 4 is not.
  const bool ratio = roi.width > 128 ? kIs<Src, u8> : roi.height >= 4;
  return ratio ? OddRows::kRatio : OddRows::kDirect;
}

}  // namespace

// The kernel reads one column and one row beyond `roi` even when the shift is zero, so the source
// must have them.
template <typename Src, typename Dst>
Status CopySubpix(Rows<const Src> src, Rows<Dst> dst, ImageSize roi, float dx, float dy, int scaleFactor) {
  if (const Status status = CheckImages(roi, 1, src, dst)) return status;
  const float fx = FractionOf<kIsFixedPoint<Src, Dst>>(dx), fy = FractionOf<kIsFixedPoint<Src, Dst>>(dy);
  if constexpr (kIs<Dst, float>) {
    // The floor under `fy` matters most where the ratio form is chosen, since that form divides by
    // it.
    CopySubpixKernel(src, dst, roi, {Max(fx, 1e-6f), Max(fy, kSmallestRowFraction<Src>)}, OddRowsToFloat<Src>(roi));
  } else {
    // Integer results use the fractions without a floor, and the direct form. Only u8 sources heed
    // `scaleFactor`; the float weights of u16 ignore it.
    CopySubpixKernel(src, dst, roi, {fx, fy, scaleFactor});
  }
  return StatusOk;
}

// The template body is in this file, so other source files can link to the float version only
// through this line.
template Status CopySubpix(Rows<const float>, Rows<float>, ImageSize, float, float, int);

}  // namespace vyx::subpixel

using namespace vyx;
using namespace vyx::subpixel;

Status vyxiCopySubpix_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize, float dx,
                             float dy) {
  return CopySubpix<u8, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy);
}

// A `scaleFactor` of 1 halves the results and -1 doubles them, up to 65535.
Status vyxiCopySubpix_8u16u_C1R_Sfs(const uint8_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                    float dx, float dy, int scaleFactor) {
  return CopySubpix<u8, u16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy, scaleFactor);
}

Status vyxiCopySubpix_8u32f_C1R(const uint8_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize, float dx,
                                float dy) {
  return CopySubpix<u8, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy);
}

Status vyxiCopySubpix_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                              float dx, float dy) {
  return CopySubpix<u16, u16>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy);
}

Status vyxiCopySubpix_16u32f_C1R(const uint16_t* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                 float dx, float dy) {
  return CopySubpix<u16, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy);
}

// Here `OddRowsOfFloatBlock` picks the form of the odd rows.
Status vyxiCopySubpix_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize, float dx,
                              float dy) {
  return CopySubpix<float, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, dx, dy);
}
