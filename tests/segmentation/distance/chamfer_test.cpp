/*
 * Checks the chamfer distance transforms against a priority-queue search for the cheapest chain of
 * moves from a zero pixel. ExpectEveryForm sends one image and one set of metrics through the 8u,
 * in-place, 16u and 32f functions, and IsCheapest picks the 3x3 or 5x5 one by the number of
 * metrics. The last tests cover statuses and the tables of standard metrics.
 */
#include <queue>

#include "fixture.h"

namespace vyx::test {
namespace {

// A shortest-path search from all zero pixels. Three metrics allow knight's moves.
template <typename T, typename Metric>
Image<double> CheapestPaths(const Image<u8>& src, const std::vector<Metric>& metrics) {
  // Starting from the highest value of T models saturation, since a dearer path never replaces it.
  // With a straight move of 200, a pixel whose best path costs 400 stays at 255 in 8u, as do all
  // pixels of an image without zeros.
  Image<double> cost = FlatImage<double>(src.size(), kHighest<T>);
  std::priority_queue<std::tuple<double, int, int>, std::vector<std::tuple<double, int, int>>, std::greater<>> open;
  // Records a path and queues it only if it is strictly cheaper. Older, dearer entries stay in the
  // queue but do no harm, because the cheaper one was popped first and has already served the
  // neighbours.
  const auto reach = [&](int x, int y, double total) {
    if (x >= 0 && x < src.width() && y >= 0 && y < src.height() && total < cost(x, y))
      open.emplace(cost(x, y) = total, x, y);
  };
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      if (src(x, y) == 0) reach(x, y, 0);
  while (!open.empty()) {
    const auto [total, x, y] = open.top();
    open.pop();
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        // The squared length tells the moves apart: 1 is straight, 2 diagonal and 5 a knight's
        // move. Totals are doubles, so that several metrics near the top of i32 add up without
        // overflow.
        const int d2 = dx * dx + dy * dy;
        if (d2 == 1 || d2 == 2) reach(x + dx, y + dy, total + metrics[d2 - 1]);
        if (d2 == 5 && metrics.size() == 3) reach(x + dx, y + dy, total + metrics[2]);
      }
    }
  }
  return cost;
}

template <typename T, typename Metric>
testing::AssertionResult IsCheapest(const Image<u8>& src, const std::vector<Metric>& metrics, auto small, auto large) {
  const Image<T> dst(src.size());
  On(src, dst)(metrics.size() == 2 ? small : large, Array<Metric>(metrics).data());
  return AllElements(dst, CheapestPaths<T>(src, metrics),
                     [](double a, double b) { return std::abs(a - b) <= (kIs<T, float> ? 3e-6 * b : 0); })
         << " in " << src.width() << " x " << src.height() << " with " << testing::PrintToString(metrics);
}

void ExpectEveryForm(const Image<u8>& src, const std::vector<i32>& metrics) {
  // Gives an in-place transform the signature of the others by copying the source into the
  // destination first. The source stays as it was, which the reference search needs afterwards.
  const auto inPlace = [](auto transform) {
    return [=](const u8* from, int fromStep, u8* to, int toStep, ImageSize size, const i32* costs) {
      for (i64 y = 0; y < size.height; ++y) std::copy_n(from + y * fromStep, size.width, to + y * toStep);
      return transform(to, toStep, size, costs);
    };
  };
  std::vector<float> scaled(metrics.begin(), metrics.end());
  for (float& metric : scaled) metric *= 0.37f;
  EXPECT_TRUE(IsCheapest<u8>(src, metrics, vyxiDistanceTransform_3x3_8u_C1R, vyxiDistanceTransform_5x5_8u_C1R));
  EXPECT_TRUE(IsCheapest<u8>(src, metrics, inPlace(vyxiDistanceTransform_3x3_8u_C1IR),
                             inPlace(vyxiDistanceTransform_5x5_8u_C1IR)));
  EXPECT_TRUE(IsCheapest<u16>(src, metrics, vyxiDistanceTransform_3x3_8u16u_C1R, vyxiDistanceTransform_5x5_8u16u_C1R));
  EXPECT_TRUE(IsCheapest<float>(src, scaled, vyxiDistanceTransform_3x3_8u32f_C1R, vyxiDistanceTransform_5x5_8u32f_C1R));
}

TEST(Chamfer, FindsTheCheapestPathForMetricsOfEveryKind) {
  // Some kinds make detours pay. With {3, 2}, two diagonals (4) beat two straight moves (6); with
  // {10, 20, 3}, three knight's moves (9) reach the adjacent pixel for less than the direct 10, if
  // there is room.
  constexpr i32 kHuge = kHighest<i32>;
  const std::vector<std::vector<i32>> kinds = {
      {1, 1},         {1, 3},     {2, 3},      {3, 2},        {200, 7},          {9000, 13000},
      {kHuge, kHuge}, {kHuge, 1}, {1, 2, 3},   {5, 7, 11},    {2, 5, 5},         {3, 4, 5},
      {5, 3, 4},      {5, 5, 2},  {10, 20, 3}, {50, 70, 110}, {kHuge, kHuge, 1}, {kHuge, 2, kHuge}};
  for (const auto& [size, metrics, rarity] : Combine(kAwkwardSizes, kinds, List(6, 90)))
    ExpectEveryForm(SparseZeros(size, rarity), metrics);
}

// A lone zero in a small region, where chains of cheap moves have the least room.
TEST(Chamfer, FindsTheCheapestPathFromAnyOnePixel) {
  for (int round = 0; round < 1500; ++round) {
    const ImageSize size = {RandomBetween(1, round % 4 == 0 ? 36 : 7), RandomBetween(1, 8)};
    const Image<u8> src = FlatImage<u8>(size, 1);
    src(RandomBetween(0, size.width - 1), RandomBetween(0, size.height - 1)) = 0;
    // Three metrics always select the 5x5 forms. Every other round caps the knight's move at 6,
    // which makes it the bargain more often.
    ExpectEveryForm(src, {RandomBetween(1, 20), RandomBetween(1, 25), RandomBetween(1, round % 2 == 0 ? 6 : 30)});
    ASSERT_FALSE(HasFailure());
  }
}

TEST(Chamfer, Statuses) {
  ExpectDistanceStatuses(
      [](const DistanceCall& c) {
        // Takes the array only while `extra` is set, so that the shared fault for a missing
        // pointer gets through to the function.
        const float metrics[] = {0.5f, 1, c.number};
        return vyxiDistanceTransform_5x5_8u32f_C1R(c.src, c.srcStep, c.dst, c.dstStep, c.size,
                                                   c.extra ? metrics : nullptr);
      },
      {{"a metric of 0", [](auto& c) { c.number = 0; }, StatusBadMetric}});

  const Image<u8> src = SparseZeros({9, 9}, 9);
  const i32 negative[] = {1, -1};
  EXPECT_EQ(vyxiDistanceTransform_3x3_8u_C1IR(src.data(), src.step(), src.size(), negative), StatusBadMetric);
  const float notANumber[] = {NAN, 1, 0.5f};
  On(src, Image<float>(src.size()))(vyxiDistanceTransform_5x5_8u32f_C1R, notANumber);
}

TEST(ChamferMetrics, AreTheStandardOnes) {
  const std::tuple<int, std::vector<float>, std::vector<i32>> cases[] = {
      {30, {1, 1}, {1, 1}},       {31, {1, 2}, {1, 2}},       {32, {0.955f, 1.3693f}, {2, 3}},
      {50, {1, 1, 2}, {1, 1, 2}}, {51, {1, 2, 3}, {1, 2, 3}}, {52, {1, 1.4f, 2.1969f}, {5, 7, 11}}};
  // A code is the mask width followed by the norm, so 52 must agree with (5, 2). The integers
  // there are about five times the floats: 5 * 2.1969 is near 11.
  for (const auto& [code, floats, integers] : cases) {
    const Array<float> byCode(std::ssize(floats)), byNorm(std::ssize(floats));
    const Array<i32> whole(std::ssize(integers));
    EXPECT_EQ(vyxiGetDistanceTransformMask(code, byCode.data()), StatusOk);
    EXPECT_EQ(vyxiGetDistanceTransformMask_32f(code / 10, code % 10, byNorm.data()), StatusOk);
    EXPECT_EQ(vyxiGetDistanceTransformMask_32s(code / 10, code % 10, whole.data()), StatusOk);
    EXPECT_EQ(std::tuple(byCode.values(), byNorm.values(), whole.values()), std::tuple(floats, floats, integers));
  }

  float metrics[3];
  EXPECT_EQ(vyxiGetDistanceTransformMask_32f(4, 7, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiGetDistanceTransformMask_32f(4, 7, metrics), StatusBadSize);
  EXPECT_EQ(vyxiGetDistanceTransformMask_32f(3, -1, metrics), StatusBadArgument);
  // Division truncates toward zero, so -31 splits into -3 and -1 and -30 into -3 and 0. Here the
  // bad norm is reported even with a null pointer.
  EXPECT_EQ(vyxiGetDistanceTransformMask(-31, nullptr), StatusBadArgument);
  EXPECT_EQ(vyxiGetDistanceTransformMask(-30, metrics), StatusBadSize);
}

}  // namespace
}  // namespace vyx::test
