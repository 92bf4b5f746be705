/*
 * Compares integral images, and the standard deviations computed from them, with slow references.
 * UprightSums and TiltedSums build exact 64-bit sums of pixels or their squares, and Converted
 * adds the offset and narrows them to the type under test. The deviation tests feed such images to
 * the library through RunStdDev and check the results against Deviations, which visits the pixels
 * directly. Two tests also fix the order of float additions, and another the rounding inside the
 * deviation formulas, so those compare exactly.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

constexpr ImageSize Grown(ImageSize size, int by) { return {size.width + by, size.height + by}; }

// Exact sums, converted to T at the end; for i32 that wraps.
template <typename T>
Image<T> Converted(const Image<i64>& sums, T offset) {
  // For float the exact sum is rounded first and the offset added afterwards, which gives a second
  // rounding.
  return MakeImage<T>(sums.size(), 1, [&](int x, int y, int) { return sums(x, y) + offset; });
}

// Columns past the right edge count as zero, which the tilted recurrence needs when x equals the
// width. Negative columns are not handled, and the callers here pass none.
i64 Term(const Image<u8>& src, int x, int y, int power) {
  return x >= src.width() ? 0 : power == 1 ? src(x, y) : src(x, y) * src(x, y);
}

Image<i64> UprightSums(const Image<u8>& src, int power) {
  // Element (right, bottom) covers the pixels strictly to its left and above, so row 0 and column
  // 0 are zero and the result is one larger both ways.
  return MakeImage<i64>(Grown(src.size(), 1), 1, [&](int right, int bottom, int) {
    i64 sum = 0;
    for (int y = 0; y < bottom; ++y)
      for (int x = 0; x < right; ++x) sum += Term(src, x, y, power);
    return sum;
  });
}

Image<i64> TiltedSums(const Image<u8>& src, int power) {
  Image<i64> t(Grown(src.size(), 2));
  // The lambda reads elements of t that it filled earlier, so rows have to be filled from top to
  // bottom.
  t.Fill([&](int x, int y, int) -> i64 {
    if (y < 2) return 0;
    // The outermost columns have no neighbour on one side and take over the nearest inner element
    // of the row above.
    if (x == 0 || x == src.width() + 1) return t(x == 0 ? 1 : x - 1, y - 1);
    // The cones ending at the two upper neighbours overlap in the one two rows up, which is
    // subtracted once; the two pixels just above the element are new.
    return t(x - 1, y - 1) - t(x, y - 2) + t(x + 1, y - 1) + Term(src, x - 1, y - 2, power) +
           Term(src, x, y - 2, power);
  });
  return t;
}

template <typename Sum>
void ExpectIntegral(auto integral, auto reference, Sum offset) {
  for (const ImageSize size : kAwkwardSizes) {
    const auto src = RandomImage<u8>(size);
    // The offset's type also selects the output type, as Sum is deduced from it.
    const auto expected = Converted(reference(src, 1), offset);
    const Image<Sum> dst(expected.size());
    On(src, dst)(integral, offset);
    EXPECT_TRUE(Identical(dst, expected)) << size;
  }
}

template <typename Sum, typename Square>
void ExpectSqrIntegral(auto integral, auto reference, Sum offset, Square squareOffset) {
  for (const ImageSize size : kAwkwardSizes) {
    const auto src = RandomImage<u8>(size);
    const auto expected = Converted(reference(src, 1), offset);
    const Image<Sum> dst(expected.size());
    const Image<Square> squares(expected.size());
    On(src, dst, squares)(integral, offset, squareOffset);
    EXPECT_TRUE(Identical(dst, expected)) << size;
    EXPECT_TRUE(Identical(squares, Converted(reference(src, 2), squareOffset))) << size;
  }
}

// Sums above 1000 pass the top of the range: 1001 comes out as the lowest i32.
constexpr i32 kAboutToWrap = kHighest<i32> - 1000;

TEST(Integral, UprightImagesHoldTheSums) {
  ExpectIntegral(vyxiIntegral_8u32s_C1R, UprightSums, kAboutToWrap);
  ExpectIntegral(vyxiIntegral_8u32f_C1R, UprightSums, -2.5f);
  ExpectSqrIntegral(vyxiSqrIntegral_8u32f64f_C1R, UprightSums, 0.5f, -7.25);
  ExpectSqrIntegral(vyxiSqrIntegral_8u32s64f_C1R, UprightSums, -3, 0.5);
  ExpectSqrIntegral(vyxiSqrIntegral_8u32s_C1R, UprightSums, 5, kAboutToWrap);
}

TEST(Integral, TiltedImagesFollowTheRecurrence) {
  ExpectIntegral(vyxiTiltedIntegral_8u32s_C1R, TiltedSums, kAboutToWrap);
  ExpectIntegral(vyxiTiltedIntegral_8u32f_C1R, TiltedSums, -2.5f);
  ExpectSqrIntegral(vyxiTiltedSqrIntegral_8u32f64f_C1R, TiltedSums, 0.5f, -7.25);
  ExpectSqrIntegral(vyxiTiltedSqrIntegral_8u32s64f_C1R, TiltedSums, -3, 0.5);
  ExpectSqrIntegral(vyxiTiltedSqrIntegral_8u32s_C1R, TiltedSums, 5, kAboutToWrap);
}

TEST(Integral, FloatPixelsAreSummedInFours) {
  for (const ImageSize size : kAwkwardSizes) {
    const auto src = RandomImage<float>(size);
    const auto expected = FlatImage(Grown(size, 1), 0.0f);
    for (int y = 0; y < size.height; ++y) {
      float carry = 0;
      for (int x = 0; x < size.width; ++x) {
        // Float addition is not associative, so the brackets below must be kept for the exact
        // comparison to hold.
        const float* a = &src(x / 4 * 4, y);
        // Pixels after the last whole group of four are added singly: in a row of 7, pixels 4 to
        // 6.
        const bool grouped = x < size.width / 4 * 4;
        const float part = !grouped     ? src(x, y)
                           : x % 4 == 0 ? a[0]
                           : x % 4 == 1 ? a[1] + a[0]
                           : x % 4 == 2 ? (a[2] + a[1]) + a[0]
                                        : (a[3] + a[2]) + (a[1] + a[0]);
        expected(x + 1, y + 1) = (carry + part) + expected(x + 1, y);
        // The carry moves on after a whole group or a single leftover pixel. Inside a group it
        // stays put, since part already starts again from the group's first pixel.
        if (!grouped || x % 4 == 3) carry += part;
      }
    }
    const Image<float> dst(expected.size());
    On(src, dst)(vyxiIntegral_32f_C1R);
    EXPECT_TRUE(Identical(dst, expected)) << size;
  }
}

TEST(Integral, LongByteRowsRoundOncePerEightPixels) {
  const auto src = FlatImage<u8>({80003, 1}, 255);
  const Image<float> dst(Grown(src.size(), 1));
  On(src, dst)(vyxiIntegral_8u32f_C1R, 0.0f);
  EXPECT_EQ(dst(80000, 1), 255.0f * 80000);  // a pixel at a time, every sum past 2^24 would round up
  // The three leftover pixels are added one by one, and 20400000 grows to 20400256, 20400512 and
  // 20400768, where the exact sum would be 20400765.
  EXPECT_EQ(dst(80003, 1), 255.0f * 80000 + 255 + 255 + 255);
}

// The deviation of the pixels that covers(dx, dy) selects around each position.
Image<double> Deviations(const Image<u8>& src, ImageSize roi, ImagePoint origin, auto covers) {
  return MakeImage<double>(roi, 1, [&](int px, int py, int) {
    double n = 0, sum = 0, squares = 0;
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x)
        if (covers(x - px - origin.x, y - py - origin.y)) n += 1, sum += src(x, y), squares += src(x, y) * src(x, y);
    return std::sqrt(squares / n - sum * sum / (n * n));
  });
}

template <typename Sum, typename Square, typename Out>
Image<Out> RunStdDev(auto function, const Image<Sum>& sums, const Image<Square>& squares, int column, ImageSize roi,
                     ImageRect rect, auto... scaleFactor) {
  Image<Out> dst(roi);
  // Reading starts at the given column of row 0 in both images, which leaves room on the left for
  // tilted windows; the steps still describe whole rows.
  EXPECT_EQ(function(&sums(column, 0), sums.step(), &squares(column, 0), squares.step(), dst.data(), dst.step(), roi,
                     rect, scaleFactor...),
            StatusOk);
  return dst;
}

TEST(RectStdDev, MatchesThePixelsInsideTheWindow) {
  for (const int width : {1, 4, 7, 13}) {
    const ImageSize roi = {width, 3};
    const ImageRect rect = {1, 2, 4, 3};
    const auto expectAll = [&](const Image<u8>& src, auto integrate, int column, const Image<double>& exact,
                               auto ofFloats, auto ofInts, auto scaled) {
      const auto sums = integrate(src, 1), squares = integrate(src, 2);
      // The same squares serve as double here and, further down, as i32 with an offset near the
      // limit. The offset cancels in the difference of corners, even after wrapping.
      const auto wide = Converted(squares, 0.0);
      EXPECT_TRUE(
          Near(RunStdDev<float, double, float>(ofFloats, Converted(sums, 0.0f), wide, column, roi, rect), exact, 1e-4));
      EXPECT_TRUE(Near(RunStdDev<i32, double, float>(ofInts, Converted(sums, kAboutToWrap), wide, column, roi, rect),
                       exact, 1e-3));
      // The scaled result is the deviation times 2 to the power of -scaleFactor, so -3 multiplies
      // it by 8. Rounding to an integer accounts for 0.5 of the tolerance.
      for (const int scaleFactor : {-3, 0, 2})
        EXPECT_TRUE(
            Near(RunStdDev<i32, i32, i32>(scaled, Converted(sums, 0), Converted(squares, kAboutToWrap), column, roi,
                                          rect, scaleFactor),
                 MakeImage<double>(roi, 1, [&](int x, int y, int) { return std::ldexp(exact(x, y), -scaleFactor); }),
                 0.505));
    };

    // Just large enough: the last window ends at column (width - 1) + 1 + 4 and row 2 + 2 + 3 = 7.
    const auto small = RandomImage<u8>({width + 4, 7});
    expectAll(small, UprightSums, 0,
              Deviations(small, roi, {1, 2}, [](int x, int y) { return x >= 0 && x < 4 && y >= 0 && y < 3; }),
              vyxiRectStdDev_32f_C1R, vyxiRectStdDev_32s32f_C1R, vyxiRectStdDev_32s_C1RSfs);

    // The top corner is element (6 + x - y, x + y) = (5, 3); the window starts with pixels 4 and 5 of source row 3.
    const auto large = RandomImage<u8>({width + 10, 11});
    expectAll(large, TiltedSums, 6,
              Deviations(large, roi, {4, 3},
                         [](int x, int y) { return x + y >= 0 && x + y < 8 && y - x >= -1 && y - x < 5; }),
              vyxiTiltedRectStdDev_32f_C1R, vyxiTiltedRectStdDev_32s32f_C1R, vyxiTiltedRectStdDev_32s_C1RSfs);
  }
}

TEST(RectStdDev, EachFormRoundsInItsOwnPlaces) {
  // Only the last corner is not zero, so the window's sums are exactly s and q.
  for (int round = 0; round < 200; ++round) {
    // With q close to s * s / 15 the upright mean square and squared mean nearly cancel, so a
    // different rounding shows. The difference can fall below zero, which is why the roots clamp
    // it. The largest q still fits in i32.
    const i32 s = RandomBetween(1000, 1 << 16), q = s / 15 * s + RandomBetween(0, 1 << 16);
    // The unnamed arguments carry types only; their values are not used.
    const auto run = [&]<typename Sum, typename Square, typename Out>(auto function, bool tilted, Sum, Square, Out,
                                                                      auto... sf) {
      const auto sums = FlatImage<Sum>({16, 9}, 0);
      const auto squares = FlatImage<Square>({16, 9}, 0);
      // The last corner of a 5 by 3 window read from column 4 is (9, 3); tilted, it is (4 + 5 - 3,
      // 5 + 3) = (6, 8).
      sums(tilted ? 6 : 9, tilted ? 8 : 3) = s;
      squares(tilted ? 6 : 9, tilted ? 8 : 3) = q;
      return RunStdDev<Sum, Square, Out>(function, sums, squares, 4, {1, 1}, {0, 0, 5, 3}, sf...)(0, 0);
    };
    const auto root = [](auto mean, auto meanSquare) {
      // The subtraction runs in the type of the arguments, and its result is narrowed to float
      // before the root. Passing doubles or floats therefore chooses where precision is lost.
      return std::sqrt(std::max(0.0f, static_cast<float>(meanSquare - mean * mean)));
    };
    // An upright window has 15 pixels and a tilted one 30. Multiplying by a float reciprocal can
    // differ from dividing in the last bit.
    const float fs = s, fq = q, m = fs * (1.0f / 15), t = fs * (1.0f / 30);

    EXPECT_EQ(run(vyxiRectStdDev_32f_C1R, false, 0.0f, 0.0, 0.0f), root(s * (1.0 / 15), q * (1.0 / 15)));
    EXPECT_EQ(run(vyxiRectStdDev_32s32f_C1R, false, 0, 0.0, 0.0f), root(fs / 15, fq / 15));
    // A scale factor of -19 exposes the fraction bits of the root. This form takes the root in
    // double, the tilted one below in float.
    EXPECT_EQ(run(vyxiRectStdDev_32s_C1RSfs, false, 0, 0, 0, -19),
              static_cast<i32>(std::sqrt(std::max<double>(0, fq * (1.0f / 15) - m * m)) * 0x1p19 + 0.5));
    EXPECT_EQ(run(vyxiTiltedRectStdDev_32f_C1R, true, 0.0f, 0.0, 0.0f), root(s * (1.0 / 30), q * (1.0 / 30)));
    EXPECT_EQ(run(vyxiTiltedRectStdDev_32s32f_C1R, true, 0, 0.0, 0.0f), root(double{t}, q * (1.0 / 30)));
    EXPECT_EQ(run(vyxiTiltedRectStdDev_32s_C1RSfs, true, 0, 0, 0, -19),
              static_cast<i32>(root(double{t}, double{fq * (1.0f / 30)}) * 0x1p19 + 0.5));
  }
}

TEST(Integral, Statuses) {
  const Array<u8> b(1);
  const Array<i32> i(1);
  const Array<double> d(1);
  const Array<float> f(1);
  EXPECT_EQ(vyxiSqrIntegral_8u32s64f_C1R(b.data(), 0, i.data(), 0, nullptr, 0, {0, 1}, 0, 0), StatusNullPointer);
  EXPECT_EQ(vyxiSqrIntegral_8u32s64f_C1R(b.data(), 0, i.data(), 0, d.data(), 0, {0, 1}, 0, 0), StatusBadSize);
  // Three elements need 12 and 24 bytes. The 13 is misaligned and the 16 too short, and the short
  // step is reported first.
  EXPECT_EQ(vyxiSqrIntegral_8u32s64f_C1R(b.data(), 2, i.data(), 13, d.data(), 16, {2, 1}, 0, 0), StatusBadStep);
  EXPECT_EQ(vyxiSqrIntegral_8u32s64f_C1R(b.data(), 2, i.data(), 12, d.data(), 28, {2, 1}, 0, 0), StatusMisalignedStep);
  // A tilted row has two extra elements, so two pixels need 16 bytes.
  EXPECT_EQ(vyxiTiltedIntegral_8u32s_C1R(b.data(), 2, i.data(), 12, {2, 1}, 0), StatusBadStep);
  // The row needs 2^32 + 4 bytes, which would look like 4 if computed in 32 bits.
  EXPECT_EQ(vyxiIntegral_8u32s_C1R(b.data(), 1 << 30, i.data(), 4, {1 << 30, 1}, 0), StatusBadStep);

  // The window needs 3 + 0 + 1 = 4 elements, or 16 bytes. Its zero width is reported only once the
  // steps are right, in the third call.
  EXPECT_EQ(vyxiRectStdDev_32s32f_C1R(i.data(), 12, d.data(), 32, f.data(), 4, {1, 1}, {3, 0, 0, 1}), StatusBadStep);
  EXPECT_EQ(vyxiRectStdDev_32s32f_C1R(i.data(), 16, d.data(), 36, f.data(), 4, {1, 1}, {3, 0, 0, 1}),
            StatusMisalignedStep);
  EXPECT_EQ(vyxiRectStdDev_32s32f_C1R(i.data(), 16, d.data(), 32, f.data(), 4, {1, 1}, {3, 0, 0, 1}), StatusBadSize);
  EXPECT_EQ(vyxiTiltedRectStdDev_32s32f_C1R(i.data(), 16, d.data(), 32, f.data(), 4, {1, 1}, {1, 1, 1, 2}),
            StatusBadStep);
  EXPECT_TRUE(i.IsUntouched() && d.IsUntouched() && f.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
