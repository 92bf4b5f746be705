// A flat structuring element, analysed once so that the kernels need not scan its mask.
//
// The caller's mask sits in a frame of odd width and height whose centre is the anchor. An even side gains one empty
// row or column.
#pragma once

#include "core/memory.h"

namespace vyx {

enum StructElemShapeBits : u32 {
  kShapeFull = 0x002,
  kShapeEmpty = 0x004,
  kShapeOneRunPerRow = 0x010,  // or none
  kShapeCross = 0x020,         // one full row and one full column of a square frame
  kShapeBuiltIn = 0x100,       // alone, the 3x3 cross
  kShapeDiamond5x5 = 0x300,
  kShapeOctagon7x7 = 0x500,
};

struct StructElemRowRun {
  u16 length;
  u16 first;  // 0xFFFF in an empty row
};

// Three tables, back to back and so at any alignment: the frame, a list of columns for each row, a run for each row.
struct StructElemMaskBlock {
  u8* frame;  // 0xFF or 0
  i64 width;
  i64 height;

  // The number of elements in the row, then their columns in ascending order.
  Unaligned<u16>* RowList(i64 row) const {
    return reinterpret_cast<Unaligned<u16>*>(frame + width * height) + row * (width + 1);
  }

  // Valid with kShapeOneRunPerRow, except that a cross keeps its full row and full column in the first entry.
  Unaligned<StructElemRowRun>* RowRuns() const {
    return reinterpret_cast<Unaligned<StructElemRowRun>*>(RowList(height));
  }
};

// What the engine and the kernels know of an element, whichever record it came from.
struct StructElem {
  StructElemMaskBlock block;
  u32 shapeBits;

  bool Is(u32 shape) const { return (shapeBits & shape) == shape; }
  ImageSizeL size() const { return {block.width, block.height}; }
  i64 anchorX() const { return block.width / 2; }
  i64 anchorY() const { return block.height / 2; }
};

constexpr ImageSizeL FrameSize(ImageSizeL mask) { return {mask.width | 1, mask.height | 1}; }

// Columns are listed in 16 bits. Only a full frame, whose tables nothing reads, may be wider than that.
bool FitsMaskBlock(const u8* mask, ImageSizeL maskSize);

// Where an even mask's empty row and column go.
enum class Padding { kBefore, kAfter };

// Each record is its fields, then from this offset its mask block. It may lie at any address.
inline constexpr i64 kStructElemHeaderSize = 136;
inline constexpr i64 kStructElemHeaderSizeL = 160;

void BuildStructElem(const u8* mask, ImageSizeL maskSize, void* record, Padding padding);
void BuildStructElemL(const u8* mask, ImageSizeL maskSize, void* record);
StructElem ReadStructElem(const void* record);
StructElem ReadStructElemL(const void* record);

}  // namespace vyx
