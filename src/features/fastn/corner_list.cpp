// From the detector's maps to a list of records.

#include "core/checks.h"
#include "core/vector.h"
#include "features/fastn/spec.h"

namespace vyx {
namespace {

static_assert(sizeof(FastNCorner) == 24);

// Lists the marks row by row, from left to right. The count includes marks beyond the capacity, so
// a caller can tell that the list was too short. A capacity of 0 only counts, but the list must
// still not be null.
[[gnu::flatten]] Status FastN2DToVec(Rows<const u8> cornerMap, Rows<const u8> scoreMap, FastNCorner* list,
                                     ImageSize roi, int capacity, int* count, const FastNSpec* specBytes) {
  FastNRecord spec;
  if (AnyNull(cornerMap, list, count, specBytes)) return StatusNullPointer;
  if (IsEmpty(roi) || capacity < 0) return StatusBadSize;
  if (const Status status = ReadFastNSpec(specBytes, spec)) return status;
  if (const Status status = spec.CheckOption()) return status;
  // The score map may be null unless the option asks for scores, so this check has to wait for the
  // spec.
  if (spec.Has(FastNScore) && IsNull(scoreMap)) return StatusNullPointer;

  const bool oriented = spec.Has(FastNOrientation), scored = spec.Has(FastNScore);
  // With 8 bins a step is 45 degrees, and bin 3 lies at 135.
  const float degreesPerBin = oriented ? 360.0f / spec.orientationBins : 0;
  const auto cornerAt = [&](int x, int y) {
    const int mark = cornerMap[y][x], bin = mark & FastNCornerBinMask;
    return FastNCorner{x,
                       y,
                       (mark & FastNCornerDark) != 0,
                       oriented ? bin : -1,
                       oriented ? degreesPerBin * bin : -1.0f,
                       scored ? scoreMap[y][x] : -1.0f};
  };

  i64 found = 0;
  for (int y = 0; y < roi.height; ++y) {
    ForEachBlock<16>(roi.width, [&, row = cornerMap[y]](i64 x, auto lanes) {
      u32 bits = NonZeroLanes(Load(row + x, lanes));
      for (; bits != 0 && found < capacity; bits &= bits - 1)
        list[found++] = cornerAt(static_cast<int>(x) + std::countr_zero(bits), y);
      // Adds the marks that found no room. With capacity 3, found 2 and bits 10110, the loop lists
      // lane 1 and leaves 10100, so found becomes 3 + 2 = 5.
      found += std::popcount(bits);
    });
  }
  *count = Saturate<int>(found);
  return StatusOk;
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiFastN2DToVec_8u(const uint8_t* pCorner, int cornerStep, const uint8_t* pScore, int scoreStep,
                           FastNCorner* pDst, ImageSize roiSize, int maxCount, int* pCount, const FastNSpec* pSpec) {
  return FastN2DToVec({pCorner, cornerStep}, {pScore, scoreStep}, pDst, roiSize, maxCount, pCount, pSpec);
}
