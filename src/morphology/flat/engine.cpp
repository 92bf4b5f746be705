// The kernels know nothing of borders. The engine gives them the interior of the region in place, and each strip along
// an edge as a copy with its border built. A region no larger than the frame is copied whole.

#include "morphology/flat/engine.h"

#include "core/border.h"
#include "core/scratch.h"
#include "image/copy.h"
#include "image/copy_border.h"
#include "morphology/element/sizes.h"
#include "morphology/kernels/kernels.h"

namespace vyx {
namespace {

// DilateDriver and ErodeDriver, for 32-bit and 64-bit sizes alike: chooses the kernel.
template <MorphOp Op, typename T>
void ErodeDilateDriver(const Window<T>& window, const StructElem& element, Rows<T> ring) {
  const ImageSizeL frame = element.size();
  if (!element.Is(kShapeFull)) return ErodeDilateMask<Op>(window, element, ring);
  if (frame.width == 3 && frame.height == 3) return ErodeDilateRect3x3<Op>(window);
  ErodeDilateRect<Op>(window, frame, ring);
}

// Rows or columns begin .. end - 1.
struct Span {
  i64 begin, end;

  i64 length() const { return end - begin; }
  Span Widened(i64 reach) const { return {begin - reach, end + reach}; }

  Span ReadablePart(const BorderAxis& axis) const {
    return {axis.IsReadable(begin) ? begin : 0, axis.IsReadable(end - 1) ? end : axis.length};
  }
};

// The outputs whose windows need no border built.
Span Interior(const BorderAxis& axis, i64 reach) {
  return {axis.lowInMemory ? 0 : reach, axis.highInMemory ? axis.length : axis.length - reach};
}

}  // namespace

template <MorphOp Op, typename T>
void MorphEngine(Rows<const T> src, Rows<T> dst, ImageSizeL roi, int channels, BorderType border, const T* borderValue,
                 const StructElem& element, u8* buffer) {
  const ImageSizeL frame = element.size();
  if (element.Is(kShapeEmpty) || frame.width * frame.height == 1) {
    CopyPixels(sizeof(T), channels, AsBytes(src), AsBytes(dst), roi);
    return;
  }

  const PixelFormat format = {kDataType<T>, channels};
  const Rows<T> ring = Scratch(buffer).TakeRows<T>(roi.width * channels, frame.height, 32);
  T* const copyStart = AddBytes(ring.first, GetMorphRingSize(roi.width, frame, format).value());
  const BorderAxis horizontal = BorderAxis::Horizontal(border, roi.width);
  const BorderAxis vertical = BorderAxis::Vertical(border, roi.height);
  const i64 reachX = element.anchorX(), reachY = element.anchorY();

  // Computes a part of the destination, through a bordered copy if its window is not all readable. By the part it is
  // given, it serves as BuildTopStrip, BuildBottomStrip, BuildLeftStrip or BuildRightStrip.
  const auto compute = [&](Span columns, Span rows) {
    if (columns.length() == 0 || rows.length() == 0) return;
    const Span windowX = columns.Widened(reachX), readableX = windowX.ReadablePart(horizontal);
    const Span windowY = rows.Widened(reachY), readableY = windowY.ReadablePart(vertical);
    Window<T> window = {.src = src.From(readableX.begin * channels, readableY.begin),
                        .srcEnds = RowEnds::kExact,
                        .dst = dst.From(columns.begin * channels, rows.begin),
                        .length = columns.length() * channels,
                        .height = rows.length(),
                        .channels = channels};
    if (readableX.length() < windowX.length() || readableY.length() < windowY.length()) {
      const Rows<T> copy = {copyStart, windowX.length() * format.PixelBytes()};
      CopyBorder(BorderKind(border), format.PixelBytes(), AsBytes(window.src), {readableX.length(), readableY.length()},
                 AsBytes(copy), {windowX.length(), windowY.length()}, readableY.begin - windowY.begin,
                 readableX.begin - windowX.begin, borderValue);
      window.src = copy;
      window.srcEnds = RowEnds::kPadded;
    }
    ErodeDilateDriver<Op>(window, element, ring);
  };

  const Span allColumns = {0, roi.width}, allRows = {0, roi.height};
  if (!BordersInStrips(roi, frame)) return compute(allColumns, allRows);
  const Span columns = Interior(horizontal, reachX), rows = Interior(vertical, reachY);
  compute(allColumns, {0, rows.begin});
  compute(allColumns, {rows.end, roi.height});
  compute({0, columns.begin}, rows);
  compute({columns.end, roi.width}, rows);
  compute(columns, rows);
}

template void MorphEngine<kDilate>(Rows<const u8>, Rows<u8>, ImageSizeL, int, BorderType, const u8*, const StructElem&,
                                   u8*);
template void MorphEngine<kErode>(Rows<const u8>, Rows<u8>, ImageSizeL, int, BorderType, const u8*, const StructElem&,
                                  u8*);
template void MorphEngine<kDilate>(Rows<const u16>, Rows<u16>, ImageSizeL, int, BorderType, const u16*,
                                   const StructElem&, u8*);
template void MorphEngine<kErode>(Rows<const u16>, Rows<u16>, ImageSizeL, int, BorderType, const u16*,
                                  const StructElem&, u8*);
template void MorphEngine<kDilate>(Rows<const i16>, Rows<i16>, ImageSizeL, int, BorderType, const i16*,
                                   const StructElem&, u8*);
template void MorphEngine<kErode>(Rows<const i16>, Rows<i16>, ImageSizeL, int, BorderType, const i16*,
                                  const StructElem&, u8*);
template void MorphEngine<kDilate>(Rows<const float>, Rows<float>, ImageSizeL, int, BorderType, const float*,
                                   const StructElem&, u8*);
template void MorphEngine<kErode>(Rows<const float>, Rows<float>, ImageSizeL, int, BorderType, const float*,
                                  const StructElem&, u8*);

}  // namespace vyx
