// What all Canny detectors share: one sweep down the image that keeps three rows of magnitudes, then the hysteresis.
//
// A cell of the edge map first holds its pixel's direction, and after suppression the verdict on it. Only the last step
// writes the destination.
#pragma once

#include "core/runs.h"
#include "core/scratch.h"

namespace vyx {

// Where the gradient points. Rows grow downwards.
enum CannyDirection : u8 { kCannyHorizontal = 1, kCannyAntiDiagonal = 2, kCannyVertical = 3, kCannyDiagonal = 4 };

// A maximum that is not known to be an edge is weak. All other pixels are 0.
enum CannyVerdict : u8 { kCannyWeak = 0x80, kCannyEdge = 0xFF };

// A magnitude as an integer of the same order: itself, or the bits of a float, which is never negative.
using CannyLevel = i32;

// Levels pass a threshold by exceeding it.
struct CannyThresholds {
  CannyLevel low, high;
  CannyLevel highAtRowEnd;  // for the last width % 4 columns
};

// Both have a frame of zeros one cell wide, so that no pixel lacks a neighbour, and address the first cell inside it.
using CannyEdgeMap = Rows<u8>;
using CannyMagnitudeRing = RowRing<CannyLevel>;

constexpr bool AreCannyThresholdsRefused(float low, float high) { return low < 0 || low > high; }

// Turns the directions in `cells` into verdicts. The rows may lie anywhere in the ring, so this also serves as
// CannyNmsRowWrapAbove, CannyNmsRowWrapBelow and CannyBorderNmsRow.
void CannyNmsRow(const CannyLevel* above, const CannyLevel* current, const CannyLevel* below, u8* cells, i64 width,
                 CannyThresholds thresholds);

// The CannyStack at `stack` holds a map offset for each cell: of 4 bytes, or of 8 where those cannot span the map.
// Also serves as CannyBorderHysteresis.
void CannyHysteresis(CannyEdgeMap map, ImageSizeL size, u8* stack, Rows<u8> dst);

// classify(y, levels, directions, spare) writes one row of each, with level 0 where the low threshold is not passed.
// Until the last row the room for the stack is spare, and starts on a 4-byte boundary.
template <typename Classify>
void CannySweep(ImageSizeL size, CannyThresholds thresholds, Rows<u8> dst, u8* buffer, Classify classify) {
  const auto [width, height] = size;
  Scratch scratch(buffer);
  const Rows<u8> framedMap = scratch.TakeRows<u8>(width + 2, height + 2);
  const Rows<CannyLevel> framedRing = scratch.TakeRows<CannyLevel>(width + 2, 3);
  u8* const stack = scratch.Rest();
  SetZeroUnchecked(buffer, stack - buffer);
  const CannyEdgeMap map = framedMap.From(1, 1);
  const CannyMagnitudeRing ring = {framedRing.From(1, 0), 3};

  classify(0, ring[0], map[0], stack);
  for (i64 y = 0, slot = 0; y < height; ++y, slot = ring.Wrap(slot + 1)) {
    if (y + 1 < height) {
      classify(y + 1, ring[slot + 1], map[y + 1], stack);
    } else {
      SetZeroUnchecked(ring[slot + 1], width);
    }
    CannyNmsRow(ring[slot - 1], ring[slot], ring[slot + 1], map[y], width, thresholds);
  }
  CannyHysteresis(map, size, stack, dst);
}

}  // namespace vyx
