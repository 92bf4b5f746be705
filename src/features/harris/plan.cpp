#include "features/harris/plan.h"

#include "filter/box/box.h"
#include "filter/derivative/derivative.h"

namespace vyx {
namespace {

// The parts of the buffer for one rectangle, in the order in which the worker cuts it.
struct WorkerSizes {
  ByteCount planes;       // five, and their alignment
  ByteCount derivatives;  // for the gradient filter; or, once that is done:
  ByteCount bordered;     // one product with its border,
  ByteCount box;          // and the buffer of the box filter

  WorkerSizes(ImageSize size, MaskSizeCode mask, int window, DataType type) {
    int boxBytes = 0;
    if (FilterBoxBorderGetBufferSize(size, {window, window}, DataType32f, 1, &boxBytes) != StatusOk) {
      planes = kHighest<i64>;
      return;
    }
    // The box filter's size grows with both sides of this, so they fit.
    const ImageSize extended = {size.width + (window - 1), size.height + (window - 1)};
    const i64 derivativeSize = type == DataType8u ? 2 : 4;
    bordered = ByteCount(AlignUp(kSizeOf<float> * extended.width, 32)) * extended.height;
    planes = bordered * 3 + ByteCount(AlignUp(derivativeSize * extended.width, 32)) * extended.height * 2 + 64;
    derivatives = DerivBorderBufferSize(extended, mask, type);
    box = boxBytes;
  }
};

ByteCount HarrisGetBufferSizeWhole(ImageSize size, MaskSizeCode mask, int window, DataType type) {
  // The gradient filter's share also covers the bordered copy that the central difference makes.
  const WorkerSizes sizes(size, mask, window, type);
  return sizes.planes + std::max(sizes.derivatives, sizes.bordered + sizes.box);
}

ByteCount HarrisGetBufferSizeTiled(ImageSize tile, MaskSizeCode mask, int window, DataType type) {
  const WorkerSizes sizes(tile, mask, window, type);
  return sizes.planes + std::max(sizes.derivatives, sizes.box);
}

}  // namespace

// A tile with the pixels that its windows add is nearly square, and its planes take some 140 KB.
ImageSize HarrisGetTileSize(ImageSize size, int window, DataType type) {
  const i64 pixels = type == DataType8u ? 8827 : 7111, side = type == DataType8u ? 93 : 84;
  const i64 added = window - 1, least = 8 * i64{window};
  const i64 width = AlignUp(std::max<i64>(side - added, 0), 16), height = pixels / (width + added) - added;
  return {static_cast<int>(std::min<i64>(std::max(width, least), size.width)),
          static_cast<int>(std::min<i64>(std::max(height, least), size.height))};
}

// The tiles measured are those of the whole region, not of its interior. A real tile is never larger, but it may be so
// thin that the filters would ask for more. That is safe because they use no buffer with all sides in memory.
Status HarrisGetBufferSize(ImageSize roi, MaskSizeCode mask, int window, DataType type, int channels, int* size) {
  if (AnyNull(size)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsOneOf(mask, MaskSize3x3, MaskSize5x5)) return StatusBadMaskSize;
  if (!IsOneOf(type, DataType8u, DataType32f)) return StatusBadDataType;
  if (channels != 1) return StatusChannelCount;
  if (window < 1) return StatusBadSize;

  const HarrisMargins margins(mask, window);
  if (!margins.LeaveInterior(roi)) return ReportSize(HarrisGetBufferSizeWhole(roi, mask, window, type), size);

  ByteCount largest;
  const ImageSize tile = HarrisGetTileSize(roi, window, type);
  for (const int width : {tile.width, roi.width % tile.width})
    for (const int height : {tile.height, roi.height % tile.height})
      if (width > 0 && height > 0)
        largest = std::max(largest, HarrisGetBufferSizeTiled({width, height}, mask, window, type));
  for (const int margin : {margins.leading, margins.trailing})
    for (const ImageSize strip : {ImageSize{roi.width, margin}, ImageSize{margin, roi.height}})
      largest = std::max(largest, HarrisGetBufferSizeWhole(strip, mask, window, type));
  return ReportSize(largest, size);
}

}  // namespace vyx
