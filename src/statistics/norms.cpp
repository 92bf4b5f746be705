// Masked norms of an image, of a difference, and of a difference relative to its second image.

#include <cmath>

#include "statistics/exact_sums.h"
#include "statistics/float_norms.h"
#include "statistics/word_squares.h"
#include "vyxkq/statistics.h"

namespace vyx::statistics {
namespace {

// The accumulator type decides whether this yields a maximum, a sum or a sum of squares. It is fed
// by terms.Block, so the same loop serves Values and Differences. One accumulator lives through
// all rows and its total becomes a double only at the end, so the order of work cannot show in the
// result.
template <typename T, typename Accumulator>
[[gnu::flatten]] double ExactQuantity(const auto terms, ImageSize roi) {
  Accumulator accumulator;
  for (i64 y = 0; y < roi.height; ++y)
    AccumulateRow<T>(
        roi.width, [&](i64 x, auto lanes) { return terms.Block(x, y, lanes); }, accumulator);
  return AsDouble(accumulator.total());
}

// The largest term, the sum of the terms or the sum of their squares. By kind and operation, it serves as:
//
//             kNorm         kDiff             kRel
//   NormInf   MaskedMaxAbs  MaskedMaxAbsDiff  MaskedMaxAbsDiffRef
//   NormL1    MaskedSumAbs  MaskedSumAbsDiff  MaskedSumAbsDiffRef
//   NormL2    MaskedSumSq   MaskedSumSqDiff   MaskedSumSqDiffRef
template <NormType Kind, Operation Op, template <typename, int> typename Terms, typename T, int Channels>
double Quantity(const Terms<T, Channels>& terms, ImageSize roi) {
  // True for the norm of one channel of three, but not for the denominator of NormRel, which also
  // measures Values yet passes kRel. Only the float branches look at it.
  constexpr bool kPlainOfThree = Op == Operation::kNorm && Channels == 3;
  // The four lines below cover each kind for u8 and u16, the integer types the exports use. A
  // further integer type would need its own NormL2 line, or the function would end without a
  // return.
  if constexpr (std::integral<T>) {
    if constexpr (Kind == NormInf) return ExactQuantity<T, ExactMaximum<T>>(terms, roi);
    if constexpr (Kind == NormL1) return ExactQuantity<T, ExactSum<T>>(terms, roi);
    if constexpr (Kind == NormL2 && kIs<T, u8>) return ExactQuantity<T, ExactSumOfSquares<T>>(terms, roi);
    // Squares of 16u terms take Op and Channels along, unlike the other integer cases, so each
    // operation and channel count has its own instantiation.
    if constexpr (Kind == NormL2 && kIs<T, u16>) return SumOfWordSquares<Op, Channels>(terms, roi);
  } else if constexpr (Kind == NormInf && kPlainOfThree) {
    // Has to come before the general NormInf branch. LargestSelected clears unselected pixels by
    // their bits instead of multiplying them by zero, so an unselected NaN or infinity has no
    // effect.
    return LargestSelected(terms, roi);
  } else if constexpr (Kind == NormInf) {
    // Two vectors mean blocks of 16 terms, one means blocks of 8. For a width of 12, one vector
    // takes a block and four single terms, while two take no block and twelve singles. The maximum
    // of ordinary numbers is the same either way; the split matters when a term is NaN.
    return LargestTerm<(Op == Operation::kNorm || Channels == 3 ? 2 : 1)>(terms, roi);
  } else if constexpr (Kind == NormL2 && kPlainOfThree) {
    // This path adds up each row in single precision, where the branch below widens the terms
    // before adding.
    return SumOfSquaresByRows(terms, roi);
  } else {
    // Serves NormL1 for all operations and the remaining NormL2 cases. The terms are squared in
    // single precision and only then widened, so a term of 1e20 becomes infinity, although its
    // square would fit a double.
    return SumInDoubles<(Op == Operation::kRel ? 1 : 2), Kind == NormL2>(terms, roi);
  }
}

// Quantity leaves NormL2 as a sum of squares. The root is kept for this last step so that NormRel
// can divide first and take one root of the ratio.
template <NormType Kind>
double Finish(double quantity) {
  return Kind == NormL2 ? std::sqrt(quantity) : quantity;
}

// An empty selection is no error here: integer terms are then all zero and the norm is 0 with
// StatusOk. The same holds for float images whose pixels are finite.
template <NormType Kind, typename T, int Channels>
Status Norm(Rows<const T> src, Mask mask, ImageSize roi, int coi, double* norm) {
  // Comes before CheckMeasured, so a null result pointer wins over any other bad argument.
  if (norm == nullptr) return StatusNullPointer;
  // Must precede the use of coi - 1 as a channel index. Any nonzero status ends the call with
  // *norm untouched. The mask step setting is the same for every pixel type here, and differs from
  // that of NormDiff and NormRel.
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, MaskStep::kAfterAlignment, src)) return status;
  *norm = Finish<Kind>(Quantity<Kind, Operation::kNorm>(Values<T, Channels>{{src, coi - 1}, mask}, roi));
  return StatusOk;
}

// The same frame as Norm with Differences as the terms, so the mask is applied to the difference
// of a pair of pixels and both images share one mask and one coi.
template <NormType Kind, typename T, int Channels>
Status NormDiff(Rows<const T> a, Rows<const T> b, Mask mask, ImageSize roi, int coi, double* norm) {
  if (norm == nullptr) return StatusNullPointer;
  // Both images go into a single call, so neither is read until both have passed.
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, MaskStep::kBeforeAlignment, a, b)) return status;
  *norm =
      Finish<Kind>(Quantity<Kind, Operation::kDiff>(Differences<T, Channels>{{a, coi - 1}, {b, coi - 1}, mask}, roi));
  return StatusOk;
}

// Divides the measure of a - b by that of b alone. The second image is the reference, so swapping
// the two changes the result.
template <NormType Kind, typename T, int Channels>
Status NormRel(Rows<const T> a, Rows<const T> b, Mask mask, ImageSize roi, int coi, double* norm) {
  if (norm == nullptr) return StatusNullPointer;
  if (const Status status = CheckMeasured(roi, Channels, coi, mask, MaskStep::kBeforeAlignment, a, b)) return status;

  const Differences<T, Channels> differences = {{a, coi - 1}, {b, coi - 1}, mask};
  // For NormL2 both quantities are still sums of squares at this point.
  const double numerator = Quantity<Kind, Operation::kRel>(differences, roi);
  // Passes kRel although a plain image is measured. With kNorm, a float channel of three would
  // take other paths in Quantity, with other last bits or another treatment of NaN.
  const double denominator = Quantity<Kind, Operation::kRel>(Values<T, Channels>{differences.b, mask}, roi);
  // Tested before the division so that the caller gets a warning along with the value. A NaN
  // denominator does not compare equal to zero; it goes through the division and gives NaN with
  // StatusOk.
  if (denominator == 0) {
    // Written as bits because the sign of a NaN is part of the result, and the NAN macro does not
    // promise one. It is used when both quantities are zero. A positive numerator gives INFINITY,
    // and a NaN numerator, being neither zero nor positive, takes the last branch.
    constexpr auto kDefaultNan = std::bit_cast<double>(0xFFF8000000000000);
    *norm = numerator == 0 ? kDefaultNan : numerator > 0 ? INFINITY : -INFINITY;
    // Unlike the failures above, this nonzero status comes with *norm already written.
    return StatusWarnZeroDenominator;
  }
  *norm = Finish<Kind>(numerator / denominator);
  return StatusOk;
}

}  // namespace
}  // namespace vyx::statistics

using namespace vyx;
using namespace vyx::statistics;

// The exports only fix the kind, the pixel type and the channel count. A one-channel form has no
// coi parameter and passes 1, which becomes channel index 0.
Status vyxiNorm_Inf_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            double* pNorm) {
  return Norm<NormInf, u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

// The caller's coi counts from 1 and is passed on unchecked; Norm has it tested before subtracting
// 1. A coi of 2 measures the second channel.
Status vyxiNorm_Inf_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             int coi, double* pNorm) {
  return Norm<NormInf, u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNorm_Inf_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             double* pNorm) {
  return Norm<NormInf, u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_Inf_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                              int coi, double* pNorm) {
  return Norm<NormInf, u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// An unselected NaN or infinity is not ignored here: multiplied by zero it becomes a NaN term and
// enters the maximum like any other.
Status vyxiNorm_Inf_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             double* pNorm) {
  return Norm<NormInf, float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

// The one export that reaches LargestSelected, so unselected pixels that are not finite leave no
// trace, unlike in the one-channel form.
Status vyxiNorm_Inf_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                              int coi, double* pNorm) {
  return Norm<NormInf, float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Pixels are unsigned, so this is the plain sum of the selected ones: 200 and 100 give 300.
Status vyxiNorm_L1_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                           double* pNorm) {
  return Norm<NormL1, u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_L1_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            int coi, double* pNorm) {
  return Norm<NormL1, u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNorm_L1_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            double* pNorm) {
  return Norm<NormL1, u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_L1_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             int coi, double* pNorm) {
  return Norm<NormL1, u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Magnitudes are widened before they are added, so small terms survive next to large ones:
// 16777216 and 1 give 16777217, which a float could not hold. One unselected NaN or infinity makes
// the whole sum NaN.
Status vyxiNorm_L1_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            double* pNorm) {
  return Norm<NormL1, float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_L1_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             int coi, double* pNorm) {
  return Norm<NormL1, float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// The squares are added exactly, and the conversion to double and the root come last: pixels 3 and
// 4 give 25 and then 5.
Status vyxiNorm_L2_8u_C1MR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                           double* pNorm) {
  return Norm<NormL2, u8, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_L2_8u_C3CMR(const uint8_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            int coi, double* pNorm) {
  return Norm<NormL2, u8, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNorm_L2_16u_C1MR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            double* pNorm) {
  return Norm<NormL2, u16, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNorm_L2_16u_C3CMR(const uint16_t* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             int coi, double* pNorm) {
  return Norm<NormL2, u16, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Each square is added in double precision. A row of 4096 and 1 gives a sum of 16777217 before the
// root.
Status vyxiNorm_L2_32f_C1MR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                            double* pNorm) {
  return Norm<NormL2, float, 1>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

// Rows are summed in single precision here, so the row of 4096 and 1 gives 16777216: the added 1
// is rounded away. The row totals are then added as doubles.
Status vyxiNorm_L2_32f_C3CMR(const float* pSrc, int srcStep, const uint8_t* pMask, int maskStep, ImageSize roiSize,
                             int coi, double* pNorm) {
  return Norm<NormL2, float, 3>({pSrc, srcStep}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Unsigned pixels are compared by absolute difference, so 10 against 250 counts as 240 whichever
// image comes first.
Status vyxiNormDiff_Inf_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormInf, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_Inf_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormInf, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormDiff_Inf_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormInf, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_Inf_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                  const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormInf, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Works in blocks of eight terms, where the plain one-channel norm and the three-channel
// difference use sixteen.
Status vyxiNormDiff_Inf_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormInf, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_Inf_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                  const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormInf, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormDiff_L1_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL1, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_L1_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL1, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormDiff_L1_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL1, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_L1_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL1, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// The pixels are subtracted before the mask factor is applied. If both images hold the same
// infinity at an unselected place, the difference is already NaN and so is the sum.
Status vyxiNormDiff_L1_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL1, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_L1_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL1, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormDiff_L2_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL2, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_L2_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL2, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormDiff_L2_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL2, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormDiff_L2_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL2, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// The difference is rounded to single precision and squared there; double precision begins with
// the adding.
Status vyxiNormDiff_L2_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormDiff<NormL2, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

// Unlike the plain norm of a three-channel float image, this one adds its squares in double
// precision, as the one-channel difference does.
Status vyxiNormDiff_L2_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormDiff<NormL2, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Numerator and denominator are separate maxima and may come from different pixels. For 10, 20
// against 12, 16 the largest difference is 4 and the largest reference 16, which gives 0.25.
Status vyxiNormRel_Inf_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormInf, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_Inf_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormInf, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormRel_Inf_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormInf, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_Inf_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormInf, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Both maxima use blocks of eight terms, the denominator too, though it measures a single image.
Status vyxiNormRel_Inf_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormInf, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_Inf_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                 const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormInf, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// An empty selection makes both sums zero, so the result is NaN with StatusWarnZeroDenominator,
// where the forms without a reference return 0 and StatusOk.
Status vyxiNormRel_L1_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                              const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL1, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_L1_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL1, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormRel_L1_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL1, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_L1_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL1, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Both sums take blocks of eight terms instead of the sixteen of the other two operations, so a
// numerator can differ in its last bits from the result of the matching vyxiNormDiff call.
Status vyxiNormRel_L1_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, const uint8_t* pMask,
                               int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL1, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_L1_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL1, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Divides the sums of squares and takes one root: differences 3 and 4 against a reference of 6 and
// 8 give 25 / 100 and then 0.5.
Status vyxiNormRel_L2_8u_C1MR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                              const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL2, u8, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_L2_8u_C3CMR(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL2, u8, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

// Numerator and denominator both use the kRel form of SumOfWordSquares.
Status vyxiNormRel_L2_16u_C1MR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                               const uint8_t* pMask, int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL2, u16, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

Status vyxiNormRel_L2_16u_C3CMR(const uint16_t* pSrc1, int src1Step, const uint16_t* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL2, u16, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}

Status vyxiNormRel_L2_32f_C1MR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step, const uint8_t* pMask,
                               int maskStep, ImageSize roiSize, double* pNorm) {
  return NormRel<NormL2, float, 1>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, 1, pNorm);
}

// The denominator is summed in doubles, not row by row in single precision as in
// vyxiNorm_L2_32f_C3CMR. Dividing the results of the separate difference and norm exports may
// therefore not reproduce this value exactly.
Status vyxiNormRel_L2_32f_C3CMR(const float* pSrc1, int src1Step, const float* pSrc2, int src2Step,
                                const uint8_t* pMask, int maskStep, ImageSize roiSize, int coi, double* pNorm) {
  return NormRel<NormL2, float, 3>({pSrc1, src1Step}, {pSrc2, src2Step}, Mask{pMask, maskStep}, roiSize, coi, pNorm);
}
