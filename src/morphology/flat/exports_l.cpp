// The exported flat operations with 64-bit sizes.

#include "morphology/flat/operations_l.h"
#include "vyxkq/morphology_l.h"

using namespace vyx;

// Exposes flat dilation, erosion, opening, closing, top-hat, black-hat and gradient as plain
// functions, one for each supported pairing of pixel type and channel count. Each function packs
// its arguments into one nested initialiser and hands it to ErodeDilateL, MorphOpenCloseL,
// MorphHatL or MorphGradientL. The template arguments fix the operation, pixel type and channel
// count at compile time, and the resulting Status goes back to the caller unchanged. Nothing is
// checked, allocated or remembered at this level, so the caller supplies both the spec and the
// work buffer. Dilate and erode take a MorphSpecL, the other operations a MorphAdvSpecL.
Status vyxiDilate_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  // The braces are matched by position: source plane, destination plane, size, border type, border
  // value, spec, buffer. The parameter order of the template's argument type therefore has to stay
  // in step with every call here.
  return ErodeDilateL<kDilate, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The parameter list is identical to the C1 and C4 forms, so the compiler cannot tell a caller
// that the wrong one was picked. The channel count exists only in the function name and in the
// template argument, and the two must agree.
Status vyxiDilate_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The last template argument sets how many values make up one pixel. With interleaved data, pixel
// 5 of a row starts at value 20 for four channels but at value 15 for three, so a wrong count here
// would read and write the wrong places without any compile error.
Status vyxiDilate_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Signedness matters because dilation takes the largest value in the neighbourhood. For the bit
// patterns 0xFFFF and 0x0001 the unsigned maximum is 0xFFFF, that is 65535, so this form must be
// instantiated with u16 and not with the signed type of the same width.
Status vyxiDilate_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                            BorderType borderType, const uint16_t* pBorderValue, const MorphSpecL* pSpec,
                            uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// With signed pixels the same two patterns as above mean -1 and 1, and the maximum is 1. Sending
// int16_t images through the unsigned form would rank all negative values above the positive ones.
Status vyxiDilate_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                            BorderType borderType, const int16_t* pBorderValue, const MorphSpecL* pSpec,
                            uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The border value is a float as well, so it is given in the same units as the pixels and passes
// through without conversion. The work buffer stays a uint8_t pointer whatever the pixel type is.
Status vyxiDilate_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                            BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                            uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// For a flat operation on separate channels, the maximum is taken channel by channel. Neighbours
// (0.1, 0.8, 0.3) and (0.5, 0.2, 0.9) give (0.5, 0.8, 0.9), a pixel that neither input contained.
Status vyxiDilate_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                            BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                            uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The fourth channel is counted as an ordinary part of the pixel in the template argument. Nothing
// at this level marks it as alpha or asks for it to be skipped.
Status vyxiDilate_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                            BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                            uint8_t* pBuffer) {
  return ErodeDilateL<kDilate, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Pixels are single bits held in uint8_t storage, so a pointer alone cannot name the first pixel
// and each plane gets a bit offset too. With an offset of 3, a row of 8 pixels covers bits 3 to 10
// and therefore touches two bytes. The two offsets are independent, so source and destination may
// start at different bit positions.
Status vyxiDilate_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst, int64_t dstStep,
                           int dstBitOffset, ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                           const MorphSpecL* pSpec, uint8_t* pBuffer) {
  // Bit has to be named explicitly, since the uint8_t pointers are the same as in the 8u form and
  // would not reveal the packed layout. Each plane has a third element here, and as both offsets
  // are plain int, swapping them would still compile.
  return ErodeDilateL<kDilate, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                        {pDst, dstStep, dstBitOffset},
                                        roiSize,
                                        borderType,
                                        pBorderValue,
                                        pSpec,
                                        pBuffer});
}

// Runs the same template as dilation with kErode in place of kDilate, which turns the
// neighbourhood maximum into a minimum. For the values 10, 200 and 30 under the element, erosion
// gives 10 where dilation gives 200.
Status vyxiErode_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                          BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                          uint8_t* pBuffer) {
  return ErodeDilateL<kErode, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Differs from the matching dilation in the operation tag alone: the parameters, the spec type and
// the argument order are the same. A change to one of the pair normally has to be made in the
// other as well.
Status vyxiErode_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                          BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                          uint8_t* pBuffer) {
  return ErodeDilateL<kErode, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The channel count is a template argument and not a run-time parameter, so supporting another
// count takes a new exported function with its own instantiation.
Status vyxiErode_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                          BorderType borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                          uint8_t* pBuffer) {
  return ErodeDilateL<kErode, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The minimum depends on signedness just as the maximum does. For 0xFFFF and 0x0001 the unsigned
// result is 1, because the first pattern stands for 65535.
Status vyxiErode_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const uint16_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kErode, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Read as signed values, 0xFFFF and 0x0001 are -1 and 1, so erosion keeps 0xFFFF. This is the
// opposite choice from the 16u form on identical bits.
Status vyxiErode_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const int16_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kErode, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The spec is taken through a pointer to const, while the destination and the work buffer are the
// two pointers through which this signature allows writing.
Status vyxiErode_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kErode, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Both steps are passed on exactly as given, and each plane has its own, so source and destination
// rows may be padded differently.
Status vyxiErode_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kErode, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The size counts pixels, as the channel count is supplied separately through the template. A
// region 100 pixels wide thus covers 400 float values per row in this form, against 300 in the C3
// form.
Status vyxiErode_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                           BorderType borderType, const float* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  return ErodeDilateL<kErode, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// On bits the minimum is a logical AND over the element and the maximum a logical OR. A single 0
// among the covered source bits clears the result here, whereas a single 1 sets it in the
// dilation.
Status vyxiErode_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst, int64_t dstStep,
                          int dstBitOffset, ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                          const MorphSpecL* pSpec, uint8_t* pBuffer) {
  // The offset travels inside the plane it belongs to, next to its pointer and step. The border
  // value remains a pointer to uint8_t, although the pixels are single bits.
  return ErodeDilateL<kErode, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                       {pDst, dstStep, dstBitOffset},
                                       roiSize,
                                       borderType,
                                       pBorderValue,
                                       pSpec,
                                       pBuffer});
}

// Opening is an erosion followed by a dilation, which removes bright details narrower than the
// element. With an element 3 wide, the row 10 10 90 10 10 erodes to all 10 and the dilation then
// leaves it at 10, so the peak is gone.
Status vyxiMorphOpen_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                              BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                              uint8_t* pBuffer) {
  // Two passes are needed here instead of one, and the spec is a MorphAdvSpecL. It is a different
  // declared type from the MorphSpecL that dilate and erode take, so the caller has to prepare it
  // separately.
  return MorphOpenCloseL<kOpen, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The work buffer is handed on without a size, so nothing at this level can detect one that is too
// small. The caller must size it for this operation, pixel type and channel count.
Status vyxiMorphOpen_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                              BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                              uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Image, spec and buffer must all describe the same four-channel case, because the spec and buffer
// pointers have the same types in the C1 and C3 forms and a mix-up would compile.
Status vyxiMorphOpen_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                              BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                              uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Steps and sizes are 64-bit so that offsets into large images do not wrap. Row 70000 with a step
// of 40000 lies at 2,800,000,000, past the 32-bit signed limit of 2,147,483,647.
Status vyxiMorphOpen_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                               ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                               const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Both passes compare values as signed, so a dark pixel at -500 ranks below one at 0. An opening
// only selects existing values, which means the result needs no wider type than int16_t.
Status vyxiMorphOpen_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const int16_t* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Flat erosion and dilation select values and do no arithmetic on them, so the float results are
// not rounded on the way.
Status vyxiMorphOpen_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Differs from the C1 form in the count of 3 alone; the pixel type, the spec type and the argument
// order are unchanged.
Status vyxiMorphOpen_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The Status covers the complete opening. A caller that gets a failure learns nothing from this
// signature about how much of the destination was written.
Status vyxiMorphOpen_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// On bits, opening removes runs of 1 that the element does not fit into. With an element 3 wide, 0
// 1 1 0 1 1 1 0 becomes 0 0 0 0 1 1 1 0.
Status vyxiMorphOpen_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst, int64_t dstStep,
                              int dstBitOffset, ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                              const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphOpenCloseL<kOpen, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                         {pDst, dstStep, dstBitOffset},
                                         roiSize,
                                         borderType,
                                         pBorderValue,
                                         pSpec,
                                         pBuffer});
}

// Closing reverses the order of opening: dilation first, then erosion, which fills dark details
// narrower than the element. With an element 3 wide, the row 90 90 10 90 90 dilates to all 90 and
// the erosion keeps it there.
Status vyxiMorphClose_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// kClose against kOpen is what separates this from the matching opening. Since both tags suit the
// same template and arguments, a wrong tag would compile and fill dark gaps where bright peaks
// should be removed.
Status vyxiMorphClose_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphClose_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                               BorderType borderType, const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec,
                               uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The middle template argument has to follow the pointer type in the signature: u16 for uint16_t
// here, i16 for int16_t in the next form.
Status vyxiMorphClose_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The order of the passes is tied to the signed comparison. Reading negative pixels as unsigned
// would make them the brightest, so gaps would be treated as peaks.
Status vyxiMorphClose_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The border type is forwarded together with its value pointer, so how pixels outside the image
// are obtained is settled within the template and not here.
Status vyxiMorphClose_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphClose_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The four values of a pixel are closed separately, so a dark gap in one channel can be filled
// while the other three stay as they were.
Status vyxiMorphClose_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// On bits, closing fills runs of 0 that are too short for the element. With an element 3 wide, 1 1
// 1 0 0 1 1 1 becomes all 1, while a run of three zeros would stay.
Status vyxiMorphClose_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst, int64_t dstStep,
                               int dstBitOffset, ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                               const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphOpenCloseL<kClose, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                          {pDst, dstStep, dstBitOffset},
                                          roiSize,
                                          borderType,
                                          pBorderValue,
                                          pSpec,
                                          pBuffer});
}

// Top-hat is the source minus its opening, so it keeps the bright details that the opening
// removes. In the row 10 10 90 10 10 with an element 3 wide, the opening is 10 throughout and the
// result is 0 0 80 0 0.
Status vyxiMorphTophat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  // Unlike the operations before it, the result depends on the original pixel as well as the
  // filtered one. The source values are thus still needed after the opening has been worked out.
  return MorphHatL<kTophat, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphTophat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kTophat, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphTophat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kTophat, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Results are differences and not pixel values from the image. A pixel of 60000 over an opened
// background of 59000 yields 1000, so the output is usually much darker than the input.
Status vyxiMorphTophat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                 ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                 const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kTophat, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// A difference of two int16_t values can exceed the type: 30000 minus -10000 is 40000, above the
// maximum of 32767. No clamping or widening happens at this level, and the destination is int16_t
// like the source.
Status vyxiMorphTophat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                 ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                 const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kTophat, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Subtraction brings float rounding into the result, which plain opening and closing do not have.
Status vyxiMorphTophat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                 BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                 uint8_t* pBuffer) {
  return MorphHatL<kTophat, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The difference is formed per channel, so the output shows by how much each colour component
// stands out from its own background.
Status vyxiMorphTophat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                 BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                 uint8_t* pBuffer) {
  return MorphHatL<kTophat, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphTophat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                 BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                 uint8_t* pBuffer) {
  return MorphHatL<kTophat, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// For single bits the difference comes down to source AND NOT opening. The row 0 1 1 0 1 1 1 0
// with an element 3 wide gives 0 1 1 0 0 0 0 0, which is the short run that the opening dropped.
Status vyxiMorphTophat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst, int64_t dstStep,
                                int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kTophat, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                     {pDst, dstStep, dstBitOffset},
                                     roiSize,
                                     borderType,
                                     pBorderValue,
                                     pSpec,
                                     pBuffer});
}

// Black-hat is the closing minus the source, the mirror image of top-hat: it keeps the dark
// details that the closing fills. The row 90 90 10 90 90 with an element 3 wide closes to 90
// throughout and gives 0 0 80 0 0.
Status vyxiMorphBlackhat_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  // The tag changes two things at once, the filter and the direction of the subtraction. Taking
  // the source from the opening, or the closing from the source, would turn the wanted peaks into
  // negative numbers.
  return MorphHatL<kBlackhat, u8, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphBlackhat_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, u8, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphBlackhat_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, u8, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Dark gaps come out as bright values. A pixel of 1000 in a region that closes to 5000 is written
// as 4000.
Status vyxiMorphBlackhat_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                   const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, u16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// As with top-hat, the signed difference may not fit: a closing of 20000 over a source of -20000
// differs by 40000, while the destination type ends at 32767.
Status vyxiMorphBlackhat_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                   const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, i16, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphBlackhat_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The border value points to float data even though the output is a difference. It stands for
// source pixels outside the image and so belongs to the scale of the source.
Status vyxiMorphBlackhat_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphBlackhat_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// On bits this is closing AND NOT source, leaving a 1 where a gap was filled. The row 1 1 1 0 0 1
// 1 1 with an element 3 wide gives 0 0 0 1 1 0 0 0.
Status vyxiMorphBlackhat_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                  int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                  const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphHatL<kBlackhat, Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                       {pDst, dstStep, dstBitOffset},
                                       roiSize,
                                       borderType,
                                       pBorderValue,
                                       pSpec,
                                       pBuffer});
}

// The gradient is the dilation minus the erosion, so it measures the spread of values under the
// element. Across the edge 10 10 90 90 with an element 3 wide, the two middle pixels become 80,
// and flat areas become 0.
Status vyxiMorphGradient_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  // There is no operation tag, because this template serves a single operation. The pixel type is
  // therefore the first template argument here and not the second, which matters when a call is
  // copied from another family.
  return MorphGradientL<u8, 1>({{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphGradient_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphGradientL<u8, 3>({{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphGradient_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                  ImageSizeL roiSize, BorderType borderType, const uint8_t* pBorderValue,
                                  const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphGradientL<u8, 4>({{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// Maximum minus minimum is at least 0 and at most 65535 for this type, so the full range of
// differences fits in uint16_t.
Status vyxiMorphGradient_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const uint16_t* pBorderValue,
                                   const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphGradientL<u16, 1>({{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The same spread can reach 65535 for signed pixels, twice what int16_t can hold. Values of 20000
// and -20000 under one element already differ by 40000.
Status vyxiMorphGradient_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                   ImageSizeL roiSize, BorderType borderType, const int16_t* pBorderValue,
                                   const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphGradientL<i16, 1>({{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The source pixel itself is not an operand of the subtraction, unlike in the two hat operations;
// just the extremes of its neighbourhood count.
Status vyxiMorphGradient_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphGradientL<float, 1>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// The spread is taken within each channel. Neighbours (0.2, 0.5, 0.5) and (0.7, 0.5, 0.5) give
// about 0.5 in the first channel and 0 in the other two.
Status vyxiMorphGradient_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphGradientL<float, 3>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

Status vyxiMorphGradient_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, ImageSizeL roiSize,
                                   BorderType borderType, const float* pBorderValue, const MorphAdvSpecL* pSpec,
                                   uint8_t* pBuffer) {
  return MorphGradientL<float, 4>(
      {{pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pBorderValue, pSpec, pBuffer});
}

// For bits, dilation minus erosion is 1 exactly where the element covers both a 0 and a 1. The row
// 0 0 1 1 with an element 3 wide gives 1 for its two middle pixels, which marks the contour on
// both sides of the edge.
Status vyxiMorphGradient_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int srcBitOffset, uint8_t* pDst,
                                  int64_t dstStep, int dstBitOffset, ImageSizeL roiSize, BorderType borderType,
                                  const uint8_t* pBorderValue, const MorphAdvSpecL* pSpec, uint8_t* pBuffer) {
  return MorphGradientL<Bit, 1>({{pSrc, srcStep, srcBitOffset},
                                 {pDst, dstStep, dstBitOffset},
                                 roiSize,
                                 borderType,
                                 pBorderValue,
                                 pSpec,
                                 pBuffer});
}
