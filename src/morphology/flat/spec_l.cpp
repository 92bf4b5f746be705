// Size queries and initialisers with 64-bit sizes. One record serves every pixel type, and erosion and dilation alike.

#include "morphology/element/bit_elem.h"
#include "morphology/element/sizes.h"
#include "morphology/element/struct_elem.h"
#include "morphology/flat/records.h"
#include "vyxkq/morphology_l.h"

namespace vyx {
namespace {

// Answers two questions for callers, how many bytes a spec or work buffer needs, and then builds
// the spec in memory the caller supplies. The exported functions at the end only forward to shared
// helpers, which check the arguments, add up sizes as ByteCount and hand them to ReportSize. A
// caller asks for the sizes first, allocates, then calls the matching Init with the same region
// and mask, because Init is given no capacity to test against. Sides above 2147483647 are refused
// even though the size types hold 64 bits.
constexpr bool IsTooLarge(ImageSizeL size) { return std::max(size.width, size.height) > kHighest<i32>; }

// The type is tested before the channels, so a format wrong in both reports StatusBadDataType. Two
// channels are refused with StatusNumChannels.
Status CheckFormat(PixelFormat format) {
  if (!IsOneOf(format.type, DataType1u, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  return IsOneOf(format.channels, 1, 3, 4) ? StatusOk : StatusNumChannels;
}

// The three terms follow the layout that BuildMorphSpec writes: the head, the structuring element,
// then the bit spec. A change to one function needs the same change in the other.
ByteCount MorphSpecSize(ImageSizeL roi, ImageSizeL mask) {
  return kSizeOf<MorphSpecFieldsL> + GetStructElemSize(mask, kStructElemHeaderSizeL) +
         GetBitMorphBufSize(roi.width, mask);
}

// The larger need, not the sum: the buffer has room for either use, but not for both at once.
ByteCount StageBufferSize(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  return std::max(GetStructElemBufSize(roi, mask, format), GetBitMorphBufSize(roi.width, mask));
}

void BuildMorphSpec(ImageSizeL roi, const u8* mask, ImageSizeL maskSize, void* spec) {
  u8* const structElem = static_cast<u8*>(spec) + sizeof(MorphSpecFieldsL);
  u8* const bitSpec = structElem + GetStructElemSize(maskSize, kStructElemHeaderSizeL).value();
  // The head stores absolute addresses inside the same block, so a spec copied elsewhere byte by
  // byte would still point into the old block.
  WriteUnaligned(spec, MorphSpecFieldsL{structElem, bitSpec});
  BuildStructElemL(mask, maskSize, structElem);
  BuildBitMorphSpecL(roi.width, mask, maskSize, bitSpec);
}

Status ErodeDilateGetBufferSizeL(ImageSizeL roi, ImageSizeL mask, PixelFormat format, i64* size) {
  if (size == nullptr) return StatusNullPointer;
  // The limit comes before the empty test here, so a region of 0 x 3000000000 gives
  // StatusSizeOverflow. CheckTwoStageSizes tests in the other order and gives StatusBadSize for
  // it.
  if (IsTooLarge(roi)) return StatusSizeOverflow;
  if (IsEmpty(roi) || IsEmpty(mask)) return StatusBadSize;
  if (const Status status = CheckFormat(format)) return status;
  if (IsTooLarge(mask)) return StatusSizeOverflow;
  return ReportSize(StageBufferSize(roi, mask, format), size);
}

Status ErodeDilateGetSpecSizeL(ImageSizeL roi, ImageSizeL mask, i64* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsTooLarge(roi)) return StatusSizeOverflow;
  if (IsEmpty(roi) || IsEmpty(mask)) return StatusBadSize;
  if (IsTooLarge(mask)) return StatusSizeOverflow;
  return ReportSize(MorphSpecSize(roi, mask), size);
}

Status ErodeDilateInitL(ImageSizeL roi, const u8* mask, ImageSizeL maskSize, void* spec) {
  if (AnyNull(mask, spec)) return StatusNullPointer;
  if (IsEmpty(roi) || IsEmpty(maskSize)) return StatusBadSize;
  if (IsTooLarge(roi) || IsTooLarge(maskSize)) return StatusSizeOverflow;
  if (!FitsMaskBlock(mask, maskSize)) return StatusBadSize;

  // BuildMorphSpec returns no status, so each refusal has to come before this call; on an error
  // the spec is left unwritten.
  BuildMorphSpec(roi, mask, maskSize, spec);
  return StatusOk;
}

Status CheckTwoStageSizes(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  if (IsEmpty(roi) || IsEmpty(mask)) return StatusBadSize;
  if (IsTooLarge(roi)) return StatusSizeOverflow;
  if (const Status status = CheckFormat(format)) return status;
  return IsTooLarge(mask) ? StatusSizeOverflow : StatusOk;
}

Status MorphGetBufferSizeL(ImageSizeL roi, ImageSizeL mask, PixelFormat format, i64* size) {
  if (size == nullptr) return StatusNullPointer;
  // The region's own size is checked here, but not its enlarged forms; those are dealt with one by
  // one in the loop.
  if (const Status status = CheckTwoStageSizes(roi, mask, format)) return status;

  // A region too large for a stage is refused there, and needs no room.
  ByteCount stage;
  for (const int times : {0, 1, 2}) {
    // Takes the largest need among the region as given, enlarged once and enlarged twice. A width
    // of 2147483647 passes the limit by itself, but if enlarging widens it, only the first round
    // counts.
    const ImageSizeL region = Enlarged(roi, mask, times);
    if (!IsTooLarge(region)) stage = std::max(stage, StageBufferSize(region, mask, format));
  }
  // Room for two stage buffers and one work image of the twice enlarged region.
  ByteCount total = 2 * stage + WorkImageSize(Enlarged(roi, mask, 2), format);

  // The buffer also serves smaller regions, and one that is bordered whole can need more than the strips of a larger.
  const ImageSizeL frame = FrameSize(mask);
  // With a region of 100 x 80 and a frame of 5 x 5, the two shapes tried are 5 x 80 and 100 x 5. A
  // side already shorter than the frame stays as it is.
  const ImageSizeL narrow = {std::min(roi.width, frame.width), roi.height};
  const ImageSizeL low = {roi.width, std::min(roi.height, frame.height)};
  for (const ImageSizeL region : {narrow, low})
    total = std::max(total, 2 * GetStructElemBufSize(region, mask, format) + WorkImageSize(region, format));
  return ReportSize(total, size);
}

Status MorphGetSpecSizeL(ImageSizeL roi, ImageSizeL mask, PixelFormat format, i64* size) {
  if (size == nullptr) return StatusNullPointer;
  if (const Status status = CheckTwoStageSizes(roi, mask, format)) return status;
  const ImageSizeL largest = Enlarged(roi, mask, 2);
  // Unlike the buffer query, this one refuses as soon as the twice enlarged region passes the
  // limit.
  if (IsTooLarge(largest)) return StatusSizeOverflow;
  return ReportSize(GetMorphAdvSpecSize(mask, MorphSpecSize(largest, FrameSize(mask))), size);
}

// The rotated mask keeps the ordinary anchor, so for an even side it is the first element's reflection moved by a
// pixel.
Status MorphInitL(ImageSizeL roi, const u8* mask, ImageSizeL maskSize, PixelFormat format, void* spec) {
  // This stands ahead of the null test, so an oversized region is reported as such even when a
  // pointer is null.
  if (IsTooLarge(roi)) return StatusSizeOverflow;
  if (AnyNull(mask, spec)) return StatusNullPointer;
  // The format is only checked; it has no part in what is built below.
  if (const Status status = CheckTwoStageSizes(roi, maskSize, format)) return status;
  // The same limit as in MorphGetSpecSizeL, so a region refused there for its enlarged size is
  // refused here too.
  if (IsTooLarge(Enlarged(roi, maskSize, 2))) return StatusSizeOverflow;
  if (!FitsMaskBlock(mask, maskSize)) return StatusBadSize;

  const ImageSizeL region = Enlarged(roi, maskSize);
  // The callback must build from `bytes`, which can be the rotated mask, and not from `mask`.
  BuildMorphAdvSpec(mask, maskSize, MorphSpecSize(region, FrameSize(maskSize)).value(), spec,
                    [&](const u8* bytes, u8* subSpec, bool) { BuildMorphSpec(region, bytes, maskSize, subSpec); });
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiDilateGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, int64_t* pSpecSize) {
  return ErodeDilateGetSpecSizeL(roiSize, maskSize, pSpecSize);
}

Status vyxiDilateGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                 int64_t* pBufferSize) {
  return ErodeDilateGetBufferSizeL(roiSize, maskSize, {dataType, numChannels}, pBufferSize);
}

// Shares its helper with dilation, so both operations report the same size for the same arguments.
Status vyxiErodeGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, int64_t* pSpecSize) {
  return ErodeDilateGetSpecSizeL(roiSize, maskSize, pSpecSize);
}

Status vyxiErodeGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                int64_t* pBufferSize) {
  return ErodeDilateGetBufferSizeL(roiSize, maskSize, {dataType, numChannels}, pBufferSize);
}

// No pixel format is asked for, because the record does not depend on it; only the work buffer
// does.
Status vyxiDilateInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, MorphSpecL* pSpec) {
  return ErodeDilateInitL(roiSize, pMask, maskSize, pSpec);
}

Status vyxiErodeInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, MorphSpecL* pSpec) {
  return ErodeDilateInitL(roiSize, pMask, maskSize, pSpec);
}

Status vyxiMorphGetSpecSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                              int64_t* pSpecSize) {
  return MorphGetSpecSizeL(roiSize, maskSize, {dataType, numChannels}, pSpecSize);
}

Status vyxiMorphGetBufferSize_L(ImageSizeL roiSize, ImageSizeL maskSize, DataType dataType, int numChannels,
                                int64_t* pBufferSize) {
  return MorphGetBufferSizeL(roiSize, maskSize, {dataType, numChannels}, pBufferSize);
}

Status vyxiMorphInit_L(ImageSizeL roiSize, const uint8_t* pMask, ImageSizeL maskSize, DataType dataType,
                       int numChannels, MorphAdvSpecL* pSpec) {
  return MorphInitL(roiSize, pMask, maskSize, {dataType, numChannels}, pSpec);
}

Status vyxiMorphSetMode_L(int mode, MorphAdvSpecL* pSpec) { return MorphSetMode(mode, pSpec); }
