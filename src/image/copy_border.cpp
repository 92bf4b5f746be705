// Each source row is placed and given its sides. A row above or below is then a copy of a finished one, or a fill.

#include "image/copy_border.h"

#include <array>

#include "core/border.h"
#include "core/runs.h"

namespace vyx {
namespace {

// Plain bytes need no alignment, so a pixel may start at any address, and pointer steps count
// pixels even for sizes such as 3 or 12.
template <int Bytes>
using Pixel = std::array<u8, Bytes>;

// How far the destination reaches beyond the source.
struct Frame {
  // Top and bottom count rows, left and right count pixels. None is negative once CopyBorder has
  // tested the sizes.
  i64 top, bottom, left, right;
};

template <int Bytes>
VYX_INLINE void FillSide(Pixel<Bytes> value, Pixel<Bytes>* side, i64 count) {
  constexpr int kFew = 4;  // most frames are this thin, and a call would cost more than their stores
  if (count > kFew) return SetRow<Bytes>(&value, side, count);
  // Each store has its own test: a count of 3 writes pixels 0 to 2, and a count of 0 writes
  // nothing.
  Unroll<kFew>([&](int x) {
    if (x < count) side[x] = value;
  });
}

template <int Bytes>
VYX_INLINE void CopyReversed(const Pixel<Bytes>* src, Pixel<Bytes>* dst, i64 count) {
  i64 x = 0;
  // Pixels of 3, 6 or 12 bytes do not divide a vector, so they take only the loop at the end.
  if constexpr (16 % Bytes == 0) {
    constexpr int kPixels = 16 / Bytes;
    const U8x16 ascending = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // For 4-byte pixels the mask is 12, and the indices become 12 13 14 15, 8 9 10 11 and so on:
    // pixels change places, but the bytes within each keep their order.
    const U8x16 reversal = ascending ^ Splat<u8>(16 - Bytes);  // flips the bits that number the pixel
    for (; x + kPixels <= count; x += kPixels)
      WriteUnaligned(dst + x, _mm_shuffle_epi8(ReadUnaligned<__m128i>(src + count - kPixels - x), reversal));
  }
  for (; x < count; ++x) dst[x] = src[count - 1 - x];
}

// One reflection gives width - 1 pixels. Further out, the row repeats what lies one period further in.
template <int Bytes>
VYX_INLINE void MirrorSides(const Pixel<Bytes>* src, Pixel<Bytes>* row, i64 width, const Frame& frame) {
  // The width must be at least 2, or the period would be 0. For a row a b c d with 5 pixels on the
  // left, reflection writes d c b, and the period of 6 then adds b c before them. The edge pixel
  // is not doubled.
  const i64 left = std::min(frame.left, width - 1), right = std::min(frame.right, width - 1), period = 2 * width - 2;
  CopyReversed<Bytes>(src + 1, row - left, left);
  CopyReversed<Bytes>(src + width - 1 - right, row + width, right);
  // Both loops run outwards and read `row`, not `src`, so the row must already hold its own pixels
  // and the reflection.
  for (i64 x = -left - 1; x >= -frame.left; --x) row[x] = row[x + period];
  for (i64 x = width + right; x < width + frame.right; ++x) row[x] = row[x - period];
}

// Serves as FillReplicateBorder, FillConstBorder and CopyMirrorBorderKernel, in place or not. `inner` is the source's
// place in the destination.
template <int Bytes>
void CopyBorderKernel(BorderType kind, Rows<const u8> src, Rows<u8> inner, ImageSizeL size, Frame frame,
                      const void* value) {
  const auto pixels = [&](i64 y) { return reinterpret_cast<Pixel<Bytes>*>(inner[y]); };
  // `value` may be null for the other kinds, so it is read only for a constant frame.
  const Pixel<Bytes> constant = kind == BorderConstant ? ReadUnaligned<Pixel<Bytes>>(value) : Pixel<Bytes>{};

  for (i64 y = 0; y < size.height; ++y) {
    const auto* const from = reinterpret_cast<const Pixel<Bytes>*>(src[y]);
    Pixel<Bytes>* const row = pixels(y);
    if (from != row) CopyUnchecked(from, row, size.width);
    // A mirrored row of one pixel has nothing to reflect and repeats that pixel, as replicate
    // does.
    if (kind == BorderMirror && size.width > 1) {
      MirrorSides<Bytes>(from, row, size.width, frame);
    } else {
      FillSide<Bytes>(kind == BorderConstant ? constant : from[0], row - frame.left, frame.left);
      FillSide<Bytes>(kind == BorderConstant ? constant : from[size.width - 1], row + size.width, frame.right);
    }
  }

  const BorderAxis rows = BorderAxis::Vertical(kind, size.height);
  const i64 outerWidth = frame.left + size.width + frame.right;
  const auto buildRows = [&](i64 begin, i64 end) {
    for (i64 y = begin; y < end; ++y) {
      if (const std::optional<i64> source = rows.Source(y)) {
        // The copy comes from the destination and takes the finished sides along, which fills the
        // corners too. All source rows must therefore be done before this runs.
        CopyUnchecked(pixels(*source) - frame.left, pixels(y) - frame.left, outerWidth);
      } else {
        SetRow<Bytes>(&constant, pixels(y) - frame.left, outerWidth);
      }
    }
  };
  buildRows(size.height, size.height + frame.bottom);
  buildRows(-frame.top, 0);
}

using Kernel = decltype(&CopyBorderKernel<1>);

// Turns the run-time pixel size into a compile-time one. The size appears in no parameter, so all
// kernels share one pointer type. A null result becomes StatusBadDataType in CopyBorder.
Kernel KernelFor(int pixelBytes) {
  switch (pixelBytes) {
    case 1: return CopyBorderKernel<1>;
    case 2: return CopyBorderKernel<2>;
    case 3: return CopyBorderKernel<3>;
    case 4: return CopyBorderKernel<4>;
    case 6: return CopyBorderKernel<6>;
    case 8: return CopyBorderKernel<8>;
    case 12: return CopyBorderKernel<12>;
    case 16: return CopyBorderKernel<16>;
    default: return nullptr;
  }
}

}  // namespace

Status CopyBorder(BorderType kind, int pixelBytes, Rows<const u8> src, ImageSizeL srcSize, Rows<u8> dst,
                  ImageSizeL dstSize, i64 top, i64 left, const void* value) {
  const bool inPlace = src.first == dst.first && kind != BorderConstant;
  // This precedes the tests, so the step passed with `src` is not looked at when working in place.
  if (inPlace) src = dst;
  const Kernel kernel = KernelFor(pixelBytes);

  if (AnyNull(src, dst)) return StatusNullPointer;
  if (AnyStepNotPositive(src, dst)) return StatusBadStep;
  if (IsEmpty(srcSize) || IsEmpty(dstSize) || top < 0 || left < 0) return StatusBadSize;
  // Subtracting avoids the overflow that `left + width` could have. An offset beyond the
  // destination gives a negative room, which no source fits, so the right and bottom sides below
  // cannot be negative.
  if (srcSize.width > dstSize.width - left || srcSize.height > dstSize.height - top) return StatusBadSize;
  if (kind == BorderConstant && value == nullptr) return StatusNullPointer;
  if (!IsOneOf(kind, BorderReplicate, BorderMirror, BorderConstant)) return StatusBadBorder;
  if (kernel == nullptr) return StatusBadDataType;

  const Frame frame = {top, dstSize.height - top - srcSize.height, left, dstSize.width - left - srcSize.width};
  // In place, `dst` already addresses the source's first pixel; otherwise the offset is applied
  // here, in bytes across and rows down.
  kernel(kind, src, inPlace ? dst : dst.From(left * pixelBytes, top), srcSize, frame, value);
  return StatusOk;
}

}  // namespace vyx
