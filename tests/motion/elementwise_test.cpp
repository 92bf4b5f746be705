/*
 * Checks per-pixel motion routines: absolute differences, float accumulators with and without a
 * mask, and motion history. The helpers compute an expected image from a formula, run the export
 * and demand an identical result, so the bracketing of float operations in the formulas matters.
 * Where an export writes over one of its inputs, the expected image has to be built before the
 * call. Further tests cover signed zeros, overlapping rows and the precedence of errors.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
void ExpectAbsDiff(auto absDiff, int channels) {
  for (const ImageSize size : kAwkwardSizes) {
    const auto a = RandomImage<T>(size, channels), b = RandomImage<T>(size, channels);
    // Small integers are promoted to int before subtracting, so 3 - 200 gives -197 and then 197
    // instead of wrapping.
    const auto expected =
        MakeImage<T>(size, channels, [&](int x, int y, int c) { return std::abs(a(x, y, c) - b(x, y, c)); });
    const Image<T> dst(size, channels);
    On(a, b, dst)(absDiff);
    EXPECT_TRUE(Identical(dst, expected)) << size;
    // Runs last because it destroys b, which is both source and destination.
    On(a, b, b)(absDiff);
    EXPECT_TRUE(Identical(b, expected)) << size << ", in place";
  }
}

TEST(AbsDiff, MatchesTheDefinition) {
  ExpectAbsDiff<u8>(vyxiAbsDiff_8u_C1R, 1);
  ExpectAbsDiff<u8>(vyxiAbsDiff_8u_C3R, 3);
  ExpectAbsDiff<u16>(vyxiAbsDiff_16u_C1R, 1);
  ExpectAbsDiff<float>(vyxiAbsDiff_32f_C1R, 1);
}

// Passes value to the export but expects the result for limited. With a constant of 300 on bytes,
// a pixel of 10 must give 245, the distance to 255.
template <typename T>
void ExpectAbsDiffC(auto absDiffC, auto value, T limited) {
  const auto src = RandomImage<T>({37, 3});
  const Image<T> dst(src.size());
  On(src, dst)(absDiffC, value);
  EXPECT_TRUE(
      Identical(dst, MakeImage<T>(src.size(), 1, [&](int x, int y, int) { return std::abs(src(x, y) - limited); })))
      << value;
}

TEST(AbsDiff, ConstantIsLimitedToTheType) {
  ExpectAbsDiffC<u8>(vyxiAbsDiffC_8u_C1R, 100, 100);
  ExpectAbsDiffC<u8>(vyxiAbsDiffC_8u_C1R, 300, 255);
  ExpectAbsDiffC<u8>(vyxiAbsDiffC_8u_C1R, -5, 0);
  ExpectAbsDiffC<u16>(vyxiAbsDiffC_16u_C1R, 70000, 65535);
  // Float constants are not limited, so a negative one is used as it is.
  ExpectAbsDiffC<float>(vyxiAbsDiffC_32f_C1R, -2.5f, -2.5f);
}

TEST(AbsDiff, NegativeZeroAndNanPassUnchanged) {
  // Only values below zero change sign. Neither -0 nor NaN compares below zero, so both keep their
  // sign bits, which std::abs would clear.
  const auto image = ImageOf<float>({3, 1}, {-0.0f, -NAN, -1});
  On(image, image)(vyxiAbsDiffC_32f_C1R, 0.0f);
  EXPECT_TRUE(Identical(image, ImageOf<float>({3, 1}, {-0.0f, -NAN, 1})));
}

TEST(AbsDiff, OverlappingRowsGoPixelByPixel) {
  const Array<u8> row(std::vector<u8>(41, 200));
  // The destination starts one byte after the source, so each result is the next input: 200, 195,
  // 190, down to 0 at index 40. Loading several pixels at once would read old values of 200.
  EXPECT_EQ(vyxiAbsDiffC_8u_C1R(row.data(), 40, row.data() + 1, 40, {40, 1}, 5), StatusOk);
  for (int x = 0; x <= 40; ++x) EXPECT_EQ(row[x], 200 - 5 * x);
}

// Checks one accumulator export. term(acc, a, b, m) is what it adds, m being 1 or 0.
template <typename T, int Sources, bool Masked>
void ExpectAccumulator(auto accumulate, auto term, auto... alpha) {
  for (const ImageSize size : kAwkwardSizes) {
    const auto a = RandomImage<T>(size), b = RandomImage<T>(size);
    // A masked run drops about half the pixels; an unmasked run has no zeros. Any nonzero byte
    // must count as 1, whatever its value.
    const auto mask =
        MakeImage<u8>(size, 1, [](int, int, int) { return Masked && RandomBetween(0, 1) ? 0 : RandomBetween(1, 255); });
    const auto acc = RandomImage<float>(size);
    // These values expose how the mask is applied. Infinity times a mask of 0 is NaN, so a dropped
    // pixel must be multiplied by 0 and added, not skipped.
    if constexpr (kIs<T, float>) a(0, 0) = b(0, 0) = size.width % 2 ? 1e20f : INFINITY;
    // Multiplying by 1.0f converts to float first; 65535 squared would not fit an int.
    const auto expected = MakeImage<float>(size, 1, [&](int x, int y, int) {
      return term(acc(x, y), 1.0f * a(x, y), 1.0f * b(x, y), mask(x, y) ? 1.0f : 0.0f) + acc(x, y);
    });
    // The exports take different argument lists, so only the matching call may be compiled.
    if constexpr (Sources == 1 && !Masked) On(a, acc)(accumulate, alpha...);
    if constexpr (Sources == 1 && Masked) On(a, mask, acc)(accumulate, alpha...);
    if constexpr (Sources == 2 && !Masked) On(a, b, acc)(accumulate);
    if constexpr (Sources == 2 && Masked) On(a, b, mask, acc)(accumulate);
    EXPECT_TRUE(Identical(acc, expected)) << size;
  }
}

TEST(Accumulators, FollowTheirFormulasToTheBit) {
  const auto sum = [](float, float a, float, float m) { return a * m; };
  // The bracketing shows at 1e20 with a mask of 0: the square overflows to infinity first, and
  // infinity times 0 is NaN. The product below applies the mask first and gives 0.
  const auto square = [](float, float a, float, float m) { return (a * a) * m; };
  const auto product = [](float, float a, float b, float m) { return (m * a) * b; };
  // Moves the mean by 0.3 of the distance: from 10 towards 20 it adds 3. The factor must equal the
  // alpha passed to the exports below.
  const auto weighted = [](float acc, float a, float, float m) { return (a - acc) * (0.3f * m); };

  ExpectAccumulator<u8, 1, false>(vyxiAdd_8u32f_C1IR, sum);
  ExpectAccumulator<u8, 1, true>(vyxiAdd_8u32f_C1IMR, sum);
  ExpectAccumulator<u16, 1, false>(vyxiAdd_16u32f_C1IR, sum);
  ExpectAccumulator<u16, 1, true>(vyxiAdd_16u32f_C1IMR, sum);
  ExpectAccumulator<float, 1, true>(vyxiAdd_32f_C1IMR, sum);

  ExpectAccumulator<u8, 1, false>(vyxiAddSquare_8u32f_C1IR, square);
  ExpectAccumulator<u8, 1, true>(vyxiAddSquare_8u32f_C1IMR, square);
  ExpectAccumulator<u16, 1, false>(vyxiAddSquare_16u32f_C1IR, square);
  ExpectAccumulator<u16, 1, true>(vyxiAddSquare_16u32f_C1IMR, square);
  ExpectAccumulator<float, 1, false>(vyxiAddSquare_32f_C1IR, square);
  ExpectAccumulator<float, 1, true>(vyxiAddSquare_32f_C1IMR, square);

  ExpectAccumulator<u8, 2, false>(vyxiAddProduct_8u32f_C1IR, product);
  ExpectAccumulator<u8, 2, true>(vyxiAddProduct_8u32f_C1IMR, product);
  ExpectAccumulator<u16, 2, false>(vyxiAddProduct_16u32f_C1IR, product);
  ExpectAccumulator<u16, 2, true>(vyxiAddProduct_16u32f_C1IMR, product);
  ExpectAccumulator<float, 2, false>(vyxiAddProduct_32f_C1IR, product);
  ExpectAccumulator<float, 2, true>(vyxiAddProduct_32f_C1IMR, product);

  ExpectAccumulator<u8, 1, false>(vyxiAddWeighted_8u32f_C1IR, weighted, 0.3f);
  ExpectAccumulator<u8, 1, true>(vyxiAddWeighted_8u32f_C1IMR, weighted, 0.3f);
  ExpectAccumulator<u16, 1, false>(vyxiAddWeighted_16u32f_C1IR, weighted, 0.3f);
  ExpectAccumulator<u16, 1, true>(vyxiAddWeighted_16u32f_C1IMR, weighted, 0.3f);
  ExpectAccumulator<float, 1, false>(vyxiAddWeighted_32f_C1IR, weighted, 0.3f);
  ExpectAccumulator<float, 1, true>(vyxiAddWeighted_32f_C1IMR, weighted, 0.3f);
}

TEST(Accumulators, WeightedAverageIntoAThirdImage) {
  const auto src = RandomImage<float>({19, 4}), mean = RandomImage<float>({19, 4});
  const Image<float> dst(src.size());
  // The separate destination comes first, because the in-place call overwrites the mean that both
  // start from.
  On(src, mean, dst)(vyxiAddWeighted_32f_C1R, 0.3f);
  On(src, mean)(vyxiAddWeighted_32f_C1IR, 0.3f);
  EXPECT_TRUE(Identical(dst, mean));
}

template <typename T>
void ExpectHistory(auto update) {
  for (const ImageSize size : kAwkwardSizes) {
    // For floats this yields negative zeros, which equal 0 and so must count as no motion.
    const auto moving =
        MakeImage<T>(size, 1, [](int, int, int) { return RandomBetween(0, 2) ? T(-0.0) : RandomValue<T>(); });
    const auto history = MakeImage<float>(size, 1, [](int x, int, int) { return x == 5 ? NAN : RandomBetween(0, 9); });
    // Stamp 10 less duration 4 puts the limit at 6: older values are cleared, and exactly 6 stays.
    // Column 5 keeps its NaN, which does not compare below 6.
    const auto expected = MakeImage<float>(size, 1, [&](int x, int y, int) {
      return moving(x, y) != 0 ? 10 : history(x, y) < 6 ? 0 : history(x, y);
    });
    On(moving, history)(update, 10.0f, 4.0f);
    EXPECT_TRUE(Identical(history, expected)) << size;
  }
}

TEST(MotionHistory, StampsAndAges) {
  ExpectHistory<u8>(vyxiUpdateMotionHistory_8u32f_C1IR);
  ExpectHistory<u16>(vyxiUpdateMotionHistory_16u32f_C1IR);
  ExpectHistory<float>(vyxiUpdateMotionHistory_32f_C1IR);
}

TEST(MotionHistory, IntegerFormsClearNegativeZeroOutsideAlignedBlocks) {
  // The offset leaves 12 bytes, or three floats, before a 32-byte boundary. That makes a head of 3
  // pixels, a block of 8 and a tail of 2.
  const auto history = FlatImage({13, 1}, -0.0f, 1, {.offset = 20});
  // The limit is 0 here and -0 is not below it, so the float form keeps every sign. It must run
  // before the integer form, which clears some of them.
  On(FlatImage({13, 1}, 0.0f), history)(vyxiUpdateMotionHistory_32f_C1IR, 1.0f, 1.0f);
  EXPECT_TRUE(Identical(history, FlatImage({13, 1}, -0.0f)));
  On(FlatImage<u8>({13, 1}, 0), history)(vyxiUpdateMotionHistory_8u32f_C1IR, 1.0f, 1.0f);
  for (int x = 0; x < 13; ++x) EXPECT_EQ(std::signbit(history(x, 0)), x >= 3 && x < 11) << x;

  // A row at an odd address has no head.
  const u8 still[9] = {};
  // Steps of 4 from an odd address never reach a 32-byte boundary. The first eight pixels
  // therefore form a block, and only the ninth is cleared as tail.
  alignas(32) u8 bytes[1 + 9 * 4];
  for (int x = 0; x < 9; ++x) WriteUnaligned(bytes + 1 + 4 * x, -0.0f);
  ASSERT_EQ(vyxiUpdateMotionHistory_8u32f_C1IR(still, 9, reinterpret_cast<float*>(bytes + 1), 36, {9, 1}, 1, 1),
            StatusOk);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(std::signbit(ReadUnaligned<float>(bytes + 1 + 4 * x)), x < 8) << x;
}

TEST(Motion, Statuses) {
  const Image<float> f({4, 2});
  const Image<u16> w({4, 2});
  const Image<u8> b({4, 2});
  const ImageSize roi = {4, 2};
  EXPECT_EQ(vyxiAbsDiff_16u_C1R(w.data(), 7, nullptr, 9, w.data(), 8, {0, 2}), StatusNullPointer);
  EXPECT_EQ(vyxiAbsDiff_16u_C1R(w.data(), 7, w.data(), 9, w.data(), 8, {0, 2}), StatusBadSize);
  // The second step is short and the first is odd. Reporting the short one shows that all lengths
  // are checked before any alignment.
  EXPECT_EQ(vyxiAbsDiff_16u_C1R(w.data(), 9, w.data(), 6, w.data(), 8, roi), StatusBadStep);
  EXPECT_EQ(vyxiAbsDiff_16u_C1R(w.data(), 8, w.data(), 9, w.data(), 8, roi), StatusMisalignedStep);
  // Three bytes per pixel make 2^32 + 2, which would wrap to 2 in 32 bits and seem to fit a step
  // of 4.
  EXPECT_EQ(vyxiAbsDiff_8u_C3R(b.data(), 4, b.data(), 4, b.data(), 4, {1431655766, 1}), StatusBadStep);

  EXPECT_EQ(vyxiAdd_16u32f_C1IMR(w.data(), 9, nullptr, 3, f.data(), 16, roi), StatusNullPointer);
  // This form reports the odd source step ahead of the short mask step; the float form below does
  // the reverse.
  EXPECT_EQ(vyxiAdd_16u32f_C1IMR(w.data(), 9, b.data(), 3, f.data(), 16, roi), StatusMisalignedStep);
  EXPECT_EQ(vyxiAdd_32f_C1IMR(f.data(), 17, b.data(), 3, f.data(), 16, roi), StatusBadStep);
  EXPECT_EQ(vyxiAdd_8u32f_C1IR(b.data(), 4, f.data(), 18, roi), StatusMisalignedStep);

  // Stamp 0 and duration -1 are out of range in both calls, but are reported only once the steps
  // are valid.
  EXPECT_EQ(vyxiUpdateMotionHistory_8u32f_C1IR(b.data(), 5, f.data(), 18, roi, 0, -1), StatusMisalignedStep);
  EXPECT_EQ(vyxiUpdateMotionHistory_8u32f_C1IR(b.data(), 5, f.data(), 16, roi, 0, -1), StatusOutOfRange);
  EXPECT_TRUE(f.IsUntouched() && w.IsUntouched() && b.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
