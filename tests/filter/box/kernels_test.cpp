// The kernels' arithmetic, to the bit. With the border in memory the whole region goes to one kernel.

#include "filter/box/kernels.h"
#include "run.h"

namespace vyx::test {
namespace {

using Floats = std::vector<float>;

bool TakesGeneralKernel(ImageSize size, ImageSize mask) {
  return size.width < 9 || size.height < 2 || mask.width < 2 || mask.height < 2;
}

float Scale(ImageSize size, ImageSize mask) {
  const auto width = static_cast<float>(mask.width), height = static_cast<float>(mask.height);
  if (TakesGeneralKernel(size, mask) || mask.width % 2 == 0 || mask.width > 15) return 1 / (height * width);
  return mask.width == 3 ? static_cast<float>(1.0 / 3 / mask.height) : 1 / width / height;
}

Floats GeneralRowSums(const float* s, int count, int width) {
  if (width == 1) return {s, s + count};
  float first = 0, second = 0;
  for (int i = 2; i <= width - 2; i += 2) {
    first += s[i - 1];
    second += s[i];
  }
  float start = s[0] + (first + second);
  if (width % 2 == 1) start += s[width - 2];
  Floats sums = {start + s[width - 1]};
  for (int x = 0; x + 1 < count; ++x) sums.push_back((sums[x] - s[x]) + s[x + width]);
  return sums;
}

// The widths whose grouping callers can rely on.
Floats NarrowRowSums(const float* row, int count, int width) {
  Floats sums(count);
  for (int x = 0; x < count; ++x) {
    const float* const s = row + x;
    const auto pair = [&](int k) { return s[k] + s[k + 1]; };
    const auto three = [&](int k) { return pair(k) + s[k + 2]; };
    const auto five = [&](int k) { return ((s[k] + s[k + 4]) + s[k + 1]) + pair(k + 2); };
    switch (width) {
      case 2: sums[x] = pair(0); break;
      case 3: sums[x] = three(0); break;
      case 4: sums[x] = pair(0) + pair(2); break;
      case 5: sums[x] = pair(0) + ((s[2] + s[4]) + s[3]); break;
      case 6: sums[x] = (x < 4 ? pair(0) + pair(2) : (pair(2) + sums[x - 4]) - (pair(-2) + pair(-4))) + pair(4); break;
      case 7: sums[x] = ((s[2] + s[4]) + s[3]) + (pair(5) + pair(0)); break;
      case 9: sums[x] = (pair(0) + pair(5)) + (((s[2] + s[4]) + s[3]) + pair(7)); break;
      case 11: sums[x] = ((((three(0) + s[4]) + s[3]) + s[7]) + pair(5)) + three(8); break;
      default: sums[x] = ((five(0) + s[7]) + pair(5)) + five(8);
    }
    if (width == 6 && count % 4 == 3 && x == count - 1) sums[x] = (sums[x] - pair(4)) + pair(4);
  }
  return sums;
}

Floats PlainRowSums(const float* s, int count, int width) {
  Floats sums(count);
  for (int x = 0; x < count; ++x)
    for (int k = 0; k < width; ++k) sums[x] += s[x + k];
  return sums;
}

// Running totals down the columns of the given row sums.
Image<float> RunningMean(const Image<float>& src, ImageSize mask, Floats (*rowSums)(const float*, int, int)) {
  const Margin margin = src.margin();
  std::vector<Floats> sums;
  for (int y = -margin.top; y < src.height() + margin.bottom; ++y)
    sums.push_back(rowSums(&src(-margin.left, y), src.width(), mask.width));
  Image<float> mean(src.size());
  for (int x = 0; x < src.width(); ++x) {
    float total = 0;
    for (int y = 0; y < mask.height - 1; ++y) total += sums[y][x];
    for (int y = 0; y < src.height(); ++y) {
      total += sums[y + mask.height - 1][x];
      mean(x, y) = total * Scale(src.size(), mask);
      total = mask.height == 1 ? 0 : total - sums[y][x];
    }
  }
  return mean;
}

// The general kernel takes columns a stretch at a time, and the width of 300 spans two.
const std::vector<ImageSize> kSizes = {{1, 4},  {8, 3},   {9, 2},  {10, 5}, {11, 6},
                                       {12, 1}, {15, 13}, {16, 3}, {39, 4}, {300, 1}};

void ExpectBothWays(const Image<float>& src, ImageSize mask, const Image<float>& expected) {
  EXPECT_TRUE(Identical(Box(src, mask), expected)) << src.size() << ", mask " << mask;
  EXPECT_TRUE(Identical(BoxInPlace(src, mask), expected)) << src.size() << ", mask " << mask << ", in place";
}

TEST(BoxKernels, GiveTheExactSumOfIntegersTimesTheirScale) {
  for (int width = 1; width <= 41; ++width) {
    for (const auto& [size, height] : Combine(kSizes, List(1, 2, 5, 41))) {
      const ImageSize mask = {width, height};
      const auto src =
          MakeImage<float>(size, 1, [](int, int, int) { return RandomBetween(1, 999); }, {MarginOfMask(mask)});
      ExpectBothWays(src, mask, RunningMean(src, mask, PlainRowSums));
    }
  }
}

TEST(BoxKernels, RoundInTheirOwnOrder) {
  for (const auto& [size, width, height] : Combine(kSizes, List(1, 2, 3, 4, 5, 6, 7, 9, 11, 13), List(1, 2, 5))) {
    const ImageSize mask = {width, height};
    const auto src = RandomImage<float>(size, 1, {MarginOfMask(mask)});
    ExpectBothWays(src, mask, RunningMean(src, mask, TakesGeneralKernel(size, mask) ? GeneralRowSums : NarrowRowSums));
  }
}

// The buffer that a kernel in place is promised: its slots of row sums, rounded up for the table kernels from an
// address 63 bytes short of a boundary, or from any float for the general one.
struct InPlaceBuffer {
  i64 size;
  int offset;
};

InPlaceBuffer PromisedTo(ImageSize size, ImageSize mask) {
  const i64 slots = std::min(size.height, mask.height);
  if (TakesGeneralKernel(size, mask)) return {4 * (mask.height == 1 ? mask.width : slots * size.width), 4};
  const int block = mask.width == 2 || mask.width == 4 || mask.width == 6 ? 4 : 8;
  return {63 + 4 * slots * ((size.width + block - 1) / block * block), 1};
}

TEST(BoxKernels, InPlaceNeedNoMoreBufferThanTheirSlots) {
  const std::vector<ImageSize> sizes = {{9, 6}, {12, 5}, {20, 9}, {8, 6}, {30, 1}, {5, 3}};
  const std::vector<ImageSize> masks = {{2, 5},  {4, 4}, {6, 5}, {3, 5}, {8, 4}, {15, 6},
                                        {17, 5}, {1, 5}, {5, 1}, {2, 1}, {1, 1}};
  for (const auto& [size, mask] : Combine(sizes, masks)) {
    SCOPED_TRACE(testing::Message() << size << ", mask " << mask);
    const auto src = RandomImage<float>(size, 1, {MarginOfMask(mask)});
    const Image<float> image = src.Clone();
    const InPlaceBuffer promised = PromisedTo(size, mask);
    const Buffer buffer(promised.size, 1, promised.offset);
    BoxMeanKernelsInPlace_32f(image.rows(), Widen(size), mask, buffer.data());
    EXPECT_TRUE(Identical(image, Box(src, mask)));
    ExpectMarginKept(image, src);
    if (mask.width * mask.height == 1) {
      EXPECT_TRUE(buffer.IsUntouched());
    }
  }
}

// Their dispatchers never send them such a mask.
TEST(BoxKernels, GeneralOnesWriteNothingForAMaskOfOnePixel) {
  constexpr ImageSize kMask = {1, 1};
  for (const ImageSize size : kSizes) {
    const auto src = RandomImage<float>(size);
    const Image<float> dst(size), image = src.Clone();
    const Buffer buffer(4 * size.width);
    BoxMeanFilterAny_32f(src.rows(), dst.rows(), Widen(size), kMask);
    BoxMeanFilterAnyInPlace_32f(image.rows(), Widen(size), kMask, buffer.data());
    EXPECT_TRUE(dst.IsUntouched()) << size;
    EXPECT_TRUE(Identical(image, src)) << size;
    EXPECT_TRUE(buffer.IsUntouched()) << size;
  }
}

// A window that is `background` but for a few pixels, counted from its top left corner.
struct Speck {
  int x, y;
  float value;
};

Image<float> WindowWith(ImageSize size, ImageSize mask, float background, const std::vector<Speck>& specks) {
  const Margin margin = MarginOfMask(mask);
  Image<float> image = FlatImage(size, background, 1, {margin});
  for (const Speck& speck : specks) image(speck.x - margin.left, speck.y - margin.top) = speck.value;
  return image;
}

constexpr float kAbsorbsOne = 0x1p24f;

TEST(BoxKernels, WideMasksKeepARoundingErrorInItsLane) {
  constexpr ImageSize kSize = {24, 2}, kMask = {16, 2};
  Floats expected = {kAbsorbsOne, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, -1};
  expected.resize(48);
  for (float& value : expected) value /= 32;
  ExpectBothWays(WindowWith(kSize, kMask, 0, {{0, 0, kAbsorbsOne}, {9, 0, 1}}), kMask, ImageOf(kSize, expected));
}

// Rows 1 to 8 never leave. In order, each unit is lost; in a group of eight, rows 2 and 3 meet first.
TEST(BoxKernels, ATallColumnIsGatheredByEightRowsOnlyIntoASeparateDestination) {
  constexpr ImageSize kSize = {3, 1}, kMask = {1, 16};
  const auto src = WindowWith(kSize, kMask, 0,
                              {{0, 0, kAbsorbsOne}, {0, 2, 1}, {0, 3, 1}, {2, 0, kAbsorbsOne}, {2, 2, 1}, {2, 3, 1}});
  EXPECT_TRUE(Identical(Box(src, kMask), ImageOf<float>(kSize, {(kAbsorbsOne + 2) / 16, 0, kAbsorbsOne / 16})));
  EXPECT_TRUE(Identical(BoxInPlace(src, kMask), ImageOf<float>(kSize, {kAbsorbsOne / 16, 0, kAbsorbsOne / 16})));
}

// The infinity is in the window's last row, so only the second output row sees it. Under a mask 6 wide the last of
// three columns at the end of a row gives its pair back and takes it again, so an infinity in that pair makes it NaN.
TEST(BoxKernels, AnInfinitySpoilsTheLanesThatHeldIt) {
  const struct {
    int width, column;  // of the mask, and of the infinity in the window
    std::string row;    // i for infinite, n for NaN, one letter an output column
  } cases[] = {
      {2, 1, "ii..nn..nn."},  {4, 1, "ii..nn..nn."},  {5, 1, "ii........."},      {10, 1, "ii......nn."},
      {17, 1, "ii......nn."}, {6, 15, "..........n"}, {6, 19, "..............n"},
  };
  for (const auto& c : cases) {
    const ImageSize size = {static_cast<int>(c.row.size()), 2}, mask = {c.width, 2};
    const auto mean = Box(WindowWith(size, mask, 1, {{c.column, 2, INFINITY}}), mask);
    std::string found;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < size.width; ++x) found += std::isnan(mean(x, y)) ? 'n' : std::isinf(mean(x, y)) ? 'i' : '.';
    EXPECT_EQ(found, std::string(c.row.size(), '.') + c.row) << size << ", mask " << mask;
  }
}

}  // namespace
}  // namespace vyx::test
