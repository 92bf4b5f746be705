/*
 * Computes how many bytes to reserve for element records and work buffers, as sums of the parts
 * laid out in them. Padded work images and bordered copies are the building blocks, and the buffer
 * sizes add fixed slack to them. Nothing is allocated here, so a changed layout elsewhere must be
 * matched in these sums.
 */
#include "morphology/element/sizes.h"

#include "morphology/element/bit_elem.h"
#include "morphology/element/struct_elem.h"

namespace vyx {
namespace {

constexpr PixelFormat kBytes = {DataType8u, 1};

ByteCount Area(ImageSizeL size) { return ByteCount{size.width} * size.height; }

// The largest bordered copy that is made: a strip, or the whole region.
ByteCount BorderedCopySize(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  const ImageSizeL whole = {roi.width + mask.width - 1, roi.height + mask.height - 1};
  const ByteCount rowStrip = Area({whole.width, mask.height - 1 + mask.height / 2});
  const ByteCount columnStrip = Area({mask.width - 1 + mask.width / 2, whole.height});
  // For one-byte pixels, a 100 by 50 region and a 5 by 5 mask, the strips hold 624 and 324, so 624
  // is rounded up to 640.
  const ByteCount pixels = BordersInStrips(roi, mask) ? std::max(rowStrip, columnStrip) : Area(whole);
  return AlignUp(pixels * format.PixelBytes(), 32);
}

ByteCount MorphologyGetBufSize(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  return BorderedCopySize(roi, mask, format) + WorkImageSize({roi.width, mask.height}, format) +
         WorkImageSize({mask.width, 1}, format) + (format.type == DataType32f ? 96 : 32);
}

ByteCount GetMorphRowBufSize(i64 roiWidth, i64 maskHeight, i64 rows, PixelFormat format) {
  return 8 * (5 * maskHeight + 1) + (Area({maskHeight, rows}) + 1) * (roiWidth * format.PixelBytes() + 32) + 32;
}

// With a region one row high the mask is never the shorter, so MorphologyGetBufSize counts a whole
// bordered copy, not strips.
ByteCount GetBitMorphTableSize(i64 roiWidth, ImageSizeL mask) {
  return AlignUp(Area(mask), 16) + AlignUp(24 * mask.height, 16) + (16 * mask.height + 64) +
         std::max(MorphologyGetBufSize({roiWidth, 1}, mask, kBytes),
                  GetMorphRowBufSize(roiWidth, mask.height, mask.height, kBytes));
}

}  // namespace

ByteCount WorkImageSize(ImageSizeL size, PixelFormat format) {
  // Padding applies to each row: ten pixels of 12 bytes take 128 bytes, not 120.
  return Area({AlignUp(size.width * format.PixelBytes(), 32), size.height});
}

ByteCount GetStructElemSize(ImageSizeL mask, i64 headerSize) {
  const ImageSizeL frame = FrameSize(mask);
  return Area({5 * frame.width + 4, frame.height}) + headerSize;
}

ByteCount GetMorphRingSize(i64 roiWidth, ImageSizeL frame, PixelFormat format) {
  return 16 * format.ElementBytes() + WorkImageSize({frame.width, 1}, format) +
         WorkImageSize({roiWidth, frame.height}, format);
}

ByteCount GetStructElemBufSize(ImageSizeL roi, ImageSizeL mask, PixelFormat format) {
  const ImageSizeL frame = FrameSize(mask);
  return GetMorphRingSize(roi.width, frame, format) + BorderedCopySize(roi, frame, format) + 64;
}

// Build spaces its planes by the same rounding, so the two must change together. A 5 by 5 mask
// takes 3 * 32 + 144 = 240 bytes.
ByteCount GetBitMorphSpecSize(ImageSizeL mask) { return 3 * AlignUp(Area(mask), 16) + kBitElemHeaderSize; }

ByteCount GetBitMorphBufSize(i64 roiWidth, ImageSizeL mask) {
  // The second size grows with the square of the mask's height, the first only linearly, so tall
  // masks make the second decide.
  return std::max(Area({AlignUp(4 * (roiWidth + mask.width), 16), 2 * mask.height}) + 16,
                  GetBitMorphTableSize(roiWidth, mask));
}

}  // namespace vyx
