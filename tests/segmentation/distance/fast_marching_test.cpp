/*
 * Checks fast marching against ArrivalTimes, which relaxes the same equations until nothing
 * changes. With a radius, the reference runs twice: from the zeros into the set pixels for
 * positive times, and from the border back over the zeros for negative ones. Other tests fix exact
 * values that depend on the sweep order or on having no zeros.
 */
#include "fixture.h"

namespace vyx::test {
namespace {

Image<float> March(const Image<u8>& src, float radius) {
  return WithBuffer(src, vyxiFastMarchingGetBufferSize_8u32f_C1R, vyxiFastMarching_8u32f_C1R, radius);
}

// The upwind solution from the pixels where isStart(x, y) holds, by relaxing every pixel until none changes.
Image<double> ArrivalTimes(ImageSize size, auto isStart) {
  // Finite on purpose: two unreached neighbours differ by 0, where infinities would give NaN.
  constexpr double kNever = 1e9;
  Image<double> time = MakeImage<double>(size, 1, [&](int x, int y, int) { return isStart(x, y) ? 0 : kNever; });
  const auto at = [&](int x, int y) {
    return x < 0 || y < 0 || x >= size.width || y >= size.height ? kNever : time(x, y);
  };
  // The exchange clears the flag before each pass, so the loop ends after one full pass without a
  // change.
  for (bool changed = true; std::exchange(changed, false);) {
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const double a = std::min(at(x - 1, y), at(x + 1, y)), b = std::min(at(x, y - 1), at(x, y + 1));
        // Solves (t - a)^2 + (t - b)^2 = 1, or steps from the nearer side alone when the other is
        // too late to help. With a = b = 1, t is (2 + 1.4142) / 2 = 1.7071; with a = 1 and b =
        // kNever it is 2.
        const double t = std::abs(a - b) >= 1 ? std::min(a, b) + 1 : (a + b + std::sqrt(2 - (a - b) * (a - b))) / 2;
        changed |= t < time(x, y);
        time(x, y) = std::min(time(x, y), t);
      }
    }
  }
  return time;
}

TEST(FastMarching, SolvesTheUpwindEquations) {
  for (const auto& [size, rarity] : Combine(kAwkwardSizes, List(1, 3, 20, 200))) {
    const Image<u8> src = SparseZeros(size, rarity);
    // Ensures a start, so that no expected time is kNever.
    src(size.width / 2, size.height / 3) = 0;
    EXPECT_TRUE(Near(March(src, 0), ArrivalTimes(size, [&](int x, int y) { return src(x, y) == 0; }), 1e-4)) << size;
  }
}

TEST(FastMarching, RunsBackOverTheZerosAsFarAsTheRadius) {
  for (const auto& [size, radius] : Combine(kAwkwardSizes, List(0.5f, 2.0f, 3.4f))) {
    const Image<u8> src =
        MakeImage<u8>(size, 1, [](int x, int y, int) { return x + y > 0 && RandomBetween(0, 40) == 0; });
    const auto isSet = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < src.width() && y < src.height() && src(x, y);
    };
    const auto inward = ArrivalTimes(size, [&](int x, int y) { return !isSet(x, y); });
    const auto outward = ArrivalTimes(
        size, [&](int x, int y) { return isSet(x - 1, y) || isSet(x + 1, y) || isSet(x, y - 1) || isSet(x, y + 1); });
    // With radius 2 and the row 0 0 0 0 9 9, the zeros have outward times 3, 2, 1, 0 and become 0,
    // -2, -1, 0, while the set pixels become 1 and 2.
    const auto expected = MakeImage<double>(size, 1, [&, limit = radius](int x, int y, int) {
      return isSet(x, y) ? inward(x, y) : outward(x, y) <= limit ? -outward(x, y) : 0;
    });
    EXPECT_TRUE(Near(March(src, radius), expected, 1e-4)) << size << ", radius " << radius;
  }
}

// The order shows only in the last place, and rarely. These pixels change if the sweeps start upward, or take columns
// for rows.
TEST(FastMarching, SweepsRowsAndStartsDownward) {
  const auto fromZerosAt = [](ImageSize size, std::initializer_list<ImagePoint> zeros) {
    const Image<u8> src = FlatImage<u8>(size, 1);
    for (const ImagePoint p : zeros) src(p.x, p.y) = 0;
    return March(src, 0);
  };
  EXPECT_EQ(fromZerosAt({7, 10}, {{3, 0}, {0, 4}, {0, 6}})(6, 8), 6.69347143f);
  EXPECT_EQ(fromZerosAt({9, 7}, {{2, 1}, {1, 3}, {1, 4}, {5, 6}})(7, 0), 5.31453848f);
}

TEST(FastMarching, GivesTheSpecialValues) {
  EXPECT_TRUE(
      Identical(March(ImageOf<u8>({6, 1}, {0, 0, 0, 0, 9, 9}), 2), ImageOf<float>({6, 1}, {0, -2, -1, -1e-10f, 1, 2})));
  // Without zeros the first pixel holds 999999 and its neighbours one more. The far corner is 1e6
  // + 0.7071, which becomes 1000000.6875 because floats step by 0.0625 there.
  EXPECT_TRUE(Identical(March(FlatImage<u8>({2, 2}, 1), 0), ImageOf<float>({2, 2}, {999999, 1e6, 1e6, 1000000.6875})));
}

TEST(FastMarching, SizeAndStatuses) {
  ExpectBufferSize(vyxiFastMarchingGetBufferSize_8u32f_C1R, {33, 6}, 69 * 40 + 40);
  ExpectDistanceStatuses(
      [](const DistanceCall& c) {
        return vyxiFastMarching_8u32f_C1R(c.src, c.srcStep, c.dst, c.dstStep, c.size, c.number,
                                          static_cast<u8*>(c.extra));
      },
      {{"negative radius", [](auto& c) { c.number = -0.5f; }, StatusBadArgument}});
}

}  // namespace
}  // namespace vyx::test
