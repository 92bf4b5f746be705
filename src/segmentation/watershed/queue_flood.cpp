// The watershed by queue: the image floods from its lowest level upward, and a pixel is labelled as it is pushed.
//
// Labels and levels are interleaved in a framed copy, so that a neighbour costs one cache line and no bounds test.

#include "core/scratch.h"
#include "core/vector.h"
#include "segmentation/watershed/floods.h"
#include "segmentation/watershed/level_queues.h"

namespace vyx::watershed {
namespace {

struct Cell {
  u16 label;
  u16 level;
};

// The frame holds the line value. One column of it serves the rows on both its sides.
struct Basins {
  Cell* cells;  // at pixel (0, 0)
  i64 pitch;
  u16 line;

  // The labels of the neighbours, one in each lane, in the order of NeighbourOffsets. The lanes that are not looked at
  // hold 0.
  template <int Neighbours>
  VYX_INLINE U16x8 LabelsAround(i64 pixel) const {
    const auto offsets = NeighbourOffsets(pitch);
    const auto label = [&](int i) { return static_cast<i16>(i < Neighbours ? cells[pixel + offsets[i]].label : 0); };
    return _mm_setr_epi16(label(0), label(1), label(2), label(3), label(4), label(5), label(6), label(7));
  }

  // A bit for each unlabelled neighbour.
  template <int Neighbours>
  VYX_INLINE u32 Unlabelled(i64 pixel) const {
    return LaneBits(Equal(LabelsAround<Neighbours>(pixel), Splat<u16>(0))) & LowBits(Neighbours);
  }

  // The label on which the labelled neighbours agree; the line value if they do not, or if there is none. The least
  // and the greatest label agree exactly when all do.
  template <int Neighbours>
  VYX_INLINE u16 AgreedLabel(i64 pixel) const {
    const U16x8 labels = LabelsAround<Neighbours>(pixel), all = Splat<u16>(0xFFFF);
    const U16x8 ignored = Equal(labels, Splat<u16>(0)) | Equal(labels, Splat(line));
    const auto least = [](U16x8 values) { return static_cast<u16>(_mm_cvtsi128_si32(_mm_minpos_epu16(values))); };
    const u16 lowest = least(labels | ignored), highest = static_cast<u16>(~least((labels ^ all) | ignored));
    return lowest == highest ? lowest : line;
  }

  bool TouchesOtherLabel(i64 pixel, Lines lines) const {
    const auto offsets = NeighbourOffsets(pitch);
    return std::any_of(offsets.begin(), offsets.begin() + static_cast<int>(lines), [&](i64 offset) {
      const u16 other = cells[pixel + offset].label;
      return other != 0 && other != line && other != cells[pixel].label;
    });
  }
};

template <int Neighbours>
void Seed(const Basins basins, ImageSize roi, Lines lines, LevelQueues& queues) {
  for (i64 y = 0; y < roi.height; ++y) {
    for (i64 pixel = y * basins.pitch, end = pixel + roi.width; pixel < end; ++pixel) {
      Cell& cell = basins.cells[pixel];
      if (cell.label == 0) continue;
      if (basins.Unlabelled<Neighbours>(pixel)) queues.Push(cell.level, pixel);
      if (basins.TouchesOtherLabel(pixel, lines)) cell.label = basins.line;
    }
  }
}

template <int Neighbours, Lines Rule>
[[gnu::flatten]] void Spread(const Basins basins, LevelQueues& queues) {
  const auto offsets = NeighbourOffsets(basins.pitch);
  // A pixel that the line rule labels looks at its own neighbours, two rows from the popped one.
  constexpr int kReach = Rule == Lines::kNone ? 1 : 2;
  while (const auto popped = queues.Pop(basins.cells, basins.pitch, kReach)) {
    const auto [pixel, level] = *popped;
    for (u32 open = basins.Unlabelled<Neighbours>(pixel); open != 0; open &= open - 1) {
      const i64 reached = pixel + offsets[std::countr_zero(open)];
      Cell& cell = basins.cells[reached];
      queues.Push(std::max<u32>(cell.level, level), reached);
      cell.label =
          Rule == Lines::kNone ? basins.cells[pixel].label : basins.AgreedLabel<static_cast<int>(Rule)>(reached);
    }
  }
}

template <int Neighbours>
void Flood(Basins basins, ImageSize roi, WatershedFlags flag, u32* links) {
  LevelQueues queues(links);
  // With both line bits set, seeds are compared with eight neighbours and flooded pixels with four.
  Seed<Neighbours>(basins, roi, LinesOf(flag, Lines::kEight), queues);
  switch (LinesOf(flag, Lines::kFour)) {
    case Lines::kNone: return Spread<Neighbours, Lines::kNone>(basins, queues);
    case Lines::kFour: return Spread<Neighbours, Lines::kFour>(basins, queues);
    case Lines::kEight: return Spread<Neighbours, Lines::kEight>(basins, queues);
  }
}

}  // namespace

template <typename Marker>
void WatershedQueueFlood(Rows<const u8> src, Rows<Marker> markers, ImageSize roi, NormType norm, WatershedFlags flag,
                         u8* buffer) {
  constexpr Cell kFrame = {kHighest<Marker>, 0};
  const i64 width = roi.width, height = roi.height, pitch = width + 1;
  Scratch scratch(buffer);
  Cell* const cells = scratch.Take<Cell>(pitch * (height + 2) + 1) + pitch + 1;
  u32* const links = scratch.Take<u32>(pitch * height);

  std::fill_n(cells - pitch - 1, pitch + 1, kFrame);
  std::fill_n(cells + pitch * height, pitch, kFrame);
  for (i64 y = 0; y < height; ++y) {
    Cell* const row = cells + y * pitch;
    const Marker* const labels = markers[y];
    const u8* const levels = src[y];
    for (i64 x = 0; x < width; ++x) row[x] = {labels[x], levels[x]};
    row[width] = kFrame;
  }

  (norm == NormL1 ? Flood<4> : Flood<8>)({cells, pitch, kFrame.label}, roi, flag, links);

  for (i64 y = 0; y < height; ++y)
    std::transform(cells + y * pitch, cells + y * pitch + width, markers[y],
                   [](Cell cell) { return static_cast<Marker>(cell.label); });
}

template void WatershedQueueFlood(Rows<const u8>, Rows<u8>, ImageSize, NormType, WatershedFlags, u8*);
template void WatershedQueueFlood(Rows<const u8>, Rows<u16>, ImageSize, NormType, WatershedFlags, u8*);

}  // namespace vyx::watershed
