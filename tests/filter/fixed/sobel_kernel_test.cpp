/*
 * Compares generated derivative and smoothing kernels, as shorts and as floats, with known
 * coefficients, and checks overflow, signed zeros and refused arguments.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
std::vector<T> Generate(Status (*generate)(T*, int, int, int), int size, int order, int sign) {
  const Array<T> taps(size);
  EXPECT_EQ(generate(taps.data(), size, order, sign), StatusOk);
  return taps.values();
}

// Taps are the coefficients of (1 + x)^(size - 1 - order) * (x - 1)^order, negated when sign is
// below zero; its magnitude does not matter, and 0 counts as positive.
TEST(SobelKernel, HoldsThePolynomialsCoefficients) {
  const struct {
    int order, sign;
    std::vector<i16> taps;
  } cases[] = {{0, -1, {-1}},
               {0, 0, {1, 4, 6, 4, 1}},
               {1, 1, {-1, -2, 0, 2, 1}},
               {1, -7, {1, 2, 0, -2, -1}},
               {2, 1, {1, 0, -2, 0, 1}},
               {3, 1, {-1, 2, 0, -2, 1}},
               {4, 1, {1, -4, 6, -4, 1}}};
  for (const auto& [order, sign, taps] : cases) {
    const int size = static_cast<int>(taps.size());
    EXPECT_EQ(Generate(vyxiGenSobelKernel_16s, size, order, sign), taps);
    EXPECT_EQ(Generate(vyxiGenSobelKernel_32f, size, order, sign), std::vector<float>(taps.begin(), taps.end()));
  }
}

TEST(SobelKernel, ShortsWrapAndFloatZerosTakeTheSign) {
  EXPECT_EQ(Generate(vyxiGenSobelKernel_32f, 19, 0, 1)[9], 48620);
  // The middle tap, C(18, 9) = 48620, does not fit a short and wraps to -16916.
  EXPECT_EQ(Generate(vyxiGenSobelKernel_16s, 19, 0, 1)[9], 48620 - 65536);
  // -0 == 0, so a plain comparison would miss the sign.
  EXPECT_TRUE(std::signbit(Generate(vyxiGenSobelKernel_32f, 3, 1, -1)[1]));
}

TEST(SobelKernel, RefusesBadArguments) {
  const Array<i16> taps(3);
  EXPECT_EQ(vyxiGenSobelKernel_16s(nullptr, 0, 0, 1), StatusNullPointer);
  // Sizes must be positive and odd, and orders lie between 0 and size - 1.
  for (const auto& [size, order] : {std::pair{0, 0}, {-1, 0}, {2, 0}, {3, -1}, {3, 3}})
    EXPECT_EQ(vyxiGenSobelKernel_16s(taps.data(), size, order, 1), StatusBadSize) << size << ", " << order;
  EXPECT_TRUE(taps.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
