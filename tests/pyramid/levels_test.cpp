/*
 * Tests the size arithmetic between pyramid levels and the record built from it. Coarse sizes are
 * checked against tables for small images, then by a round trip for sizes up to 62 bits: going
 * down and asking for the range of fine sizes must bracket the start. ExpectRecord runs the size
 * query and init for both the int and the _L exports.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

TEST(PyramidLevels, CoarseSizesOfSmallImages) {
  // Entry i belongs to fine size i + 1. Sizes are fine / rate rounded up, so 7 / 2.5 = 2.8 gives
  // 3. The exception is 2 at rate 1.5, which gives 1, as rounding 1.33 up would not shrink it.
  const std::pair<float, std::vector<int>> cases[] = {{1.5f, {1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8}},
                                                      {2.0f, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
                                                      {2.5f, {1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5}},
                                                      {10.0f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}}};
  for (const auto& [rate, expected] : cases) {
    for (int fine = 1; fine <= 12; ++fine) {
      ImageSize coarse{};
      // Height runs against width, so every size from 1 to 12 is tried on both axes.
      EXPECT_EQ(vyxiGetPyramidDownROI({fine, 13 - fine}, &coarse, rate), StatusOk);
      EXPECT_EQ(std::pair(coarse.width, coarse.height), std::pair(expected[fine - 1], expected[12 - fine])) << rate;
    }
  }
}

TEST(PyramidLevels, EveryFineSizeLiesInTheRangeOfItsCoarseSize) {
  for (const auto& [bits, rate] :
       Combine(List(3, 10, 24, 26, 31, 40, 62), List(1.0000001f, 1.01f, 1.99999f, 2, 3.3f, 10))) {
    for (int i = 0; i < 50; ++i) {
      // The first pass takes the largest size, 2^bits - 1, and the others fall between 2^(bits -
      // 1) and that.
      const i64 fine = (i64{1} << bits) - RandomBetween<i64>(1, i64{1} << (i == 0 ? 0 : bits - 1));
      ImageSizeL coarse{}, smallest{}, largest{};
      ASSERT_EQ(vyxiGetPyramidDownROI_L({fine, 1}, &coarse, rate), StatusOk);
      ASSERT_EQ(vyxiGetPyramidUpROI_L(coarse, &smallest, &largest, rate), StatusOk);
      ASSERT_TRUE(smallest.width <= fine && fine <= largest.width) << fine << " at " << rate;
    }
  }
}

TEST(PyramidLevels, Statuses) {
  ImageSize a = {7, 7}, b = {7, 7};
  int record = 7, chain = 7;
  // The same bad size and rate are passed while errors are removed one by one: pointers are
  // checked before sizes, and sizes before the rate, which must exceed 1.
  EXPECT_EQ(vyxiGetPyramidDownROI({0, 1}, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(vyxiGetPyramidDownROI({0, 1}, &a, 1), StatusBadSize);
  EXPECT_EQ(vyxiGetPyramidDownROI({1, 1}, &a, 1), StatusBadArgument);
  EXPECT_EQ(vyxiGetPyramidUpROI({1, 1}, &a, &b, std::nanf("")), StatusBadArgument);
  EXPECT_EQ(vyxiGetPyramidUpROI({1, 1 << 30}, &a, &b, 2), StatusSizeOverflow);
  EXPECT_EQ(vyxiPyramidGetSize(&record, &chain, 0, {0, 5}, 2), StatusBadSize);
  EXPECT_EQ(vyxiPyramidGetSize(&record, &chain, 0, {5, 5}, 2), StatusBadArgument);
  // The chain needs 8 bytes per column, and 8 * 2^28 is one more than an int holds.
  EXPECT_EQ(vyxiPyramidGetSize(&record, &chain, 1, {1 << 28, 5}, 2), StatusSizeOverflow);
  // Failed calls must leave their outputs at the initial 7.
  EXPECT_EQ(List(a.width, a.height, b.width, b.height, record, chain), std::vector(6, 7));
}

template <typename Record, typename Size>
void ExpectRecord(auto getSize, auto init) {
  const std::vector<std::pair<i64, i64>> sizes = {{100, 80}, {50, 40}, {25, 20}, {13, 10},
                                                  {7, 5},    {4, 3},   {2, 2},   {1, 1}};
  // Twenty levels are asked for, but 100x80 is down to 1x1 after seven halvings.
  for (const auto& [asked, got] : {std::pair(3, 3), std::pair(20, 7)}) {
    decltype(Size::width) recordSize = 0, chainSize = 0;
    ASSERT_EQ(getSize(&recordSize, &chainSize, asked, {100, 80}, 2), StatusOk);
    // The size follows the levels actually kept, not the number asked for.
    EXPECT_EQ(recordSize, 52 * got + 152);
    EXPECT_EQ(chainSize, 100 * kSizeOf<Size>);
    const Buffer memory(recordSize, 1, 3), chain(chainSize, 1, 1);
    Record* pointer = nullptr;
    ASSERT_EQ(init(&pointer, asked, {100, 80}, 2, memory.data(), chain.data()), StatusOk);
    ASSERT_EQ(static_cast<void*>(pointer), memory.data());
    const auto record = ReadUnaligned<Record>(memory.data());
    ASSERT_EQ(record.level, got);
    for (int l = 0; l <= got; ++l) {
      EXPECT_EQ((std::pair<i64, i64>(record.pRoi[l].width, record.pRoi[l].height)), sizes[l]);
      EXPECT_EQ(record.pRate[l], 1.0 / (1 << l));
      // Init leaves images and steps empty for the caller to fill.
      EXPECT_TRUE(record.pImage[l] == nullptr && record.pStep[l] == 0);
    }
  }
}

TEST(PyramidLevels, TheRecordStopsAtOnePixel) {
  ExpectRecord<PyramidRecord, ImageSize>(vyxiPyramidGetSize, vyxiPyramidInit);
  ExpectRecord<PyramidRecordL, ImageSizeL>(vyxiPyramidGetSize_L, vyxiPyramidInit_L);
}

}  // namespace
}  // namespace vyx::test
