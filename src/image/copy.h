// Copies and fills of regions. Pixels move as bit patterns. The statuses are StatusNullPointer, then StatusBadSize;
// steps are not tested, and may be negative. The images of a copy are either apart or the very same.
#pragma once

#include "image/region.h"

namespace vyx {

// For callers that know the pixel type only at run time.
Status CopyPixels(int elementBytes, int channels, Rows<const u8> src, Rows<u8> dst, ImageSizeL size);

template <typename T, int Channels = 1>
Status Copy(SourceRows<T> src, Rows<T> dst, ImageSizeL size) {
  return CopyPixels(sizeof(T), Channels, AsBytes(src), AsBytes(dst), size);
}

// Three channels of four; the destination keeps its fourth. T is u8, u16 or float.
template <typename T>
Status CopyAC4(SourceRows<T> src, Rows<T> dst, ImageSizeL size);

// PixelBytes is 1, 2, 4 or 8.
template <int PixelBytes>
Status SetPixels(const void* pixel, Rows<u8> dst, ImageSizeL size);

template <typename T>
Status Set(std::type_identity_t<T> value, Rows<T> dst, ImageSizeL size) {
  return SetPixels<sizeof(T)>(&value, AsBytes(dst), size);
}

}  // namespace vyx
