/*
 * Checks in-place division by a constant: its rounding, the divisors with a result of their own,
 * and the order of the argument tests, which multiplication shares.
 */
#include "core/scale.h"

#include <bit>

#include "support/support.h"

namespace vyx::test {
namespace {

TEST(DivC, MultipliesByTheRoundedReciprocal) {
  for (const int length : kAwkwardLengths) {
    std::vector<float> expected = RandomValues<float>(length);
    const Array run(expected);
    // The reciprocal is rounded before the product is, so a result may differ from value / 41 in
    // the last bit.
    for (float& value : expected) value *= 1.0f / 41;
    EXPECT_EQ(DivC_32f_I(41, run.data(), length), StatusOk);
    EXPECT_EQ(run.values(), expected);
  }
}

TEST(DivC, OneKeepsEveryBitAndInfinityClears) {
  constexpr u32 kSignallingNan = 0x7F800001;
  const Array<float> run({std::bit_cast<float>(kSignallingNan), -1, INFINITY});
  EXPECT_EQ(DivC_32f_I(1, run.data(), 3), StatusOk);
  EXPECT_EQ(std::bit_cast<u32>(run[0]), kSignallingNan);
  // Multiplying by 1 / INFINITY would give NaN, -0 and NaN here, but +0 is required throughout.
  EXPECT_EQ(DivC_32f_I(INFINITY, run.data(), 3), StatusOk);
  for (const float value : run) EXPECT_EQ(std::bit_cast<u32>(value), 0u);
}

TEST(DivC, Statuses) {
  const Array<float> run(2);
  EXPECT_EQ(DivC_32f_I(0, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(DivC_32f_I(0, run.data(), 0), StatusBadSize);
  EXPECT_EQ(DivC_32f_I(-0.0f, run.data(), 2), StatusDivideByZero);
  EXPECT_EQ(MulC_32f_I(2, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(MulC_32f_I(2, run.data(), 0), StatusBadSize);
  EXPECT_TRUE(run.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
