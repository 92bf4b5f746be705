// Size queries and initialisers with 32-bit sizes. Only bit-packed images have a record of their own.

#include "morphology/element/bit_elem.h"
#include "morphology/element/sizes.h"
#include "morphology/element/struct_elem.h"
#include "morphology/flat/records.h"
#include "vyxkq/morphology.h"

namespace vyx {
namespace {

// Both counts remain ByteCount through every sum; they reach the caller's int only in ReportSizes,
// so a size is never narrowed halfway through a calculation.
struct Sizes {
  ByteCount spec, buffer;
};

// Chooses the record layout as well as the sizes, so its branches must match the initialisers: 1u
// pairs with BuildBitMorphBorderSpec, every other type with BuildStructElem.
Sizes GetStructElemSizes(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  // A bit-packed stage needs scratch by region width and mask only; the region's height plays no
  // part.
  if (format.type == DataType1u) return {GetBitMorphSpecSize(mask), GetBitMorphBufSize(roi.width, mask)};
  // The record size depends on the mask alone, so all whole-element formats report the same one
  // for a given mask. Region and pixel format affect only the buffer.
  return {GetStructElemSize(mask, kStructElemHeaderSize), GetStructElemBufSize(roi, mask, format)};
}

// Null outputs are tested before the sizes, so a call wrong in both ways gets StatusNullPointer.
// The sides are widened before any arithmetic, so products of two int sides are not formed in 32
// bits.
Status MorphologyBorderGetSize(PixelFormat format, ImageSize roi, ImageSize mask, int* specSize, int* bufferSize) {
  if (AnyNull(specSize, bufferSize)) return StatusNullPointer;
  if (IsEmpty(roi) || IsEmpty(mask)) return StatusBadSize;

  const Sizes sizes = GetStructElemSizes(Widen(roi), Widen(mask), format);
  return ReportSizes(sizes.spec, specSize, sizes.buffer, bufferSize);
}

// Sizes a record that holds two elements, and a buffer for operations of two stages. The sub-spec
// size counted here must be the one MorphAdvInit and MorphAdvInitBits use to place their
// sub-specs, or they would write past what the caller allocated.
Status MorphAdvGetSize(PixelFormat format, ImageSize roi, ImageSize mask, int* specSize, int* bufferSize) {
  if (AnyNull(specSize, bufferSize)) return StatusNullPointer;
  if (IsEmpty(roi) || IsEmpty(mask)) return StatusBadSize;

  // These are the sizes for one stage over the plain region; the sums below turn them into those
  // of a two-stage operation.
  const Sizes stage = GetStructElemSizes(Widen(roi), Widen(mask), format);
  // With a sub-spec of S bytes and a stage buffer of B bytes, the record takes 64 + 2S bytes plus
  // room for the rotated mask, and the buffer 2B plus an intermediate image. That image is sized
  // for the region enlarged by the mask, not for the region alone.
  return ReportSizes(GetMorphAdvSpecSize(Widen(mask), stage.spec), specSize,
                     2 * stage.buffer + WorkImageSize(Enlarged(Widen(roi), Widen(mask)), format), bufferSize);
}

// Shared by all four initialisers, and run before the mask is read. The buffer is only tested for
// null: no initialiser reads or writes it, yet a caller must still pass one.
Status CheckInit(ImageSize roi, const u8* mask, ImageSize maskSize, const void* spec, const u8* buffer) {
  if (AnyNull(mask, spec, buffer)) return StatusNullPointer;
  return IsEmpty(roi) || IsEmpty(maskSize) ? StatusBadSize : StatusOk;
}

// Neither the region nor the pixel type reaches BuildStructElem, so the record depends on the mask
// alone. The region is only required not to be empty. The element lies at the very start of the
// record, where ReadElement expects it.
Status MorphologyBorderInit(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, const u8* buffer) {
  if (const Status status = CheckInit(roi, mask, maskSize, spec, buffer)) return status;
  // A mask with positive sides can still be refused here, with the same status as an empty one.
  // This must come before the build, so that a refused mask leaves the record unwritten.
  if (!FitsMaskBlock(mask, Widen(maskSize))) return StatusBadSize;

  BuildStructElem(mask, Widen(maskSize), spec, Padding::kBefore);
  return StatusOk;
}

// Unlike the whole-element record, this one is built for a particular region width, so another
// width needs another initialisation. The region's height is not stored through this call, and
// there is no FitsMaskBlock test.
Status MorphologyBorderInitBits(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, const u8* buffer) {
  if (const Status status = CheckInit(roi, mask, maskSize, spec, buffer)) return status;

  BuildBitMorphBorderSpec(roi.width, mask, Widen(maskSize), MaskAnchor(Widen(maskSize)), spec);
  return StatusOk;
}

// In both initialisers the anchor turns with the mask, which makes the second element the reflection of the first.
Status MorphAdvInit(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, const u8* buffer) {
  // A failure here or at the mask test below returns before anything is written, so an earlier
  // record at this address stays as it was.
  if (const Status status = CheckInit(roi, mask, maskSize, spec, buffer)) return status;
  const ImageSizeL size = Widen(maskSize);
  if (!FitsMaskBlock(mask, size)) return StatusBadSize;

  // This repeats the formula behind MorphAdvGetSize, and the two must change together. It sets the
  // layout: the first sub-spec at byte 64, the rotated one at 64 + S and the rotated mask at 64 +
  // 2S, for S bytes a sub-spec.
  const i64 subSpecSize = GetStructElemSize(size, kStructElemHeaderSize).value();
  // The callback runs twice, first with the caller's mask, then with the reversed copy inside the
  // record; rows a b c and d e f become f e d and c b a. The record ends up holding absolute
  // pointers into itself, so it must be used where it was built: a byte copy would still point at
  // the old place.
  BuildMorphAdvSpec(mask, size, subSpecSize, spec, [&](const u8* bytes, u8* subSpec, bool isRotated) {
    // No anchor is passed for these elements, so the side of the padding has to swap along with
    // the bytes.
    BuildStructElem(bytes, size, subSpec, isRotated ? Padding::kAfter : Padding::kBefore);
  });
  return StatusOk;
}

// The record has the same head as MorphAdvInit's, but its sub-specs are bit-packed, so it serves
// only 1u operations.
Status MorphAdvInitBits(ImageSize roi, const u8* mask, ImageSize maskSize, void* spec, const u8* buffer) {
  if (const Status status = CheckInit(roi, mask, maskSize, spec, buffer)) return status;

  const ImageSizeL size = Widen(maskSize);
  BuildMorphAdvSpec(
      mask, size, GetBitMorphSpecSize(size).value(), spec, [&](const u8* bytes, u8* subSpec, bool isRotated) {
        // Turning a mask of width w moves column x to w - 1 - x. At width 4 the anchor 4 / 2 = 2
        // is therefore column 1 of the unturned mask; at width 5 it is column 2 in both.
        if (isRotated)
          return BuildBitMorphBorderSpec(roi.width, bytes, size, {maskSize.width / 2, maskSize.height / 2}, subSpec);
        // The first element is built for a wider region: the plain width plus what the mask
        // reaches on both sides of its anchor, which adds up to its width less one. A region 100
        // wide with a mask 5 wide gives 104. The rotated element keeps the plain width.
        BuildBitMorphBorderSpec(roi.width + size.width - 1, bytes, size, MaskAnchor(size), subSpec);
      });
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiMorphologyBorderGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType8u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType8u, 3}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType8u, 4}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType16u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType16s, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType32f, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType32f, 3}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphologyBorderGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType32f, 4}, roiSize, maskSize, pSpecSize, pBufferSize);
}

// DataType1u selects the bit-packed sizes, so a record sized by another entry point does not suit
// a 1u initialiser.
Status vyxiMorphologyBorderGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphologyBorderGetSize({DataType1u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

// No pixel type is passed on, so this and the other whole-element initialisers build identical
// records from the same mask.
Status vyxiMorphologyBorderInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                       MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                       MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                       MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                        MorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphologyBorderInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                       BitMorphBorderSpec* pSpec, uint8_t* pBuffer) {
  return MorphologyBorderInitBits(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvGetSize_8u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType8u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_8u_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType8u, 3}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_8u_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType8u, 4}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_16u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType16u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_16s_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType16s, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_32f_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType32f, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_32f_C3R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType32f, 3}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_32f_C4R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType32f, 4}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvGetSize_1u_C1R(ImageSize roiSize, ImageSize maskSize, int* pSpecSize, int* pBufferSize) {
  return MorphAdvGetSize({DataType1u, 1}, roiSize, maskSize, pSpecSize, pBufferSize);
}

Status vyxiMorphAdvInit_8u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                               uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_8u_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                               uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_8u_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                               uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_16u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_16s_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_32f_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_32f_C3R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

Status vyxiMorphAdvInit_32f_C4R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                                uint8_t* pBuffer) {
  return MorphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}

// It takes the same MorphAdvSpec type as the whole-element initialisers, so the compiler cannot
// tell the two kinds of record apart; the caller must pair this one with 1u operations.
Status vyxiMorphAdvInit_1u_C1R(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize, MorphAdvSpec* pSpec,
                               uint8_t* pBuffer) {
  return MorphAdvInitBits(roiSize, pMask, maskSize, pSpec, pBuffer);
}

// Call it after initialisation, since it picks between pointers already in the record;
// initialising again returns to mode 0. Bit 0 makes the second stage reuse the first element
// instead of the rotated one, and bit 2 sets noClamp, so mode 5 does both. Other values, such as
// 2, give StatusBadMode and leave the record alone. The 32-bit hats and gradient ignore noClamp.
Status vyxiMorphSetMode(int mode, MorphAdvSpec* pSpec) { return MorphSetMode(mode, pSpec); }
