// The kernels know no borders. So the region is cut into an interior, whose windows lie inside it, and four bands,
// whose windows are built in the buffer where they are not in memory. Each piece starts its running sums afresh and
// gets the kernel for its own size, so the cut is part of the result.

#include <array>

#include "core/border.h"
#include "core/scratch.h"
#include "filter/box/box.h"
#include "filter/box/kernels.h"
#include "image/copy_border.h"

namespace vyx {
namespace {

// The pixels from (left, top) up to, but without, (right, bottom). The region starts at (0, 0).
struct Area {
  i64 left, top, right, bottom;

  ImageSizeL size() const { return {right - left, bottom - top}; }
  bool operator==(const Area&) const = default;

  Area Within(const Area& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
};

// A call whose arguments have been checked.
struct Call {
  Rows<const float> src;
  Rows<float> dst;
  ImageSize roi, mask;
  BorderType border;
  const float* borderValue;
  BoxReach reach = BoxReach(mask);

  bool InMemory(BorderType side) const { return (border & side) != 0; }

  Area Region() const { return {0, 0, roi.width, roi.height}; }
  Area Interior() const { return {reach.left, reach.top, roi.width - reach.right, roi.height - reach.bottom}; }

  Area WindowOf(const Area& piece) const {
    return {piece.left - reach.left, piece.top - reach.top, piece.right + reach.right, piece.bottom + reach.bottom};
  }

  Area Readable() const {
    const Area window = WindowOf(Region());
    return {InMemory(BorderInMemoryLeft) ? window.left : 0, InMemory(BorderInMemoryTop) ? window.top : 0,
            InMemory(BorderInMemoryRight) ? window.right : roi.width,
            InMemory(BorderInMemoryBottom) ? window.bottom : roi.height};
  }

  // What the bands leave. A mirror needs two pixels, so with a mask of 2 a band that builds one is two pixels thick.
  Area BetweenBands() const {
    Area rest = Interior();
    if (BorderKind(border) == BorderMirror) {
      if (mask.width == 2 && !InMemory(BorderInMemoryRight)) --rest.right;
      if (mask.height == 2 && !InMemory(BorderInMemoryBottom)) --rest.bottom;
    }
    return rest;
  }

  // Top, bottom, left and right; some may be empty. The corners go with the top or bottom band if that side is built.
  std::array<Area, 4> Bands() const {
    const Area inner = BetweenBands();
    const auto across = [&](BorderType side, i64 top, i64 bottom) {
      return InMemory(side) ? Area{reach.left, top, Interior().right, bottom} : Area{0, top, roi.width, bottom};
    };
    const i64 top = InMemory(BorderInMemoryTop) ? 0 : inner.top;
    const i64 bottom = InMemory(BorderInMemoryBottom) ? roi.height : inner.bottom;
    return {across(BorderInMemoryTop, 0, inner.top), across(BorderInMemoryBottom, inner.bottom, roi.height),
            Area{0, top, inner.left, bottom}, Area{inner.right, top, roi.width, bottom}};
  }
};

// A copy of the piece's window, with the border built around the part that is readable.
Rows<const float> CopyWindow(const Call& call, const Area& piece, Scratch& scratch) {
  const Area window = call.WindowOf(piece), readable = window.Within(call.Readable());
  const Rows<float> copy = scratch.TakeRows<float>(window.size().width, window.size().height);
  CopyBorder<float>(BorderKind(call.border), call.src.From(readable.left, readable.top), readable.size(), copy,
                    window.size(), readable.top - window.top, readable.left - window.left, call.borderValue);
  return copy;
}

void FilterFrom(Rows<const float> window, const Call& call, const Area& piece) {
  BoxMeanFilter_32f(window, call.dst.From(piece.left, piece.top), piece.size(), call.mask);
}

void FilterFromCopy(const Call& call, const Area& piece, Scratch scratch) {
  FilterFrom(CopyWindow(call, piece, scratch), call, piece);
}

void FilterPiece(const Call& call, const Area& piece, u8* buffer) {
  const Area window = call.WindowOf(piece);
  if (window.Within(call.Readable()) == window) {
    FilterFrom(call.src.From(window.left, window.top), call, piece);
  } else {
    FilterFromCopy(call, piece, Scratch(buffer));
  }
}

void FilterBoxBorderOutOfPlace_32f(const Call& call, u8* buffer) {
  if (IsAllInMemory(call.border)) return FilterPiece(call, call.Region(), buffer);

  FilterPiece(call, call.BetweenBands(), buffer);
  for (const Area& band : call.Bands())
    if (!IsEmpty(band.size())) FilterPiece(call, band, buffer);
}

// The windows of all bands are saved before the interior overwrites them.
void FilterBoxBorderInPlace_32f(const Call& call, u8* buffer) {
  if (IsAllInMemory(call.border)) return BoxMeanKernelsInPlace_32f(call.dst, Widen(call.roi), call.mask, buffer);

  Scratch scratch(buffer);
  const std::array<Area, 4> bands = call.Bands();
  std::array<Rows<const float>, 4> windows = {};
  for (int i = 0; i < 4; ++i)
    if (!IsEmpty(bands[i].size())) windows[i] = CopyWindow(call, bands[i], scratch);

  const Area interior = call.Interior();
  if (HasLargeBoxInterior(call.roi, call.mask)) {
    BoxMeanKernelsInPlace_32f(call.dst.From(interior.left, interior.top), interior.size(), call.mask, scratch.Rest());
  } else {
    FilterFromCopy(call, interior, scratch);
  }

  for (int i = 0; i < 4; ++i)
    if (!IsEmpty(bands[i].size())) FilterFrom(windows[i], call, bands[i]);
}

}  // namespace

Status FilterBoxBorder_32f_C1R(Rows<const float> src, Rows<float> dst, ImageSize roi, ImageSize mask, BorderType border,
                               const float* borderValue, u8* buffer) {
  if (AnyNull(src, dst, buffer)) return StatusNullPointer;
  if (AnyStepNotPositive(src, dst)) return StatusBadStep;
  if (IsEmpty(roi)) return StatusBadSize;
  if (IsEmpty(mask)) return StatusBadMaskSize;
  if (!IsFilterBorder(border)) return StatusBadBorder;
  if (BorderKind(border) == BorderConstant && borderValue == nullptr) return StatusNullPointer;

  const bool inPlace = src.first == dst.first;
  src.step -= src.step % kSizeOf<float>;
  dst.step -= dst.step % kSizeOf<float>;
  if (inPlace) src = dst;
  const float value = BuildsConstant(border) ? *borderValue : 0;  // copied, as it may be a pixel of the destination
  const Call call = {src, dst, roi, mask, border, &value};

  if (!IsAllInMemory(border) && (roi.width <= mask.width || roi.height <= mask.height)) {
    FilterFromCopy(call, call.Region(), Scratch(buffer));
  } else if (inPlace) {
    FilterBoxBorderInPlace_32f(call, buffer);
  } else {
    FilterBoxBorderOutOfPlace_32f(call, buffer);
  }
  return StatusOk;
}

}  // namespace vyx
