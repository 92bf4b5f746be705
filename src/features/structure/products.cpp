/*
 * Multiplies the two derivatives of each pixel into the three planes of the structure matrix, row
 * by row. It must run before the means are taken, since those overwrite the derivatives.
 */
#include "features/structure/products.h"

#include "core/float_block.h"

namespace vyx {

template <typename T>
[[gnu::flatten]] void StructureProducts(const StructurePlanes<T>& planes, ImageSize size) {
  for (i64 y = 0; y < size.height; ++y) {
    const Derivative<T>*const dxRow = planes.dx[y], *const dyRow = planes.dy[y];
    float *const xx = planes.products.xx[y], *const xy = planes.products.xy[y], *const yy = planes.products.yy[y];
    ForEachOverlappingBlock<8>(size.width, [=](i64 x, auto lanes) {
      const F32x8 dx = LoadAsFloat(dxRow + x, lanes), dy = LoadAsFloat(dyRow + x, lanes);
      Store(xx + x, dx * dx, lanes);
      Store(xy + x, dx * dy, lanes);
      Store(yy + x, dy * dy, lanes);
    });
  }
}

// The header only declares the template, so another pixel type needs its own instantiation here to
// link.
template void StructureProducts(const StructurePlanes<u8>&, ImageSize);
template void StructureProducts(const StructurePlanes<float>&, ImageSize);

}  // namespace vyx
