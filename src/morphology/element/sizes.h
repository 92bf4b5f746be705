// The sizes of records and work buffers that the 32-bit and 64-bit queries are made of. All take sizes from 1 up.
#pragma once

#include "core/byte_count.h"

namespace vyx {

// A bit-packed image counts as one byte a pixel.
struct PixelFormat {
  DataType type;
  int channels;

  constexpr i64 ElementBytes() const {
    return type == DataType32f ? 4 : type == DataType16u || type == DataType16s ? 2 : 1;
  }
  constexpr i64 PixelBytes() const { return ElementBytes() * channels; }
};

// Whether the border is built in strips around an interior that is read in place, not around the whole region.
constexpr bool BordersInStrips(ImageSizeL roi, ImageSizeL frame) {
  return frame.width < roi.width && frame.height < roi.height;
}

// The region with `times` the reach of a mask's frame added on every side.
constexpr ImageSizeL Enlarged(ImageSizeL roi, ImageSizeL mask, int times = 1) {
  return {roi.width + times * (mask.width & ~i64{1}), roi.height + times * (mask.height & ~i64{1})};
}

// An image whose rows are a multiple of 32 bytes.
ByteCount WorkImageSize(ImageSizeL size, PixelFormat format);

ByteCount GetStructElemSize(ImageSizeL mask, i64 headerSize);

// The engine's buffer: up to 31 bytes of alignment, the ring, the bordered copy, and at least 32 bytes to spare.
ByteCount GetMorphRingSize(i64 roiWidth, ImageSizeL frame, PixelFormat format);
ByteCount GetStructElemBufSize(ImageSizeL roi, ImageSizeL mask, PixelFormat format);

ByteCount GetBitMorphSpecSize(ImageSizeL mask);

// The buffer of a bit-packed stage, and also the room for the bit-packed half of a MorphSpecL.
ByteCount GetBitMorphBufSize(i64 roiWidth, ImageSizeL mask);

}  // namespace vyx
