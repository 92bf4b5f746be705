/*
 * Checks the search for 3 x 3 peaks, on integers and floats, against a direct scan in raster
 * order. Find wraps the library call and turns its count and point array into a list that the
 * tests can compare whole. The other tests cover extreme values, buffer sizes and the order in
 * which bad arguments are refused.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

using Points = std::vector<std::pair<int, int>>;

template <typename T>
Points Find(const Image<T>& src, T threshold, int capacity, NormType norm, int border) {
  // Should the call leave count alone, -1 yields an empty list instead of unset points.
  int count = -1;
  const Buffer buffer = Sized(vyxiFindPeaks3x3GetBufferSize_32s_C1R, src.width());
  const Array<ImagePoint> peaks(capacity);
  On(src)(std::get<kIs<T, float>>(std::pair(&vyxiFindPeaks3x3_32s_C1R, &vyxiFindPeaks3x3_32f_C1R)), threshold,
          peaks.data(), capacity, &count, norm, border, buffer.data());
  Points points;
  for (int i = 0; i < count; ++i) points.emplace_back(peaks[i].x, peaks[i].y);
  return points;
}

template <typename T>
class Peaks : public testing::Test {};
using Types = testing::Types<i32, float>;
TYPED_TEST_SUITE(Peaks, Types, );

TYPED_TEST(Peaks, AreTheLocalExtremaInRasterOrder) {
  using T = TypeParam;
  for (const auto& [size, norm, border, threshold, capacity] :
       Combine(kAwkwardSizes, List<NormType>(NormInf, NormL1), List(1, 2), List<T>(-1, 2), List(3, 999))) {
    // A border of exactly half the smaller side is still run and must find nothing.
    if (2 * border > std::min(size.width, size.height)) continue;
    const auto src = MakeImage<T>(size, 1, [](int, int, int) { return RandomBetween(-3, 3); });
    Points expected;
    for (int y = border; y < size.height - border; ++y) {
      for (int x = border; x < size.width - border; ++x) {
        const T value = src(x, y);
        // A threshold of -1 admits zeros, which are then judged as minima by the test below.
        bool isPeak = std::abs(value) > threshold;
        // NormL1 compares the four direct neighbours and NormInf all eight. Ties count as peaks,
        // so plateaus report several.
        for (int v = -1; v <= 1; ++v)
          for (int u = -1; u <= 1; ++u)
            if (norm == NormInf || u * v == 0)
              isPeak &= value > 0 ? src(x + u, y + v) <= value : src(x + u, y + v) >= value;
        // A full list keeps the first peaks in raster order.
        if (isPeak && std::ssize(expected) < capacity) expected.emplace_back(x, y);
      }
    }
    EXPECT_EQ(Find(src, threshold, capacity, norm, border), expected)
        << size << ", norm " << norm << ", border " << border;
  }
}

TEST(FindPeaks, AtTheEndsOfTheRange) {
  EXPECT_EQ(Find(FlatImage({3, 3}, kLowest<i32>), kLowest<i32>, 1, NormInf, 1).size(), 0U);
  EXPECT_EQ(Find(FlatImage({3, 3}, NAN), -1.0f, 1, NormInf, 1).size(), 0U);
  // A neighbour may exceed the centre by 0x1p-126 and still leave it a peak: 2 against 1 passes, 3
  // against 1 does not.
  for (const auto& [neighbours, peaks] : {std::pair(0x2p-126f, 1U), std::pair(0x3p-126f, 0U)}) {
    const auto src = FlatImage({3, 3}, neighbours);
    src(1, 1) = 0x1p-126f;
    EXPECT_EQ(Find(src, 0.0f, 1, NormL1, 1).size(), peaks);
  }
}

TEST(FindPeaks, SizesAndStatuses) {
  int size = 0;
  EXPECT_EQ(vyxiFindPeaks3x3GetBufferSize_32f_C1R(100, &size), StatusOk);
  EXPECT_EQ(size, 3360);
  EXPECT_EQ(vyxiFindPeaks3x3GetBufferSize_32f_C1R(0, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiFindPeaks3x3GetBufferSize_32f_C1R(0, &size), StatusBadSize);
  EXPECT_EQ(vyxiFindPeaks3x3GetBufferSize_32f_C1R(1 << 26, &size), StatusSizeOverflow);

  // The norm is wrong in all these calls, so it surfaces last, once a step of 20 bytes fits five
  // floats.
  const auto find = [](int* count, int capacity, int border, int step) {
    const float src[1] = {};
    ImagePoint peak;
    u8 buffer[1];
    return vyxiFindPeaks3x3_32f_C1R(src, step, {5, 9}, 0, &peak, capacity, count, NormL2, border, buffer);
  };
  EXPECT_EQ(find(nullptr, 0, 0, 19), StatusNullPointer);
  EXPECT_EQ(find(&size, 0, 1, 19), StatusBadSize);
  EXPECT_EQ(find(&size, 1, 0, 19), StatusBadSize);
  EXPECT_EQ(find(&size, 1, 3, 19), StatusBadSize);
  EXPECT_EQ(find(&size, 1, 2, 19), StatusBadStep);
  EXPECT_EQ(find(&size, 1, 2, 21), StatusMisalignedStep);
  EXPECT_EQ(find(&size, 1, 2, 20), StatusBadArgument);
  // The refused calls were given size as their count and must not have changed it.
  EXPECT_EQ(size, 3360);
}

}  // namespace
}  // namespace vyx::test
