// Borders, the cut into pieces, sizes and statuses.

#include "run.h"

namespace vyx::test {
namespace {

// The border is built around the region together with the sides that are in memory.
Image<double> DirectMean(const Image<float>& src, ImageSize mask, BorderType border) {
  // `reach` is how far the mask extends past a pixel, `have` how far real pixels extend past the
  // region. The border starts only beyond `have`.
  const Margin reach = MarginOfMask(mask), have = src.margin();
  const auto position = [&](int i, int before, int length, int after) {
    // Positions count from the first pixel in memory. With 2 columns in memory left of a region 4
    // wide, u = -2 becomes position 0 of 6 and reads column -2 itself, once the shift is taken off
    // again. The low four bits of the border are its kind; the side flags are already accounted
    // for by the margin.
    return BorderPosition(i + before, before + length + after, border & 15, false, false);
  };
  return MakeImage<double>(src.size(), 1, [&](int x, int y, int) {
    double sum = 0;
    for (int v = y - reach.top; v <= y + reach.bottom; ++v) {
      for (int u = x - reach.left; u <= x + reach.right; ++u) {
        const auto column = position(u, have.left, src.width(), have.right);
        const auto row = position(v, have.top, src.height(), have.bottom);
        // If either axis has no position, the pixel lies in a constant border and counts as
        // kBorderValue.
        sum += column && row ? src(*column - have.left, *row - have.top) : kBorderValue;
      }
    }
    return sum / (mask.width * mask.height);
  });
}

TEST(BoxFilter, MatchesTheDirectMeanWithEveryBorder) {
  const std::vector<ImageSize> masks = {{1, 1}, {1, 4}, {5, 1}, {2, 2}, {2, 3},
                                        {3, 2}, {3, 3}, {4, 5}, {6, 6}, {19, 4}};
  for (const auto& [mask, kind] : Combine(masks, List<BorderType>(BorderReplicate, BorderMirror, BorderConstant))) {
    const int w = mask.width, h = mask.height;
    // The sizes run from a single pixel to more than twice the mask, so the middle that no border
    // touches is absent in some cases and several pixels wide in others.
    for (const ImageSize size : List(ImageSize{1, 1}, ImageSize{2, 2}, ImageSize{w, h + 3}, ImageSize{w + 1, h + 1},
                                     ImageSize{2 * w, 2 * h}, ImageSize{2 * w + 11, 2 * h + 1})) {
      // The four bits above the kind say which sides are in memory, so steps of 0x10 visit all 16
      // combinations.
      for (BorderType border = kind; border <= 0xFF; border += 0x10) {
        SCOPED_TRACE(testing::Message() << size << ", mask " << mask << ", border " << border);
        // The margin follows the border's flags, and DirectMean reads it back from the image to
        // learn which sides are in memory.
        const auto src = MakeImage<float>(size, 1, [](int, int, int) { return RandomBetween(0, 255); },
                                          {MarginOfMask(mask, border)});
        const Image<double> expected = DirectMean(src, mask, border);
        ASSERT_TRUE(Near(Box(src, mask, border), expected, 1e-4));
        ASSERT_TRUE(Near(BoxInPlace(src, mask, border), expected, 1e-4));
      }
    }
  }
}

// Under 11 x 5 the width kernel and the general one scale differently, which shows which of them a piece went to.
TEST(BoxFilter, EachPieceGetsTheKernelForItsOwnSize) {
  constexpr ImageSize kSize = {30, 12}, kMask = {11, 5};
  for (const BorderType border : List<BorderType>(BorderReplicate, BorderReplicate | BorderInMemoryTop)) {
    const auto ones = FlatImage(kSize, 1.0f, 1, {MarginOfMask(kMask, border)});
    const auto expected = MakeImage<float>(kSize, 1, [&](int x, int y, int) {
      // The mask reaches 5 columns and 2 rows past a pixel. The strips at the top and bottom are
      // 30 wide and go to the width kernel, while the side pieces between them are only 5 wide and
      // go to the general one. With the top in memory there is no top strip, so the side pieces
      // start at row 0 and not at row 2.
      const bool inSideBand = (x < 5 || x >= 25) && y < 10 && (y >= 2 || border != BorderReplicate);
      return inSideBand ? 0.99999994f : 1.0000001f;
    });
    EXPECT_TRUE(Identical(Box(ones, kMask, border), expected));
    EXPECT_TRUE(Identical(BoxInPlace(ones, kMask, border), expected));
  }
}

TEST(BoxFilter, ReportsItsFaultsInOrder) {
  struct Call {
    Rows<const float> src;
    Rows<float> dst;
    u8* buffer;
    ImageSize roi = {4, 4}, mask = {3, 3};
    // The constant kind is needed for the last case below, where a null value is a fault.
    BorderType border = BorderConstant | BorderInMemory;
    const float* value = &kBorderValue;

    Status operator()() const { return FilterBoxBorder_32f_C1R(src, dst, roi, mask, border, value, buffer); }
  };
  const Image<float> src({4, 4}), dst({4, 4});
  // The buffer only has to be non-null here, so one byte will do.
  const Buffer buffer(1);
  ExpectStatusesInOrder<Call>({src.rows(), dst.rows(), buffer.data()},
                              {
                                  {"no source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
                                  {"no destination", [](Call& c) { c.dst.first = nullptr; }, StatusNullPointer},
                                  {"no buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                                  {"source step", [](Call& c) { c.src.step = 0; }, StatusBadStep},
                                  {"destination step", [](Call& c) { c.dst.step = -16; }, StatusBadStep},
                                  {"empty region", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                                  {"empty mask", [](Call& c) { c.mask.width = 0; }, StatusBadMaskSize},
                                  {"flag above 255", [](Call& c) { c.border = 0x101; }, StatusBadBorder},
                                  {"three sides, no kind", [](Call& c) { c.border = 0x70; }, StatusBadBorder},
                                  {"no value", [](Call& c) { c.value = nullptr; }, StatusNullPointer},
                              });
  EXPECT_TRUE(dst.IsUntouched());
}

TEST(BoxBufferSize, IsExact) {
  const struct {
    ImageSize roi, mask;
    DataType type;
    int channels, size;
  } cases[] = {
      {{12, 10}, {3, 3}, DataType32f, 1, 624 + 72 + 256},
      {{1, 1}, {1, 1}, DataType32f, 1, 20 + 96 + 8},
      {{6, 5}, {3, 3}, DataType32f, 1, 360 + 48 + 224 + 16},
      {{12, 10}, {2, 2}, DataType8u, 1, 480 + 68 + 96 + 8},
      {{100, 80}, {4, 3}, DataType32f, 3, 17256 + 1712 + 2496 + 16},
      {{100, 80}, {5, 5}, DataType16u, 1, 9024 + 1728 + 736 + 24},
      {{100, 80}, {3, 3}, DataType16s, 1, 4416 + 896 + 512 + 16},
      {{100, 80}, {4, 3}, DataType16s, 1, 5752 + 984 + 512 + 16},
  };
  for (const auto& c : cases) {
    int size = 0;
    EXPECT_EQ(FilterBoxBorderGetBufferSize(c.roi, c.mask, c.type, c.channels, &size), StatusOk);
    // Equality catches a size that is too large as well as one that is too small. Even one pixel
    // under a 1 x 1 mask asks for 20 + 96 + 8 = 124 bytes.
    EXPECT_EQ(size, c.size) << c.roi << ", mask " << c.mask;
  }
}

TEST(BoxBufferSize, ReportsItsFaultsInOrder) {
  struct Call {
    int* size;
    ImageSize roi = {1, 1}, mask = {3, 3};
    DataType type = DataType32f;
    int channels = 1;

    Status operator()() const { return FilterBoxBorderGetBufferSize(roi, mask, type, channels, size); }
  };
  // The cases share this variable through the pointer in Call. No valid size is negative, so
  // finding -1 at the end shows that the refused queries wrote no result.
  int size = -1;
  ExpectStatusesInOrder<Call>(
      {&size}, {
                   {"no result", [](Call& c) { c.size = nullptr; }, StatusNullPointer},
                   {"empty region", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
                   {"empty mask", [](Call& c) { c.mask.height = 0; }, StatusBadMaskSize},
                   {"type", [](Call& c) { c.type = DataType32s; }, StatusBadDataType},
                   {"channels", [](Call& c) { c.channels = 2; }, StatusChannelCount},
                   {"beyond 64 bits", [](Call& c) { c.mask.width = c.mask.height = 1 << 30; }, StatusSizeOverflow},
               });
  EXPECT_EQ(size, -1);
}

}  // namespace
}  // namespace vyx::test
