#pragma once

#include "members.h"
#include "support/support.h"

namespace vyx::test {

// Two random images with a mask that selects about three pixels in four, and a random channel of interest.
template <typename T, int C>
struct Sample {
  using Element = T;

  ImageSize size;
  Image<T> first, second;
  Image<u8> mask;
  int c = RandomBetween(0, C - 1);

  explicit Sample(ImageSize roi, Layout layout = {})
      : size(roi),
        first(RandomImage<T>(roi, C, layout)),
        second(RandomImage<T>(roi, C)),
        mask(MakeImage<u8>(
            roi, 1, [](int, int, int) { return RandomBetween(0, 3) ? RandomBetween(1, 255) : 0; }, layout)) {}

  T a(int x, int y) const { return first(x, y, c); }
  T b(int x, int y) const { return second(x, y, c); }
  Measured<T, C> arguments() const { return {first.rows(), second.rows(), mask.rows(), size, c + 1}; }

  double Norm(Operation operation, NormType kind) const {
    double norm = -1;
    EXPECT_GE(CallNorm(arguments(), operation, kind, &norm), StatusOk);
    return norm;
  }

  std::pair<double, double> MeanAndDeviation(bool masked) const {
    std::pair<double, double> results = {-1, -1};
    EXPECT_EQ(CallDeviation(arguments(), masked, &results.first, &results.second), StatusOk);
    return results;
  }

  double Mean() const {
    double mean = -1;
    EXPECT_EQ(CallMean(arguments(), &mean), StatusOk);
    return mean;
  }
};

// Equal to the bit, or both NaN.
inline bool Same(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace vyx::test
