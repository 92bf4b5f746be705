// The flat operations with 32-bit sizes: each one's checks, in order, then its stages.
#pragma once

#include "morphology/flat/call.h"
#include "morphology/flat/records.h"

namespace vyx {

template <typename T>
auto ReadElement(const void* spec) {
  if constexpr (kIs<T, Bit>) {
    return ReadBitElem(spec);
  } else {
    return ReadStructElem(spec);
  }
}

// The closing, and so the black-hat, tests its bit offsets after its steps.
template <typename T, int Channels>
Status CheckMorphImages(const MorphCall<T, Channels>& call, bool offsetsLast = false) {
  if (call.HasNullPointer() || call.LacksBorderValue()) return StatusNullPointer;
  if (IsEmpty(call.roi) || (!offsetsLast && call.HasNegativeBitOffset())) return StatusBadSize;
  if (call.HasShortStep()) return StatusBadStep;
  if (call.HasMisalignedStep()) return StatusMisalignedStep;
  return call.HasNegativeBitOffset() ? StatusBadSize : StatusOk;
}

template <MorphOp Op, typename T, int Channels>
void RunStage(MorphCall<T, Channels> call, const void* spec) {
  // Only this member reads the sides that bits 8 to 11 name; the others build them.
  if constexpr (Op == kDilate && kIs<T, u8> && Channels == 1) call.border = FoldStageSides(call.border);
  call.template ErodeDilate<Op>(ReadElement<T>(spec));
}

template <MorphOp Op, typename T, int Channels>
Status ErodeDilateBorder(const MorphCall<T, Channels>& call) {
  if (const Status status = CheckMorphImages(call)) return status;
  if (!call.IsStageBorder(call.border)) return StatusBadBorder;
  if (call.template kRefusesInPlace<Op> && call.IsInPlace()) return StatusInPlaceRefused;

  RunStage<Op>(call, call.spec);
  return StatusOk;
}

template <MorphOp First, typename T, int Channels>
Status MorphOpenCloseBorder(const MorphCall<T, Channels>& call) {
  if (const Status status = CheckMorphImages(call, First == kClose)) return status;
  if (!call.IsStageBorder(call.border)) return StatusBadBorder;

  // The intermediate image has nothing beyond the region, so the second stage builds every side.
  const BorderType secondBorder = call.border == BorderInMemory ? BorderNeutral : BorderKind(call.border);
  const auto fields = ReadUnaligned<MorphAdvFields>(call.spec);
  const auto intermediate = call.WorkImage(ReadElement<T>(fields.firstSpec));
  RunStage<First>(call.Stage(call.src, intermediate, call.border), fields.firstSpec);
  RunStage<Dual(First)>(call.Stage(intermediate, call.dst, secondBorder), fields.secondSpec);
  return StatusOk;
}

// Floats are clamped and 16s is not, whatever the record's mode.
template <typename T>
inline constexpr Negatives kNegativesOf = kIs<T, float> ? Negatives::kClamped : Negatives::kKept;

template <MorphOp First, typename T, int Channels>
Status MorphHatBorder(const MorphCall<T, Channels>& call) {
  if (const Status status = MorphOpenCloseBorder<First>(call)) return status;
  call.Subtract(call.src, First == kTophat, kNegativesOf<T>);
  return StatusOk;
}

template <typename T, int Channels>
Status MorphGradientBorder(const MorphCall<T, Channels>& call) {
  if (const Status status = CheckMorphImages(call)) return status;
  if (!IsFilterBorder(call.border) || !call.IsStageBorder(call.border)) return StatusBadBorder;
  if (call.template kRefusesInPlace<kDilate> && call.IsInPlace()) return StatusInPlaceRefused;

  const void* const spec = ReadUnaligned<MorphAdvFields>(call.spec).firstSpec;
  const auto eroded = call.WorkImage(ReadElement<T>(spec));
  RunStage<kDilate>(call, spec);
  RunStage<kErode>(call.Stage(call.src, eroded, call.border), spec);
  call.Subtract(eroded, false, kNegativesOf<T>);
  return StatusOk;
}

}  // namespace vyx
