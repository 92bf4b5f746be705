// The FastN detector. Each row is tested into the buffer, and its corners go to the maps once the row below is known.

#include "core/byte_count.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "core/vector.h"
#include "features/fastn/arcs.h"
#include "features/fastn/orientation.h"
#include "image/copy.h"

namespace vyx {
namespace {

// Columns or rows of the source, from `begin` up to but without `end`.
struct Range {
  i64 begin, end;

  i64 length() const { return end - begin; }
  bool Holds(i64 i) const { return i >= begin && i < end; }
  Range Within(Range other) const { return {std::max(begin, other.begin), std::min(end, other.end)}; }
  Range Grown(i64 by) const { return {begin - by, end + by}; }
};

// One direction of a call.
struct Axis {
  Range covered;    // by both the region and the source; the maps start with it
  Range processed;  // covered, and with the whole circle in the source
  Range tested;     // processed, or able to suppress what is

  Axis(i64 offset, i64 length, i64 sourceLength, const FastNRecord& spec) {
    const Range source = {0, sourceLength}, processable = source.Grown(-spec.radius);
    covered = Range{offset, offset + length}.Within(source);
    processed = covered.Within(processable);
    tested = processed.Grown(spec.Has(FastNSuppression) ? 1 : 0).Within(processable);
  }
};

// Three rows of scores and three of kinds. Each has a column on either side of the processed ones, and a block of
// zeros.
constexpr i64 kRowSpare = 2 + 16;

Status FastNGetBufferSize(const FastNSpec* spec, ImageSize roi, int* size) {
  constexpr i64 kSpare = 636;
  static_assert(kSpare >= 6 * kRowSpare);
  if (AnyNull(spec, size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  return ReportSize(6 * i64{roi.width} + kSpare, size);
}

// The rows above, at and below the one whose corners are written, each from its first processed column.
using ScoreRows = std::array<const u8*, 3>;

// A bit for each lane whose score no neighbour exceeds.
VYX_INLINE u32 LocalMaxima(const ScoreRows& scores, i64 x) {
  const U8x16 score = Load(scores[1] + x);
  U8x16 highest = score;
  for (const u8* row : scores) highest = Max(Max(highest, Load(row + x)), Max(Load(row + x - 1), Load(row + x + 1)));
  return LaneBits(Equal(score, highest));
}

// Calls keep(x) for each corner of the middle row that survives.
template <typename Keep>
VYX_INLINE void ForEachSurvivor(const ScoreRows scores, i64 length, bool suppress, Keep keep) {
  ForEachBlock<16>(length, [&](i64 x, auto lanes) {
    u32 bits = NonZeroLanes(Load(scores[1] + x)) & LowBits(lanes.count);
    if (bits == 0) return;
    if (suppress) bits &= LocalMaxima(scores, x);
    for (; bits != 0; bits &= bits - 1) keep(x + std::countr_zero(bits));
  });
}

// The maps start at the first processed pixel, and are clear. Returns the number of corners.
[[gnu::flatten]] i64 Detect(Rows<const u8> src, Rows<u8> cornerMap, Rows<u8> scoreMap, const Axis& columns,
                            const Axis& rows, const FastNRecord& spec, u8* buffer) {
  const FastNRing ring(spec.radius, spec.N, src.step);
  const FastNCompass compass(spec, ring);
  const i64 width = columns.processed.length(), firstTested = columns.tested.begin - columns.processed.begin;

  // Slot y % 3 holds source row y: its scores, then its kinds.
  const Rows<u8> slots = Scratch(buffer).TakeRows<u8>(2 * (width + kRowSpare), 3);
  const auto scoresOf = [&](i64 y) { return slots[y % 3] + 1; };
  const auto kindsOf = [&](i64 y) { return scoresOf(y) + width + kRowSpare; };
  const auto test = [&](i64 y) {
    SetZeroUnchecked(slots[y % 3], slots.step);
    if (!rows.tested.Holds(y)) return;
    SegmentTestRow(src[y] + columns.tested.begin, columns.tested.length(), ring, Saturate<u8>(spec.thresholdInt),
                   kindsOf(y) + firstTested, scoresOf(y) + firstTested);
  };

  i64 count = 0;
  test(rows.processed.begin - 1);
  test(rows.processed.begin);
  for (i64 y = rows.processed.begin; y < rows.processed.end; ++y) {
    test(y + 1);
    const ScoreRows scores = {scoresOf(y - 1), scoresOf(y), scoresOf(y + 1)};
    const u8 *const kinds = kindsOf(y), *const centres = src[y] + columns.processed.begin;
    const i64 mapRow = y - rows.processed.begin;
    ForEachSurvivor(scores, width, spec.Has(FastNSuppression), [&](i64 x) {
      cornerMap[mapRow][x] = kinds[x] | (spec.Has(FastNOrientation) ? compass.Bin(centres + x) : 0);
      if (spec.Has(FastNScore)) scoreMap[mapRow][x] = scores[1][x];
      ++count;
    });
  }
  return count;
}

Status FastN(Rows<const u8> src, Rows<u8> cornerMap, Rows<u8> scoreMap, int* count, ImagePoint offset, ImageSize roi,
             const FastNSpec* specBytes, u8* buffer) {
  FastNRecord spec;
  if (AnyNull(src, cornerMap, specBytes, buffer, count)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (const Status status = ReadFastNSpec(specBytes, spec)) return status;
  if (IsEmpty(spec.srcSize)) return StatusBadSize;
  if (const Status status = spec.CheckOption()) return status;
  if (spec.Has(FastNScore) && IsNull(scoreMap)) return StatusNullPointer;
  if (const Status status = spec.CheckCircle()) return status;

  const Axis columns(offset.x, roi.width, spec.srcSize.width, spec),
      rows(offset.y, roi.height, spec.srcSize.height, spec);
  const ImageSizeL covered = {columns.covered.length(), rows.covered.length()};
  if (IsEmpty(covered)) return StatusWarnRegionClipped;

  Set<u8>(0, cornerMap, covered);
  if (spec.Has(FastNScore)) Set<u8>(0, scoreMap, covered);

  i64 found = 0;
  if (columns.processed.length() > 0 && rows.processed.length() > 0) {
    const i64 x = columns.processed.begin - columns.covered.begin, y = rows.processed.begin - rows.covered.begin;
    if (spec.Has(FastNScore)) scoreMap = scoreMap.From(x, y);
    found = Detect(src, cornerMap.From(x, y), scoreMap, columns, rows, spec, buffer);
  }
  *count = Saturate<int>(found);
  return covered.width < roi.width || covered.height < roi.height ? StatusWarnRegionClipped : StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFastNGetBufferSize(const FastNSpec* pSpec, ImageSize dstRoiSize, int* pBufferSize) {
  return FastNGetBufferSize(pSpec, dstRoiSize, pBufferSize);
}

Status vyxiFastN_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pCorner, int cornerStep, uint8_t* pScore,
                        int scoreStep, int* pCount, ImagePoint srcRoiOffset, ImageSize dstRoiSize,
                        const FastNSpec* pSpec, uint8_t* pBuffer) {
  return FastN({pSrc, srcStep}, {pCorner, cornerStep}, {pScore, scoreStep}, pCount, srcRoiOffset, dstRoiSize, pSpec,
               pBuffer);
}
