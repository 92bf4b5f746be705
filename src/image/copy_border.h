// Border extension: places an image at column `left` and row `top` of a larger one, and builds the frame around it.
//
// Statuses, in order: StatusNullPointer for an image; StatusBadStep for a step below 1 (a step is never compared with
// its row); StatusBadSize for an empty size, a negative offset or a source that does not fit; StatusNullPointer for the
// value of a constant frame.
//
// Replicate and mirror work in place when `src` and `dst` have the same address. That address then names the source
// inside its frame, so the call writes before it, and the step is that of `dst`. Otherwise the images are apart.
#pragma once

#include "core/rows.h"

namespace vyx {

// `kind` is BorderReplicate, BorderMirror or BorderConstant, which alone reads the pixel at `value`; any other gives
// StatusBadBorder. `pixelBytes` is 1, 2, 3, 4, 6, 8, 12 or 16; any other gives StatusBadDataType.
Status CopyBorder(BorderType kind, int pixelBytes, Rows<const u8> src, ImageSizeL srcSize, Rows<u8> dst,
                  ImageSizeL dstSize, i64 top, i64 left, const void* value);

template <typename T, int Channels = 1>
Status CopyBorder(BorderType kind, SourceRows<T> src, ImageSizeL srcSize, Rows<T> dst, ImageSizeL dstSize, i64 top,
                  i64 left, const std::type_identity_t<T>* value) {
  return CopyBorder(kind, sizeof(T) * Channels, AsBytes(src), srcSize, AsBytes(dst), dstSize, top, left, value);
}

template <typename T, int Channels = 1>
Status CopyReplicateBorder(SourceRows<T> src, ImageSizeL srcSize, Rows<T> dst, ImageSizeL dstSize, i64 top, i64 left) {
  return CopyBorder<T, Channels>(BorderReplicate, src, srcSize, dst, dstSize, top, left, nullptr);
}

template <typename T, int Channels = 1>
Status CopyMirrorBorder(SourceRows<T> src, ImageSizeL srcSize, Rows<T> dst, ImageSizeL dstSize, i64 top, i64 left) {
  return CopyBorder<T, Channels>(BorderMirror, src, srcSize, dst, dstSize, top, left, nullptr);
}

template <typename T, int Channels = 1>
Status CopyConstBorder(SourceRows<T> src, ImageSizeL srcSize, Rows<T> dst, ImageSizeL dstSize, i64 top, i64 left,
                       const std::type_identity_t<T>* value) {
  return CopyBorder<T, Channels>(BorderConstant, src, srcSize, dst, dstSize, top, left, value);
}

}  // namespace vyx
