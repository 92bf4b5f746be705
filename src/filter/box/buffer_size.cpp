// The size of the work buffer. Exported sizes include it, so it is exactly this, though the filter needs less.

#include "core/byte_count.h"
#include "core/checks.h"
#include "filter/box/box.h"
#include "filter/box/kernels.h"

namespace vyx {
namespace {

// The filter cuts the buffer front to back: first the windows of the bands, which `blocks` covers, then either the
// slots of the kernels that work in place or a copy of the region, which `rowStore` covers. Aligning them to whole
// floats comes out of `sumRow`, and so does the ring for a mask one row high.
struct Plan {
  ByteCount blocks, sumRow, rowStore, pointers;
};

i64 SumRowBytes(i64 width, ImageSize mask, i64 elementBytes, int channels) {
  const i64 length = width + mask.width + 3;
  if (channels > 1) return 16 * length;
  if (elementBytes != 2) return 4 * length;
  if (mask.width == 5 && mask.height == 5) return AlignUp(16 * width, 128) + 64;
  if (mask.width == 3 && mask.height == 3) return AlignUp(8 * width, 64) + 64;
  return 8 * length + 128;
}

Plan FilterBoxBorderPlan(ImageSize roi, ImageSize mask, DataType type, int channels) {
  const BoxReach reach(mask);
  const i64 elementBytes = type == DataType32f ? 4 : type == DataType8u ? 1 : 2;
  const ByteCount windowWidth = i64{roi.width} + mask.width - 1, windowHeight = i64{roi.height} + mask.height - 1;
  // Two opposite blocks. A mirror needs two pixels, so with a mask of 2 one of them is a pixel thicker.
  const auto thickness = [](i64 side, i64 farReach) { return 2 * (side + farReach - 1) + (side == 2 ? 1 : 0); };

  Plan plan;
  plan.blocks =
      (windowWidth * thickness(mask.height, reach.bottom) + windowHeight * thickness(mask.width, reach.right)) *
      channels * kSizeOf<float>;
  plan.sumRow = SumRowBytes(roi.width, mask, elementBytes, channels);

  const bool large = HasLargeBoxInterior(roi, mask);
  if (large && type == DataType32f && channels == 1) {
    plan.rowStore = ByteCount{AlignUp(roi.width, 8)} * mask.height * kSizeOf<float> + 64;
  } else {
    const ByteCount ring = ByteCount{AlignUp(roi.width * elementBytes * channels, 32)} * (reach.top + 1) + 64;
    plan.rowStore = large ? ring : std::max(ring, windowWidth * windowHeight * channels * elementBytes);
    plan.pointers = 8 * (reach.top + 1);
  }
  return plan;
}

}  // namespace

Status FilterBoxBorderGetBufferSize(ImageSize roi, ImageSize mask, DataType type, int channels, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (IsEmpty(mask)) return StatusBadMaskSize;
  if (!IsOneOf(type, DataType8u, DataType16u, DataType16s, DataType32f)) return StatusBadDataType;
  if (!IsOneOf(channels, 1, 3, 4)) return StatusChannelCount;

  const Plan plan = FilterBoxBorderPlan(roi, mask, type, channels);
  return ReportSize(plan.blocks + plan.sumRow + plan.rowStore + plan.pointers, size);
}

}  // namespace vyx
