/*
 * Turns one strip or tile of the source into averaged structure matrices. The gradients go into
 * planes cut from the caller's buffer, their products are formed there, and a box filter averages
 * each product over the window. Where a side is in memory the products are computed beyond the
 * piece; elsewhere the border rule extends them.
 */
#include "features/harris/worker.h"

#include "core/border.h"
#include "filter/box/box.h"
#include "filter/derivative/derivative.h"
#include "image/copy_border.h"

namespace vyx {
namespace {

// The filters differ in the signs of their derivatives, which no result depends on.
template <typename T>
void HarrisGradients(Rows<const T> src, const StructurePlanes<T>& planes, ImageSize size, BorderType border,
                     const HarrisSettings<T>& settings, u8* buffer) {
  const GradientOutputs<T> outputs = {.dx = planes.dx, .dy = planes.dy};
  if (settings.filter == GradientFilterCentral) {
    DerivCentralBorder(src, outputs, size, border, settings.borderValue, buffer);
  } else {
    // Both functions have one signature, so a single call below serves them.
    const auto filter = settings.filter == GradientFilterSobel ? DerivSobelBorder<T> : DerivScharrBorder<T>;
    filter(src, outputs, size, settings.mask, border, settings.borderValue, buffer);
  }
}

}  // namespace

template <typename T>
StructureMatrix HarrisGeneral(Rows<const T> src, ImageSize size, BorderType border, const HarrisSettings<T>& settings) {
  const int window = settings.window, lead = (window - 1) / 2, trail = window / 2;

  // The windows' products are computed on the sides that are in memory, and made by the border rule on the others.
  const auto reach = [&](BorderType side, int pixels) { return (border & side) != 0 ? pixels : 0; };
  // A window of 4 reaches 1 pixel before its centre and 2 after it.
  const int left = reach(BorderInMemoryLeft, lead), top = reach(BorderInMemoryTop, lead);
  const ImageSize extended = {left + size.width + reach(BorderInMemoryRight, trail),
                              top + size.height + reach(BorderInMemoryBottom, trail)};

  Scratch scratch(AlignUp(settings.buffer, 64));
  const StructurePlanes<T> planes(scratch, extended.width, extended.height);
  // The gradient filter's memory is free again after this call, and the averaging below reuses it.
  HarrisGradients(src.From(-left, -top), planes, extended, border, settings, scratch.Rest());
  StructureProducts(planes, extended);
  // A window of one pixel is its own mean.
  if (window == 1) return planes.products;

  return planes.Means([&](Rows<float> product, Rows<float> mean) {
    const float zero = 0;  // the product beyond a constant border, whatever the border value
    Scratch rest = scratch;
    if (!IsAllInMemory(border)) {
      const ImageSizeL windows = {i64{size.width} + window - 1, i64{size.height} + window - 1};
      const Rows<float> bordered = rest.TakeRows<float>(windows.width, windows.height, 32);
      // The offsets are 0 on a side that is in memory and lead otherwise, so the first window
      // always starts at the corner of the copy.
      CopyBorder<float>(BorderKind(border), product, Widen(extended), bordered, windows, lead - top, lead - left,
                        &zero);
      product = bordered;
    }
    // With or without the copy, the first pixel now lies at (lead, lead) and all windows are in
    // memory.
    FilterBoxBorder_32f_C1R(product.From(lead, lead), mean, size, {window, window}, BorderInMemory, &zero, rest.Rest());
  });
}

// The template's body is visible only here, so another pixel type needs its own line.
template StructureMatrix HarrisGeneral(Rows<const u8>, ImageSize, BorderType, const HarrisSettings<u8>&);
template StructureMatrix HarrisGeneral(Rows<const float>, ImageSize, BorderType, const HarrisSettings<float>&);

}  // namespace vyx
