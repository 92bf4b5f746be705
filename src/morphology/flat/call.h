// The arguments that every flat operation takes, and the steps that operations are made of. This is where bit-packed
// images and the others come to look alike.
#pragma once

#include "core/border.h"
#include "image/arithmetic.h"
#include "image/threshold.h"
#include "morphology/bits/bit_engine.h"
#include "morphology/element/sizes.h"
#include "morphology/flat/engine.h"

namespace vyx {

enum class Negatives { kKept, kClamped };

template <typename T, int Channels>
struct MorphCall {
  static constexpr bool kIsBits = kIs<T, Bit>;
  static constexpr PixelFormat kFormat = {kIsBits ? DataType1u : kDataType<Element<T>>, Channels};
  using Source = std::conditional_t<kIsBits, BitRows<const u8>, Rows<const Element<T>>>;
  using Target = std::conditional_t<kIsBits, BitRows<u8>, Rows<Element<T>>>;
  using Elem = std::conditional_t<kIsBits, BitElem, StructElem>;

  Source src;
  Target dst;
  ImageSizeL roi;
  BorderType border;
  const Element<T>* borderValue;
  const void* spec;
  u8* buffer;

  // ---- Questions for the checks. Those on steps take a width that is known to fit 32 bits.

  bool HasNullPointer() const { return AnyNull(src.first, dst.first, spec, buffer); }
  bool LacksBorderValue() const { return BorderKind(border) == BorderConstant && borderValue == nullptr; }
  bool IsInPlace() const { return src.first == dst.first; }
  bool HasSideAbove(i64 limit) const { return std::max(roi.width, roi.height) > limit; }
  bool HasStepBelow(i64 bytes) const { return std::min(src.step, dst.step) < bytes; }
  bool HasShortStep() const { return HasStepBelow(RowBytes(roi.width)); }
  bool HasMisalignedStep() const { return (src.step | dst.step) % kFormat.ElementBytes() != 0; }

  bool HasNegativeBitOffset() const {
    if constexpr (kIsBits) return src.offset < 0 || dst.offset < 0;
    return false;
  }

  // Bit-packed images cannot be mirrored.
  static bool IsBorderKind(BorderType kind) {
    return IsOneOf(kind, BorderReplicate, BorderNeutral, BorderConstant) || (kind == BorderMirror && !kIsBits);
  }
  static bool IsStageBorder(BorderType type) {
    return type == BorderInMemory || (type <= 0xFFF && IsBorderKind(BorderKind(type)));
  }

  // The stages that refuse to work in place. The others cannot either, but do not say so.
  template <MorphOp Op>
  static constexpr bool kRefusesInPlace = kIs<T, Bit, i16> || (kIs<T, u16> && Op == kErode);

  // ---- The work buffer: a stage's scratch, then the image that a second stage or a subtraction reads.

  static constexpr i64 RowBytes(i64 width) { return kIsBits ? (width + 7) / 8 : width * kFormat.PixelBytes(); }

  static i64 ScratchSize(ImageSizeL region, const Elem& element) {
    if constexpr (kIsBits) return BitScratchSize(region.width, element.size().width);
    return GetStructElemBufSize(region, element.size(), kFormat).value();
  }

  Target WorkImage(i64 scratchSize, i64 step) const {
    return {reinterpret_cast<Element<T>*>(AlignUp(buffer + scratchSize, 32)), step};
  }
  Target WorkImage(const Elem& element) const {
    return WorkImage(ScratchSize(roi, element), AlignUp(RowBytes(roi.width), 32));
  }

  MorphCall Stage(Source from, Target to, BorderType stageBorder) const {
    return {from, to, roi, stageBorder, borderValue, spec, buffer};
  }

  // ---- The work itself, once the checks have passed.

  template <MorphOp Op>
  void ErodeDilate(const Elem& element) const {
    static constexpr Element<T> kNeutralPixel[4] = {kNeutral<Op, T>, kNeutral<Op, T>, kNeutral<Op, T>, kNeutral<Op, T>};
    const bool isNeutral = BorderKind(border) == BorderNeutral;
    const BorderType built = isNeutral ? (border & BorderInMemory) | BorderConstant : border;
    const Element<T>* const value = isNeutral ? kNeutralPixel : borderValue;
    if constexpr (kIsBits) {
      ErodeDilateBits<Op>(src, dst, roi, built, BuildsConstant(built) && *value != 0, element, buffer);
    } else {
      MorphEngine<Op>(src, dst, roi, Channels, built, value, element, buffer);
    }
  }

  // dst = dst - other or, reversed, other - dst. Integers saturate. Serves as MorphGradientSub and SubSat, and for
  // bits as MorphGradientAndNot.
  void Subtract(Source other, bool reversed, Negatives negatives) const {
    if constexpr (kIsBits) {
      (reversed ? SubtractFromBits : SubtractBits)(other, dst, roi, buffer);
    } else {
      const Source own = dst, subtrahend = reversed ? own : other, minuend = reversed ? other : own;
      // A row at a time, so that it is still in the cache when it is clamped.
      const ImageSizeL row = {roi.width * Channels, 1};
      for (i64 y = 0; y < roi.height; ++y) {
        Sub(subtrahend[y], minuend[y], dst[y], row.width);
        if constexpr (std::is_signed_v<T>) {
          if (negatives == Negatives::kClamped) ThresholdLT<T>(own.From(0, y), dst.From(0, y), row, 0);
        }
      }
    }
  }
};

// Makes BorderStageInMemoryTop mean BorderInMemoryTop, and so on, and drops all higher bits.
constexpr BorderType FoldStageSides(BorderType border) { return (border & 0xFF) | (border >> 4 & BorderInMemory); }

// Two-stage operations are named by their first stage.
inline constexpr MorphOp kOpen = kErode, kClose = kDilate;
inline constexpr MorphOp kTophat = kOpen, kBlackhat = kClose;

}  // namespace vyx
