/*
 * Compares the scaled conversions between floats, halves and integers with reference values worked
 * out in double or written out by hand. The row functions are called directly for rounding and
 * saturation, and Convert_Sfs for argument checks and mode selection. Many cases also set the
 * floating-point control register first, because the rounding mode, the handling of subnormals and
 * the sticky flags are all part of what is tested. Such settings must be undone before a reference
 * value is computed, as the reference would otherwise change with them.
 */
#include "core/convert.h"

#include "core/float_state.h"
#include "core/half.h"
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
T Saturated(double value) {
  // The clamp comes before the cast because casting an out-of-range double to an integer is
  // undefined; 300 becomes 255 for u8. A NaN passes through the clamp unchanged, so callers must
  // sort it out first.
  return static_cast<T>(std::clamp<double>(value, kLowest<T>, kHighest<T>));
}

template <typename T>
class ConvertFloats : public testing::Test {};
using IntegerTypes = testing::Types<u8, i8, u16, i16, i32>;
TYPED_TEST_SUITE(ConvertFloats, IntegerTypes, );

TYPED_TEST(ConvertFloats, ScalesRoundsAndSaturatesInAnyMode) {
  using T = TypeParam;
  // 0.49999997f is the largest float below a half, where adding 0.5 in single precision and
  // truncating would wrongly give 1. 0x1.fffffep30f is the last float below the i32 limit, and
  // 0x1p31f the first beyond it.
  std::vector<float> values = {0,       0.49999997f, 254.5f, 255.5f, 65535.4f, 0x1.fffffep30f, NAN,
                               0x1p31f, -0x1p31f,    -1e10f, 1e10f,  INFINITY, -INFINITY};
  // Shifts of 8 to 29 leave few enough bits for a float to hold the integer exactly, and the
  // halving then makes many exact ties.
  for (int i = 0; i < 200; ++i) values.push_back(static_cast<float>(RandomValue<i32>() >> (8 + i % 22)) / 2);
  const Array src(values);

  // The modes are the register's rounding bits: to nearest, up and toward zero. The results must
  // not depend on them.
  for (const auto& [scale, mode] : Combine(List(0, 1, 3, -2, 40, -40), List(0x0000u, 0x4000, 0x6000))) {
    const Array<T> truncated(src.size()), nearest(src.size()), halfUp(src.size());
    {
      const FloatStateGuard guard(mxcsr::kRounding | mxcsr::kFlags, mode);
      ConvertRow_Sfs(src.data(), truncated.data(), src.size(), false, scale);
      ConvertRow_Sfs(src.data(), nearest.data(), src.size(), true, scale);
      ConvertRowHalfUp_Sfs(src.data(), halfUp.data(), src.size(), scale);
      // The mode holds no flag bits, so equality asks for two things: the rounding is as it was
      // set, and the invalid flag is clear in spite of the NaN and out-of-range inputs.
      EXPECT_EQ(_mm_getcsr() & (mxcsr::kRounding | mxcsr::kInvalidFlag), mode);
    }
    for (int x = 0; x < src.size(); ++x) {
      // Widening to double and scaling by a power of two are both exact here, so the only rounding
      // in the reference is the one chosen below.
      const double exact = std::ldexp(double{src[x]}, -scale);
      const bool nan = std::isnan(exact);
      ASSERT_EQ(truncated[x], nan ? 0 : Saturated<T>(std::trunc(exact))) << exact;
      // rint follows the current rounding mode, which is why these checks stand outside the
      // guard's block. For 2.5 the three references are 2, 2 and 3.
      ASSERT_EQ(nearest[x], nan ? 0 : Saturated<T>(std::rint(exact))) << exact;
      // A NaN has its own result when rounding half up: 0 for u16 and the highest value for the
      // other types, whereas the other two conversions give 0 for every type.
      ASSERT_EQ(halfUp[x], (!nan ? Saturated<T>(std::round(exact)) : kIs<T, u16> ? 0 : kHighest<T>)) << exact;
    }
  }

  // Subnormal inputs read as zero make the factor 0 from a scale of 128 on, though the row then reads them again.
  const Array largest(std::vector{FLT_MAX});
  for (const u32 mode : {0x0000u, 0x4000u, 0x6000u}) {
    const Array<T> truncated(1), nearest(1), halfUp(1);
    {
      const FloatStateGuard guard(mxcsr::kRounding | mxcsr::kDenormalsAreZero | mxcsr::kFlags,
                                  mode | mxcsr::kDenormalsAreZero);
      ConvertRow_Sfs(largest.data(), truncated.data(), 1, false, 128);
      ConvertRow_Sfs(largest.data(), nearest.data(), 1, true, 128);
      ConvertRowHalfUp_Sfs(largest.data(), halfUp.data(), 1, 128);
    }
    // FLT_MAX times a true 2^-128 is just below 1 and would round to 1, so the zeros show that the
    // factor itself was 0.
    EXPECT_EQ(std::tuple(truncated[0], nearest[0], halfUp[0]), std::tuple(T{0}, T{0}, T{0})) << std::hex << mode;
  }
}

TEST(Convert, ModesExtremeScalesAndStatuses) {
  const Array<float> src({0, 2.5f, 3.5f, -1, 1e-30f});
  const Array<u8> dst(5);
  // The size is bad here too, so this also fixes the order of the checks: the null pointer is
  // reported first.
  EXPECT_EQ(Convert_Sfs(nullptr, dst.data(), 0, RoundModeNear, 0), StatusNullPointer);
  EXPECT_EQ(Convert_Sfs(src.data(), dst.data(), 0, RoundModeNear, 0), StatusBadSize);
  EXPECT_TRUE(dst.IsUntouched());

  // The inputs 2.5 and 3.5 tell the roundings apart: truncation gives 2 and 3, ties to even 2 and
  // 4, half up 3 and 4. Mode -1 is accepted and rounds half up. The lowest int is a case of its
  // own because it cannot be negated within an int.
  const std::tuple<RoundMode, int, std::vector<u8>> cases[] = {
      {RoundModeZero, 0, {0, 2, 3, 0, 0}},
      {RoundModeNear, 0, {0, 2, 4, 0, 0}},
      {-1, 0, {0, 3, 4, 0, 0}},
      {RoundModeNear, kHighest<int>, {0, 0, 0, 0, 0}},
      {RoundModeNear, kLowest<int>, {0, 255, 255, 0, 255}},  // zero times an infinite factor
      {2, -200, {0, 255, 255, 0, 255}},
  };
  for (const auto& [mode, scale, expected] : cases) {
    EXPECT_EQ(Convert_Sfs(src.data(), dst.data(), 5, mode, scale), StatusOk);
    EXPECT_EQ(dst.values(), expected) << "mode " << mode << ", scale " << scale;
  }
}

// Where the run changed the rounding or the invalid flag, the register comes back whole, and no flag that the run
// raised stays; else the run's flags stay. After a mode that rounds half up, the caller's rounding comes back with
// every bit that was set on entry, on top of what the row left.
TEST(Convert, LeavesTheRegisterAsTheRunFoundIt) {
  // These are whole register values with every exception masked and no flag set; they differ only
  // in the two rounding bits.
  constexpr u32 kNear = 0x1F80, kDown = 0x3F80, kUp = 0x5F80, kZero = 0x7F80;
  constexpr u32 kInvalid = mxcsr::kInvalidFlag, kOverflow = 0x08, kInexact = mxcsr::kInexactFlag,
                kSubnormalsAreZero = mxcsr::kDenormalsAreZero;
  // One input is converted to both 8u and 16u, and each has its own expected register. For 1e10f
  // and 2.5f, 8u clamps the first value, so only the inexact flag is raised and it stays. In 16u
  // the first conversion is invalid, so the register comes back as it was on entry, without the
  // inexact flag.
  struct Case {
    u32 entry;
    RoundMode mode;
    int scale;
    std::vector<float> src;
    std::vector<u8> bytes;
    u32 exitFromBytes;
    std::vector<u16> words;
    u32 exitFromWords;
  };
  // 8u clamps from above and 16u from below before converting, so the other side can be beyond 32 bits, and invalid.
  const Case cases[] = {
      {kZero, RoundModeNear, 0, {2.5f}, {2}, kZero, {2}, kZero},
      {kUp | kSubnormalsAreZero,
       RoundModeNear,
       0,
       {2.5f},
       {2},
       kUp | kSubnormalsAreZero,
       {2},
       kUp | kSubnormalsAreZero},
      {kZero, RoundModeNear, -200, {2.5f}, {255}, kZero, {65535}, kZero},
      {kNear, RoundModeNear, 0, {2.5f}, {2}, kNear | kInexact, {2}, kNear | kInexact},
      {kNear | kSubnormalsAreZero,
       RoundModeNear,
       0,
       {2.5f},
       {2},
       kNear | kSubnormalsAreZero | kInexact,
       {2},
       kNear | kSubnormalsAreZero | kInexact},
      {kNear, RoundModeNear, -200, {2.5f}, {255}, kNear | kOverflow | kInexact, {65535}, kNear},
      // The factor is 0, found before the row reads subnormals again; times an infinity it is a NaN.
      {kDown | kSubnormalsAreZero,
       RoundModeNear,
       128,
       {FLT_MAX, INFINITY},
       {0, 0},
       kDown | kSubnormalsAreZero,
       {0, 0},
       kDown | kSubnormalsAreZero},
      {kNear, RoundModeNear, 0, {NAN, 2.5f}, {0, 2}, kNear, {0, 2}, kNear},
      {kNear | kInvalid,
       RoundModeNear,
       0,
       {NAN, 2.5f},
       {0, 2},
       kNear | kInvalid | kInexact,
       {0, 2},
       kNear | kInvalid | kInexact},
      {kNear, RoundModeZero, 0, {2.5f}, {2}, kNear | kInexact, {2}, kNear | kInexact},
      {kNear, RoundModeZero, 0, {-1e10f, 2.5f}, {0, 2}, kNear, {0, 2}, kNear | kInexact},
      {kNear, RoundModeZero, 0, {1e10f, 2.5f}, {255, 2}, kNear | kInexact, {65535, 2}, kNear},
      {kNear, 2, 0, {2.3f}, {2}, kNear | kInexact, {2}, kNear | kInexact},
      {kDown, 2, 0, {2.3f}, {2}, kDown | kInexact, {2}, kDown | kInexact},
      {kZero, 2, 0, {2.3f}, {2}, kZero | kInexact, {2}, kZero | kInexact},
      {kNear, 2, 0, {NAN, 2.3f}, {255, 2}, kNear, {0, 2}, kNear},
      {kNear, 2, 0, {-5}, {0}, kNear | kInexact, {0}, kNear | kInexact},
  };
  const auto run = [](const Case& c, auto dst) {
    const Array src(c.src);
    // The register is written directly, read straight after the call and put back before any
    // check, so that no other arithmetic runs under the entry value or adds flags to the result.
    const u32 caller = _mm_getcsr();
    _mm_setcsr(c.entry);
    const Status status = Convert_Sfs(src.data(), dst.data(), src.size(), c.mode, c.scale);
    const u32 exit = _mm_getcsr();
    _mm_setcsr(caller);
    EXPECT_EQ(status, StatusOk);
    return std::pair(dst.values(), exit);
  };
  for (const Case& c : cases) {
    const auto message = testing::Message() << std::hex << "entry " << c.entry << ", mode " << c.mode << ", scale "
                                            << std::dec << c.scale << ", first " << c.src[0];
    EXPECT_EQ(run(c, Array<u8>(std::ssize(c.src))), std::pair(c.bytes, c.exitFromBytes)) << message;
    EXPECT_EQ(run(c, Array<u16>(std::ssize(c.src))), std::pair(c.words, c.exitFromWords)) << message;
  }
}

// 1 halved, or doubled, once for each step of the scale factor.
[[gnu::noinline]] float RepeatedProduct(int scaleFactor) {
  // Being volatile, the factor is stored as a float after each step and cannot be folded at
  // compile time, so every product obeys the register in force and raises its flags.
  volatile float factor = 1;
  for (int i = 0; i < std::abs(scaleFactor); ++i) factor = factor * (scaleFactor > 0 ? 0.5f : 2.0f);
  return factor;
}

// The register decides where the product ends up. Rounding up, halving sticks at 2^-149, while to
// nearest it reaches 0 at a scale of 150. With subnormal inputs read as zero, 2^-127 is still
// produced but the next step gives 0. Doubling past 2^127 gives infinity to nearest, but FLT_MAX
// when rounding down or toward zero.
TEST(Convert, ScaleFactorIsTheRepeatedProductUnderAnyRegister) {
  constexpr u32 kSubnormals = mxcsr::kFlushToZero | mxcsr::kDenormalsAreZero;
  for (const auto& [rounding, subnormals] :
       Combine(List(0x0000u, 0x2000, 0x4000, 0x6000),
               List(0u, mxcsr::kFlushToZero, mxcsr::kDenormalsAreZero, kSubnormals))) {
    const u32 entry = rounding | subnormals;
    // The value to the bit, and the flags that computing it raised.
    const auto run = [entry](float (*factor)(int), int scale) {
      const FloatStateGuard guard(mxcsr::kRounding | kSubnormals | mxcsr::kFlags, entry, 0);
      // The factor is computed in a statement of its own so that its flags are raised before the
      // register is read; the arguments of one call have no fixed order.
      const u32 bits = std::bit_cast<u32>(factor(scale));
      return std::pair(bits, _mm_getcsr() & mxcsr::kFlags);
    };
    // The range runs well past both limits, 2^-149 and 2^127, so it also covers the steps where
    // the product no longer changes.
    for (int scale = -300; scale <= 300; ++scale)
      ASSERT_EQ(run(ScalePow2Neg_32f, scale), run(RepeatedProduct, scale))
          << std::hex << "register " << entry << std::dec << ", scale " << scale;
  }
}

TEST(Convert, WideSourcesRoundTiesAwayFromZero) {
  constexpr i32 kMax = kHighest<i32>, kMin = kLowest<i32>;
  const Array<i32> dst(7);
  // Halved, 5 is a tie and gives 3. The third value becomes the largest double below a half and
  // must give 0, though adding 0.5 to it would round to 1. The last becomes 2147483646.45, which
  // still fits.
  const Array<double> doubles({5, -5, 0.9999999999999999, 1e300, -1e300, NAN, 4294967292.9});
  ConvertRowHalfUp_Sfs(doubles.data(), dst.data(), 7, 1);
  EXPECT_EQ(dst.values(), (std::vector{3, -3, 0, kMax, kMin, kMax, kMax - 1}));
  {
    // Found while subnormal inputs read as zero, the factor is 0, though the row reads them again.
    const FloatStateGuard guard(mxcsr::kRounding | mxcsr::kDenormalsAreZero, mxcsr::kDenormalsAreZero);
    ConvertRowHalfUp_Sfs(Array(std::vector<double>{FLT_MAX}).data(), dst.data(), 1, 128);
  }
  // The call before left 3 here, so the 0 was really written. A true 2^-128 would have given 1.
  EXPECT_EQ(dst[0], 0);

  // At a scale of 1, -1 is the tie -0.5 and goes to -1. The extreme 64-bit values have no room for
  // a rounding term to be added before the shift, and must still saturate. At a scale of 31 the
  // last value is 1.5 and gives 2.
  const Array<i64> ints({3, -3, -1, 0, kHighest<i64>, kLowest<i64>, i64{3} << 30});
  Convert_64s32s_Sfs(ints.data(), dst.data(), 7, 1);
  EXPECT_EQ(dst.values(), (std::vector{2, -2, -1, 0, kMax, kMin, 3 << 29}));
  Convert_64s32s_Sfs(ints.data(), dst.data(), 7, 31);
  EXPECT_EQ(dst.values(), (std::vector{0, 0, 0, 0, kMax, kMin, 2}));
}

// Decodes the bits by hand as a reference independent of the row functions. 0x3C00 has exponent 15
// and fraction 0, so it is 1024 * 2^-10 = 1; with exponent 0 there is no implicit 1024, so 0x0001
// is 2^-24.
double ValueOfHalf(int half) {
  const int exponent = half >> 10 & 31, fraction = half & 1023;
  const double magnitude = exponent == 31  ? (fraction ? NAN : INFINITY)
                           : exponent == 0 ? std::ldexp(fraction, -24)
                                           : std::ldexp(1024 + fraction, exponent - 25);
  return half & 0x8000 ? -magnitude : magnitude;
}

template <typename T>
Array<T> AllWords() {
  // Each element equals its own index, so the tests can use a bit pattern to look up its result.
  Array<T> words(65536);
  for (int i = 0; i < words.size(); ++i) words[i] = static_cast<T>(i);
  return words;
}

TEST(Half, EveryHalfWidensExactlyAndComesBack) {
  const auto halves = AllWords<u16>();
  const Array<float> floats(65536);
  const Array<u16> rounded(65536), truncated(65536);
  ConvertRow_16f32f(halves.data(), floats.data(), 65536);
  ConvertRow_32f16f(floats.data(), rounded.data(), 65536, true);
  ConvertRow_32f16f(floats.data(), truncated.data(), 65536, false);
  for (const int half : halves) {
    const bool nan = std::isnan(ValueOfHalf(half));
    // This comparison takes -0 and 0 as equal; the sign of zero is checked by the bits that come
    // back below.
    ASSERT_TRUE(nan ? std::isnan(floats[half]) : floats[half] == ValueOfHalf(half)) << half;
    // A NaN does not come back unchanged: rounding sets all bits below the sign, truncation only
    // the top fraction bit. So 0x7C01 becomes 0x7FFF or 0x7E01.
    ASSERT_EQ(rounded[half], nan ? half | 0x7FFF : half);
    ASSERT_EQ(truncated[half], nan ? half | 0x0200 : half);
  }
}

TEST(Half, EveryHalfScalesToAnInteger) {
  const auto halves = AllWords<u16>();
  const Array<i16> dst(65536);
  // The largest half, 65504, saturates at a scale of 0 and fits as 32752 at 1. At 16 it is just
  // below 1, which rounds to 1 and truncates to 0; at 17 it is just below a half and gives 0 both
  // ways.
  for (const auto& [scale, roundNear] : Combine(List(-300, -20, -8, 0, 1, 16, 17), List(0, 1))) {
    ConvertRow_16f16s_Sfs(halves.data(), dst.data(), 65536, roundNear, scale);
    for (const int half : halves) {
      const double exact = std::ldexp(ValueOfHalf(half), -scale);
      ASSERT_EQ(dst[half], std::isnan(exact) ? 0 : Saturated<i16>(roundNear ? std::rint(exact) : std::trunc(exact)))
          << half << ", scale " << scale;
    }
  }
}

TEST(Half, NarrowingRoundsTiesToEvenOrTruncates) {
  // 65520 lies midway between 65504, the largest finite half, and 65536, so it rounds to infinity
  // while 65519 does not. 0x1p-25f is half the smallest subnormal and ties to 0. Halves are 2
  // apart from 2048 on, so 2049 ties down to 2048 and 2051 up to 2052.
  const Array<float> floats({65519, 65520, -1e9f, 0x1p-25f, 0x1.8p-24f, 2049, 2051});
  const Array<i16> ints({0, -1, 32767, -32768, 2049, 2051, -2051});
  const Array<u16> dst(7);
  ConvertRow_32f16f(floats.data(), dst.data(), 7, true);
  EXPECT_EQ(dst.values(), (std::vector<u16>{0x7BFF, 0x7C00, 0xFC00, 0, 2, 0x6800, 0x6802}));
  // Truncation stops finite values at the largest finite half, so neither 65520 nor -1e9f becomes
  // an infinity.
  ConvertRow_32f16f(floats.data(), dst.data(), 7, false);
  EXPECT_EQ(dst.values(), (std::vector<u16>{0x7BFF, 0x7BFF, 0xFBFF, 0, 1, 0x6800, 0x6801}));
  // Halves just below 32768 are 16 apart, so 32767 rounds up to 32768 (0x7800) and truncates to
  // 32752 (0x77FF), while -32768 is exact both ways.
  ConvertRow_16s16f(ints.data(), dst.data(), 7, true);
  EXPECT_EQ(dst.values(), (std::vector<u16>{0, 0xBC00, 0x7800, 0xF800, 0x6800, 0x6802, 0xE802}));
  ConvertRow_16s16f(ints.data(), dst.data(), 7, false);
  EXPECT_EQ(dst.values(), (std::vector<u16>{0, 0xBC00, 0x77FF, 0xF800, 0x6800, 0x6801, 0xE801}));
}

}  // namespace
}  // namespace vyx::test
