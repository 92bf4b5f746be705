// Small square masks, applied the slow way, for references.
#pragma once

#include "support/border_reference.h"

namespace vyx::test {

// Weights from left to right, or from top to bottom.
using Taps = std::vector<int>;

// The exact sum around (x, y) of a separable mask over the bordered image. Pixels of weight 0 are left out.
template <typename T>
double MaskSum(const Image<T>& src, int x, int y, const Taps& across, const Taps& down, BorderType border, T value) {
  const int size = static_cast<int>(across.size());
  double sum = 0;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i)
      if (const double weight = across[i] * down[j]; weight != 0)
        sum += weight * Extended(src, x + i - size / 2, y + j - size / 2, 0, border, &value);
  return sum;
}

// Whole numbers from 0 to 255, on which float masks are exact in any order of addition.
template <typename T>
Image<T> RandomByteValues(ImageSize size, Layout layout = {}) {
  return MakeImage<T>(
      size, 1, [](int, int, int) { return RandomValue<u8>(); }, layout);
}

}  // namespace vyx::test
