// The structure matrix [[xx, xy], [xy, yy]] of each pixel, on which the corner measures stand.
#pragma once

#include "core/scratch.h"
#include "core/vector.h"
#include "filter/derivative/derivative.h"

namespace vyx {

// Three planes with the same step.
struct StructureMatrix {
  Rows<float> xx, xy, yy;

  // Calls body(x, a, b, c, lanes) with the xx, xy and yy of eight pixels of row y. Blocks may overlap.
  template <typename Body>
  VYX_INLINE void ForEachBlockOfRow(i64 y, i64 width, Body body) const {
    const float *const a = xx[y], *const b = xy[y], *const c = yy[y];
    ForEachOverlappingBlock<8>(
        width, [=](i64 x, auto lanes) { body(x, Load(a + x, lanes), Load(b + x, lanes), Load(c + x, lanes), lanes); });
  }
};

// The five planes of a measure of a T image, in the order in which they lie in the work buffer.
template <typename T>
struct StructurePlanes {
  Rows<Derivative<T>> dx, dy;
  StructureMatrix products;

  // Rows start at multiples of 32 bytes.
  StructurePlanes(Scratch& scratch, i64 width, i64 height)
      : dx(scratch.TakeRows<Derivative<T>>(width, height, 32)),
        dy(scratch.TakeRows<Derivative<T>>(width, height, 32)),
        products{scratch.TakeRows<float>(width, height, 32), scratch.TakeRows<float>(width, height, 32),
                 scratch.TakeRows<float>(width, height, 32)} {}

  // Calls average(product, mean) for each plane and returns the means. Each takes the place of what lies before its
  // product, and is no longer needed.
  template <typename Average>
  StructureMatrix Means(Average average) const {
    const StructureMatrix means = {{reinterpret_cast<float*>(dx.first), products.xx.step}, products.xx, products.xy};
    average(products.xx, means.xx);
    average(products.xy, means.xy);
    average(products.yy, means.yy);
    return means;
  }
};

// Fills the products from the derivatives.
template <typename T>
void StructureProducts(const StructurePlanes<T>& planes, ImageSize size);

}  // namespace vyx
