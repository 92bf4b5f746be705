// The exported flat operations with 32-bit sizes.

#include "morphology/flat/operations.h"
#include "vyxkq/morphology.h"

using namespace vyx;

// borderValue arrives by value, and the call is given the address of that copy. It lives until the
// return and is not null, so LacksBorderValue cannot hold here.
Status vyxiDilateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, uint8_t borderValue, const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  // The braces fill a MorphCall field by field, so their order must stay that of its declaration.
  // The template arguments are written out because a braced list gives the compiler nothing to
  // deduce them from.
  return ErodeDilateBorder<kDilate, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// An array parameter is a pointer, so the 3 is not enforced. A null borderValue makes
// LacksBorderValue true, but only when the border kind is constant.
Status vyxiDilateBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, const uint8_t borderValue[3], const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  // Ten pixels take 30 bytes, the smallest step for that width that HasShortStep does not report.
  return ErodeDilateBorder<kDilate, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The engine has no case of its own for a fourth channel, so an alpha value is dilated like the
// colours beside it.
Status vyxiDilateBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, const uint8_t borderValue[4], const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  // When the engine works in strips with a 5x5 element and no side in memory, a 100x50 region
  // becomes two strips of 100x2, two of 2x46 and an interior of 96x46.
  return ErodeDilateBorder<kDilate, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// kRefusesInPlace is false for 16u dilation, so the caller must keep the source and destination
// apart without counting on a refusal.
Status vyxiDilateBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                BorderType borderType, uint16_t borderValue, const MorphBorderSpec* pSpec,
                                uint8_t* pBuffer) {
  // Steps stay in bytes whatever the element type: ten 16-bit pixels need 20.
  return ErodeDilateBorder<kDilate, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// For 16s, kRefusesInPlace is true with dilation and erosion alike.
Status vyxiDilateBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                BorderType borderType, int16_t borderValue, const MorphBorderSpec* pSpec,
                                uint8_t* pBuffer) {
  // With BorderNeutral the given borderValue is passed over. ErodeDilate puts kNeutralPixel in its
  // place and builds a constant border, keeping the in-memory flags.
  return ErodeDilateBorder<kDilate, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Steps have to be multiples of four bytes. HasMisalignedStep joins both with a bitwise or, so 64
// and 66 give 66, whose remainder of 2 shows that one of them is off.
Status vyxiDilateBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                BorderType borderType, float borderValue, const MorphBorderSpec* pSpec,
                                uint8_t* pBuffer) {
  return ErodeDilateBorder<kDilate, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// A pixel takes 12 bytes, but a step need only be a multiple of the 4-byte element. Ten pixels
// need 120 bytes, and a step of 128 will do as well.
Status vyxiDilateBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                BorderType borderType, const float borderValue[3], const MorphBorderSpec* pSpec,
                                uint8_t* pBuffer) {
  return ErodeDilateBorder<kDilate, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

Status vyxiDilateBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                BorderType borderType, const float borderValue[4], const MorphBorderSpec* pSpec,
                                uint8_t* pBuffer) {
  // Widen makes room for the byte counts: at 16 bytes a pixel, a width of 200,000,000 gives rows
  // of 3,200,000,000 bytes, more than a 32-bit int can hold.
  return ErodeDilateBorder<kDilate, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Each image has its own bit offset, and HasNegativeBitOffset asks about both.
Status vyxiDilateBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                               int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                               const BitMorphBorderSpec* pSpec, uint8_t* pBuffer) {
  // The bit offset goes third in each group, after the step. Both are int, so the compiler would
  // not notice if they changed places.
  return ErodeDilateBorder<kDilate, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                             {pDst, dstStep, dstBitOffset},
                                             Widen(roiSize),
                                             borderType,
                                             &borderValue,
                                             pSpec,
                                             pBuffer});
}

// Differs from the dilation in the operation alone, and through it in the neutral value, which
// here must leave a minimum unchanged instead of a maximum.
Status vyxiErodeBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                              BorderType borderType, uint8_t borderValue, const MorphBorderSpec* pSpec,
                              uint8_t* pBuffer) {
  // pSrc is const and the destination rows are writable, so exchanging the two images does not
  // compile.
  return ErodeDilateBorder<kErode, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// With a constant border, each pixel built outside the region takes all three values, in the
// channel order of the image.
Status vyxiErodeBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                              BorderType borderType, const uint8_t borderValue[3], const MorphBorderSpec* pSpec,
                              uint8_t* pBuffer) {
  // The channel count must agree with the function's name. A 1 here would still compile, but the
  // engine would then handle a third of each row.
  return ErodeDilateBorder<kErode, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// A side marked as in memory is read beyond the region. With a 5x5 element and the top in memory,
// the two rows above pSrc must exist.
Status vyxiErodeBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                              BorderType borderType, const uint8_t borderValue[4], const MorphBorderSpec* pSpec,
                              uint8_t* pBuffer) {
  // The engine moves along a row in elements, not pixels: a strip that starts at column 98 starts
  // 392 bytes into the row.
  return ErodeDilateBorder<kErode, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// kRefusesInPlace is true for 16u erosion. IsInPlace compares the two start pointers alone, so
// images that overlap but start at different addresses do not count as in place.
Status vyxiErodeBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, uint16_t borderValue, const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  return ErodeDilateBorder<kErode, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// borderValue may be negative; it stays an int16_t all the way to the border copy.
Status vyxiErodeBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, int16_t borderValue, const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  return ErodeDilateBorder<kErode, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// An element that is empty or 1x1 turns the call into a plain copy: MorphEngine returns after
// CopyPixels, before it touches pBuffer.
Status vyxiErodeBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, float borderValue, const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  return ErodeDilateBorder<kErode, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// The region's width counts pixels. MorphEngine multiplies it by the channels, so 100 pixels are
// handled as 300 floats.
Status vyxiErodeBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, const float borderValue[3], const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  return ErodeDilateBorder<kErode, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Replicate, neutral, constant and mirror all count as border kinds here, and a null borderValue
// is reported for constant alone.
Status vyxiErodeBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                               BorderType borderType, const float borderValue[4], const MorphBorderSpec* pSpec,
                               uint8_t* pBuffer) {
  return ErodeDilateBorder<kErode, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Mirror is not a border kind for bits, although the other erosions accept it.
Status vyxiErodeBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                              int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                              const BitMorphBorderSpec* pSpec, uint8_t* pBuffer) {
  // Of borderValue it matters only whether it is zero: 1 and 255 both stand for a border of set
  // bits.
  return ErodeDilateBorder<kErode, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                            {pDst, dstStep, dstBitOffset},
                                            Widen(roiSize),
                                            borderType,
                                            &borderValue,
                                            pSpec,
                                            pBuffer});
}

// Erosion, then dilation, which removes bright details that the element does not fit into.
// MorphCall keeps the spec as a const void*, so this signature is the last place where the
// compiler can tell a MorphAdvSpec from a MorphBorderSpec.
Status vyxiMorphOpenBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, uint8_t borderValue, const MorphAdvSpec* pSpec,
                                  uint8_t* pBuffer) {
  // kOpen has the same value as kErode. Passing kClose instead would compile and run the stages
  // the other way round.
  return MorphOpenCloseBorder<kOpen, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// The first stage's result needs a place of its own, in pBuffer after the scratch. Its rows are
// rounded up to 32 bytes, so 100 pixels take 320 bytes instead of 300.
Status vyxiMorphOpenBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint8_t borderValue[3], const MorphAdvSpec* pSpec,
                                  uint8_t* pBuffer) {
  // Stage hands on borderValue, spec and buffer unchanged, so both stages see the same three
  // border values.
  return MorphOpenCloseBorder<kOpen, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The start of the work image is rounded up to a multiple of 32 too. That can cost 31 bytes of
// pBuffer, which its size has to allow for.
Status vyxiMorphOpenBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint8_t borderValue[4], const MorphAdvSpec* pSpec,
                                  uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The first stage is an erosion, for which kRefusesInPlace is true with 16u. The closing starts
// with a dilation, for which it is false.
Status vyxiMorphOpenBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, uint16_t borderValue, const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Both stages pick from values that are already there, so the intermediate image can keep the
// source's type without overflow.
Status vyxiMorphOpenBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, int16_t borderValue, const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// ScratchSize depends on the region, the element and the pixel format, so a buffer sized for
// another combination may be too small.
Status vyxiMorphOpenBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Ten pixels fill 120 bytes in the caller's images but take 128 in the work image.
Status vyxiMorphOpenBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Calls that run at the same time need a pBuffer each, since scratch and intermediate pixels are
// written there.
Status vyxiMorphOpenBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kOpen, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Takes a MorphAdvSpec like the other openings, whereas the single dilation and erosion of bits
// take a BitMorphBorderSpec.
Status vyxiMorphOpenBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                  int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                  const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  // Work rows are rounded up twice: 300 pixels fill 38 bytes, and alignment makes that 64. The
  // scratch for bits depends on the widths of region and element, not on their heights.
  return MorphOpenCloseBorder<kOpen, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                              {pDst, dstStep, dstBitOffset},
                                              Widen(roiSize),
                                              borderType,
                                              &borderValue,
                                              pSpec,
                                              pBuffer});
}

// Dilation, then erosion, which fills dark gaps that the element does not fit into.
Status vyxiMorphCloseBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, uint8_t borderValue, const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  // kClose equals kDilate, so this argument alone sets the call apart from the opening.
  return MorphOpenCloseBorder<kClose, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// HasNullPointer looks at pSrc, pDst, pSpec and pBuffer. borderValue is left to LacksBorderValue,
// as a null there matters only for a constant border.
Status vyxiMorphCloseBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const uint8_t borderValue[3], const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Fifty pixels fill 200 bytes, which become 224 in the work image.
Status vyxiMorphCloseBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const uint8_t borderValue[4], const MorphAdvSpec* pSpec,
                                   uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Stage keeps the region as it is, so the first stage computes no extra rows or columns for the
// second to read.
Status vyxiMorphCloseBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, uint16_t borderValue, const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// A neutral border differs between the stages: ErodeDilate picks kNeutralPixel by its own
// operation, one value for the dilation and another for the erosion.
Status vyxiMorphCloseBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, int16_t borderValue, const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// kRefusesInPlace is false for float with either operation, so keeping the images apart is up to
// the caller.
Status vyxiMorphCloseBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// For a constant border, borderValue must hold three floats, since the border copy works in pixels
// of 12 bytes.
Status vyxiMorphCloseBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The scratch starts with a ring of as many rows as the frame is high: 100 pixels and a 5x5
// element make five rows of 400 floats.
Status vyxiMorphCloseBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphOpenCloseBorder<kClose, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// With a neutral border borderValue is not used, and what reaches ErodeDilateBits is whether the
// neutral value is zero.
Status vyxiMorphCloseBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                   int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                   const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  // Bit as the element type makes MorphCall choose BitRows and BitElem in place of Rows and
  // StructElem.
  return MorphOpenCloseBorder<kClose, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                               {pDst, dstStep, dstBitOffset},
                                               Widen(roiSize),
                                               borderType,
                                               &borderValue,
                                               pSpec,
                                               pBuffer});
}

// The source minus its opening, which leaves the bright details that the opening took away: 90
// over an opening of 60 gives 30.
Status vyxiMorphTophatBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, uint8_t borderValue, const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  // kTophat, kOpen and kErode are one value. The choice of MorphHatBorder makes this a hat; the
  // argument says which of the two.
  return MorphHatBorder<kTophat, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Unsigned subtraction stops at zero: a source of 50 under an opening of 60 gives 0, where plain
// byte arithmetic would wrap to 246.
Status vyxiMorphTophatBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, const uint8_t borderValue[3], const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Alpha is subtracted as well. Where the opening leaves it at 255, the result is 255 - 255 = 0,
// not an opaque pixel.
Status vyxiMorphTophatBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, const uint8_t borderValue[4], const MorphAdvSpec* pSpec,
                                    uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The two steps may differ. HasShortStep tests the smaller one, so a single short image is enough
// to make it true.
Status vyxiMorphTophatBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, uint16_t borderValue, const MorphAdvSpec* pSpec,
                                     uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Signed differences can be negative. Subtract either keeps them or, with kClamped, raises them to
// 0; that step is not compiled for unsigned types.
Status vyxiMorphTophatBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, int16_t borderValue, const MorphAdvSpec* pSpec,
                                     uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// std::is_signed_v holds for float too, so Subtract can clamp negative results for this type as it
// can for 16s.
Status vyxiMorphTophatBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                     uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Subtract treats the channels as one long row: 100 pixels are 300 separate differences.
Status vyxiMorphTophatBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                     uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The source is needed for the opening and again for the difference, so it must stay unchanged
// until the call returns.
Status vyxiMorphTophatBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                     uint8_t* pBuffer) {
  return MorphHatBorder<kTophat, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// For bits the difference is set where the source is set and the opening is not; 0 minus 1 gives
// 0.
Status vyxiMorphTophatBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                    int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                    const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  // Subtract passes pBuffer on for bits, while for the other types it uses none.
  return MorphHatBorder<kTophat, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                          {pDst, dstStep, dstBitOffset},
                                          Widen(roiSize),
                                          borderType,
                                          &borderValue,
                                          pSpec,
                                          pBuffer});
}

// The closing minus the source, so dark details that the closing filled come out bright: 20 under
// a closing of 70 gives 50.
Status vyxiMorphBlackhatBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, uint8_t borderValue, const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  // Compared with the top-hat, the operands change places. Subtract has its reversed flag so that
  // one routine can do both.
  return MorphHatBorder<kBlackhat, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Each channel has its own difference: a source of 10, 50, 90 under a closing of 40, 50, 95 gives
// 30, 0, 5.
Status vyxiMorphBlackhatBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[3], const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// With an empty or 1x1 element both stages copy, so the closing equals the source and all four
// channels come out as 0.
Status vyxiMorphBlackhatBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[4], const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Differences are not scaled: a closing of 65535 over a source of 0 gives 65535.
Status vyxiMorphBlackhatBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                       ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                       const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Saturation works at the lower end too: -20000 minus 20000 stops at -32768, before any clamp to
// 0.
Status vyxiMorphBlackhatBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, int16_t borderValue, const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// The subtraction is the step that makes new values and can round; dilation and erosion just pick
// from pixels and border values.
Status vyxiMorphBlackhatBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Subtract passes over the bytes between rows: 100 pixels fill 1200, and a step of 1216 leaves 16
// that it does not touch.
Status vyxiMorphBlackhatBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// The border values take part through the closing alone, as the subtraction stays inside the
// region.
Status vyxiMorphBlackhatBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphHatBorder<kBlackhat, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// A set bit in the result marks a pixel that the closing set and the source had clear.
Status vyxiMorphBlackhatBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                      int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                      const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  // The width counts pixels, and RowBytes rounds up to whole bytes without regard to the bit
  // offset: nine pixels make 2 bytes.
  return MorphHatBorder<kBlackhat, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                            {pDst, dstStep, dstBitOffset},
                                            Widen(roiSize),
                                            borderType,
                                            &borderValue,
                                            pSpec,
                                            pBuffer});
}

// The dilation minus the erosion, which is the spread of values under the element: 200 and 50 give
// 150, and flat areas give 0.
Status vyxiMorphGradientBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, uint8_t borderValue, const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  // Takes no operation as a template argument, since a gradient needs the dilation and the erosion
  // alike.
  return MorphGradientBorder<u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Both stages start from the source, not from each other's result as in an opening, so the two
// results have to exist side by side until they are subtracted.
Status vyxiMorphGradientBorder_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[3], const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  return MorphGradientBorder<u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// A hard edge becomes a band. A full 5x5 element reaches two pixels, so two pixels on each side of
// the edge are marked.
Status vyxiMorphGradientBorder_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                      BorderType borderType, const uint8_t borderValue[4], const MorphAdvSpec* pSpec,
                                      uint8_t* pBuffer) {
  return MorphGradientBorder<u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// Over the same pixels a maximum is not below the minimum, and the largest spread, 65535 - 0,
// still fits the type.
Status vyxiMorphGradientBorder_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep,
                                       ImageSize roiSize, BorderType borderType, uint16_t borderValue,
                                       const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  return MorphGradientBorder<u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// The spread can outgrow the type: a maximum of 30000 and a minimum of -10000 lie 40000 apart,
// which saturates to 32767.
Status vyxiMorphGradientBorder_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, int16_t borderValue, const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphGradientBorder<i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Float differences do not saturate, so 30000 and -10000 give the full 40000.
Status vyxiMorphGradientBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, float borderValue, const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphGradientBorder<float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue, pSpec, pBuffer});
}

// Gives a gradient for each channel and does not join them into one edge strength.
Status vyxiMorphGradientBorder_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[3], const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphGradientBorder<float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// A hundred pixels fill 1600 bytes, already a multiple of 32, so the work image needs no padding
// at that width.
Status vyxiMorphGradientBorder_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                       BorderType borderType, const float borderValue[4], const MorphAdvSpec* pSpec,
                                       uint8_t* pBuffer) {
  return MorphGradientBorder<float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue, pSpec, pBuffer});
}

// A bit is set where the element covers both set and clear pixels, which draws the outline of the
// shapes.
Status vyxiMorphGradientBorder_1u_C1R(const uint8_t* pSrc, int srcStep, int srcBitOffset, uint8_t* pDst, int dstStep,
                                      int dstBitOffset, ImageSize roiSize, BorderType borderType, uint8_t borderValue,
                                      const MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  // The destination's offset stays with its pointer and step, so the subtraction starts at the
  // same bit as the stage that wrote there.
  return MorphGradientBorder<Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                      {pDst, dstStep, dstBitOffset},
                                      Widen(roiSize),
                                      borderType,
                                      &borderValue,
                                      pSpec,
                                      pBuffer});
}
