/*
 * Checks the conversion of three-channel pixels to one gray value by their largest magnitude, a
 * mean or sum, or a root mean square. One function computes the expected value per pixel and
 * reproduces the rounding that belongs to each element type. The tests run the conversion into
 * separate memory, over its own source and between images that partly overlap, where the result
 * depends on pixels being taken strictly in order. Worked values cover the 16-bit mean, NaN and
 * negative zero.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
Status ToGray(const Image<T>& src, T* dst, int dstStep, NormType norm) {
  const auto exports = std::make_tuple(vyxiGradientColorToGray_8u_C3C1R, vyxiGradientColorToGray_16u_C3C1R,
                                       vyxiGradientColorToGray_32f_C3C1R);
  // Half the element size picks the export: 1 / 2 = 0 for bytes, 2 / 2 = 1 for 16 bits and 4 / 2 =
  // 2 for floats. A wrong index would not compile, as the pointer types would not match.
  return std::get<sizeof(T) / 2>(exports)(src.data(), src.step(), dst, dstStep, src.size(), norm);
}

template <typename T>
double Norm(T c0, T c1, T c2, NormType norm) {
  const double a = std::abs(double(c0)), b = std::abs(double(c1)), c = std::abs(double(c2));
  if (norm == NormInf) return std::max({a, b, c});
  // The mean of the squares, not their sum, so a gray pixel keeps its value: three channels of 90
  // give 90.
  if (norm == NormL2) return std::sqrt((a * a + b * b + c * c) / 3);
  // A third of a whole number is never halfway between two others, so the way ties are rounded
  // does not matter.
  if (kIs<T, u8>) return std::round((a + b + c) / 3);
  // The third is taken as 5461 / 16384, slightly too small, with half a unit added before the cut.
  // Large sums therefore fall short of the true mean.
  if (kIs<T, u16>) return std::floor(((a + b + c) * 5461 + 8192) / 16384);
  // Floats get the plain sum, not divided by three, added from left to right in single precision.
  return (float(a) + float(b)) + float(c);
}

template <typename T>
class ColorToGray : public testing::Test {};
using Types = testing::Types<u8, u16, float>;
TYPED_TEST_SUITE(ColorToGray, Types, );

TYPED_TEST(ColorToGray, TakesEachPixelsNormAlsoOverItsSource) {
  using T = TypeParam;
  auto widths = kAwkwardLengths;
  widths.insert(widths.end(), {256, 257, 600});
  for (const auto& [width, norm] : Combine(widths, List<NormType>(NormInf, NormL1, NormL2))) {
    const auto src = RandomImage<T>({width, 3}, 3);
    const auto expected = MakeImage<double>(src.size(), 1, [&, norm = norm](int x, int y, int) {
      return Norm(src(x, y, 0), src(x, y, 1), src(x, y, 2), norm);
    });
    // The largest value and the L1 results are exact. The root may be off by the rounding to a
    // whole number and a little more.
    const double tolerance = norm != NormL2 ? 0 : kIs<T, float> ? 0.001 : kIs<T, u8> ? 0.5001 : 0.53;

    const Image<T> dst(src.size());
    ASSERT_EQ(ToGray(src, dst.data(), dst.step(), norm), StatusOk);
    ASSERT_TRUE(Near(dst, expected, tolerance)) << "width " << width << ", norm " << norm;

    // The gray rows are written over the colour rows with the same step, so this has to follow all
    // other uses of src.
    ASSERT_EQ(ToGray(src, src.data(), src.step(), norm), StatusOk);
    // A row now begins with its gray values packed one per element. Reading through src(x, y)
    // would still step three elements per pixel, hence the raw row access.
    dst.Fill([&](int x, int y, int) { return src.rows()[y][x]; });
    ASSERT_TRUE(Near(dst, expected, tolerance)) << "in place, width " << width << ", norm " << norm;
  }
}

// Images that share memory, in elements: a pixel's result may become part of a later pixel, and a destination that
// trails its source overwrites only what has been read.
struct Overlap {
  int width, height, src, srcStep, dst, dstStep;
};

TYPED_TEST(ColorToGray, OverlappingImagesTakeOnePixelAtATime) {
  using T = TypeParam;
  const std::vector<Overlap> cases = {
      {2, 1, 0, 16, 3, 16},      // the second pixel starts under the first one's result
      {17, 3, 0, 56, 1, 56},     // one element ahead, on every row
      {40, 2, 0, 125, 60, 125},  // the second half of each row over the first
      {17, 3, 0, 56, 61, 56},    // each row over the next one's source
      {17, 3, 0, 51, 0, 60},     // the same start, with a destination step that gains on the source
      {17, 3, 4, 56, 0, 50},     // trailing
      {17, 3, 0, 56, 5, 51},     // ahead, but falling behind
  };
  for (const auto& [c, norm] : Combine(cases, List<NormType>(NormInf, NormL1))) {
    // The end of whichever image reaches further, so that one array holds both.
    const i64 end =
        std::max(c.src + i64{c.height - 1} * c.srcStep + 3 * c.width, c.dst + i64{c.height - 1} * c.dstStep + c.width);
    Array<T> memory(end);
    for (T& value : memory) value = RandomValue<T>();
    std::vector<T> expected = memory.values();
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // Reads from the array that is being written, so earlier results count as input. In the
        // first case the result of pixel 0 goes to element 3, which is the first channel of pixel
        // 1.
        const T* const pixel = &expected[c.src + y * c.srcStep + 3 * x];
        expected[c.dst + y * c.dstStep + x] = static_cast<T>(Norm(pixel[0], pixel[1], pixel[2], norm));
      }
    }

    const auto exports = std::make_tuple(vyxiGradientColorToGray_8u_C3C1R, vyxiGradientColorToGray_16u_C3C1R,
                                         vyxiGradientColorToGray_32f_C3C1R);
    ASSERT_EQ(std::get<sizeof(T) / 2>(exports)(memory.data() + c.src, c.srcStep * kSizeOf<T>, memory.data() + c.dst,
                                               c.dstStep * kSizeOf<T>, {c.width, c.height}, norm),
              StatusOk);
    // Compares the whole array, including the gaps between rows, so a stray write shows up as
    // well.
    ASSERT_EQ(memory.values(), expected) << "width " << c.width << ", source " << c.src << " step " << c.srcStep
                                         << ", destination " << c.dst << " step " << c.dstStep << ", norm " << norm;
  }
}

TEST(ColorToGray, MeanOfSixteenBitsMatchesItsWorkedValues) {
  // Channel sums of 196605, 8195 and 8192, whose thirds round to 65535, 2732 and 2731.
  const std::vector<u16> pixels = {65535, 65535, 65535, 2732, 2732, 2731, 2731, 2731, 2730};
  const auto src = MakeImage<u16>({3, 1}, 3, [&](int x, int, int c) { return pixels[3 * x + c]; });
  const Image<u16> dst(src.size());
  ASSERT_EQ(ToGray(src, dst.data(), dst.step(), NormL1), StatusOk);
  // For the first sum, (196605 * 5461 + 8192) / 16384 is about 65531.5, cut to 65531. The second
  // ends one short of 2732 * 16384 and is cut to 2731; the third is exactly 2731.
  EXPECT_TRUE(Identical(dst, ImageOf<u16>({3, 1}, {65531, 2731, 2731})));
}

TEST(ColorToGray, LargestFloatKeepsTheFirstChannelUnlessAnotherIsGreater) {
  const std::vector<float> pixels = {-0.0f, 0, 0, NAN, 1, 2, 1, NAN, -2, -3, 2, NAN};
  const auto src = MakeImage<float>({4, 1}, 3, [&](int x, int, int c) { return pixels[3 * x + c]; });
  const Image<float> dst(src.size());
  ASSERT_EQ(ToGray(src, dst.data(), dst.step(), NormInf), StatusOk);
  // No comparison with NaN is true, so a NaN in the first channel stays and one further on is
  // passed over: 1, NaN, -2 gives 2. Zero is not greater than -0, which is kept too.
  EXPECT_TRUE(Identical(dst, ImageOf<float>({4, 1}, {-0.0f, NAN, 2, 3})));
}

// By default two pixels with the tightest steps allowed: 2 * 3 * 2 = 12 bytes of source and 2 * 2
// = 4 of destination. The huge width in the table makes a source row of 6 * (2^30 + 1) bytes,
// which is negative in 32 signed bits and would seem to fit any step.
struct Call {
  const u16* src;
  u16* dst;
  int srcStep = 12, dstStep = 4;
  ImageSize roi = {2, 1};
  NormType norm = NormL1;

  Status operator()() const { return vyxiGradientColorToGray_16u_C3C1R(src, srcStep, dst, dstStep, roi, norm); }
};

TEST(ColorToGray, RefusesBadArgumentsInOrder) {
  const Array<u16> src(6), dst(2);
  ExpectStatusesInOrder<Call>(
      {src.data(), dst.data()},
      {{"no source", [](Call& c) { c.src = nullptr; }, StatusNullPointer},
       {"no destination", [](Call& c) { c.dst = nullptr; }, StatusNullPointer},
       {"no rows", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
       {"a row whose bytes wrap in 32 bits", [](Call& c) { c.roi.width = (1 << 30) + 1; }, StatusBadStep},
       {"a short source step", [](Call& c) { c.srcStep = 10; }, StatusBadStep},
       {"a short destination step", [](Call& c) { c.dstStep = 2; }, StatusBadStep},
       {"an odd step", [](Call& c) { c.srcStep = 13; }, StatusMisalignedStep},
       {"a negative norm", [](Call& c) { c.norm = -1; }, StatusBadArgument}});
  EXPECT_TRUE(dst.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
