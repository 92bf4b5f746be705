// A Haar stage in the caller's block: a header, a table of features, their rectangles, and a reserved scratch area.
// The block may start at any address. 32f and 32s stages have the same layout, so their numbers are held as bits.
#pragma once

#include <span>

#include "core/memory.h"
#include "vyxkq/objdetect.h"

namespace vyx {

// The sum inside is I(0) - I(1) - I(2) + I(3), on the upright or the tilted integral image.
struct HaarRectEntry {
  ImagePoint corners[4];
  u32 weight;
};

struct HaarFeatureEntry {
  i32 rectCount;
  Unaligned<HaarRectEntry>* firstRect;
  u32 threshold;
  u32 valueBelow;
  u32 valueAbove;
  u32 flags;  // kHaarTilted, and the feature's index in the caller's arrays from bit kHaarIndexShift up

  std::span<Unaligned<HaarRectEntry>> rects() const { return {firstRect, static_cast<std::size_t>(rectCount)}; }
};

struct HaarHeader {
  i32 featureCount;
  i32 rectCount;
  Unaligned<HaarFeatureEntry>* table;
  u32 flags;  // kHaarTilted if any feature is
  i32 twoRectEntries;
  i32 twoAndThreeRectEntries;
  u8* scratch;

  std::span<Unaligned<HaarFeatureEntry>> features() const { return {table, static_cast<std::size_t>(featureCount)}; }
};

static_assert(sizeof(HaarRectEntry) == 36 && sizeof(HaarFeatureEntry) == 32);
static_assert(offsetof(HaarHeader, table) == 8 && offsetof(HaarHeader, scratch) == 32);

inline constexpr u32 kHaarTilted = 1;
inline constexpr int kHaarIndexShift = 8;

}  // namespace vyx
