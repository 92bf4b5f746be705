// The inpainting state. Its planes cover the working region: the box around the damage, with a margin of the radius and
// one pixel more. Positions are relative to that region.
#pragma once

#include <bit>

#include "core/vector.h"
#include "vyxkq/inpaint.h"
#include "vyxkq/morphology.h"

namespace vyx {

// The x component, then the y component.
struct InpaintGradient {
  i16 along[2];
};

// One offset (dx, dy) from the pixel being filled, with what it comes to in each plane.
struct InpaintNeighbour {
  i32 minusDx, minusDy;
  float weight;
  i32 maskOffset;      // bytes
  i32 distanceOffset;  // floats
  i32 gradientOffset;  // 16-bit units
  i32 imageOffset;     // bytes, modulo 2^32, in the destination of the latest call
};
static_assert(sizeof(InpaintNeighbour) == 28);

// A float leaves the low bits of a double clear. With the pixel's index there, keys sort by distance, then by position.
inline constexpr u64 kInpaintIndexMask = (u64{1} << 28) - 1;
inline double InpaintKey(float distance, u64 index) {
  return std::bit_cast<double>(std::bit_cast<u64>(double{distance}) | index);
}
inline i32 InpaintKeyIndex(double key) { return static_cast<i32>(std::bit_cast<u64>(key) & kInpaintIndexMask); }

// Calls body(x, y) for each non-zero byte of a plane, in raster order.
template <typename Body>
void ForEachMarkedPixel(const u8* plane, i64 pitch, ImageSize size, Body body) {
  for (int y = 0; y < size.height; ++y, plane += pitch) ForEachNonZero(plane, size.width, [&](int x) { body(x, y); });
}

}  // namespace vyx

// It lies at any address, so it is copied in and out. The table and all that follows it are aligned.
struct InpaintState {
  vyx::u8* mask;                           // 255 where damaged
  vyx::u8* pending;                        // 255 where still to be filled; before that, where a gradient is wanted
  vyx::InpaintGradient* gradient;          // of the image, for each channel
  vyx::InpaintGradient* distanceGradient;  // times 4096; only for InpaintDistanceWeighted
  float* distance;
  double* keys;
  vyx::InpaintNeighbour* neighbours;
  MorphBorderSpec* squareSpec;
  MorphBorderSpec* crossSpec;
  ImageSize imageSize, workSize;
  vyx::i32 channels;
  InpaintMethod method;
  vyx::i32 count;  // damaged pixels, and so keys
  ImageRect workRegion;
  float radius;
  vyx::i32 entries;  // neighbours
  vyx::i32 maskPitch, distancePitch, gradientPitch, distanceGradientPitch;
};
static_assert(offsetof(InpaintState, imageSize) == 72 && offsetof(InpaintState, workRegion) == 100);
static_assert(offsetof(InpaintState, maskPitch) == 124 && sizeof(InpaintState) == 144);
