/*
 * Turns a caller's mask into a record: a header, then a mask block of three tables. Build writes
 * the frame first, because ClassifyStructElem works from the frame alone; that pass fills the row
 * lists and runs and gathers the shape bits, and the header goes in last. Reading takes just the
 * mask pointer, the size and the shape bits, from which StructElemMaskBlock finds the other
 * tables. The header holds absolute pointers into its own record, so a record copied elsewhere
 * still points at the old place.
 */
#include "morphology/element/struct_elem.h"

#include <algorithm>
#include <string_view>

namespace vyx {
namespace {

// The head of a MorphBorderSpec.
struct StructElemInfo {
  u8* pMask;
  i32 width, height;
  i32 anchorX, anchorY;
  void* pRowLists;
  i32 oneRunPerRow;
  void* pRowRuns;
  u32 shapeBits;
  i32 isCross, isBuiltIn;
};
// Four bytes of padding follow oneRunPerRow, which puts pRowRuns at 40 and shapeBits at 48. A
// field moved or resized by mistake stops the build here.
static_assert(offsetof(StructElemInfo, shapeBits) == 48 && sizeof(StructElemInfo) <= kStructElemHeaderSize);

struct StructElemInfoL {
  u8* pMask;
  i64 width, height;
  i32 anchorX, anchorY;
  i64 listWidth, listHeight;
  void* pRowLists;
  i32 oneRunPerRow;
  void* pRowRuns;
  u32 shapeBits;
  i32 isCross, isBuiltIn;
};
static_assert(offsetof(StructElemInfoL, shapeBits) == 72 && sizeof(StructElemInfoL) <= kStructElemHeaderSizeL);

constexpr std::string_view kStructElemCross3x3 =
    ".#."
    "###"
    ".#.";
constexpr std::string_view kStructElemDiamond5x5 =
    "..#.."
    ".###."
    "#####"
    ".###."
    "..#..";
constexpr std::string_view kStructElemOctagon7x7 =
    "...#..."
    ".#####."
    ".#####."
    "#######"
    ".#####."
    ".#####."
    "...#...";

void WriteFrame(const u8* mask, ImageSizeL maskSize, const StructElemMaskBlock& block, Padding padding) {
  std::memset(block.frame, 0, block.width * block.height);
  u8* row = block.frame;
  // Moves the start past the empty row and column. A 4x4 mask in a 5x5 frame starts at 1 * 5 + 1 =
  // 6, row 1 and column 1; for odd sides this adds nothing.
  if (padding == Padding::kBefore) row += (block.height - maskSize.height) * block.width + block.width - maskSize.width;
  for (i64 r = 0; r < maskSize.height; ++r)
    for (i64 c = 0; c < maskSize.width; ++c) row[r * block.width + c] = *mask++ != 0 ? 0xFF : 0;
}

// Returns the number of elements.
i64 WriteRowLists(const StructElemMaskBlock& block) {
  i64 elements = 0;
  for (i64 r = 0; r < block.height; ++r) {
    Unaligned<u16>* const list = block.RowList(r);
    i64 count = 0;
    // The count is raised before the write, which leaves list[0] free for the total.
    for (i64 c = 0; c < block.width; ++c)
      if (block.frame[r * block.width + c] != 0) list[++count] = static_cast<u16>(c);
    list[0] = static_cast<u16>(count);
    elements += count;
  }
  return elements;
}

// Stops, and returns false, at the first row that has a second run.
bool WriteRowRuns(const StructElemMaskBlock& block) {
  for (i64 r = 0; r < block.height; ++r) {
    const u8* const row = block.frame + r * block.width;
    const u8* const end = row + block.width;
    const u8* const first = std::find(row, end, 0xFF);
    const u8* const gap = std::find(first, end, 0);
    // In an empty row both searches end at the row's end, so the length is 0.
    block.RowRuns()[r] =
        StructElemRowRun{static_cast<u16>(gap - first), static_cast<u16>(first == end ? 0xFFFF : first - row)};
    if (std::find(gap, end, 0xFF) != end) return false;
  }
  return true;
}

// If the frame is a cross, notes where it crosses.
bool MarkCross(const StructElemMaskBlock& block, i64 elements) {
  const i64 side = block.width;
  // A full row and a full column share one element, so a 5x5 cross has 5 + 5 - 1 = 9. With this
  // count fixed, finding both lines proves that nothing lies outside them.
  if (side != block.height || side < 3 || elements != 2 * side - 1) return false;
  // Takes the distance between lines and the distance within a line, so one search does for rows
  // and columns. It returns side when no line is full.
  const auto findFullLine = [&](i64 across, i64 along) {
    for (i64 line = 0; line < side; ++line) {
      i64 i = 0;
      while (i < side && block.frame[line * across + i * along] != 0) ++i;
      if (i == side) return line;
    }
    return side;
  };
  const i64 row = findFullLine(side, 1), column = findFullLine(1, side);
  if (row == side || column == side) return false;
  block.RowRuns()[0] = StructElemRowRun{static_cast<u16>(row), static_cast<u16>(column)};
  return true;
}

bool Matches(const StructElemMaskBlock& block, std::string_view picture) {
  return block.width == block.height && block.width * block.height == std::ssize(picture) &&
         std::equal(picture.begin(), picture.end(), block.frame, [](char p, u8 f) { return (p == '#') == (f != 0); });
}

// Writes the tables that follow the frame, and returns the shape bits. Serves as GetStructElemShapeBits too.
u32 ClassifyStructElem(const StructElemMaskBlock& block) {
  const i64 elements = WriteRowLists(block);
  u32 bits = 0;
  if (elements == block.width * block.height) bits |= kShapeFull;
  if (elements == 0) bits |= kShapeEmpty;
  if (WriteRowRuns(block)) bits |= kShapeOneRunPerRow;
  // Has to follow WriteRowRuns, which would otherwise write over the crossing kept in the first
  // run.
  if (MarkCross(block, elements)) bits |= kShapeCross;
  if (Matches(block, kStructElemCross3x3)) bits |= kShapeBuiltIn;
  // These bits include kShapeBuiltIn, so isBuiltIn is set for the diamond and the octagon too.
  if (Matches(block, kStructElemDiamond5x5)) bits |= kShapeDiamond5x5;
  if (Matches(block, kStructElemOctagon7x7)) bits |= kShapeOctagon7x7;
  return bits;
}

template <typename Info>
void Build(const u8* mask, ImageSizeL maskSize, void* record, i64 headerSize, Padding padding) {
  const ImageSizeL frame = FrameSize(maskSize);
  const StructElemMaskBlock block = {static_cast<u8*>(record) + headerSize, frame.width, frame.height};
  WriteFrame(mask, maskSize, block, padding);
  const StructElem element = {block, ClassifyStructElem(block)};

  Info info = {};
  info.pMask = block.frame;
  info.width = frame.width;
  info.height = frame.height;
  info.anchorX = element.anchorX();
  info.anchorY = element.anchorY();
  if constexpr (kIs<Info, StructElemInfoL>) {
    info.listWidth = frame.width;
    info.listHeight = frame.height;
  }
  info.pRowLists = block.RowList(0);
  info.oneRunPerRow = element.Is(kShapeOneRunPerRow);
  info.pRowRuns = block.RowRuns();
  info.shapeBits = element.shapeBits;
  info.isCross = element.Is(kShapeCross);
  info.isBuiltIn = element.Is(kShapeBuiltIn);
  WriteUnaligned(record, info);
}

template <typename Info>
StructElem Read(const void* record) {
  const auto info = ReadUnaligned<Info>(record);
  return {{info.pMask, info.width, info.height}, info.shapeBits};
}

}  // namespace

bool FitsMaskBlock(const u8* mask, ImageSizeL maskSize) {
  if (maskSize.width <= kHighest<u16>) return true;
  // An even side would gain an empty row or column, and the frame could not be full.
  if (maskSize.width % 2 == 0 || maskSize.height % 2 == 0) return false;
  return std::all_of(mask, mask + maskSize.width * maskSize.height, [](u8 byte) { return byte != 0; });
}

void BuildStructElem(const u8* mask, ImageSizeL maskSize, void* record, Padding padding) {
  Build<StructElemInfo>(mask, maskSize, record, kStructElemHeaderSize, padding);
}

void BuildStructElemL(const u8* mask, ImageSizeL maskSize, void* record) {
  Build<StructElemInfoL>(mask, maskSize, record, kStructElemHeaderSizeL, Padding::kBefore);
}

StructElem ReadStructElem(const void* record) { return Read<StructElemInfo>(record); }
StructElem ReadStructElemL(const void* record) { return Read<StructElemInfoL>(record); }

}  // namespace vyx
