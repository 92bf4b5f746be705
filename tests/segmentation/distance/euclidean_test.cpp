/*
 * Checks the exact Euclidean transform, bit for bit, against a search through all zero pixels for
 * each pixel. Images up to 70000 pixels long take the squares past what floats and 32-bit integers
 * hold exactly.
 */
#include "fixture.h"

namespace vyx::test {
namespace {

void ExpectNearestZero(const Image<u8>& src) {
  std::vector<ImagePoint> zeros;
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      if (src(x, y) == 0) zeros.push_back({x, y});
  // The coordinates arrive as doubles, which keeps 69999 * 69999 = 4899860001 exact; the one
  // rounding to float comes just before the root. Without zeros the root is that of the highest
  // float.
  const Image<float> expected = MakeImage<float>(src.size(), 1, [&](double x, double y, int) {
    double square = kHighest<float>;
    for (const ImagePoint zero : zeros)
      square = std::min(square, (x - zero.x) * (x - zero.x) + (y - zero.y) * (y - zero.y));
    return std::sqrt(static_cast<float>(square));
  });
  EXPECT_TRUE(Identical(
      WithBuffer(src, vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R, vyxiTrueDistanceTransform_8u32f_C1R), expected))
      << src.size();
}

TEST(Euclidean, MatchesTheNearestZero) {
  auto sizes = kAwkwardSizes;
  sizes.insert(sizes.end(), {{64, 3}, {131, 23}});
  // A rarity of 1 makes every pixel zero, and 1 << 30 practically none.
  for (const auto& [size, rarity] : Combine(sizes, List(1, 2, 9, 70, 1 << 30)))
    ExpectNearestZero(SparseZeros(size, rarity));
}

TEST(Euclidean, StaysExactWhereSquaresOutgrowFloatsAndIntegers) {
  ExpectNearestZero(SparseZeros({4099, 1}, 1));
  ExpectNearestZero(SparseZeros({70000, 2}, 3000));
  for (const ImageSize size : {ImageSize{70000, 1}, ImageSize{1, 70000}})
    ExpectNearestZero(MakeImage<u8>(size, 1, [](int x, int y, int) { return x + y > 0; }));
}

TEST(Euclidean, SizeAndStatuses) {
  ExpectBufferSize(vyxiTrueDistanceTransformGetBufferSize_8u32f_C1R, {5, 1}, 500);
  ExpectDistanceStatuses([](const DistanceCall& c) {
    return vyxiTrueDistanceTransform_8u32f_C1R(c.src, c.srcStep, c.dst, c.dstStep, c.size, static_cast<u8*>(c.extra));
  });
}

}  // namespace
}  // namespace vyx::test
