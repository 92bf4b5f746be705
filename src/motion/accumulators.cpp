// Running sums of frames. Each operation is a term added to the accumulator; a mask gates one factor of that term, and
// which factor it is shows in the result when a source is not finite.

#include "core/checks.h"
#include "core/float_block.h"
#include "motion/elementwise.h"
#include "vyxkq/motion.h"

namespace vyx {
namespace {

using Mask = Rows<const u8>;
// Tag passed in place of a Mask. Its type alone selects the branch in CheckAccumulator and
// Accumulate at compile time, so the unmasked forms have no mask pointer to check or to read.
struct Unmasked {};

// Returns the first error in this order: a null accumulator or mask, then, for 16u sources, an
// error of the sources alone, then everything together. With a null accumulator and a bad 16u
// source step, the result is StatusNullPointer.
template <typename T, typename... More>
Status CheckAccumulator(ImageSize roi, Rows<float> acc, auto mask, Rows<const T> src, More... more) {
  const auto check = [&](auto... masks) {
    if (AnyNull(acc, masks...)) return Status{StatusNullPointer};
    // The 16u forms finish with their sources before they look at another step.
    if (const Status status = CheckImages(roi, 1, src, more...); kIs<T, u16> && status != StatusOk) return status;
    return CheckImages(roi, 1, acc, masks..., src, more...);
  };
  // An Unmasked has no pointer, so it must not reach AnyNull or CheckImages; check() then runs
  // with an empty pack.
  if constexpr (kIs<decltype(mask), Mask>) {
    return check(mask);
  } else {
    return check();
  }
}

// Eight mask bytes. Where one is zero, Zero() gives +0.0 and Scale() a product with it.
struct Gate {
  // All bits are set in a lane whose mask byte is zero, none in the others. Any nonzero byte opens
  // its lane, 1 as well as 255.
  F32x8 closed;

  // Clears the bits, so even a NaN, an infinity or a negative value becomes +0.0.
  F32x8 Zero(F32x8 value) const { return _mm256_andnot_ps(closed, value); }
  // Multiplies by 1.0 or 0.0, so a closed lane keeps traces of its value: 5 gives +0.0, -5 gives
  // -0.0, and an infinity or NaN gives NaN.
  F32x8 Scale(F32x8 value) const { return value * Zero(Splat(1.0f)); }
};

// Takes the place of Gate when there is no mask. It has the same two methods, so each term is
// written once, and here the gate costs no multiplication.
struct OpenGate {
  F32x8 Zero(F32x8 value) const { return value; }
  F32x8 Scale(F32x8 value) const { return value; }
};

// acc = term(gate, acc, sources...) + acc
template <typename Term, typename... T>
Status Accumulate(auto mask, Rows<float> acc, ImageSize roi, Term term, Rows<const T>... sources) {
  if (const Status status = CheckAccumulator(roi, acc, mask, sources...)) return status;

  const auto add = [term](auto lanes, auto gate, float* sum, const T*... in) {
    const F32x8 before = Load(sum, lanes);
    // Closed lanes are stored too. Their term is a zero for ordinary values, which leaves a
    // nonzero sum as it was, but a NaN term turns the sum into NaN.
    Store(sum, term(gate, before, LoadAsFloat(in, lanes)...) + before, lanes);
  };
  if constexpr (kIs<decltype(mask), Mask>) {
    // The mask bytes are widened to floats so that the comparison yields one full 32-bit lane for
    // each pixel, the shape that Gate needs.
    const auto step = [add](auto lanes, float* sum, const u8* selected, const T*... in) {
      add(lanes, Gate{Equal(LoadAsFloat(selected, lanes), F32x8{})}, sum, in...);
    };
    // The mask is passed as one more source, so its overlap with the accumulator is tested as
    // well. The order of the rows must match the parameters of step.
    ForEachElement<8>(roi.width, roi.height, step, acc, mask, sources...);
  } else {
    const auto step = [add](auto lanes, float* sum, const T*... in) { add(lanes, OpenGate{}, sum, in...); };
    ForEachElement<8>(roi.width, roi.height, step, acc, sources...);
  }
  return StatusOk;
}

// Integer pixels are finite and not negative, so for them a product with zero is +0.0 wherever it is taken.
template <typename T>
Status Add(Rows<const T> src, auto mask, Rows<float> acc, ImageSize roi) {
  return Accumulate(
      mask, acc, roi, [](auto gate, F32x8, F32x8 s) { return gate.Scale(s); }, src);
}

// Squares first and gates the result. So for floats a finite 1e30 under a zero mask byte still
// gives NaN, since its square overflows to infinity and infinity * 0 is NaN.
template <typename T>
Status AddSquare(Rows<const T> src, auto mask, Rows<float> acc, ImageSize roi) {
  return Accumulate(
      mask, acc, roi, [](auto gate, F32x8, F32x8 s) { return gate.Scale(s * s); }, src);
}

// Gates the first factor before the multiplication, so two finite factors of 1e30 under a zero
// mask byte give 0 and not NaN. An infinity or NaN in either source still gives NaN.
template <typename T>
Status AddProduct(Rows<const T> first, Rows<const T> second, auto mask, Rows<float> acc, ImageSize roi) {
  const auto term = [](auto gate, F32x8, F32x8 a, F32x8 b) { return gate.Scale(a) * b; };
  return Accumulate(mask, acc, roi, term, first, second);
}

// Moves the accumulator towards the source by the fraction alpha: from 10, with a source of 20 and
// alpha 0.25, it goes to 12.5. The gate is on alpha, through Zero, so a closed lane multiplies the
// difference by +0.0 whatever alpha is.
template <typename T>
Status AddWeighted(Rows<const T> src, auto mask, Rows<float> acc, ImageSize roi, float alpha) {
  const auto term = [alpha](auto gate, F32x8 mean, F32x8 s) { return (s - mean) * gate.Zero(Splat(alpha)); };
  return Accumulate(mask, acc, roi, term, src);
}

// The same arithmetic as an unmasked AddWeighted, but the old mean is read from an image of its
// own and the result goes to dst. There is no mask and no 16u form, so CheckImages alone settles
// the order of errors.
Status AddWeightedInto(Rows<const float> src, Rows<const float> mean, Rows<float> dst, ImageSize roi, float alpha) {
  if (const Status status = CheckImages(roi, 1, src, mean, dst)) return status;
  const auto step = [alpha](auto lanes, float* out, const float* in, const float* old) {
    const F32x8 before = Load(old, lanes);
    Store(out, (Load(in, lanes) - before) * alpha + before, lanes);
  };
  ForEachElement<8>(roi.width, roi.height, step, dst, src, mean);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// A float holds every whole number only up to 2^24: adding 1 to a sum of 16777216 leaves it
// unchanged.
Status vyxiAdd_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return Add<u8>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAdd_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                           int srcDstStep, ImageSize roiSize) {
  return Add<u8>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAdd_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return Add<u16>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAdd_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                            int srcDstStep, ImageSize roiSize) {
  return Add<u16>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAdd_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                         int srcDstStep, ImageSize roiSize) {
  return Add<float>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddSquare_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return AddSquare<u8>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddSquare_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                 int srcDstStep, ImageSize roiSize) {
  return AddSquare<u8>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

// Squares of large pixels are already rounded as floats: 4097 squared is 16785409 and becomes
// 16785408.
Status vyxiAddSquare_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return AddSquare<u16>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddSquare_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                  int srcDstStep, ImageSize roiSize) {
  return AddSquare<u16>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddSquare_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return AddSquare<float>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddSquare_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                               int srcDstStep, ImageSize roiSize) {
  return AddSquare<float>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_8u32f_C1IR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, float* pSrcDst,
                                 int srcDstStep, ImageSize roiSize) {
  return AddProduct<u8>({pSrc1, src1Step}, {pSrc2, src2Step}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_8u32f_C1IMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                  const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep,
                                  ImageSize roiSize) {
  return AddProduct<u8>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_16u32f_C1IR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                  float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return AddProduct<u16>({pSrc1, src1Step}, {pSrc2, src2Step}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_16u32f_C1IMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                   const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep,
                                   ImageSize roiSize) {
  return AddProduct<u16>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_32f_C1IR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, float* pSrcDst,
                               int srcDstStep, ImageSize roiSize) {
  return AddProduct<float>({pSrc1, src1Step}, {pSrc2, src2Step}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddProduct_32f_C1IMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, float* pSrcDst, int srcDstStep, ImageSize roiSize) {
  return AddProduct<float>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize);
}

Status vyxiAddWeighted_8u32f_C1IR(const uint8_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize,
                                  float alpha) {
  return AddWeighted<u8>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

Status vyxiAddWeighted_8u32f_C1IMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                   int srcDstStep, ImageSize roiSize, float alpha) {
  return AddWeighted<u8>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

Status vyxiAddWeighted_16u32f_C1IR(const uint16_t* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize,
                                   float alpha) {
  return AddWeighted<u16>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

Status vyxiAddWeighted_16u32f_C1IMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep,
                                    float* pSrcDst, int srcDstStep, ImageSize roiSize, float alpha) {
  return AddWeighted<u16>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

Status vyxiAddWeighted_32f_C1IR(const float* pSrc, int srcStep, float* pSrcDst, int srcDstStep, ImageSize roiSize,
                                float alpha) {
  return AddWeighted<float>({pSrc, srcStep}, Unmasked{}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

// An infinite accumulator turns to NaN even under a zero mask byte, since its difference from the
// source is not finite and is still multiplied by zero.
Status vyxiAddWeighted_32f_C1IMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, float* pSrcDst,
                                 int srcDstStep, ImageSize roiSize, float alpha) {
  return AddWeighted<float>({pSrc, srcStep}, Mask{pMask, maskStep}, {pSrcDst, srcDstStep}, roiSize, alpha);
}

// alpha is the share of pSrc1: with 20 in pSrc1, 10 in pSrc2 and alpha 0.25 the result is 12.5,
// and 17.5 with the two exchanged.
Status vyxiAddWeighted_32f_C1R(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, float* pDst,
                               int dstStep, ImageSize roiSize, float alpha) {
  return AddWeightedInto({pSrc1, src1Step}, {pSrc2, src2Step}, {pDst, dstStep}, roiSize, alpha);
}
