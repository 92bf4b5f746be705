// Calls of the box filter, with exactly the memory that it is promised.
#pragma once

#include <bit>

#include "filter/box/box.h"
#include "support/support.h"

namespace vyx::test {

inline constexpr float kBorderValue = 77;

inline Margin MarginOfMask(ImageSize mask, BorderType border = BorderInMemory) {
  return Margin{(mask.height - 1) / 2, mask.height / 2, (mask.width - 1) / 2, mask.width / 2}.InMemory(border);
}

inline void RunBox(Rows<const float> src, const Image<float>& dst, ImageSize mask, BorderType border) {
  int size = 0;
  ASSERT_EQ(FilterBoxBorderGetBufferSize(dst.size(), mask, DataType32f, 1, &size), StatusOk);
  const Buffer buffer(size);
  ASSERT_EQ(FilterBoxBorder_32f_C1R(src, dst.rows(), dst.size(), mask, border, &kBorderValue, buffer.data()), StatusOk);
}

inline Image<float> Box(const Image<float>& src, ImageSize mask, BorderType border = BorderInMemory) {
  Image<float> dst(src.size());
  RunBox(src.rows(), dst, mask, border);
  return dst;
}

// After filtering in place, the pixels around the region are as they were.
inline void ExpectMarginKept(const Image<float>& image, const Image<float>& src) {
  const Margin margin = src.margin();
  int changed = 0;
  for (int y = -margin.top; y < src.height() + margin.bottom; ++y)
    for (int x = -margin.left; x < src.width() + margin.right; ++x)
      if (x < 0 || y < 0 || x >= src.width() || y >= src.height())
        changed += std::bit_cast<u32>(image(x, y)) != std::bit_cast<u32>(src(x, y));
  EXPECT_EQ(changed, 0) << "pixels around the region were written";
}

// The source's step is one that must not be used.
inline Image<float> BoxInPlace(const Image<float>& src, ImageSize mask, BorderType border = BorderInMemory) {
  Image<float> image = src.Clone();
  RunBox({image.data(), 1 << 20}, image, mask, border);
  ExpectMarginKept(image, src);
  return image;
}

}  // namespace vyx::test
