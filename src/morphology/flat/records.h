// The records that point to analysed elements. Like those, they may lie at any address.
#pragma once

#include <algorithm>

#include "core/byte_count.h"
#include "core/checks.h"
#include "morphology/element/struct_elem.h"

namespace vyx {

// The head of a MorphSpecL, which serves every pixel type.
struct MorphSpecFieldsL {
  u8* pStructElem;
  u8* pBitSpec;
};

// The head of a MorphAdvSpec or MorphAdvSpecL. The two sub-specs follow it, then the rotated mask.
struct MorphAdvFields {
  u8* firstSpec;
  u8* secondSpec;  // firstSpec or rotatedSpec
  u8* rotatedSpec;
  u32 noClamp;
};

inline constexpr i64 kMorphAdvHeaderSize = 64;

constexpr ByteCount GetMorphAdvSpecSize(ImageSizeL mask, ByteCount subSpecSize) {
  return kMorphAdvHeaderSize + 2 * subSpecSize + ByteCount{FrameSize(mask).width} * FrameSize(mask).height;
}

// Calls build(mask, subSpec, isRotated) for each sub-spec.
template <typename Build>
void BuildMorphAdvSpec(const u8* mask, ImageSizeL maskSize, i64 subSpecSize, void* record, Build build) {
  u8* const first = static_cast<u8*>(record) + kMorphAdvHeaderSize;
  u8* const rotated = first + subSpecSize;
  u8* const rotatedMask = rotated + subSpecSize;
  std::reverse_copy(mask, mask + maskSize.width * maskSize.height, rotatedMask);
  build(mask, first, false);
  build(rotatedMask, rotated, true);
  WriteUnaligned(record, MorphAdvFields{first, rotated, rotated, 0});
}

inline Status MorphSetMode(int mode, void* record) {
  if (record == nullptr) return StatusNullPointer;
  if (!IsOneOf(mode, 0, 1, 4, 5)) return StatusBadMode;

  auto fields = ReadUnaligned<MorphAdvFields>(record);
  fields.secondSpec = (mode & 1) != 0 ? fields.firstSpec : fields.rotatedSpec;
  fields.noClamp = (mode & 4) != 0;
  WriteUnaligned(record, fields);
  return StatusOk;
}

}  // namespace vyx
