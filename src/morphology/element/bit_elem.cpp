#include "morphology/element/bit_elem.h"

#include <algorithm>

namespace vyx {
namespace {

enum BitMaskKind : u32 { BitMaskGeneral = 0, BitMaskEmpty = 3 };

// The head of a BitMorphBorderSpec or, with 64-bit sizes, of the bit-packed half of a MorphSpecL. An empty mask leaves
// all but its mask plane, size and kind zero.
template <typename Size>
struct BitMorphFields {
  u8* pMask;
  u8* pComplement;  // 0 at an element, else 0xFF
  u8* pElement;     // 0xFF at an element, else 0
  Size width, height;
  ImagePoint anchor;
  i32 rightReach, bottomReach;
  Size workRowStep;  // for the initialiser's region; a call lays out its buffer by its own
  BitMaskKind kind;
};
using BitMorphSpec = BitMorphFields<i32>;
using BitMorphSpecL = BitMorphFields<i64>;
static_assert(offsetof(BitMorphSpec, kind) == 52 && offsetof(BitMorphSpecL, kind) == 64);

template <typename Fields>
void Build(i64 roiWidth, const u8* mask, ImageSizeL maskSize, ImagePoint anchor, void* record) {
  const i64 count = maskSize.width * maskSize.height, planeSize = AlignUp(count, 16);
  Fields fields = {};
  fields.pMask = static_cast<u8*>(record) + kBitElemHeaderSize;
  fields.width = maskSize.width;
  fields.height = maskSize.height;
  fields.kind = std::any_of(mask, mask + count, [](u8 byte) { return byte != 0; }) ? BitMaskGeneral : BitMaskEmpty;
  std::memcpy(fields.pMask, mask, count);

  if (fields.kind == BitMaskGeneral) {
    fields.pComplement = fields.pMask + planeSize;
    fields.pElement = fields.pComplement + planeSize;
    fields.anchor = anchor;
    fields.rightReach = maskSize.width - 1 - anchor.x;
    fields.bottomReach = maskSize.height - 1 - anchor.y;
    fields.workRowStep = AlignUp(roiWidth, 16);
    for (i64 i = 0; i < count; ++i) {
      fields.pElement[i] = mask[i] != 0 ? 0xFF : 0;
      fields.pComplement[i] = ~fields.pElement[i];
    }
  }
  WriteUnaligned(record, fields);
}

template <typename Fields>
BitElem Read(const void* record) {
  const auto fields = ReadUnaligned<Fields>(record);
  return {fields.pMask, {fields.width, fields.height}, fields.anchor, fields.kind == BitMaskEmpty};
}

}  // namespace

void BuildBitMorphBorderSpec(i64 roiWidth, const u8* mask, ImageSizeL maskSize, ImagePoint anchor, void* record) {
  Build<BitMorphSpec>(roiWidth, mask, maskSize, anchor, record);
}

void BuildBitMorphSpecL(i64 roiWidth, const u8* mask, ImageSizeL maskSize, void* record) {
  Build<BitMorphSpecL>(roiWidth, mask, maskSize, MaskAnchor(maskSize), record);
}

BitElem ReadBitElem(const void* record) { return Read<BitMorphSpec>(record); }
BitElem ReadBitElemL(const void* record) { return Read<BitMorphSpecL>(record); }

}  // namespace vyx
