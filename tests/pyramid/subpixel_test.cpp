/*
 * Compares subpixel copies and line sampling with plain reference implementations. Form binds a
 * pixel format to its two exports and holds the reference blend, which repeats the library's
 * rounding because results are compared pixel by pixel. One typed test covers shifted copies and
 * another covers windows hanging over the image edge. Separate tests take extreme coordinates,
 * statuses and SampleLine.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename Source, typename Destination, auto Shifted, auto Windowed>
struct Form {
  using Src = Source;
  using Dst = Destination;
  // Only 8u to 16u takes a scale factor. 8-bit sources with integer results are blended in fixed
  // point, the other formats in float.
  static constexpr bool kScales = kIs<Src, u8> && kIs<Dst, u16>, kFixed = kIs<Src, u8> && !kIs<Dst, float>;

  // The scale goes last, and is dropped for exports that have no such parameter.
  static Status Call(auto function, int scale, auto... arguments) {
    if constexpr (kScales) {
      return function(arguments..., scale);
    } else {
      return function(arguments...);
    }
  }
  static Status Shift(int scale, auto... arguments) { return Call(Shifted, scale, arguments...); }
  static Status Window(int scale, auto... arguments) { return Call(Windowed, scale, arguments...); }
  // Mixes ordinary scales with both ends of int to exercise saturation and shift limits. Formats
  // without a scale get 0, which leaves the reference result unscaled.
  static int AnyScale() {
    return kScales ? List(0, -7, -8, 3, -9, -14, -20, 18, kLowest<int>, kHighest<int>)[RandomBetween(0, 9)] : 0;
  }

  // From pixel (x, y). An axis that is not blended takes that pixel alone.
  static double Bilinear(const Image<Src>& s, int x, int y, float fx, float fy, bool blendX, bool blendY, int scale) {
    if constexpr (kFixed) {
      // Fractions become 14-bit integers, where 16384 stands for 1. An unblended axis gets 0.
      const int a = blendX ? int(fx * 16384 + 0.5f) : 0, b = blendY ? int(fy * 16384 + 0.5f) : 0;
      int w[4] = {(16384 - a) * (16384 - b) >> 14, (16384 - a) * b >> 14, a * (16384 - b) >> 14, a * b >> 14};
      // Truncation can leave the weights short of 16384, so each gains 1 and the largest gives
      // back the excess. For fractions of one half the weights are 4096, then 4097, and the first
      // drops by 4 to 4093, making the sum exact. With one axis blended the sum is already exact.
      if (blendX && blendY) {
        for (int& weight : w) ++weight;
        *std::max_element(w, w + 4) -= w[0] + w[1] + w[2] + w[3] - 16384;
      }
      const int sum =
          w[0] * s(x, y) + w[1] * s(x, y + blendY) + w[2] * s(x + blendX, y) + w[3] * s(x + blendX, y + blendY);
      // Removes the 14 fraction bits and divides by 2^scale, rounding halves up and capping at the
      // largest pixel. At scale -9 a flat 200 becomes 102400 and is cut to 65535. Clamping first
      // keeps the negation of the lowest int from overflowing.
      return std::min<double>(std::floor(std::ldexp(sum, -14 - std::clamp(scale, -99, 99)) + 0.5), kHighest<Dst>);
    }
    float v = s(x, y);
    if (blendX && blendY) {
      // The grouping matters: another order of the same products can round differently in float.
      v = (v * ((1 - fy) * (1 - fx)) + s(x + 1, y) * ((1 - fy) * fx)) +
          (s(x, y + 1) * (fy * (1 - fx)) + s(x + 1, y + 1) * (fy * fx));
    } else if (blendX || blendY) {
      v = v * (1 - (blendX ? fx : fy)) + s(x + blendX, y + blendY) * (blendX ? fx : fy);
    }
    // Of the integer results only 16u gets here. It is rounded to nearest when rows are blended
    // and truncated otherwise.
    return kIs<Dst, float> ? v : blendY ? std::nearbyint(v) : std::trunc(v);
  }
};

struct Form8u : Form<u8, u8, vyxiCopySubpix_8u_C1R, vyxiCopySubpixIntersect_8u_C1R> {};
struct Form8u16u : Form<u8, u16, vyxiCopySubpix_8u16u_C1R_Sfs, vyxiCopySubpixIntersect_8u16u_C1R_Sfs> {};
struct Form8u32f : Form<u8, float, vyxiCopySubpix_8u32f_C1R, vyxiCopySubpixIntersect_8u32f_C1R> {};
struct Form16u : Form<u16, u16, vyxiCopySubpix_16u_C1R, vyxiCopySubpixIntersect_16u_C1R> {};
struct Form16u32f : Form<u16, float, vyxiCopySubpix_16u32f_C1R, vyxiCopySubpixIntersect_16u32f_C1R> {};
struct Form32f : Form<float, float, vyxiCopySubpix_32f_C1R, vyxiCopySubpixIntersect_32f_C1R> {};

template <typename>
class Subpixel : public testing::Test {};
using Forms = testing::Types<Form8u, Form8u16u, Form8u32f, Form16u, Form16u32f, Form32f>;
TYPED_TEST_SUITE(Subpixel, Forms);

TYPED_TEST(Subpixel, ShiftedCopyMatchesTheReference) {
  using Src = typename TypeParam::Src;
  using Dst = typename TypeParam::Dst;
  struct Shift {
    float dx, dy, fx, fy;
  };
  // Each entry pairs the shift passed in with the fractions expected from it. Whole parts are
  // ignored, so 3 acts as 0 and -0.25 as 0.75. For -1e-8 the fraction is so near 1 that float
  // rounds it to 1, and NaN and 1e30 count as 0.
  const std::vector<Shift> shifts = {{0.3f, 0.6f, 0.3f, 0.6f}, {3, 0, 0, 0},       {-0.25f, 7.5f, 0.75f, 0.5f},
                                     {-1e-8f, 0.5f, 1, 0.5f},  {NAN, 1e30f, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}};
  std::vector<ImageSize> sizes = kAwkwardSizes;
  // These sizes sit on either side of the limits at 64, 128 and 4 used in `ratio` below.
  sizes.insert(sizes.end(), {{64, 64}, {3, 65}, {128, 3}, {128, 4}, {129, 4}});
  for (const auto& [size, shift] : Combine(sizes, shifts)) {
    // Blending reads one column and one row beyond the copied area.
    const auto src = RandomImage<Src>({size.width + 1, size.height + 1});
    const Image<Dst> dst(size);
    const int scale = TypeParam::AnyScale();
    ASSERT_EQ(TypeParam::Shift(scale, src.data(), src.step(), dst.data(), dst.step(), size, shift.dx, shift.dy),
              StatusOk);

    // Float results use a tiny minimum fraction instead of zero, which also keeps the division by
    // fy below finite.
    const float fx = std::max(shift.fx, kIs<Dst, float> ? 1e-6f : 0);
    const float fy = std::max(shift.fy, kIs<Src, float> ? 1e-6f : kIs<Dst, float> ? 1e-9f : 0);
    // Tells when odd rows are computed through a ratio. For instance 128x4 with a 16u source and
    // float result qualifies, while 128x3 and 129x4 do not.
    const bool ratio = kIs<Src, float> ? std::max(size.width, size.height) <= 64
                                       : kIs<Dst, float> && (size.width > 128 ? kIs<Src, u8> : size.height >= 4);
    const auto expected = MakeImage<Dst>(size, 1, [&](int x, int y, int) -> double {
      // The row's share is already multiplied by fy, so scaling it by (1 - fy) / fy turns it into
      // the upper row's share. This equals the plain blend except in float rounding, which the
      // reference has to reproduce.
      const auto lower = [&](int row) { return src(x, row) * (fy * (1 - fx)) + src(x + 1, row) * (fy * fx); };
      if (ratio && y % 2 == 1) return lower(y + 1) + lower(y) * ((1 - fy) / fy);
      return TypeParam::Bilinear(src, x, y, fx, fy, true, true, scale);
    });
    EXPECT_TRUE(Identical(dst, expected)) << size << ", shift " << shift.dx << ", " << shift.dy << ", scale " << scale;
  }
}

TYPED_TEST(Subpixel, WindowMatchesTheReferenceInsideAndOutside) {
  using Dst = typename TypeParam::Dst;
  for (const auto& [from, to] : Combine(kAwkwardSizes, kAwkwardSizes)) {
    const auto src = RandomImage<typename TypeParam::Src>(from);
    const Image<Dst> dst(to);
    // Corners are multiples of 1/64, so their fractions are exact in float. The range runs from
    // windows wholly left of the image to ones wholly right of it.
    const float x0 = float(RandomBetween(-64 * to.width - 99, 64 * from.width + 99)) / 64;
    const float y0 = float(RandomBetween(-64 * to.height - 99, 64 * from.height + 99)) / 64;
    // The export takes the centre of the window, half of (size - 1) from its corner. A width of 3
    // puts it at x0 + 1.
    const ImagePoint32f centre = {x0 + 0.5f * float(to.width - 1), y0 + 0.5f * float(to.height - 1)};
    const int scale = TypeParam::AnyScale();
    ImagePoint min{}, max{};
    ASSERT_EQ(TypeParam::Window(scale, src.data(), src.step(), from, dst.data(), dst.step(), to, centre, &min, &max),
              StatusOk);

    const auto expected = MakeImage<Dst>(to, 1, [&, image = from](int j, int i, int) {
      const int x = j + int(std::floor(x0)), y = i + int(std::floor(y0));
      // A pixel is inside only if its right or lower neighbour exists too, so the last column and
      // row already count as outside. There the nearest edge pixel is used unblended on that axis.
      const bool insideX = x >= 0 && x + 1 < image.width, insideY = y >= 0 && y + 1 < image.height;
      // min and max must bound exactly the inside pixels of each axis. An axis with none has max
      // below min.
      EXPECT_TRUE(insideX == (min.x <= j && j <= max.x) && insideY == (min.y <= i && i <= max.y));
      return TypeParam::Bilinear(src, std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1),
                                 x0 - std::floor(x0), y0 - std::floor(y0), insideX, insideY, scale);
    });
    EXPECT_TRUE(Identical(dst, expected)) << to << " of " << from << " at " << x0 << ", " << y0;
  }
}

TEST(SubpixelWindow, WildCoordinatesLieOutsideOnTheirSide) {
  const auto src = ImageOf<u8>({2, 2}, {1, 2, 3, 4});
  // Far right repeats the top right pixel, 2, with an empty range starting at 0. Far left repeats
  // the top left one, 1, with the range starting at 3, past the three columns. NaN is treated as
  // far left.
  for (const auto& [x, first, value] : {std::tuple(3e9f, 0, 2), {INFINITY, 0, 2}, {-1e30f, 3, 1}, {NAN, 3, 1}}) {
    const Image<u8> dst({3, 1});
    ImagePoint min{}, max{};
    vyxiCopySubpixIntersect_8u_C1R(src.data(), src.step(), src.size(), dst.data(), dst.step(), dst.size(), {x, 0}, &min,
                                   &max);
    EXPECT_EQ(std::pair(min.x, max.x), std::pair(first, first - 1)) << x;
    EXPECT_TRUE(Identical(dst, FlatImage<u8>({3, 1}, value))) << x;
  }
}

TEST(SubpixelWindow, ACornerThatRoundsUpGivesNoNegativeWeight) {
  // Only column 256 is bright. Column 257 gives it a right neighbour, so it still counts as
  // inside.
  const auto src = MakeImage<u16>({258, 2}, 1, [](int x, int, int) { return x == 256 ? 65000 : 0; });
  u16 pixel = 0;
  ImagePoint min{}, max{};
  // This is the largest float below 256. Blending columns 255 and 256 by its exact fraction would
  // give about 64999.01, so 65000 means column 256 was taken whole.
  vyxiCopySubpixIntersect_16u_C1R(src.data(), src.step(), src.size(), &pixel, 2, {1, 1}, {255.99998f, 0}, &min, &max);
  EXPECT_EQ(pixel, 65000);
}

TEST(SubpixelWindow, Statuses) {
  struct Call {
    const u16* src;
    float* dst;
    ImagePoint* bounds;
    ImageSize to = {2, 2};
    int srcStep = 8, dstStep = 8;
    Status operator()() const {
      return vyxiCopySubpixIntersect_16u32f_C1R(src, srcStep, {4, 4}, dst, dstStep, to, {1, 1}, bounds, bounds);
    }
  };
  const Array<u16> src(16);
  const Array<float> dst(4);
  const Array<ImagePoint> bounds(1);
  // A source row needs 4 * 2 = 8 bytes, so 6 is too short. A destination step of 10 is long enough
  // for two floats but not a multiple of 4.
  ExpectStatusesInOrder<Call>({src.data(), dst.data(), bounds.data()},
                              {{"bounds", [](Call& c) { c.bounds = nullptr; }, StatusNullPointer},
                               {"size", [](Call& c) { c.to.height = 0; }, StatusBadSize},
                               {"short step", [](Call& c) { c.srcStep = 6; }, StatusBadStep},
                               {"odd step", [](Call& c) { c.dstStep = 10; }, StatusMisalignedStep}});
  EXPECT_TRUE(dst.IsUntouched() && bounds.IsUntouched());
}

template <typename T>
void ExpectLines(auto sample, int channels) {
  const auto src = RandomImage<T>({9, 7}, channels);
  for (int trial = 0; trial < 100; ++trial) {
    const ImagePoint a = {RandomBetween(0, 8), RandomBetween(0, 6)}, b = {RandomBetween(0, 8), RandomBetween(0, 6)};
    // A line takes one sample per pixel of its longer axis, both ends included.
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    const Image<T> line({n + 1, 1}, channels);
    ASSERT_EQ(sample(src.data(), src.step(), src.size(), line.data(), a, b), StatusOk);
    const auto along = [&](int from, int to, int k) {
      // The factor just below 1 pulls exact halves toward the start: halfway from 0 to 1 gives
      // 0.49995, which rounds to 0. Over at most 8 pixels it shifts a position by no more than
      // 0.0008, so other roundings stay put. The max avoids 0 / 0 when both ends coincide.
      return from + int(std::round(0.9999 * (to - from) * k / std::max(n, 1)));
    };
    EXPECT_TRUE(Identical(line, MakeImage<T>(line.size(), channels, [&](int k, int, int c) {
                            return src(along(a.x, b.x, k), along(a.y, b.y, k), c);
                          })));
  }
  const Array<T> untouched(30);
  for (const ImagePoint outside : {ImagePoint{-1, 0}, {0, -1}, {9, 0}, {0, 7}}) {
    EXPECT_EQ(sample(src.data(), src.step(), src.size(), untouched.data(), {0, 0}, outside), StatusOutOfRange);
    // Nine pixels need at least 9 bytes in every format, so a step of 8 is always short. These
    // calls show that null is reported before the step, and the step before the range.
    EXPECT_EQ(sample(src.data(), 8, src.size(), untouched.data(), outside, {0, 0}), StatusBadStep);
    EXPECT_EQ(sample(src.data(), 8, src.size(), nullptr, outside, {0, 0}), StatusNullPointer);
  }
  EXPECT_TRUE(untouched.IsUntouched());
}

TEST(SampleLine, TakesTheNearestPixelsWithHalvesTowardTheStart) {
  ExpectLines<u8>(vyxiSampleLine_8u_C1R, 1);
  ExpectLines<u8>(vyxiSampleLine_8u_C3R, 3);
  ExpectLines<u16>(vyxiSampleLine_16u_C1R, 1);
  ExpectLines<u16>(vyxiSampleLine_16u_C3R, 3);
  ExpectLines<float>(vyxiSampleLine_32f_C1R, 1);
  ExpectLines<float>(vyxiSampleLine_32f_C3R, 3);
}

}  // namespace
}  // namespace vyx::test
