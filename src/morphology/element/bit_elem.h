// A flat structuring element for bit-packed images: the caller's mask as it is, with no frame, and an anchor.
#pragma once

#include "core/memory.h"

namespace vyx {

struct BitElem {
  const u8* mask;  // not zero for an element
  ImageSizeL maskSize;
  ImagePoint anchor;
  bool empty;

  ImageSizeL size() const { return maskSize; }
  i64 anchorX() const { return anchor.x; }
  i64 anchorY() const { return anchor.y; }
};

// The middle of a mask; of two middle rows or columns, the first.
constexpr ImagePoint MaskAnchor(ImageSizeL maskSize) {
  return {static_cast<i32>((maskSize.width - 1) / 2), static_cast<i32>((maskSize.height - 1) / 2)};
}

// Each record is its fields, then from this offset three planes of the mask. It may lie at any address.
inline constexpr i64 kBitElemHeaderSize = 144;

void BuildBitMorphBorderSpec(i64 roiWidth, const u8* mask, ImageSizeL maskSize, ImagePoint anchor, void* record);
void BuildBitMorphSpecL(i64 roiWidth, const u8* mask, ImageSizeL maskSize, void* record);
BitElem ReadBitElem(const void* record);
BitElem ReadBitElemL(const void* record);

}  // namespace vyx
