// The flat operations with 64-bit sizes: each one's checks, in order, then its stages. An operation of two stages makes
// its own checks, then those of both stages, before it writes anything.
#pragma once

#include "morphology/flat/call.h"
#include "morphology/flat/records.h"

namespace vyx {

// The largest width, height and step that a stage on whole elements takes.
inline constexpr i64 kMorphLimit = kHighest<i32> - 1;

template <typename T>
auto ReadElementL(const void* spec) {
  const auto fields = ReadUnaligned<MorphSpecFieldsL>(spec);
  if constexpr (kIs<T, Bit>) {
    return ReadBitElemL(fields.pBitSpec);
  } else {
    return ReadStructElemL(fields.pStructElem);
  }
}

// These members call a side beyond the limit a bad size, and a step a bad step; the others call both an overflow.
template <MorphOp Op, typename T, int Channels>
inline constexpr bool kNamesExcess = Op == kDilate ? Channels == 1 : Channels != 4 && kIs<T, u8>;

template <MorphOp Op, typename T, int Channels>
Status CheckStageL(const MorphCall<T, Channels>& call, const void* spec) {
  constexpr bool kNamed = kNamesExcess<Op, T, Channels>;
  if (call.HasNullPointer() || (Channels > 1 && call.LacksBorderValue())) return StatusNullPointer;
  if (call.HasNegativeBitOffset() || IsEmpty(call.roi)) return StatusBadSize;
  if (call.HasSideAbove(kHighest<i32>)) return StatusSizeOverflow;
  if (call.HasShortStep()) return StatusBadStep;
  if (call.HasMisalignedStep()) return StatusMisalignedStep;
  if (!call.IsStageBorder(call.kIsBits ? call.border : FoldStageSides(call.border))) return StatusBadBorder;
  if (call.kIsBits && Op == kErode && call.LacksBorderValue()) return StatusNullPointer;
  if (call.template kRefusesInPlace<Op> && call.IsInPlace()) return StatusInPlaceRefused;
  if constexpr (!kIs<T, Bit>) {
    if (call.HasSideAbove(kMorphLimit)) return kNamed ? StatusBadSize : StatusSizeOverflow;
    if (std::max(call.src.step, call.dst.step) > kMorphLimit) return kNamed ? StatusBadStep : StatusSizeOverflow;
  }
  if (call.LacksBorderValue()) return StatusNullPointer;
  const ImageSizeL frame = ReadElementL<T>(spec).size();
  return !call.kIsBits && std::max(frame.width, frame.height) > kMorphLimit ? StatusSizeOverflow : StatusOk;
}

template <MorphOp Op, typename T, int Channels>
void RunStageL(MorphCall<T, Channels> call, const void* spec) {
  if constexpr (!kIs<T, Bit>) call.border = FoldStageSides(call.border);
  call.template ErodeDilate<Op>(ReadElementL<T>(spec));
}

template <MorphOp Op, typename T, int Channels>
Status ErodeDilateL(const MorphCall<T, Channels>& call) {
  if (const Status status = CheckStageL<Op>(call, call.spec)) return status;
  RunStageL<Op>(call, call.spec);
  return StatusOk;
}

// The border of the second of two stages, or nothing if the type is not accepted. With every side in memory the kind is
// never used, and may be anything.
constexpr std::optional<BorderType> ParseMorphBorderType(BorderType border) {
  if (border > 0xFFF) return std::nullopt;
  if (IsOneOf(BorderKind(border), BorderReplicate, BorderMirror, BorderNeutral, BorderConstant)) return border & 0xFF;
  if (IsAllInMemory(border)) return BorderInMemory | BorderNeutral;
  return std::nullopt;
}

template <MorphOp First, typename T, int Channels>
Status MorphOpenCloseL(const MorphCall<T, Channels>& call) {
  if (call.HasNullPointer() || call.LacksBorderValue()) return StatusNullPointer;
  if (IsEmpty(call.roi)) return StatusBadSize;
  if (call.HasSideAbove(kHighest<i32>)) return StatusSizeOverflow;
  if (call.HasStepBelow(call.roi.width * call.kFormat.PixelBytes())) return StatusBadStep;  // a byte for each bit
  if (call.HasMisalignedStep()) return StatusMisalignedStep;
  const std::optional<BorderType> border = ParseMorphBorderType(call.border);
  if (!border) return StatusBadBorder;
  if (call.HasSideAbove(kMorphLimit)) return StatusSizeOverflow;

  // On a side that is in memory for both stages, the first also computes what the second reads beyond the region.
  const auto fields = ReadUnaligned<MorphAdvFields>(call.spec);
  const auto element = ReadElementL<T>(fields.secondSpec);
  const auto ifInMemory = [&](BorderType side, i64 reach) { return (*border & side) != 0 ? reach : 0; };
  const i64 left = ifInMemory(BorderInMemoryLeft, element.anchorX());
  const i64 top = ifInMemory(BorderInMemoryTop, element.anchorY());
  const i64 right = ifInMemory(BorderInMemoryRight, element.size().width - 1 - element.anchorX());
  const i64 bottom = ifInMemory(BorderInMemoryBottom, element.size().height - 1 - element.anchorY());
  const ImageSizeL region = {left + call.roi.width + right, top + call.roi.height + bottom};

  // The smaller region can need the larger scratch, by being bordered whole.
  const i64 scratchSize = std::max(call.ScratchSize(region, element), call.ScratchSize(call.roi, element));
  const i64 rowBytes = call.RowBytes(region.width);
  const BorderType firstBorder = *border | FoldStageSides(call.border & 0xF00);
  const auto intermediate =
      call.WorkImage(scratchSize, (firstBorder & BorderInMemory) != 0 ? rowBytes : AlignUp(rowBytes, 32));

  auto first = call.Stage(call.src, intermediate, firstBorder);
  first.roi = region;
  const auto second = call.Stage(intermediate.From(left * Channels, top), call.dst, *border);
  if (const Status status = CheckStageL<First>(first, fields.firstSpec)) return status;
  if (const Status status = CheckStageL<Dual(First)>(second, fields.secondSpec)) return status;

  first.src = first.src.From(-left * Channels, -top);
  RunStageL<First>(first, fields.firstSpec);
  RunStageL<Dual(First)>(second, fields.secondSpec);
  return StatusOk;
}

template <MorphOp First, typename T, int Channels>
Status MorphHatL(const MorphCall<T, Channels>& call) {
  if (call.HasSideAbove(kMorphLimit)) return StatusSizeOverflow;
  if (const Status status = MorphOpenCloseL<First>(call)) return status;

  const bool noClamp = ReadUnaligned<MorphAdvFields>(call.spec).noClamp != 0;
  call.Subtract(call.src, First == kTophat, noClamp ? Negatives::kKept : Negatives::kClamped);
  return StatusOk;
}

template <typename T, int Channels>
Status MorphGradientL(const MorphCall<T, Channels>& call) {
  constexpr bool kIsFloat = kIs<T, float>;
  if (call.HasSideAbove(kMorphLimit)) return StatusSizeOverflow;
  if (call.HasNullPointer()) return StatusNullPointer;
  if (call.HasNegativeBitOffset()) return StatusBadSize;
  if (!kIsFloat && call.LacksBorderValue()) return StatusNullPointer;
  if (kIsFloat && Channels > 1 && !ParseMorphBorderType(call.border)) return StatusBadBorder;
  if (IsEmpty(call.roi)) return StatusBadSize;
  if (call.HasShortStep()) return StatusBadStep;
  if (call.HasMisalignedStep()) return StatusMisalignedStep;
  if (!ParseMorphBorderType(call.border)) return StatusBadBorder;

  // Bits 8 to 11 have no effect: the bit-packed stages ignore them, and the others are not given them.
  const BorderType border = call.kIsBits ? call.border : call.border & 0xFF;
  const auto fields = ReadUnaligned<MorphAdvFields>(call.spec);
  const auto dilation = call.Stage(call.src, call.dst, border);
  if (const Status status = CheckStageL<kDilate>(dilation, fields.firstSpec)) return status;
  const auto erosion = call.Stage(call.src, call.WorkImage(ReadElementL<T>(fields.firstSpec)), border);
  if (const Status status = CheckStageL<kErode>(erosion, fields.secondSpec)) return status;

  RunStageL<kDilate>(dilation, fields.firstSpec);
  RunStageL<kErode>(erosion, fields.secondSpec);
  call.Subtract(erosion.dst, false, Negatives::kKept);
  return StatusOk;
}

}  // namespace vyx
