// The averaged structure matrices of one strip or tile.
#pragma once

#include "features/structure/products.h"

namespace vyx {

// What all pieces of a call have in common.
template <typename T>
struct HarrisSettings {
  GradientFilterType filter;
  MaskSizeCode mask;
  int window;
  T borderValue;
  u8* buffer;
};

// The result lies in the buffer. With BorderInMemory, serves as HarrisTile. Nothing is tested.
template <typename T>
StructureMatrix HarrisGeneral(Rows<const T> src, ImageSize size, BorderType border, const HarrisSettings<T>& settings);

}  // namespace vyx
