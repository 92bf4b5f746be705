#include "features/harris/worker.h"

#include "filter/box/box.h"
#include "filter/derivative/columns_first.h"
#include "filter/derivative/gradient.h"
#include "filter/derivative/pieces.h"
#include "image/copy_border.h"

namespace vyx {
namespace {

// Right minus left and above minus below, not halved.
template <typename T>
[[gnu::flatten]] void CentralDifferences(const Piece<T>& piece, const StructurePlanes<T>& planes) {
  for (i64 y = 0; y < piece.rect.height; ++y) {
    const T *const above = piece.src[y - 1], *const row = piece.src[y], *const below = piece.src[y + 1];
    Derivative<T>* const dx = planes.dx[piece.rect.y + y] + piece.rect.x;
    Derivative<T>* const dy = planes.dy[piece.rect.y + y] + piece.rect.x;
    ForEachOverlappingBlock<8>(piece.rect.width, [=](i64 x, auto lanes) {
      Store(dx + x, LoadAsSum(row + x + 1, lanes) - LoadAsSum(row + x - 1, lanes), lanes);
      Store(dy + x, LoadAsSum(above + x, lanes) - LoadAsSum(below + x, lanes), lanes);
    });
  }
}

// The filters differ in the signs of their derivatives, which no result depends on.
template <typename T>
void HarrisGradients(Rows<const T> src, const StructurePlanes<T>& planes, ImageSize size, BorderType border,
                     const HarrisSettings<T>& settings, u8* buffer) {
  if (settings.filter == GradientFilterCentral) {
    ForEachPiece(src, size, border, settings.borderValue, 1, std::min(size.width, size.height) == 1, buffer,
                 [&](const Piece<T>& piece) { CentralDifferences(piece, planes); });
  } else {
    const auto filter = settings.filter == GradientFilterSobel ? DerivSobelBorder<T> : DerivScharrBorder<T>;
    filter(src, {.dx = planes.dx, .dy = planes.dy}, size, settings.mask, border, settings.borderValue, buffer);
  }
}

}  // namespace

template <typename T>
StructureMatrix HarrisGeneral(Rows<const T> src, ImageSize size, BorderType border, const HarrisSettings<T>& settings) {
  const int window = settings.window, lead = (window - 1) / 2, trail = window / 2;

  // The windows' products are computed on the sides that are in memory, and made by the border rule on the others.
  const auto reach = [&](BorderType side, int pixels) { return (border & side) != 0 ? pixels : 0; };
  const int left = reach(BorderInMemoryLeft, lead), top = reach(BorderInMemoryTop, lead);
  const ImageSize extended = {left + size.width + reach(BorderInMemoryRight, trail),
                              top + size.height + reach(BorderInMemoryBottom, trail)};

  Scratch scratch(AlignUp(settings.buffer, 64));
  const StructurePlanes<T> planes(scratch, extended.width, extended.height);
  HarrisGradients(src.From(-left, -top), planes, extended, border, settings, scratch.Rest());
  StructureProducts(planes, extended);
  if (window == 1) return planes.products;

  return planes.Means([&](Rows<float> product, Rows<float> mean) {
    const float zero = 0;  // the product beyond a constant border, whatever the border value
    Scratch rest = scratch;
    if (!IsAllInMemory(border)) {
      const ImageSizeL windows = {i64{size.width} + window - 1, i64{size.height} + window - 1};
      const Rows<float> bordered = rest.TakeRows<float>(windows.width, windows.height, 32);
      CopyBorder<float>(BorderKind(border), product, Widen(extended), bordered, windows, lead - top, lead - left,
                        &zero);
      product = bordered;
    }
    FilterBoxBorder_32f_C1R(product.From(lead, lead), mean, size, {window, window}, BorderInMemory, &zero, rest.Rest());
  });
}

template StructureMatrix HarrisGeneral(Rows<const u8>, ImageSize, BorderType, const HarrisSettings<u8>&);
template StructureMatrix HarrisGeneral(Rows<const float>, ImageSize, BorderType, const HarrisSettings<float>&);

}  // namespace vyx
