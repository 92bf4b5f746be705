/*
 * Checks a request for one derivative, then cuts the region into pieces, filters each with the
 * kernel of the requested kind and writes the results to the destination. Layout divides the
 * caller's single work buffer, and the size queries use the same Layout, so the filter and the
 * reported size stay in step. When a float image is filtered in place, the results of copied
 * strips are held back until the last piece is done. The engine checks no argument itself and
 * relies on FilterDerivBorder having refused bad ones first.
 */
#include "filter/derivative/derivative.h"

#include "core/runs.h"
#include "core/scratch.h"
#include "filter/derivative/kernels.h"
#include "filter/derivative/pieces.h"

namespace vyx {
namespace {

// The widest small region. The block has room for it, and so for a strip, which is thinner.
constexpr int MaxSmallSide(int radius) { return 2 * radius - 1; }

// The parts of the work buffer, in bytes. A byte source needs only the first.
struct Layout {
  i64 block;
  i64 stripResults = 0;
  i64 kernelRows = 0;

  Layout(ImageSize roi, i64 radius, DataType srcType) {
    const i64 elementSize = srcType == DataType8u ? 1 : srcType == DataType16s ? 2 : 4;
    const i64 width = roi.width, height = roi.height;
    // Sized by the longer side, so a strip along either direction fits, with the radius added at
    // both ends. A 10 by 6 float region with radius 1 takes (1 + 2) * (10 + 2) * 4 = 144 bytes,
    // rounded up to 160.
    block = AlignUp((MaxSmallSide(radius) + 2 * radius) * (std::max(width, height) + 2 * radius) * elementSize, 32);
    // Bytes widen to i16, so they are never filtered in place, and their kernels ignore the work
    // rows.
    if (srcType == DataType8u) return;
    stripResults = AlignUp(2 * radius * (width + height) * elementSize, 32);
    // Matches the ring of the row-first float kernel: 2 * radius rows, each padded to 32 bytes.
    // The full width also covers narrower pieces.
    kernelRows = 2 * radius * AlignUp(width * kSizeOf<float>, 32);
  }
};

template <typename T>
void FilterDerivBorderEngine(DerivFilterKind kind, Rows<const T> src, Rows<Derivative<T>> dst, ImageSize roi,
                             MaskSizeCode mask, BorderType border, T borderValue, u8* buffer) {
  using Out = Derivative<T>;
  const int radius = MaskRadius(mask);
  const Layout layout(roi, radius, kDataType<T>);
  Scratch scratch(buffer);
  u8* const block = scratch.Take<u8>(layout.block, 32);
  Scratch stripResults(scratch.Take<u8>(layout.stripResults));
  u8* const kernelRows = scratch.Rest();

  // In place, the strips' results wait in the buffer until the pixels under them have been read for the last time.
  const bool inPlace = kIs<T, Out> && static_cast<const void*>(src.first) == dst.first;
  struct {
    Rows<Out> results;
    ImageRect rect;
  } waiting[4];
  int waitingCount = 0;

  const DerivKernels<T> kernels = DerivKernelsOf<T>(kind);
  const bool small = std::min(roi.width, roi.height) <= MaxSmallSide(radius);
  ForEachPiece(src, roi, border, borderValue, radius, small, block, [&](const Piece<T>& piece) {
    Rows<Out> out = dst.From(piece.rect.x, piece.rect.y);
    if (inPlace && piece.source == PieceSource::kStripCopy) {
      out = stripResults.TakeRows<Out>(piece.rect.width, piece.rect.height);
      waiting[waitingCount++] = {out, piece.rect};
    }
    // An image whose step is under 16, zero and negative steps included, goes to the strip kernel
    // even for pieces read straight from it, which decides the last bits of its float results.
    const bool isRegion = piece.source == PieceSource::kImage && src.step >= 16;
    (isRegion ? kernels.region : kernels.strip)(piece.src, out, piece.size(), mask, kernelRows);
  });

  // Every piece has read its source by now, so the strips' own pixels may be overwritten.
  for (int i = 0; i < waitingCount; ++i) {
    const auto& [results, rect] = waiting[i];
    for (int y = 0; y < rect.height; ++y) CopyUnchecked(results[y], dst[rect.y + y] + rect.x, rect.width);
  }
}

constexpr bool IsSobel(DerivFilterKind kind) {
  return IsOneOf(kind, DerivKindSobelX, DerivKindSobelNegX, DerivKindSobelY, DerivKindSobelXX, DerivKindSobelYY);
}

}  // namespace

template <typename T>
Status FilterDerivBorder(DerivFilterKind kind, Rows<const T> src, Rows<Derivative<T>> dst, ImageSize roi,
                         MaskSizeCode mask, BorderType border, T borderValue, u8* buffer) {
  if (AnyNull(src, dst, buffer)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepMisaligned(src, dst)) return StatusMisalignedStep;
  // The kind indexes the kernel table directly, so this test also bounds that lookup. It relies on
  // DerivKindSobelX staying first in the enum and DerivKindSobelNegX last.
  if (kind < DerivKindSobelX || kind > DerivKindSobelNegX) return StatusBadArgument;
  if (IsSobel(kind) ? !IsFixedMask(mask) : mask != MaskSize3x3) return StatusBadMaskSize;
  if (!IsFilterBorder(border)) return StatusBadBorder;

  FilterDerivBorderEngine(kind, src, dst, roi, mask, border, borderValue, buffer);
  return StatusOk;
}

template <typename T>
using DerivFilter = Status(DerivFilterKind, Rows<const T>, Rows<Derivative<T>>, ImageSize, MaskSizeCode, BorderType, T,
                           u8*);

// The template's body is visible only here, so each pixel type needs its own instantiation.
template DerivFilter<u8> FilterDerivBorder<u8>;
template DerivFilter<float> FilterDerivBorder<float>;

// The last 32 bytes let the block start on a 32-byte boundary wherever the buffer begins. For 10
// by 6 floats with radius 1 the sum is 160 + 128 + 128 + 32 = 448.
ByteCount FilterDerivBorderBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType) {
  const Layout layout(roi, MaskRadius(mask), srcType);
  return layout.block + layout.stripResults + layout.kernelRows + 32;
}

Status FilterDerivBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                      int channels, int* size) {
  if (size == nullptr) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (!IsFixedMask(mask)) return StatusBadMaskSize;
  if (!IsOneOf(srcType, DataType8u, DataType16s, DataType32f)) return StatusBadDataType;
  if (dstType != (srcType == DataType32f ? DataType32f : DataType16s)) return StatusBadDataType;
  if (channels != 1) return StatusChannelCount;
  return ReportSize(FilterDerivBorderBufferSize(roi, mask, srcType), size);
}

Status FilterDerivBorderGetBufferSizeNo16s(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                           int channels, int* size) {
  if (srcType == DataType16s) return StatusBadDataType;
  return FilterDerivBorderGetBufferSize(roi, mask, srcType, dstType, channels, size);
}

Status FilterScharrBorderGetBufferSize(ImageSize roi, MaskSizeCode mask, DataType srcType, DataType dstType,
                                       int channels, int* size) {
  if (mask != MaskSize3x3) return StatusBadMaskSize;
  return FilterDerivBorderGetBufferSize(roi, mask, srcType, dstType, channels, size);
}

}  // namespace vyx
