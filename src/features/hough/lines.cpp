// The Hough transform for whole lines, over all parameters or a window of them.
//
// The pixels are listed once, and then vote one angle at a time. Only three angles' counters exist: the peaks of one
// are collected as soon as the next has been voted on.

#include <cmath>
#include <tuple>

#include "core/float_block.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "features/hough/voting.h"

namespace vyx {
namespace {

// Sines and cosines are in steps of distance, with this many bits of fraction.
constexpr int kFractionBits = 10;
constexpr int kOne = 1 << kFractionBits;

struct HoughLineEntry {
  i32 distance, angle, votes;
};

constexpr bool RanksBefore(const HoughLineEntry& a, const HoughLineEntry& b) {
  return std::tie(b.votes, a.angle, a.distance) < std::tie(a.votes, b.angle, b.distance);
}

// The best lines so far, as a heap with the worst of them on top.
struct HoughLineList {
  HoughLineEntry* entries;
  int capacity;
  int count = 0;
  bool overflowed = false;

  void Offer(const HoughLineEntry& line) {
    if (count == capacity) {
      overflowed = true;
      if (!RanksBefore(line, entries[0])) return;
      std::pop_heap(entries, entries + count--, RanksBefore);
    }
    entries[count++] = line;
    std::push_heap(entries, entries + count, RanksBefore);
  }
};

// The angles, and the indices of the distances, that take votes. Both ends are included.
struct HoughWindow {
  float firstTheta, lastTheta;
  i32 firstDistance, lastDistance;
};

struct HoughLineCall {
  Rows<const u8> src;
  ImageSize roi;
  ImagePointPolar delta;
  int threshold;
  ImagePointPolar* lines;
  int maxLines;
  int* lineCount;
  u8* buffer;
};

// Also refuses a step at which a fixed-point distance could overflow.
std::optional<HoughGrid> FixedPointGrid(ImageSize roi, ImagePointPolar delta) {
  const auto grid = HoughGrid::For(roi, delta);
  if (grid && static_cast<double>(kOne * (i64{roi.width} + roi.height)) / delta.rho >= 0x1p31) return std::nullopt;
  return grid;
}

// Callers know this size, which is more than HoughLineWorker takes.
i128 HoughLineBufferSize(ImageSize roi, HoughGrid grid, i64 maxLines) {
  return i128{roi.height} * (4 * i64{roi.width} + 64) + 16 * maxLines + 8 * grid.angles() + 16 * i64{grid.distances} +
         288;
}

// A HoughPointRow for each row with pixels: their number, the row, and their columns. Zeros end the list, and fill a
// last vector.
void ListPointRows(Rows<const u8> src, ImageSize roi, i32* list) {
  for (int y = 0; y < roi.height; ++y) {
    i32 count = 0;
    ForEachNonZero(src[y], roi.width, [&](int x) { list[2 + count++] = x; });
    if (count == 0) continue;
    list[0] = count;
    list[1] = y;
    list += 2 + count;
  }
  SetZeroUnchecked(list, 4);
}

// The two transforms round differently where a product passes 24 bits.
enum class Arithmetic { kFloat, kInteger };

template <Arithmetic Kind>
VYX_INLINE I32x4 FixedPointDistances(I32x4 x, i32 y, i32 cosine, i32 sine) {
  if constexpr (Kind == Arithmetic::kInteger) return x * Splat(cosine) + Splat(y) * Splat(sine);
  return _mm_cvtps_epi32(ToFloat(x) * static_cast<float>(cosine) + static_cast<float>(y) * static_cast<float>(sine));
}

// Counts votes in cells[0 .. length - 1], where index `origin` is distance 0. All others go to the four cells after
// those, so that they do not wait for one another, and are then cleared.
template <Arithmetic Kind>
void HoughVoteAngle_32s(const i32* pointRows, i32 cosine, i32 sine, i32 origin, i32* cells, i32 length) {
  // The rows are short. Counting many at once spares a second loop whose end cannot be predicted.
  constexpr i64 kBatch = 512;
  i32 batch[kBatch + 4];
  i64 pending = 0;
  const I32x4 firstStray = Splat(length) + I32x4{_mm_setr_epi32(0, 1, 2, 3)};
  // Neighbouring pixels often vote for one cell. Four interleaved quarters of the batch keep four such chains of
  // increments in flight, instead of one waiting on the store before it.
  const auto countBatch = [&] {
    const i64 quarter = pending / 4;
    const i32 *const a = batch, *const b = a + quarter, *const c = b + quarter, *const d = c + quarter;
    for (i64 i = 0; i < quarter; ++i) {
      ++cells[a[i]];
      ++cells[b[i]];
      ++cells[c[i]];
      ++cells[d[i]];
    }
    for (i64 i = 4 * quarter; i < pending; ++i) ++cells[batch[i]];
    pending = 0;
  };

  for (const i32* row = pointRows; row[0] != 0; row += 2 + row[0]) {
    const i32 count = row[0], y = row[1];
    for (i64 i = 0; i < count; i += 4) {
      const I32x4 distances = FixedPointDistances<Kind>(Load(row + 2 + i), y, cosine, sine);
      const I32x4 indices = I32x4{_mm_srai_epi32(distances + Splat(kOne / 2), kFractionBits)} + Splat(origin);
      Store(batch + pending, _mm_min_epu32(indices, firstStray));
      pending += std::min<i64>(count - i, 4);
      if (pending >= kBatch) countBatch();
    }
  }
  countBatch();
  SetZeroUnchecked(cells + length, 4);
}

// A bit for each of four cells that is a peak. Of two equal neighbours the earlier wins.
VYX_INLINE u32 HoughRowPeaks_32s(const i32* previous, const i32* cells, const i32* next, i32 threshold) {
  const I32x4 toBeat = Max(Max(Load(cells - 1), Load(previous)), Splat(threshold));
  const I32x4 toMatch = Max(Load(cells + 1), Load(next));
  return LaneBits(Greater(Load(cells), Max(toBeat, toMatch - Splat(1))));
}

void HoughCollectPeaks_32s(const RowRing<i32>& ring, i32 angle, const HoughWindow& window, i32 threshold,
                           HoughLineList& list) {
  const i32 *const previous = ring[angle % 3 - 1], *const cells = ring[angle % 3], *const next = ring[angle % 3 + 1];
  for (i32 r = window.firstDistance; r <= window.lastDistance; r += 4) {
    for (u32 bits = HoughRowPeaks_32s(previous + r, cells + r, next + r, threshold); bits != 0; bits &= bits - 1) {
      const i32 distance = r + std::countr_zero(bits);
      list.Offer({distance, angle, cells[distance]});
    }
  }
}

// With integer votes and the caller's window, serves as HoughLineRegionWorker.
template <Arithmetic Kind>
Status HoughLineWorker(const HoughLineCall& call, HoughGrid grid, const HoughWindow& window) {
  // A row of counters has a zero before it, and a vector of them after it.
  const i64 rowLength = 1 + i64{grid.distances} + 4;
  Scratch scratch(call.buffer);
  const Rows<i32> counters = scratch.TakeRows<i32>(rowLength, 3);
  HoughLineList list = {scratch.Take<HoughLineEntry>(call.maxLines), call.maxLines};
  i32* const pointRows = scratch.Take<i32>(call.roi.height * (2 + i64{call.roi.width}) + 4);
  const RowRing<i32> ring = {counters.From(1, 0), 3};
  SetZeroUnchecked(counters.first, 3 * rowLength);
  ListPointRows(call.src, call.roi, pointRows);

  const i32 first = window.firstDistance, length = window.lastDistance - first + 1;
  const auto isVotedOn = [&](i32 angle) {
    const float theta = static_cast<float>(angle) * call.delta.theta;
    return angle >= 0 && angle <= grid.lastAngle && theta >= window.firstTheta && theta <= window.lastTheta;
  };
  const double scale = double{1 / call.delta.rho} * kOne;
  float theta = 0;  // summed, not multiplied: callers rely on these results
  for (i32 angle = 0; length > 0 && angle <= grid.angles(); ++angle) {
    i32* const cells = ring[angle % 3] + first;
    SetZeroUnchecked(cells, length);
    if (isVotedOn(angle)) {
      HoughVoteAngle_32s<Kind>(pointRows, TruncateToInt(std::cos(double{theta}) * scale),
                               TruncateToInt(std::sin(double{theta}) * scale), grid.origin() - first, cells, length);
    }
    if (isVotedOn(angle - 1)) HoughCollectPeaks_32s(ring, angle - 1, window, call.threshold, list);
    theta += call.delta.theta;
  }

  std::sort_heap(list.entries, list.entries + list.count, RanksBefore);
  for (int i = 0; i < list.count; ++i) {
    call.lines[i] = {call.delta.rho * static_cast<float>(list.entries[i].distance - grid.origin()),
                     call.delta.theta * static_cast<float>(list.entries[i].angle)};
  }
  *call.lineCount = list.count;
  return list.overflowed ? StatusWarnTooManyLines : StatusOk;
}

// Clamps the angles of the caller's corners.
HoughWindow WindowBetween(ImagePointPolar* corners, HoughGrid grid, float rhoStep) {
  for (float* theta : {&corners[0].theta, &corners[1].theta})
    *theta = *theta >= kHoughHalfTurn ? static_cast<float>(kHoughHalfTurn) : Max(*theta, 0.0f);
  const auto indexOf = [&](float rho) {
    const float index = 1 / rhoStep * rho + static_cast<float>(grid.origin());
    return TruncateToInt(std::clamp(index, -1.0f, static_cast<float>(grid.distances)));
  };
  return {corners[0].theta, corners[1].theta, std::max(indexOf(corners[0].rho), 0),
          std::min(indexOf(corners[1].rho), grid.distances - 1)};
}

// Without corners, over the whole grid.
Status HoughLine(const HoughLineCall& call, ImagePointPolar* corners) {
  if (AnyNull(call.src, call.lines, call.lineCount, call.buffer)) return StatusNullPointer;
  if (AnyStepNotPositive(call.src)) return StatusBadStep;
  if (IsEmpty(call.roi) || call.maxLines < 1) return StatusBadSize;
  const auto grid = FixedPointGrid(call.roi, call.delta);
  if (!grid || call.delta.rho > static_cast<float>(i64{call.roi.width} + call.roi.height)) return StatusBadArgument;
  if (call.delta.theta > kHoughHalfTurn || call.threshold < 1) return StatusBadArgument;
  if (corners != nullptr && !(corners[0].theta <= corners[1].theta && corners[0].rho <= corners[1].rho)) {
    *call.lineCount = 0;
    return StatusEmptyRange;
  }
  if (HoughLineBufferSize(call.roi, *grid, call.maxLines) > kHighest<int>) return StatusSizeOverflow;

  if (corners == nullptr)
    return HoughLineWorker<Arithmetic::kFloat>(call, *grid, {0, kHighest<float>, 0, grid->distances - 1});
  return HoughLineWorker<Arithmetic::kInteger>(call, *grid, WindowBetween(corners, *grid, call.delta.rho));
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiHoughLineGetSize_8u_C1R(ImageSize roiSize, ImagePointPolar delta, int maxLineCount, int* pBufSize) {
  if (pBufSize == nullptr) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  const auto grid = FixedPointGrid(roiSize, delta);
  if (!grid) return StatusBadArgument;

  const i128 size = HoughLineBufferSize(roiSize, *grid, maxLineCount);
  if (size < 1) return StatusBadSize;  // only a negative count does this
  *pBufSize = static_cast<int>(size);
  return size > kHighest<int> ? StatusWarnSizeOverflow : StatusOk;
}

Status vyxiHoughLine_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, ImagePointPolar delta,
                               int threshold, ImagePointPolar* pLine, int maxLineCount, int* pLineCount,
                               uint8_t* pBuffer) {
  return HoughLine({{pSrc, srcStep}, roiSize, delta, threshold, pLine, maxLineCount, pLineCount, pBuffer}, nullptr);
}

Status vyxiHoughLine_Region_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, ImagePointPolar* pLine,
                                      ImagePointPolar region[2], int maxLineCount, int* pLineCount,
                                      ImagePointPolar delta, int threshold, uint8_t* pBuffer) {
  if (region == nullptr) return StatusNullPointer;
  return HoughLine({{pSrc, srcStep}, roiSize, delta, threshold, pLine, maxLineCount, pLineCount, pBuffer}, region);
}
