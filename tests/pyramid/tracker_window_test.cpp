// The tracker's window of the second image, reached directly: the library exports only the copies beside it.
#include "pyramid/subpixel/subpixel.h"

#include "support/support.h"

namespace vyx::test {
namespace {

// Centred on whole pixels, a float window still takes `share` of the row below, which keeps the ratio of its row pairs
// finite. Window row 2 lies on zeros above 65535, where nothing else gives its pixels a value.
template <typename T>
void ExpectTheShareOfTheRowBelow(float share) {
  const ImageSize window = {9, 5};
  const ImagePoint corner = {1, 1};
  const auto src = RandomImage<T>({12, 8});
  for (int x = 0; x < src.width(); ++x) src(x, corner.y + 2) = 0, src(x, corner.y + 3) = 65535;
  const Image<float> dst(window);
  ImagePoint min{}, max{};
  const auto copy = subpixel::CopySubpixWindow<T, float>;
  ASSERT_EQ(copy(src.rows(), src.size(), dst.rows(), window, {5, 3}, &min, &max, 0), StatusOk);

  // A 32f window of up to 64 x 64 takes the upper half of each odd row from the row before, through the ratio.
  const auto expected = MakeImage<float>(window, 1, [&](int j, int i, int) {
    const float pixel = src(corner.x + j, corner.y + i), below = src(corner.x + j, corner.y + i + 1);
    const float upper = kIs<T, float> && i % 2 == 1 ? pixel * share * ((1 - share) / share) : pixel * (1 - share);
    return upper + below * share;
  });
  EXPECT_TRUE(Identical(dst, expected)) << (kIs<T, float> ? "32f" : "16u");
}

TEST(TrackerWindow, OnWholePixelsTakesAShareOfTheRowBelow) {
  ExpectTheShareOfTheRowBelow<u16>(1e-9f);
  ExpectTheShareOfTheRowBelow<float>(1e-6f);
}

}  // namespace
}  // namespace vyx::test
