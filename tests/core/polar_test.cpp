/*
 * Checks square roots, vector magnitudes and arc tangents against double-precision results or a
 * scalar form of the polynomial. WithinUnits is the yardstick where some error is allowed, while
 * the integer magnitudes have to match exactly. Several tests change the MXCSR through a scoped
 * FloatStateGuard, so the expected values are worked out outside the guard's scope, where its
 * rounding mode does not apply.
 */
#include "core/polar.h"

#include <bit>

#include "core/float_state.h"
#include "core/sqrt.h"
#include "support/support.h"

namespace vyx::test {
namespace {

// Zeros, infinities and NaNs have to match; others may be `units` floats apart.
testing::AssertionResult WithinUnits(float actual, double exact, int units) {
  const auto expected = static_cast<float>(exact);
  // Neighbouring floats of one sign have consecutive bit patterns, so the difference counts the
  // steps between them. Widening to i64 first keeps the subtraction from wrapping. Zeros of
  // opposite sign are 2^31 apart, so -0 does not pass for 0.
  const i64 distance = std::abs(i64{std::bit_cast<u32>(actual)} - std::bit_cast<u32>(expected));
  if (std::isnan(expected) ? std::isnan(actual) : distance <= (expected == 0 || std::isinf(expected) ? 0 : units))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << actual << " is " << distance << " units from " << expected;
}

TEST(Sqrt, IsCloseAndTreatsEachSpecialValueExactlyWhereverItStands) {
  for (const float special : {4.0f, 0.0f, -0.0f, 1e-40f, kHighest<float>, INFINITY, NAN, -1.0f, -1e-40f}) {
    for (int place = 0; place < 77; ++place) {
      const Array<float> src(77), dst(77);
      // The fillers are finite and positive, so a warning can come only from the special value. Of
      // those, -0 and NaN are not below zero and must not warn.
      for (float& value : src) value = std::ldexp(RandomBetween(1.0f, 2.0f), RandomBetween(-126, 126));
      src[place] = special;
      ASSERT_EQ(SqrtCheck_32f(src.data(), dst.data(), 77), special < 0 ? StatusWarnNegativeSqrt : StatusOk);
      for (int x = 0; x < 77; ++x) ASSERT_TRUE(WithinUnits(dst[x], std::sqrt(double{src[x]}), 4)) << src[x];
    }
  }
}

TEST(Sqrt, NeitherTrapsNorLeavesTheInvalidFlag) {
  const Array<float> run(List(-1.0f, 9));
  // With one exception left unmasked, an ordinary root of -1 would trap. The flags start cleared,
  // so the comparison below sees whatever the call leaves, apart from inexact.
  const FloatStateGuard unmasked(mxcsr::kExceptionMasks | mxcsr::kFlags, mxcsr::kExceptionMasks & ~0x80, 0);
  const u32 before = _mm_getcsr();
  EXPECT_EQ(Sqrt_32f_I(run.data(), 2), StatusWarnNegativeSqrt);
  EXPECT_EQ(_mm_getcsr() & ~mxcsr::kInexactFlag, before);
  EXPECT_EQ(run[1], 3);
}

TEST(Magnitude, IntegersAreCorrectlyRoundedInAnyMode) {
  std::vector<i16> xs = {0, -32768, -32768, -32768, 1, 3, 5, 16384, 32767}, ys = {0, -32768, 0, 1, 0, 0, 0, 0, 181};
  for (int n = 1; n <= 181; ++n) {  // the sum q * q + q, whose root is the closest below q + 1/2
    // For n = 181, q is 32761 and the root falls about 4e-6 short of 32761.5. A float cannot hold
    // that gap, so a root rounded to float first would end as 32762.
    xs.push_back(static_cast<i16>(n * n));
    ys.push_back(static_cast<i16>(n));
  }
  for (int i = 0; i < 1003; ++i) {
    xs.push_back(static_cast<i16>(RandomValue<i16>() >> i % 16));
    ys.push_back(static_cast<i16>(RandomValue<i16>() >> i % 16));
  }
  const Array x(xs), y(ys);
  const Array<i16> pairs(2 * x.size());
  for (int i = 0; i < pairs.size(); ++i) pairs[i] = i % 2 ? y[i / 2] : x[i / 2];

  for (const int scale : {kLowest<int>, -15, -14, -3, -1, 0, 1, 2, 9, 15, 16, 17, kHighest<int>}) {
    std::vector<i16> expected;
    for (int i = 0; i < x.size(); ++i) {
      const double root = std::sqrt(1.0 * x[i] * x[i] + 1.0 * y[i] * y[i]);
      // Half-way cases go to even: at scale 1 the roots 3 and 5 become 1.5 and 2.5, and both give
      // 2. Limiting the scale to -99 lets the lowest int be negated, and every nonzero root still
      // saturates.
      expected.push_back(static_cast<i16>(std::min(std::rint(std::ldexp(root, -std::max(scale, -99))), 32767.0)));
    }
    for (const u32 mode : {0x0000, 0x2000, 0x4000}) {
      const Array<i16> inPlace(xs), interleaved(x.size());
      const FloatStateGuard guard(mxcsr::kRounding, mode);
      EXPECT_EQ(Magnitude_16s_Sfs(inPlace.data(), y.data(), inPlace.data(), x.size(), scale), StatusOk);
      MagnitudeInterleaved_16s_Sfs(pairs.data(), interleaved.data(), x.size(), scale);
      ASSERT_EQ(inPlace.values(), expected) << "scale " << scale << ", mode " << mode;
      ASSERT_EQ(interleaved.values(), expected) << "scale " << scale << ", mode " << mode;
    }
  }
}

TEST(Magnitude, FloatsAreClose) {
  for (const int length : {1, 3, 4, 5, 8, 15, 65, 2100}) {
    const Array words(RandomValues<i16>(2 * length));
    const Array<float> x(length), y(length), pairs(2 * length), fromWords(length), fromFloats(length);
    // The same numbers go into all three layouts. The reference below reads words, because the
    // first call overwrites y.
    for (int i = 0; i < 2 * length; ++i) (i % 2 ? y : x)[i / 2] = pairs[i] = words[i];
    EXPECT_EQ(Magnitude_32f(x.data(), y.data(), y.data(), length), StatusOk);
    MagnitudeInterleaved_16s32f(words.data(), fromWords.data(), length);
    MagnitudeInterleaved_32f(pairs.data(), fromFloats.data(), length);
    for (int i = 0; i < length; ++i)
      for (const float result : {y[i], fromWords[i], fromFloats[i]})
        ASSERT_TRUE(WithinUnits(result, std::hypot(words[2 * i], words[2 * i + 1]), 5)) << i << " of " << length;
  }
}

TEST(Atan2, FollowsItsPolynomialBitForBitWhateverTheControls) {
  for (const int length : kAwkwardLengths) {
    const Array y(RandomValues<float>(length)), x(RandomValues<float>(length)), angles(y.values());
    {
      constexpr u32 kOdd = mxcsr::kRoundTowardZero | mxcsr::kFlushToZero;
      const FloatStateGuard guard(kOdd, kOdd);
      const u32 before = _mm_getcsr();
      EXPECT_EQ(Atan2_32f(angles.data(), x.data(), angles.data(), length), StatusOk);
      // The whole register is compared, so the call has to put the odd controls back and may add
      // no flag.
      EXPECT_EQ(_mm_getcsr(), before);
    }
    for (int i = 0; i < length; ++i) {
      // Swapping the operands when |y| >= |x| keeps t within -1 to 1, and the pi/2 in r makes up
      // for it. For y = x = 1, t is -1 and r is pi/2 - pi/4; for x = -1 the last step gives pi -
      // pi/4.
      const float a = std::abs(y[i]), b = std::abs(x[i]), t = a >= b ? -b / a : a / b, z = t * t, w = z * z;
      const float even = ((0.00271873176f * w + 0.0419345051f) * w + 0.10614863f) * w + 0.199919209f;
      const float odd = ((-0.0155730704f * w + -0.0744441226f) * w + -0.141975284f) * w + -0.333330423f;
      const float r = (a >= b ? 1.57079637f : 0) + t * (z * odd + (w * even + 1));
      ASSERT_EQ(angles[i], std::copysign(x[i] < 0 ? 3.14159274f - r : r, y[i]));
      ASSERT_TRUE(WithinUnits(angles[i], std::atan2(double{y[i]}, double{x[i]}), 4));
    }
  }
}

TEST(Atan2, AxesAndExtremesAreCorrectlyRounded) {
  const std::vector<float> extremes = {0, 1e-45f, 3e-40f, 7e-40f, 1e-39f, 1.3e-38f, 2e37f, 3e37f, 3e38f, INFINITY, NAN};
  std::vector<float> ys, xs;
  for (const auto& [a, b, ySign, xSign] : Combine(extremes, extremes, List(1.0f, -1), List(1.0f, -1))) {
    // Each pair yields three points: both extreme, only y extreme, and only x extreme, with 5 as
    // the ordinary partner.
    ys.insert(ys.end(), {a * ySign, a * ySign, 5 * ySign});
    xs.insert(xs.end(), {b * xSign, 5 * xSign, b * xSign});
  }
  const Array y(ys), x(xs), angles(ys);
  const u32 flags = _mm_getcsr() & ~mxcsr::kInexactFlag;
  EXPECT_EQ(Atan2_32f(y.data(), x.data(), angles.data(), y.size()), StatusOk);
  EXPECT_EQ(_mm_getcsr() & ~mxcsr::kInexactFlag, flags);
  for (int i = 0; i < y.size(); ++i)
    ASSERT_TRUE(WithinUnits(angles[i], std::atan2(double{y[i]}, double{x[i]}), 0)) << y[i] << ", " << x[i];
}

TEST(Polar, OnlyTheArcTangentTestsTheLengthFirst) {
  float value = 0;
  // A null pointer together with length 0 shows which test comes first.
  EXPECT_EQ(Atan2_32f(nullptr, nullptr, nullptr, 0), StatusBadSize);
  EXPECT_EQ(Atan2_32f(&value, nullptr, &value, 1), StatusNullPointer);
  EXPECT_EQ(Magnitude_32f(&value, nullptr, &value, 0), StatusNullPointer);
  EXPECT_EQ(Magnitude_32f(&value, &value, &value, 0), StatusBadSize);
  EXPECT_EQ(Magnitude_16s_Sfs(nullptr, nullptr, nullptr, 0, 0), StatusNullPointer);
  EXPECT_EQ(Sqrt_32f_I(nullptr, 0), StatusNullPointer);
}

}  // namespace
}  // namespace vyx::test
