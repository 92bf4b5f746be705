// The separable filter's exports and their argument checks.

#include <immintrin.h>

#include "core/border.h"
#include "filter/separable/worker.h"

namespace vyx {
namespace {

// Masks the denormal-operand exception. If that changes anything, or the work raises the denormal flag, the caller gets
// back its whole register; otherwise the other flags stay as the work left them.
class DenormalMaskGuard {
 public:
  // Reads the control and status register of the calling thread before any work, so that the
  // destructor can tell what the call changed.
  DenormalMaskGuard() : saved_(_mm_getcsr()) {
    // With the mask bit clear, the first denormal operand would trap in the middle of the filter.
    // The register is written only in that case; a caller that already masks the exception keeps
    // its register untouched here.
    if ((saved_ & kMask) == 0) _mm_setcsr(saved_ | kMask);
  }

  // The exclusive-or finds the bits that differ from entry, and only the denormal mask and flag
  // count. From 0x1F80, work that raises just the inexact flag leaves 0x1FA0: the difference 0x20
  // is ignored and the flag stays. If a denormal was met as well, 0x1FA2 differs in 0x02, and the
  // register returns to 0x1F80, which drops the inexact flag too. From 0x1E80, the constructor's
  // own change of 0x100 is enough to restore it.
  ~DenormalMaskGuard() {
    if (((_mm_getcsr() ^ saved_) & (kMask | kFlag)) != 0) _mm_setcsr(saved_);
  }

  // A copy would have a destructor of its own and could put the old register back a second time,
  // over whatever had been set since.
  DenormalMaskGuard(const DenormalMaskGuard&) = delete;
  DenormalMaskGuard& operator=(const DenormalMaskGuard&) = delete;

 private:
  // Bits of MXCSR. The flag is sticky: once raised it stays until the register is written, so a
  // flag that was already up on entry never shows as a difference.
  static constexpr u32 kFlag = 0x002, kMask = 0x100;
  // The register as it was on entry. It must not change afterwards, as it is both the base of the
  // comparison and the value restored.
  u32 saved_;
};

// The common body of all the exports. The order of the checks is part of the behaviour, since a
// call with several faults gets the status of the first one found: an empty region with a null
// border value gives StatusBadSize, while an empty region with a null spec gives
// StatusNullPointer. The pixel work starts only when every check has passed.
template <typename Src, typename Dst, int Channels>
Status FilterSeparableEntry(Rows<const Src> src, Rows<Dst> dst, ImageSizeL roi, BorderType border,
                            const Src* borderValue, const FilterSeparableSpec* spec, u8* buffer) {
  // Declared first, so it is destroyed last: the mask covers the checks and the whole filter, and
  // every return path goes through the restore.
  const DenormalMaskGuard guard;
  // The spec has to be tested here, before its kernels are read from it further down. The buffer
  // is required for every call, whatever the kernel.
  if (AnyNull(src, dst, spec, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  // This does not look at the border type, so a null pointer is refused even where the chosen
  // border would have no use for a constant.
  if (IsNull(borderValue)) return StatusNullPointer;
  // The length of a row is counted in elements, so one number serves source and destination even
  // when their element types differ. It is formed in 128 bits because a huge width could wrap
  // otherwise: 2^62 pixels of four channels are 2^64 elements, which would be 0 in 64 bits and
  // pass as a short row.
  if (AnyStepShorterThan(i128{roi.width} * Channels, src, dst)) return StatusBadStep;
  // Rows lie one step apart, so the step decides the alignment of every row after the first. With
  // int16_t elements, a step of 21 bytes would put the second row on an odd address if the first
  // is on an even one.
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  // The tap type follows from the source type alone, so the 8u and 8u16s forms read a spec in the
  // same way.
  const auto kernels = ReadSeparableKernels<SeparableTap<Src>>(spec);
  // The spec itself is not null by now; this catches one whose row or column taps are.
  if (AnyNull(kernels.row.taps, kernels.column.taps)) return StatusNullPointer;
  // Tested last, so an unsupported border is reported only for a call that is otherwise in order.
  if (!IsFilterBorder(border)) return StatusBadBorder;

  // No result is taken from the work, so a call that gets this far returns StatusOk.
  FilterSeparableWorker<Src, Dst, Channels>(src, dst, roi, border, borderValue, kernels, buffer);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

// The single border value comes by value, and its address is passed on. The parameter lives until
// this function returns, which is after the work is done, and the null check on it can never fail.
// Widening the region lets this form share its instantiation with the _L form.
Status vyxiFilterSeparable_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, uint8_t borderValue, const FilterSeparableSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 1>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue,
                                         pSpec, pBuffer);
}

// With several channels the border value is the caller's own array, passed on unchanged, so here
// the null check is a real one.
Status vyxiFilterSeparable_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint8_t* borderValue, const FilterSeparableSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 3>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                         pSpec, pBuffer);
}

// The fourth channel counts as a full element of the row: 10 pixels make 40 elements for the step
// check.
Status vyxiFilterSeparable_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const uint8_t* borderValue, const FilterSeparableSpec* pSpec,
                                  uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 4>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                         pSpec, pBuffer);
}

// The border value has the type of the source, not of the destination, because the entry takes it
// as a source element.
Status vyxiFilterSeparable_8u16s_C1R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, uint8_t borderValue, const FilterSeparableSpec* pSpec,
                                     uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 1>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue,
                                          pSpec, pBuffer);
}

// Both rows have the same number of elements but not of bytes: 10 pixels take 30 bytes in the
// source and 60 in the destination.
Status vyxiFilterSeparable_8u16s_C3R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, const uint8_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 3>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                          pSpec, pBuffer);
}

Status vyxiFilterSeparable_8u16s_C4R(const uint8_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                     BorderType borderType, const uint8_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 4>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                          pSpec, pBuffer);
}

// The border value is signed like the pixels, so a negative constant is valid.
Status vyxiFilterSeparable_16s_C1R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, int16_t borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 1>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue,
                                           pSpec, pBuffer);
}

Status vyxiFilterSeparable_16s_C3R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const int16_t* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 3>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                           pSpec, pBuffer);
}

Status vyxiFilterSeparable_16s_C4R(const int16_t* pSrc, int srcStep, int16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const int16_t* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 4>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                           pSpec, pBuffer);
}

// Kept apart from the 16s form by the element type, as the same bits mean different values: 0xFFFF
// is 65535 here and -1 there.
Status vyxiFilterSeparable_16u_C1R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, uint16_t borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 1>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, &borderValue,
                                           pSpec, pBuffer);
}

Status vyxiFilterSeparable_16u_C3R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const uint16_t* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 3>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                           pSpec, pBuffer);
}

Status vyxiFilterSeparable_16u_C4R(const uint16_t* pSrc, int srcStep, uint16_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const uint16_t* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 4>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType, borderValue,
                                           pSpec, pBuffer);
}

// Float pixels can be denormal themselves, unlike integer ones, so the exception mask set by the
// entry matters most for these forms.
Status vyxiFilterSeparable_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, float borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 1>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType,
                                               &borderValue, pSpec, pBuffer);
}

Status vyxiFilterSeparable_32f_C3R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const float* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 3>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType,
                                               borderValue, pSpec, pBuffer);
}

// A pixel takes 16 bytes, so a row of 10 needs 160 bytes in both source and destination.
Status vyxiFilterSeparable_32f_C4R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const float* borderValue, const FilterSeparableSpec* pSpec,
                                   uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 4>({pSrc, srcStep}, {pDst, dstStep}, Widen(roiSize), borderType,
                                               borderValue, pSpec, pBuffer);
}

// The _L forms take 64-bit steps and a region that is already wide, so nothing is converted. They
// run the same instantiations as the forms above, with the same checks in the same order.
Status vyxiFilterSeparable_8u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, uint8_t borderValue,
                                    const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, &borderValue, pSpec,
                                         pBuffer);
}

Status vyxiFilterSeparable_8u_C3R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                    const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                         pBuffer);
}

Status vyxiFilterSeparable_8u_C4R_L(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                                    ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                    const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, u8, 4>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                         pBuffer);
}

Status vyxiFilterSeparable_8u16s_C1R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, uint8_t borderValue,
                                       const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, &borderValue, pSpec,
                                          pBuffer);
}

Status vyxiFilterSeparable_8u16s_C3R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                       const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                          pBuffer);
}

Status vyxiFilterSeparable_8u16s_C4R_L(const uint8_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                       ImageSizeL roiSize, BorderType borderType, const uint8_t* borderValue,
                                       const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u8, i16, 4>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                          pBuffer);
}

// As in the other single-channel forms, the address of the parameter stands in for the caller's
// array.
Status vyxiFilterSeparable_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, int16_t borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, &borderValue, pSpec,
                                           pBuffer);
}

Status vyxiFilterSeparable_16s_C3R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const int16_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                           pBuffer);
}

Status vyxiFilterSeparable_16s_C4R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const int16_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<i16, i16, 4>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                           pBuffer);
}

Status vyxiFilterSeparable_16u_C1R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, uint16_t borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, &borderValue, pSpec,
                                           pBuffer);
}

Status vyxiFilterSeparable_16u_C3R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const uint16_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                           pBuffer);
}

Status vyxiFilterSeparable_16u_C4R_L(const uint16_t* pSrc, int64_t srcStep, uint16_t* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const uint16_t* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<u16, u16, 4>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue, pSpec,
                                           pBuffer);
}

// The border value is passed as a float without conversion or a test of its value.
Status vyxiFilterSeparable_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, float borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 1>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, &borderValue,
                                               pSpec, pBuffer);
}

Status vyxiFilterSeparable_32f_C3R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const float* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 3>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue,
                                               pSpec, pBuffer);
}

Status vyxiFilterSeparable_32f_C4R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                                     ImageSizeL roiSize, BorderType borderType, const float* borderValue,
                                     const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  return FilterSeparableEntry<float, float, 4>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, borderValue,
                                               pSpec, pBuffer);
}
