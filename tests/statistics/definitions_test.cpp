// Every export against its definition. The last bits of the rounded sums have a file of their own.

#include "sample.h"

namespace vyx::test {
namespace {

// Compares the exported means, deviations, norms and extremes with values worked out by plain
// scalar loops. The typed tests run for u8, u16 and float elements, with one and three channels.
// Most of them build a sample for every awkward size, force one pixel into the mask, accumulate
// the expected value over the pixels that ForSelected visits, and then call the export through the
// sample or the helpers of members.h. The rest cover an empty mask, sums too large for 32 bits,
// and which status a faulty call returns.
template <typename S>
class Statistics : public testing::Test {};
using Samples =
    testing::Types<Sample<u8, 1>, Sample<u8, 3>, Sample<u16, 1>, Sample<u16, 3>, Sample<float, 1>, Sample<float, 3>>;
// The empty last argument keeps gtest's default type names and gives the macro's variadic part the
// argument that pedantic compilers ask for.
TYPED_TEST_SUITE(Statistics, Samples, );

// Calls visit(x, y) for the selected pixels, in raster order.
void ForSelected(const auto& s, bool masked, auto visit) {
  for (int y = 0; y < s.size.height; ++y)
    for (int x = 0; x < s.size.width; ++x)
      if (!masked || s.mask(x, y)) visit(x, y);
}

TYPED_TEST(Statistics, MeanAndDeviation) {
  constexpr bool kExact = !kIs<typename TypeParam::Element, float>;
  for (const auto& [size, masked] : Combine(kAwkwardSizes, List(0, 1))) {
    const TypeParam s(size);
    // Keeps n above zero under a mask, because 1 / n is taken below.
    s.mask(0, 0) = 1;
    double n = 0, sum = 0, squares = 0;
    ForSelected(s, masked, [&](int x, int y) { n += 1, sum += s.a(x, y), squares += 1.0 * s.a(x, y) * s.a(x, y); });
    // Multiplies by 1 / n instead of dividing, which can differ in the last bit: 49 * (1.0 / 49)
    // is not 1. With a tolerance of 0 for integers that would show. The abs keeps the root real
    // when rounding leaves a tiny negative difference.
    const double mean = sum * (1 / n), deviation = std::sqrt(std::abs(squares * (1 / n) - mean * mean));

    EXPECT_NEAR(s.MeanAndDeviation(masked).first, mean, kExact ? 0 : 1e-3) << size;
    EXPECT_NEAR(s.MeanAndDeviation(masked).second, deviation, kExact ? 0 : 1e-3) << size;
    if (masked) {
      // The mean has only a masked export, so it is compared only here, and against a true
      // division.
      EXPECT_NEAR(s.Mean(), sum / n, kExact ? 0 : 1e-3) << size;
    }
  }
}

TYPED_TEST(Statistics, Norms) {
  using T = typename TypeParam::Element;
  for (const auto& test : Combine(kAwkwardSizes, List(NormInf, NormL1, NormL2))) {
    const TypeParam s(get<0>(test));
    const NormType kind = get<1>(test);
    s.mask(0, 0) = 1;
    // A selected pixel that isn't zero keeps ofB above zero, so the relative norm has a
    // denominator.
    s.second(0, 0, s.c) = 1;
    const auto quantity = [&](auto term) {
      double total = 0;
      ForSelected(s, true, [&](int x, int y) {
        const double t = std::abs(1.0 * term(x, y));
        total = kind == NormInf ? std::max(total, t) : total + (kind == NormL1 ? t : t * t);
      });
      return total;
    };
    const double ofA = quantity([&](int x, int y) { return s.a(x, y); }),
                 ofB = quantity([&](int x, int y) { return s.b(x, y); });
    // u8 and u16 operands promote to int, so 3 - 5 is -2 and doesn't wrap; floats subtract in
    // single precision.
    const double ofDifference = quantity([&](int x, int y) { return s.a(x, y) - s.b(x, y); });

    // A relative tolerance, scaled by the expected value below. Maxima, all u8 norms and the L1
    // norm of u16 must match exactly.
    const double tolerance = kind != NormInf && (kIs<T, float> || (kIs<T, u16> && kind == NormL2)) ? 1e-6 : 0;
    // The ratio is taken between the raw quantities and rooted once: L2 sums of 50 and 2 give
    // sqrt(25) = 5.
    for (const auto& [operation, exact] : {std::pair(kNorm, ofA), {kDiff, ofDifference}, {kRel, ofDifference / ofB}}) {
      const double expected = kind == NormL2 ? std::sqrt(exact) : exact;
      EXPECT_NEAR(s.Norm(operation, kind), expected, tolerance * expected)
          << s.size << ", norm " << kind << ", operation " << operation;
    }
  }
}

TYPED_TEST(Statistics, ExtremaForEveryChoiceOfOutputs) {
  using T = typename TypeParam::Element;
  for (const auto& [size, masked, levels] : Combine(kAwkwardSizes, List(0, 1), List(0, 40))) {
    const TypeParam s(size);
    if (levels) s.first.Fill([](int, int, int) { return RandomBetween(3, 43); });  // ties, and no extreme of the type
    // Selects the last pixel, so that lowAt and highAt are filled before they are indexed below.
    s.mask(size.width - 1, size.height - 1) = 1;
    T low = kHighest<T>, high = kLowest<T>;
    std::vector<int> lowAt, highAt;
    ForSelected(s, masked, [&](int x, int y) {
      // The strict comparisons keep the first of equal pixels in raster order.
      if (lowAt.empty() || s.a(x, y) < low) low = s.a(x, y), lowAt = {x, y};
      if (highAt.empty() || s.a(x, y) > high) high = s.a(x, y), highAt = {x, y};
    });

    // Each bit of wanted asks for one output: min, max, minAt, maxAt. Requested outputs start from
    // -1 and the others from the expected value, so one comparison covers all of them. With wanted
    // = 5, min and minAt.x have to be written, and max and maxAt must stay as they are.
    for (int wanted = 0; wanted < 16; ++wanted) {
      float min = wanted & 1 ? -1 : low, max = wanted & 2 ? -1 : high;
      ImagePoint minAt = {wanted & 4 ? -1 : lowAt[0], lowAt[1]}, maxAt = {wanted & 8 ? -1 : highAt[0], highAt[1]};
      // A masked call that asks for nothing reports an empty mask, although a pixel is selected.
      ASSERT_EQ(CallExtrema(s.arguments(), masked, wanted & 1 ? &min : nullptr, wanted & 2 ? &max : nullptr,
                            wanted & 4 ? &minAt : nullptr, wanted & 8 ? &maxAt : nullptr),
                masked && !wanted ? StatusWarnEmptyMask : StatusOk);
      ASSERT_EQ(std::tuple(min, max, List(minAt.x, minAt.y), List(maxAt.x, maxAt.y)),
                std::tuple(1.0f * low, 1.0f * high, lowAt, highAt))
          << size << ", masked " << masked << ", outputs " << wanted;
    }
  }
}

TYPED_TEST(Statistics, NothingSelected) {
  const TypeParam s({19, 2});
  s.mask.Fill([](int, int, int) { return 0; });
  EXPECT_EQ(s.Mean(), 0);
  EXPECT_EQ(s.MeanAndDeviation(true), std::pair(0.0, 0.0));
  EXPECT_EQ(s.Norm(kDiff, NormInf), 0);

  double norm = 0;
  EXPECT_EQ(CallNorm(s.arguments(), kRel, NormL2, &norm), StatusWarnZeroDenominator);
  // Compared as bits, since a NaN is unequal to itself. This is the quiet NaN with its sign bit
  // set.
  EXPECT_EQ(ReadUnaligned<u64>(&norm), 0xFFF8000000000000);
  float max = -1;
  ImagePoint at = {-1, -1};
  EXPECT_EQ(CallExtrema(s.arguments(), true, nullptr, &max, &at, nullptr), StatusWarnEmptyMask);
  EXPECT_EQ(std::tuple(max, at.x, at.y), std::tuple(0, 0, 0));

  // One selected pixel with a difference of 1 over a zero denominator gives infinity, not the NaN
  // of 0 / 0.
  s.mask(3, 1) = 1;
  s.first(3, 1, s.c) = 1;
  s.second(3, 1, s.c) = 0;
  EXPECT_EQ(s.Norm(kRel, NormL1), INFINITY);
}

TEST(Statistics, SumsStayExactOnVeryWideRows) {
  // 8421505 * 255 = 2147483775, just past the largest signed 32-bit value; one pixel fewer would
  // still fit.
  const auto bytes = FlatImage<u8>({8421505, 1}, 255);
  const auto words = FlatImage<u16>({300000, 1}, 65535);
  double result = 0, deviation = -1;
  On(bytes, bytes)(vyxiNorm_L1_8u_C1MR, &result);
  EXPECT_EQ(result, 2147483775.0);
  On(bytes, bytes)(vyxiNorm_L2_8u_C1MR, &result);
  EXPECT_EQ(result, std::sqrt(65025.0 * 8421505));
  On(words, bytes)(vyxiMean_16u_C1MR, &result);
  EXPECT_EQ(result, 65535.0);
  On(words)(vyxiMean_StdDev_16u_C1R, nullptr, &deviation);
  EXPECT_NEAR(deviation, 0, 0.01);
}

TYPED_TEST(Statistics, Statuses) {
  using T = typename TypeParam::Element;
  const TypeParam s({4, 2});
  const Array<double> result(1);
  struct Call {
    decltype(s.arguments()) m;
    double* result;
    // 0 is the mean, 1 the deviation, 2 the extremes, and 3 to 5 the norms in the order of
    // Operation.
    int function;

    Status operator()() const {
      if (function == 0) return CallMean(m, result);
      if (function == 1) return CallDeviation(m, true, result, result);
      if (function == 2) return CallExtrema(m, true, nullptr, nullptr, nullptr, nullptr);
      return CallNorm(m, static_cast<Operation>(function - 3), NormL1, result);
    }
  };
  for (int function = 0; function < 6; ++function) {
    std::vector<Fault<Call>> faults = {
        {"null mask", [](Call& c) { c.m.mask.first = nullptr; }, StatusNullPointer},
        {"no rows", [](Call& c) { c.m.roi.height = 0; }, StatusBadSize},
        {"short step", [](Call& c) { c.m.a.step = 3; }, StatusBadStep},
        {"short mask step", [](Call& c) { c.m.mask.step = 3; }, StatusBadStep},
    };
    // The deviation and the extremes accept null outputs, so they have no such fault.
    if (function != 1 && function != 2)
      faults.insert(faults.begin(), {"null result", [](Call& c) { c.result = nullptr; }, StatusNullPointer});
    // Used as 0 or 1 below: if true, the odd step goes in before the short mask step, otherwise
    // after it.
    const bool alignmentFirst = function == 3 || (function < 2 && kIs<T, u16>);
    if (sizeof(T) > 1)
      faults.insert(faults.end() - alignmentFirst, {"odd step", [](Call& c) { ++c.m.a.step; }, StatusMisalignedStep});
    if (s.first.channels() == 3)
      faults.push_back({"channel 4", [](Call& c) { c.m.coi = 4; }, StatusBadChannelOfInterest});
    ExpectStatusesInOrder(Call{s.arguments(), result.data(), function}, faults);
  }
  EXPECT_TRUE(result.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
