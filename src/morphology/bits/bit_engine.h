// Erosion, dilation and differences of bit-packed images. Only bytes that hold pixels of the region, or of a side in
// memory, are touched, and destination bits outside the region keep their values.
#pragma once

#include "core/rows.h"
#include "morphology/element/bit_elem.h"
#include "morphology/kernels/fold.h"

namespace vyx {

// Pixel x of a row is bit (offset + x) % 8 of byte (offset + x) / 8.
template <typename Byte>
struct BitRows {
  Byte* first;
  i64 step;
  i64 offset = 0;

  // The byte of a row that holds its pixel 0, which is bit().
  Byte* operator[](i64 y) const { return first + y * step + (offset >> 3); }
  int bit() const { return static_cast<int>(offset & 7); }

  BitRows From(i64 x, i64 y) const { return {first + y * step, step, offset + x}; }
  operator BitRows<const Byte>() const requires(!std::is_const_v<Byte>) { return {first, step, offset}; }
};

// All that these routines need of a buffer: two rows with their borders, each split into two planes, room to align
// them and for a vector to run past each plane.
constexpr i64 BitLineSize(i64 roiWidth, i64 maskWidth) { return AlignUp((roiWidth + maskWidth) / 8 + 48, 16); }
constexpr i64 BitScratchSize(i64 roiWidth, i64 maskWidth) { return 4 * BitLineSize(roiWidth, maskWidth) + 15; }

// The border is replicate or constant unless it is all in memory.
template <MorphOp Op>
void ErodeDilateBits(BitRows<const u8> src, BitRows<u8> dst, ImageSizeL roi, BorderType border, bool borderValue,
                     const BitElem& element, u8* buffer);

// dst = dst and not other; dst = other and not dst.
void SubtractBits(BitRows<const u8> other, BitRows<u8> dst, ImageSizeL roi, u8* buffer);
void SubtractFromBits(BitRows<const u8> other, BitRows<u8> dst, ImageSizeL roi, u8* buffer);

}  // namespace vyx
