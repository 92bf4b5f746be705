// The box mean of a region whose windows are all in memory. Nothing is tested here.
#pragma once

#include "core/rows.h"

namespace vyx {

// How far a mask reaches from its pixel.
struct BoxReach {
  i64 left, right, top, bottom;

  constexpr explicit BoxReach(ImageSize mask)
      : left((mask.width - 1) / 2), right(mask.width / 2), top((mask.height - 1) / 2), bottom(mask.height / 2) {}
};

// Whether the outputs whose windows lie inside the region are more, each way, than the mask has pixels.
constexpr bool HasLargeBoxInterior(ImageSize roi, ImageSize mask) {
  return roi.width >= 2 * i64{mask.width} && roi.height >= 2 * i64{mask.height};
}

// `window` starts at the top left pixel under the mask of the first output. It must not overlap `dst`, whose rows hold
// sums until they are finished.
void BoxMeanFilter_32f(Rows<const float> window, Rows<float> dst, ImageSizeL roi, ImageSize mask);

// `image` starts at the first output. Regions at least 9 wide and 2 high under masks at least 2 x 2 go to the kernel
// for the mask's width, which takes the buffer from its next 64-byte boundary: 63 bytes and min(mask.height,
// roi.height) rows of roi.width floats, rounded up to 4 for the widths 2, 4 and 6 and to 8 for the others. All else
// goes to the general kernel, with the buffer as it is.
void BoxMeanKernelsInPlace_32f(Rows<float> image, ImageSizeL roi, ImageSize mask, u8* buffer);

// The general kernels take any sizes. They write nothing under a mask of one pixel.
void BoxMeanFilterAny_32f(Rows<const float> window, Rows<float> dst, ImageSizeL roi, ImageSize mask);

// The buffer holds min(mask.height, roi.height) rows of roi.width floats, or mask.width floats for a mask one row high,
// from any float.
void BoxMeanFilterAnyInPlace_32f(Rows<float> image, ImageSizeL roi, ImageSize mask, u8* buffer);

}  // namespace vyx
