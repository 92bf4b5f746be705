// The sums behind the mean and deviation of 32f images.
#pragma once

#include "statistics/channel.h"

namespace vyx::statistics {

struct Moments {
  double sum = 0, squares = 0;
};

double MaskedSum(const Channel<float, 1>& src, Mask mask, ImageSize roi);
double MaskedSum(const Channel<float, 3>& src, Mask mask, ImageSize roi);

// Selection is Mask or EveryPixel.
template <int Channels, typename Selection>
struct FloatMoments {
  static Moments Of(const Channel<float, Channels>& src, Selection mask, ImageSize roi);

  // The sum of the squared differences from `mean`.
  static double CentredSumSq(const Channel<float, Channels>& src, Selection mask, ImageSize roi, float mean);
};

}  // namespace vyx::statistics
