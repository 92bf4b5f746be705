// Erosion and dilation by an element that has a height at every position. There is no work buffer: a block of outputs
// reads the source in place, or near the sides a short replicated copy on the stack.

#include "core/byte_count.h"
#include "core/checks.h"
#include "morphology/kernels/fold.h"
#include "vyxkq/morphology_gray.h"

namespace vyx {
namespace {

// The head of a MorphGrayState; the values follow it.
struct MorphGrayFields {
  // Points just past this head, into the same record, so the record must stay at the address where
  // it was initialised.
  const u8* pValues;
  ImageSize maskSize;
  // The mask position that lies over the output pixel, counted from the top left corner.
  ImagePoint anchor;
  // Sizes nothing in the record. It is only the limit that later calls are held to, side by side.
  ImageSize largestRoi;
};
static_assert(sizeof(MorphGrayFields) == 32);

// Both choices take four bytes, which ValuesSize counts on.
template <typename T>
using Height = std::conditional_t<kIs<T, u8>, i32, float>;

// Saturating each sum gives the same result as saturating the winner of the exact ones.
VYX_INLINE auto Adder(i32 height) {
  // At most one of the two is not zero. A height of 300 gives up = 255 and down = 0; a height of
  // -20 gives up = 0 and down = 20, so a pixel of 15 becomes 0. The negation is done in 64 bits
  // because the lowest i32 has no positive counterpart.
  const U8x16 up = Splat(Saturate<u8>(height)), down = Splat(Saturate<u8>(-i64{height}));
  return [=](U8x16 pixels) { return SubSaturated(AddSaturated(pixels, up), down); };
}
VYX_INLINE auto Adder(float height) {
  return [heights = Splat(height)](F32x8 pixels) { return pixels + heights; };
}

// Pixels from .. from + count - 1 of a row that is replicated at both ends.
template <typename T>
void CopyReplicated(const T* row, i64 width, i64 from, i64 count, T* dst) {
  // dst[begin..end) comes from the row itself. For a width of 10, from = 7 and count = 6, begin is
  // 0 and end is 3: pixels 7, 8 and 9 are copied, then pixel 9 is repeated three times.
  const i64 begin = std::clamp<i64>(-from, 0, count), end = std::clamp<i64>(width - from, 0, count);
  std::fill(dst, dst + begin, row[0]);
  // When the whole range lies beyond one end, begin equals end and the source address would be
  // outside the row.
  if (begin < end) std::memcpy(dst + begin, row + from + begin, (end - begin) * sizeof(T));
  std::fill(dst + end, dst + count, row[width - 1]);
}

// Computes one output row in blocks: for each mask position the height is added to the pixels
// under it, and the sums are folded into `best`. Heights are added for erosion too; Op changes
// only the extremum and the start value.
template <MorphOp Op, typename T>
[[gnu::flatten]] void GrayRow(Rows<const T> src, T* dst, ImageSize roi, i64 y, const MorphGrayFields state) {
  constexpr int kBlock = kFoldVectors * kLanes<T>;
  // Bounds the stack copy whatever the mask width. A mask 150 wide is walked in pieces of 64, 64
  // and 22.
  constexpr i64 kTapsPerCopy = 64;
  const auto* const heights = reinterpret_cast<const Unaligned<Height<T>>*>(state.pValues);
  const i64 maskWidth = state.maskSize.width;

  // The two cases are compiled apart, so that the common one makes no call and keeps its vectors in registers.
  const auto block = [&](i64 x, auto lanes, auto isInside) {
    Vector<T> best[kFoldVectors];
    // If every sum for a float pixel is NaN, this start value is what gets stored.
    Unroll<kFoldVectors>([&](int i) { best[i] = Splat(kNeutral<Op, T>); });
    for (i64 r = 0; r < state.maskSize.height; ++r) {
      // Clamping the row index replicates the first and last rows: with y = 0 and anchor.y = 1,
      // mask row 0 reads source row 0.
      const T* const row = src[std::clamp<i64>(y + r - state.anchor.y, 0, roi.height - 1)];
      for (i64 c = 0; c < maskWidth; c += kTapsPerCopy) {
        const i64 taps = std::min(kTapsPerCopy, maskWidth - c), from = x + c - state.anchor.x;
        T copy[kBlock + kTapsPerCopy];
        // The last tap starts at taps - 1 and still loads a full block, hence kBlock + taps - 1
        // pixels.
        if (!isInside) CopyReplicated(row, roi.width, from, kBlock + taps - 1, copy);
        const T* const pixels = isInside ? row + from : copy;
        for (i64 k = 0; k < taps; ++k) {
          const auto add = Adder(Height<T>{heights[r * maskWidth + c + k]});
          // The sum is the first operand, so one that is NaN never wins.
          Unroll<kFoldVectors>(
              [&](int i) { best[i] = Extremum<Op, T>(add(Load(pixels + k + i * kLanes<T>)), best[i]); });
        }
      }
    }
    Unroll<kFoldVectors>([&](int i) {
      const int first = i * kLanes<T>;
      // A row shorter than a block is computed in full vectors but stored only up to lanes.count.
      // For 20 pixels of u8, the second vector stores 4 and the rest store nothing.
      if (first < lanes.count) Store(dst + x + first, best[i], lanes.template Slice<kLanes<T>>(first));
    });
  };
  ForEachOverlappingBlock<kBlock>(roi.width, [&](i64 x, auto lanes) {
    const i64 from = x - state.anchor.x;
    // In place only if all taps of the block stay within the row. With u8, a width of 640, a mask
    // 5 wide and anchor.x = 2, the blocks at 128, 256 and 384 qualify, while those at 0 and 512 go
    // through the copy.
    if (from >= 0 && from + kBlock + maskWidth - 1 <= roi.width) return block(x, Whole<kBlock>{}, std::true_type{});
    block(x, lanes, std::false_type{});
  });
}

template <MorphOp Op, typename T>
Status GrayErodeDilateBorder(Rows<const T> src, Rows<T> dst, ImageSize roi, BorderType border, const void* record) {
  if (AnyNull(src, dst, record)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(roi.width, src, dst)) return StatusBadStep;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  if (border != BorderReplicate) return StatusBadArgument;
  const auto state = ReadUnaligned<MorphGrayFields>(record);
  // Either side alone can refuse the call; smaller regions are accepted with the same record.
  if (roi.width > state.largestRoi.width || roi.height > state.largestRoi.height) return StatusBadSize;

  // Source rows are read again for later outputs, so in general dst must not overlap src.
  for (i64 y = 0; y < roi.height; ++y) GrayRow<Op>(src, dst[y], roi, y, state);
  return StatusOk;
}

// The product starts as a ByteCount because a mask of 40000 x 40000 needs 6400000000 bytes, more
// than an int holds.
ByteCount ValuesSize(ImageSize maskSize) { return ByteCount{maskSize.width} * maskSize.height * 4; }

// The mask is tested for null but its values are not read, and the region does not affect the
// size.
Status MorphGrayGetSize(ImageSize roi, const void* mask, ImageSize maskSize, int* size) {
  if (AnyNull(mask, size)) return StatusNullPointer;
  if (IsEmpty(roi) || IsEmpty(maskSize)) return StatusBadSize;
  return ReportSize(kSizeOf<MorphGrayFields> + ValuesSize(maskSize), size);
}

Status MorphGrayInit(void* record, ImageSize roi, const void* mask, ImageSize maskSize, ImagePoint anchor) {
  if (AnyNull(mask, record)) return StatusNullPointer;
  if (IsEmpty(roi) || IsEmpty(maskSize)) return StatusBadSize;
  // For a mask 3 wide, anchor.x may be 0, 1 or 2.
  if (anchor.x < 0 || anchor.x >= maskSize.width || anchor.y < 0 || anchor.y >= maskSize.height) return StatusBadAnchor;

  u8* const values = static_cast<u8*>(record) + sizeof(MorphGrayFields);
  WriteUnaligned(record, MorphGrayFields{values, maskSize, anchor, roi});
  // The heights are copied, so the caller's mask is not needed afterwards. The record does not
  // note whether they are i32 or float, so it must be used with functions of the pixel type it was
  // initialised for.
  std::memcpy(values, mask, ValuesSize(maskSize).value());
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiMorphGrayGetSize_8u_C1R(ImageSize roiSize, const int32_t* pMask, ImageSize maskSize, int* pSize) {
  return MorphGrayGetSize(roiSize, pMask, maskSize, pSize);
}

Status vyxiMorphGrayGetSize_32f_C1R(ImageSize roiSize, const float* pMask, ImageSize maskSize, int* pSize) {
  return MorphGrayGetSize(roiSize, pMask, maskSize, pSize);
}

Status vyxiMorphGrayInit_8u_C1R(MorphGrayState* pState, ImageSize roiSize, const int32_t* pMask, ImageSize maskSize,
                                ImagePoint anchor) {
  return MorphGrayInit(pState, roiSize, pMask, maskSize, anchor);
}

Status vyxiMorphGrayInit_32f_C1R(MorphGrayState* pState, ImageSize roiSize, const float* pMask, ImageSize maskSize,
                                 ImagePoint anchor) {
  return MorphGrayInit(pState, roiSize, pMask, maskSize, anchor);
}

Status vyxiGrayDilateBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const MorphGrayState* pState) {
  return GrayErodeDilateBorder<kDilate, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pState);
}

Status vyxiGrayDilateBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                    BorderType borderType, const MorphGrayState* pState) {
  return GrayErodeDilateBorder<kDilate, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pState);
}

// Takes the same record as dilation, since nothing in it depends on the operation.
Status vyxiGrayErodeBorder_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImageSize roiSize,
                                  BorderType borderType, const MorphGrayState* pState) {
  return GrayErodeDilateBorder<kErode, u8>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pState);
}

Status vyxiGrayErodeBorder_32f_C1R(const float* pSrc, int srcStep, float* pDst, int dstStep, ImageSize roiSize,
                                   BorderType borderType, const MorphGrayState* pState) {
  return GrayErodeDilateBorder<kErode, float>({pSrc, srcStep}, {pDst, dstStep}, roiSize, borderType, pState);
}
