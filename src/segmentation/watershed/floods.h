// The three floods behind the watershed exports. Their arguments have been checked; Marker is u8 or u16.
#pragma once

#include "core/rows.h"
#include "vyxkq/watershed.h"

namespace vyx::watershed {

// The neighbourhood in which two labels are kept apart by a line. The value is the number of neighbours.
enum class Lines { kNone = 0, kFour = 4, kEight = 8 };

// The families disagree on which bit wins when both are set.
constexpr Lines LinesOf(WatershedFlags flag, Lines ifBoth) {
  const bool four = flag & WatershedLines4, eight = flag & WatershedLines8;
  return four && eight ? ifBoth : four ? Lines::kFour : eight ? Lines::kEight : Lines::kNone;
}

// Where a pixel of the distance floods took its label from.
enum class Parent : u8 { kSeed, kE, kNE, kN, kNW, kW, kSW, kS, kSE, kUnreached };

struct Move {
  int dx, dy;
};

// By parent. Seeds and unreached pixels are their own.
inline constexpr Move kMoveToParent[10] = {{0, 0},  {1, 0},  {1, -1}, {0, -1}, {-1, -1},
                                           {-1, 0}, {-1, 1}, {0, 1},  {1, 1},  {0, 0}};

constexpr Move MoveTo(Parent parent) { return kMoveToParent[static_cast<int>(parent)]; }

constexpr Parent ParentAt(int dx, int dy) {
  using enum Parent;
  if (dy == 0) return dx < 0 ? kW : kE;
  if (dy < 0) return dx < 0 ? kNW : dx == 0 ? kN : kNE;
  return dx < 0 ? kSW : dx == 0 ? kS : kSE;
}

// How the offers of a pixel's neighbours are combined.
enum class Form { kFour, kEight, kEuclidean };

template <typename Marker>
void WatershedQueueFlood(Rows<const u8> src, Rows<Marker> markers, ImageSize roi, NormType norm, WatershedFlags flag,
                         u8* buffer);

template <typename Marker>
void DistanceFlood(Rows<const u8> src, Rows<Marker> markers, ImageSize roi, WatershedMetric metric, Lines lines,
                   u8* buffer);

void DistanceFlood(Rows<const float> src, Rows<u16> markers, ImageSize roi, WatershedMetric metric, Lines lines,
                   u8* buffer);

}  // namespace vyx::watershed
