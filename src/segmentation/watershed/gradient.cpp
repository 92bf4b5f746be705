// Gradient segmentation: labels grow across the smallest difference between neighbours first, and a pixel is labelled
// as it is popped.
//
// A cell is a pixel's channels with its label in the top byte, so one flood serves both channel counts, and all the
// neighbours of a pixel are judged at once, one in each lane.

#include "core/byte_count.h"
#include "core/checks.h"
#include "core/scratch.h"
#include "core/vector.h"
#include "segmentation/watershed/floods.h"
#include "segmentation/watershed/level_queues.h"

namespace vyx::watershed {
namespace {

constexpr u16 kFree = 0;
constexpr u16 kBoundary = 254;
constexpr u16 kBarrier = 255;  // also a pixel that waits in a queue

constexpr int kLabelShift = 24;
constexpr u32 kChannelBits = (1 << kLabelShift) - 1;

VYX_INLINE void SetLabel(u32& cell, u32 label) { cell = (cell & kChannelBits) | label << kLabelShift; }

// In the order of NeighbourOffsets. Lanes that are not looked at hold barriers.
struct Neighbours {
  U16x8 labels;
  U16x8 differences;  // the largest of the channels'

  VYX_INLINE U16x8 Are(u16 label) const { return Equal(labels, Splat(label)); }
  VYX_INLINE U16x8 Unlabelled() const { return Are(kFree) | Are(kBarrier); }
};

// A bit for each of the first Count lanes of a mask.
template <int Count>
VYX_INLINE u32 FirstLanes(U16x8 mask) {
  return LaneBits(mask) & LowBits(Count);
}

template <int Count>
VYX_INLINE Neighbours NeighboursOf(const u32* cell, i64 pitch) {
  const auto offsets = NeighbourOffsets(pitch);
  const auto four = [&](int first) -> U8x16 {
    const auto at = [&](int i) { return static_cast<i32>(cell[offsets[first + i]]); };
    return _mm_setr_epi32(at(0), at(1), at(2), at(3));
  };
  const auto differences = [&](U8x16 cells) {
    const U8x16 each = AbsDifference(cells, U8x16{Splat(*cell).bits});
    const U8x16 largest = Max(each, Max(U8x16{_mm_srli_epi32(each, 8)}, U8x16{_mm_srli_epi32(each, 16)}));
    return _mm_and_si128(largest, _mm_set1_epi32(0xFF));
  };
  const U8x16 sides = four(0), corners = Count == 8 ? four(4) : Splat<u8>(kBarrier);
  return {_mm_packus_epi32(_mm_srli_epi32(sides, kLabelShift), _mm_srli_epi32(corners, kLabelShift)),
          _mm_packus_epi32(differences(sides), Count == 8 ? differences(corners) : _mm_setzero_si128())};
}

struct Nearest {
  u32 difference;
  u32 lane;
};

// The labelled neighbour across the smallest difference. The later one wins a tie, unless it is a boundary.
template <int Count>
VYX_INLINE Nearest NearestLabelled(const Neighbours& around) {
  constexpr i16 kCorner = Count == 8 ? 0 : -1;
  const U16x8 rank = _mm_setr_epi16(7, 6, 5, 4, 3 | kCorner, 2 | kCorner, 1 | kCorner, kCorner);
  const U16x8 keys = U16x8{_mm_slli_epi16(around.differences, 4)} | (around.Are(kBoundary) & Splat<u16>(8)) | rank |
                     around.Unlabelled();
  const u32 least = _mm_cvtsi128_si32(_mm_minpos_epu16(keys));
  return {least >> 4 & 0xFF, least >> 16};
}

template <int Count>
[[gnu::flatten]] void Seed(u32* cells, ImageSize roi, LevelQueues& queues) {
  const i64 pitch = roi.width;
  const auto offsets = NeighbourOffsets(pitch);
  for (i64 y = 1; y < roi.height - 1; ++y) {
    ForEachBlock<4>(pitch - 2, [&](i64 x, auto lanes) {
      // Most blocks touch no label. One more than a free cell or a barrier is 1 or 0.
      const i64 first = y * pitch + x + 1;
      U8x16 touched = _mm_setzero_si128();
      Unroll<Count>(
          [&](auto i) { touched = touched | (U8x16{Load(cells + first + offsets[i], lanes).bits} + Splat<u8>(1)); });
      if (_mm_testz_si128(touched, Splat<u32>(0xFEu << kLabelShift))) return;

      for (i64 pixel = first; pixel < first + lanes.count; ++pixel) {
        if (cells[pixel] >> kLabelShift != kFree) continue;
        const Neighbours around = NeighboursOf<Count>(cells + pixel, pitch);
        if (FirstLanes<8>(around.Unlabelled()) == 0xFF) continue;
        queues.Push(NearestLabelled<Count>(around).difference, pixel);
        SetLabel(cells[pixel], kBarrier);
      }
    });
  }
}

template <int Count, Lines Rule>
[[gnu::flatten]] void Spread(u32* cells, i64 pitch, LevelQueues& queues) {
  constexpr int kCompared = static_cast<int>(Rule);
  const auto offsets = NeighbourOffsets(pitch);
  while (const auto popped = queues.Pop(cells, pitch, 1)) {
    const auto [pixel, level] = *popped;
    const Neighbours around = NeighboursOf<std::max(Count, kCompared)>(cells + pixel, pitch);
    u16 labels[8], differences[8];
    Store(labels, around.labels);
    Store(differences, around.differences);

    const u16 label = labels[NearestLabelled<Count>(around).lane];
    const u32 agreeing = FirstLanes<kCompared>(around.Unlabelled() | around.Are(kBoundary) | around.Are(label));
    SetLabel(cells[pixel], agreeing == (1 << kCompared) - 1 ? label : kBoundary);

    for (u32 open = FirstLanes<Count>(around.Are(kFree)); open != 0; open &= open - 1) {
      const int lane = std::countr_zero(open);
      queues.Push(differences[lane], pixel + offsets[lane]);
      SetLabel(cells[pixel + offsets[lane]], kBarrier);
    }
  }
}

// Returns whether any pixel was reached.
template <int Count>
bool Flood(u32* cells, ImageSize roi, Lines lines, u32* links) {
  LevelQueues queues(links);
  Seed<Count>(cells, roi, queues);
  if (queues.IsEmpty()) return false;
  switch (lines) {
    case Lines::kNone: Spread<Count, Lines::kNone>(cells, roi.width, queues); break;
    case Lines::kFour: Spread<Count, Lines::kFour>(cells, roi.width, queues); break;
    case Lines::kEight: Spread<Count, Lines::kEight>(cells, roi.width, queues); break;
  }
  return true;
}

// The outermost pixels become barriers, which keeps the flood inside the image.
template <int Channels>
void PackCells(Rows<const u8> src, Rows<const u8> markers, ImageSize roi, u32* cells) {
  constexpr u32 kFrame = u32{kBarrier} << kLabelShift;
  const i64 width = roi.width;
  std::fill_n(cells, width, kFrame);
  std::fill_n(cells + width * (roi.height - 1), width, kFrame);
  for (i64 y = 1; y < roi.height - 1; ++y) {
    u32* const row = cells + y * width;
    const u8 *const pixels = src[y], *const labels = markers[y];
    row[0] = row[width - 1] = kFrame;
    for (i64 x = 1; x < width - 1; ++x) {
      const u32 channels = Channels == 1 ? pixels[x] : ReadUnaligned<u32>(pixels + 3 * x) & kChannelBits;
      row[x] = channels | u32{labels[x]} << kLabelShift;
    }
  }
}

// The cells and the links take 8 bytes a pixel.
Status GetBufferSize(ImageSize roi, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  return ReportSize(ByteCount{roi.width} * roi.height * 17 + 115, size);
}

template <int Channels>
Status SegmentGradient(Rows<const u8> src, Rows<u8> markers, ImageSize roi, NormType norm, WatershedFlags flag,
                       u8* buffer) {
  if (AnyNull(markers, buffer)) return StatusNullPointer;
  if (const Status status = CheckImages(roi, Channels, src)) return status;
  if (AnyStepShorterThan(roi.width, markers)) return StatusBadStep;
  if (!IsOneOf(norm, NormInf, NormL1)) return StatusBadArgument;
  if (roi.width < 3 || roi.height < 3) return StatusOk;

  const i64 width = roi.width;
  Scratch scratch(buffer);
  u32* const cells = scratch.Take<u32>(width * roi.height);
  u32* const links = scratch.Take<u32>(width * roi.height);
  PackCells<Channels>(src, markers, roi, cells);
  if (!(norm == NormL1 ? Flood<4> : Flood<8>)(cells, roi, LinesOf(flag, Lines::kEight), links)) return StatusOk;

  for (i64 y = 0; y < roi.height; ++y)
    std::transform(cells + y * width, cells + (y + 1) * width, markers[y],
                   [](u32 cell) { return static_cast<u8>(cell >> kLabelShift); });
  return StatusOk;
}

}  // namespace
}  // namespace vyx::watershed

using namespace vyx;
using namespace vyx::watershed;

Status vyxiSegmentGradientGetBufferSize_8u_C1R(ImageSize roiSize, int* pBufferSize) {
  return GetBufferSize(roiSize, pBufferSize);
}

Status vyxiSegmentGradientGetBufferSize_8u_C3R(ImageSize roiSize, int* pBufferSize) {
  return GetBufferSize(roiSize, pBufferSize);
}

Status vyxiSegmentGradient_8u_C1IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                   ImageSize roiSize, NormType norm, WatershedFlags flag, uint8_t* pBuffer) {
  return SegmentGradient<1>({pSrc, srcStep}, {pMarker, markerStep}, roiSize, norm, flag, pBuffer);
}

Status vyxiSegmentGradient_8u_C3IR(const uint8_t* pSrc, int srcStep, uint8_t* pMarker, int markerStep,
                                   ImageSize roiSize, NormType norm, WatershedFlags flag, uint8_t* pBuffer) {
  return SegmentGradient<3>({pSrc, srcStep}, {pMarker, markerStep}, roiSize, norm, flag, pBuffer);
}
