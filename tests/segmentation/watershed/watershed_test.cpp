/*
 * Holds the library's segmentation to slow floods: FloodByQueue for the queue method,
 * FloodByGradient for the gradient functions and SweepKeys for the distance method. Floods work on
 * the markers in place, so the markers are cloned first, each side floods its own copy, and the
 * copies are compared. Other tests check a property or a result written out by hand, such as the
 * nearest seed on a plateau, the place of lines or the handling of NaN. The rest cover buffer
 * sizes and status codes.
 */
#include <algorithm>
#include <map>

#include "segmentation/watershed/sweeps_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

const std::vector<ImageSize> kSizes = {{1, 1}, {1, 9}, {2, 2}, {2, 11}, {3, 3}, {31, 1}, {9, 17}, {33, 20}};
const std::vector<int> kLineFlags = {0, WatershedLines4, WatershedLines8, WatershedLines4 | WatershedLines8};
// The side neighbours come first, so that a count of 4 or 8 picks the neighbourhood. The order
// also decides which of equal neighbours enters a queue first.
constexpr ImagePoint kAround[8] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Few levels, for many ties.
Image<u8> Terrain(ImageSize size, int channels = 1) {
  return MakeImage<u8>(size, channels, [](int, int, int) { return 85 * RandomBetween(0, 3); });
}

// A few labels, among them the two highest values.
template <typename T>
Image<T> Seeds(ImageSize size) {
  // -1 and -2 wrap round to the two highest values of T, 255 and 254 for u8, to which the floods
  // give meanings of their own.
  return MakeImage<T>(size, 1, [](int, int, int) { return RandomBetween(0, 7) == 0 ? RandomBetween(-2, 4) : 0; });
}

// Those of the first `count` neighbours that exist.
std::vector<ImagePoint> Around(ImagePoint p, int count, ImageSize size) {
  std::vector<ImagePoint> all;
  for (int i = 0; i < count; ++i) {
    const ImagePoint q = {p.x + kAround[i].x, p.y + kAround[i].y};
    if (q.x >= 0 && q.y >= 0 && q.x < size.width && q.y < size.height) all.push_back(q);
  }
  return all;
}

template <typename T>
void FloodByQueue(const Image<u8>& src, const Image<T>& m, int count, int flag) {
  const auto labelsAround = [&](ImagePoint p, int n) {
    std::map<T, bool> labels;
    for (const ImagePoint q : Around(p, n, m.size()))
      if (m(q.x, q.y) != 0 && m(q.x, q.y) != kHighest<T>) labels[m(q.x, q.y)];
    return labels;
  };
  // Equal keys stay in order of insertion, so begin() is the oldest pixel of the lowest level.
  std::multimap<int, ImagePoint> queue;
  for (int y = 0; y < m.height(); ++y) {
    for (int x = 0; x < m.width(); ++x) {
      if (m(x, y) == 0) continue;
      if (std::ranges::any_of(Around({x, y}, count, m.size()), [&](ImagePoint q) { return m(q.x, q.y) == 0; }))
        queue.insert({src(x, y), {x, y}});
      const auto labels = labelsAround({x, y}, flag & WatershedLines8 ? 8 : 4);
      // Marks are made during the scan and do not count as labels, so one pixel of a pair is
      // enough. In a row of 1 and 2 the first sees only label 2, 1 > 0, and becomes a line; the
      // second then sees no label, 0 > 0, and stays.
      if (flag != 0 && labels.size() > labels.count(m(x, y))) m(x, y) = kHighest<T>;
    }
  }
  while (!queue.empty()) {
    const auto [level, p] = *queue.begin();
    queue.erase(queue.begin());
    for (const ImagePoint q : Around(p, count, m.size())) {
      if (m(q.x, q.y) != 0) continue;
      // The level never falls along a path: from 170, a neighbour of 85 is queued at 170. The
      // pixel gets its label at once, so it cannot enter twice.
      queue.insert({std::max<int>(level, src(q.x, q.y)), q});
      // With both line flags set, markers are tested against 8 neighbours above, but flooded
      // pixels against 4 here.
      const auto labels = labelsAround(q, flag & WatershedLines4 ? 4 : 8);
      m(q.x, q.y) = flag == 0 ? m(p.x, p.y) : labels.size() == 1 ? labels.begin()->first : kHighest<T>;
    }
  }
}

template <typename T>
void ExpectQueueFlood(auto getSize, auto segment) {
  for (const auto& [size, norm, flag] : Combine(kSizes, List(0, 1), kLineFlags)) {
    const auto src = Terrain(size);
    const auto markers = Seeds<T>(size), expected = markers.Clone();
    FloodByQueue(src, expected, norm == NormL1 ? 4 : 8, flag);
    On(src, markers)(segment, norm, flag | WatershedByQueue, Sized(getSize, size).data());
    ASSERT_TRUE(Identical(markers, expected)) << size << ", norm " << norm << ", flag " << flag;
  }
}

TEST(Watershed, QueueMatchesAPlainPriorityFlood) {
  ExpectQueueFlood<u8>(vyxiSegmentWatershedGetBufferSize_8u_C1R, vyxiSegmentWatershed_8u_C1IR);
  ExpectQueueFlood<u16>(vyxiSegmentWatershedGetBufferSize_8u16u_C1R, vyxiSegmentWatershed_8u16u_C1IR);
}

void FloodByGradient(const Image<u8>& src, const Image<u8>& markers, int count, int flag) {
  const ImageSize size = src.size();
  // Border pixels have fewer than four side neighbours and become 255, so they neither lend a
  // label nor take one. Images under 3 pixels wide or high have no others.
  const auto m = MakeImage<u8>(size, 1, [&](int x, int y, int) {
    return Around({x, y}, 4, size).size() < 4 ? 255 : markers(x, y);
  });
  const auto difference = [&](ImagePoint p, ImagePoint q) {
    int largest = 0;
    for (int c = 0; c < src.channels(); ++c) largest = std::max(largest, std::abs(src(p.x, p.y, c) - src(q.x, q.y, c)));
    return largest;
  };
  const auto nearest = [&](ImagePoint p) {
    std::pair<int, u8> best = {256, 0};
    for (const ImagePoint q : Around(p, count, size)) {
      const u8 label = m(q.x, q.y);
      // `label % 255` leaves out 0 and 255. A true label also wins a tie, and 254 does not: after
      // a best of 85, a label at 85 passes 85 < 86, while 254 fails 85 < 85.
      if (label % 255 != 0 && difference(p, q) < best.first + (label != 254)) best = {difference(p, q), label};
    }
    return best;
  };
  std::multimap<int, ImagePoint> queue;
  const auto push = [&](int level, ImagePoint p) {
    if (m(p.x, p.y) != 0 || level == 256) return;
    queue.insert({level, p});
    // 255 marks a queued pixel, which keeps it from entering twice and from lending a label before
    // it has one.
    m(p.x, p.y) = 255;
  };
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) push(nearest({x, y}).first, {x, y});
  // With nothing to flood the markers stay as they were, without 255 on the border.
  if (queue.empty()) return;
  while (!queue.empty()) {
    const ImagePoint p = queue.extract(queue.begin()).mapped();
    // The label is chosen only now, since more neighbours may have been filled while `p` waited.
    const u8 label = m(p.x, p.y) = nearest(p).second;
    for (const ImagePoint q : Around(p, flag & WatershedLines8 ? 8 : flag ? 4 : 0, size))
      if (m(q.x, q.y) != 0 && m(q.x, q.y) < 254 && m(q.x, q.y) != label) m(p.x, p.y) = 254;
    for (const ImagePoint q : Around(p, count, size)) push(difference(p, q), q);
  }
  markers.Fill(std::cref(m));
}

TEST(SegmentGradient, MatchesAPlainPriorityFlood) {
  for (const auto& [size, channels, norm, flag] : Combine(kSizes, List(1, 3), List(0, 1), kLineFlags)) {
    const auto src = Terrain(size, channels), markers = Seeds<u8>(size), expected = markers.Clone();
    FloodByGradient(src, expected, norm == NormL1 ? 4 : 8, flag);
    On(src, markers)(channels == 1 ? vyxiSegmentGradient_8u_C1IR : vyxiSegmentGradient_8u_C3IR, norm, flag,
                     Sized(vyxiSegmentGradientGetBufferSize_8u_C3R, size).data());
    ASSERT_TRUE(Identical(markers, expected)) << size << ", norm " << norm << ", flag " << flag;
  }
}

template <typename T>
Image<u16> ByDistance(const Image<T>& src, const Image<u16>& seeds, WatershedMetric metric, int lines = 0) {
  Image<u16> markers = seeds.Clone();
  const Buffer buffer =
      Sized(kIs<T, u8> ? vyxiSegmentWatershedGetBufferSize_8u16u_C1R : vyxiSegmentWatershedGetBufferSize_32f16u_C1R,
            src.size());
  if constexpr (kIs<T, u8>) {
    On(src, markers)(vyxiSegmentWatershed_8u16u_C1IR, metric, WatershedByDistance | lines, buffer.data());
  } else {
    On(src, markers)(vyxiSegmentWatershed_32f16u_C1IR, metric, WatershedByDistance | lines, buffer.data());
  }
  return markers;
}

using Sources = testing::Types<u8, float>;
template <typename T>
class WatershedByDistanceOn : public testing::Test {};
TYPED_TEST_SUITE(WatershedByDistanceOn, Sources);

// The larger terrain takes many sweeps, in each of which only some pixels change.
TYPED_TEST(WatershedByDistanceOn, MatchesPlainSweeps) {
  std::vector<ImageSize> sizes = kSizes;
  sizes.push_back({96, 64});
  // A relief of 0 is one plateau. A pixel is a seed about once in `rarity` draws, so small images
  // often have no seed and must stay 0 throughout.
  for (const auto& [size, metric, relief, rarity] : Combine(sizes, List(0, 1, 2, 3), List(0, 1, 3, 255), List(8, 90))) {
    const auto src = MakeImage<TypeParam>(size, 1, [top = relief](int, int, int) { return RandomBetween(0, top); });
    const auto seeds = MakeImage<u16>(
        size, 1, [n = rarity](int, int, int) { return RandomBetween(1, n) == 1 ? RandomBetween(1, 255) : 0; });
    const auto expected = seeds.Clone();
    SweepKeys(src, expected, metric);
    ASSERT_TRUE(Identical(ByDistance(src, seeds, metric), expected)) << size << ", metric " << metric;
    if constexpr (kIs<TypeParam, u8>) {
      // Seed labels end at 255, so they fit u8 markers and the same expected image serves again.
      const auto narrow = MakeImage<u8>(size, 1, std::cref(seeds));
      On(src, narrow)(vyxiSegmentWatershed_8u_C1IR, metric, WatershedByDistance,
                      Sized(vyxiSegmentWatershedGetBufferSize_8u_C1R, size).data());
      ASSERT_TRUE(Near(narrow, expected, 0)) << size << ", metric " << metric;
    }
  }
}

// The first column is left out, as 8u sources reach it by no diagonal step. So is the inexact Euclidean metric.
TYPED_TEST(WatershedByDistanceOn, TheNearestSeedWinsAPlateau) {
  const ImageSize size = {23, 17};
  const auto flat = FlatImage<TypeParam>(size, 5);
  const ImagePoint points[] = {{1, 12}, {3, 2}, {9, 9}, {10, 16}, {17, 0}, {22, 11}};
  const auto seeds = FlatImage<u16>(size, 0);
  for (u16 label = 0; const ImagePoint p : points) seeds(p.x, p.y) = ++label;

  // Costs per step, by metric. For dx = 3 and dy = 1, one diagonal and two side steps cost 1 + 2 =
  // 3, 2 + 2 = 4 and 15 + 22 = 37.
  constexpr int kSide[] = {1, 1, 11}, kDiagonal[] = {1, 2, 15};
  for (const int metric : {0, 1, 2}) {
    const auto markers = ByDistance(flat, seeds, metric);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 1; x < size.width; ++x) {
        const auto distance = [&](ImagePoint p) {
          const int dx = std::abs(p.x - x), dy = std::abs(p.y - y);
          return kDiagonal[metric] * std::min(dx, dy) + kSide[metric] * std::abs(dx - dy);
        };
        ASSERT_NE(markers(x, y), 0);
        // Distances are compared instead of labels, as a tie may go to either seed.
        ASSERT_EQ(distance(points[markers(x, y) - 1]), distance(std::ranges::min(points, {}, distance)))
            << "metric " << metric << " at " << x << ", " << y;
      }
    }
  }
}

// The corridor turns back at every other row, so that it takes many sweeps to drive out the label from the walls.
TYPED_TEST(WatershedByDistanceOn, ALowWindingPathBeatsAHighShortOne) {
  const ImageSize size = {21, 9};
  // Column 1 is open at row 8, column 3 at row 0, and so on in turn. Seed 2 stands on a wall, so
  // its paths start at level 200, while label 1 reaches each even column without rising above 10.
  const auto isWall = [](int x, int y) { return x % 2 == 1 && y != (x % 4 == 1 ? 8 : 0); };
  const auto src = MakeImage<TypeParam>(size, 1, [&](int x, int y, int) { return isWall(x, y) ? 200 : 10; });
  const auto seeds = FlatImage<u16>(size, 0);
  seeds(0, 0) = 1;
  seeds(19, 5) = 2;
  for (const int metric : {0, 1, 2, 3}) {
    const auto markers = ByDistance(src, seeds, metric);
    for (int x = 0; x < size.width; x += 2) EXPECT_EQ(markers(x, 4), 1) << "metric " << metric << ", column " << x;
  }
}

TYPED_TEST(WatershedByDistanceOn, LinesLieOnTheLaterSide) {
  constexpr u16 kX = 65535;
  const auto flat = FlatImage<TypeParam>({3, 3}, 5), ridge = ImageOf<TypeParam>({3, 3}, {5, 9, 5, 5, 9, 5, 5, 5, 5});
  // The seeds cover the image, so there is nothing to flood and only lines are drawn. Pixel (2, 2)
  // touches label 1 just diagonally, at (1, 1), which is where `four` and `eight` differ.
  const auto seeds = ImageOf<u16>({3, 3}, {1, 1, 2, 1, 1, 2, 2, 2, 2});
  const auto four = ImageOf<u16>({3, 3}, {1, 1, kX, 1, 1, kX, kX, kX, 2});
  const auto eight = ImageOf<u16>({3, 3}, {1, 1, kX, 1, 1, kX, kX, kX, kX});
  EXPECT_TRUE(Identical(ByDistance(flat, seeds, 1, WatershedLines4), four));
  EXPECT_TRUE(Identical(ByDistance(flat, seeds, 1, WatershedLines8), eight));
  EXPECT_TRUE(
      Identical(ByDistance(flat, seeds, 1, WatershedLines4 | WatershedLines8), kIs<TypeParam, u8> ? four : eight));
  // Level counts before position: (1, 0) stands at 9 and its neighbour (2, 0) at 5, so here the
  // line falls on the left pixel of the pair.
  EXPECT_EQ(ByDistance(ridge, seeds, 1, WatershedLines4)(1, 0), kX);
}

TEST(Watershed, KeysDoNotWrapOnALongPath) {
  for (const u8 level : List<u8>(0, 255)) {
    // At the 64 per step that SweepKeys uses for 8u sources, the far end is 139999 * 64 = 8959936
    // away. That exceeds the 2^23 between two levels, and on top of 255 << 23 it passes the
    // largest int.
    const ImageSize size = {140000, 1};
    const auto seeds = FlatImage<u16>(size, 0);
    seeds(size.width - 1, 0) = 7;
    EXPECT_TRUE(
        Identical(ByDistance(FlatImage(size, level), seeds, WatershedMetricEuclidean), FlatImage<u16>(size, 7)));
  }
}

TEST(Watershed, FloodsOverInfinityAndNaN) {
  // Label 1 has to cross the peak to reach column 0. The highest float is also the value SweepKeys
  // uses for an unset level.
  for (const float peak : {INFINITY, NAN, kHighest<float>})
    EXPECT_TRUE(Identical(ByDistance(ImageOf<float>({3, 1}, {0, peak, 0}), ImageOf<u16>({3, 1}, {0, 0, 1}), 1),
                          FlatImage<u16>({3, 1}, 1)));
}

TEST(Watershed, NeitherZeroDisplacesTheOther) {
  const auto seeds = ImageOf<u16>({5, 1}, {1, 0, 0, 0, 2});
  // Pixel 3 is one step from label 2 and three from label 1, so on equal zeros label 2 wins. With
  // -0.0 under the first four pixels, the shorter way from the positive zero no longer does.
  EXPECT_EQ(ByDistance(ImageOf<float>({5, 1}, {0, 0, 0, 0, 0}), seeds, 1)(3, 0), 2);
  EXPECT_EQ(ByDistance(ImageOf<float>({5, 1}, {-0.0f, -0.0f, -0.0f, -0.0f, 0}), seeds, 1)(3, 0), 1);
}

// A pixel that refuses an offer only checks that it agrees with its parent. Here the sweeps settle with (1, 1) and
// (0, 2) parents of each other, and (0, 0) a child of (1, 1): all three keep label 3, though label 1 parts them from
// its one seed.
TEST(Watershed, ARingOfParentsKeepsAFarLabel) {
  const auto src = ImageOf<float>({8, 3}, {2, 4, 0, 2, 4, 4, 1, 0, 5, 1, 3, 5, 3, 5, 0, 0, 2, 5, 0, 5, 2, 1, 0, 4});
  const auto seeds = ImageOf<u16>({8, 3}, {0, 0, 0, 0, 0, 0, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  const auto expected = ImageOf<u16>({8, 3}, {3, 1, 1, 1, 1, 2, 2, 3, 2, 3, 1, 1, 1, 2, 1, 3, 3, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_TRUE(Identical(ByDistance(src, seeds, WatershedMetricChamfer), expected));
}

TEST(BoundSegments, MarksTheLaterPixelOfEachPair) {
  const auto four = ImageOf<u8>({4, 3}, {1, 1, 2, 2, 1, 1, 2, 2, 2, 2, 2, 2});
  const auto eight = MakeImage<u16>(four.size(), 1, std::cref(four));
  On(four)(vyxiBoundSegments_8u_C1IR, u8{9}, NormL1);
  On(eight)(vyxiBoundSegments_16u_C1IR, u16{9}, NormInf);
  // Marked pixels do not count as another segment: (3, 0) keeps its 2 although (2, 0) beside it
  // becomes 9. (2, 2) meets label 1 only at (1, 1), so just NormInf marks it.
  EXPECT_TRUE(Identical(four, ImageOf<u8>({4, 3}, {1, 1, 9, 2, 1, 1, 9, 2, 9, 9, 2, 2})));
  EXPECT_TRUE(Identical(eight, ImageOf<u16>({4, 3}, {1, 1, 9, 2, 1, 1, 9, 2, 9, 9, 9, 2})));
  EXPECT_EQ(vyxiBoundSegments_8u_C1IR(four.data(), four.step(), four.size(), 9, NormL2), StatusBadArgument);
}

TEST(Watershed, Sizes) {
  EXPECT_EQ(Sized(vyxiSegmentWatershedGetBufferSize_8u_C1R, ImageSize{1, 1}).size(), 323);
  EXPECT_EQ(Sized(vyxiSegmentWatershedGetBufferSize_8u16u_C1R, ImageSize{32, 10}).size(), 5984);
  EXPECT_EQ(Sized(vyxiSegmentWatershedGetBufferSize_32f16u_C1R, ImageSize{1, 1}).size(), 103);
  EXPECT_EQ(Sized(vyxiSegmentGradientGetBufferSize_8u_C1R, ImageSize{10, 10}).size(), 1815);
  int size = 0;
  EXPECT_EQ(vyxiSegmentWatershedGetBufferSize_8u_C1R({20000, 20000}, &size), StatusSizeOverflow);
}

TEST(Watershed, Statuses) {
  const Buffer memory(512, 4);
  struct Call {
    u8 *images, *buffer;
    ImageSize roi = {2, 2};
    // Both steps are tight: two floats take 8 bytes and two u16 labels take 4.
    int srcStep = 8, markerStep = 4, norm = 3, flag = WatershedByDistance;

    Status operator()() const {
      return vyxiSegmentWatershed_32f16u_C1IR(reinterpret_cast<float*>(images), srcStep, reinterpret_cast<u16*>(images),
                                              markerStep, roi, norm, flag, buffer);
    }
  };
  u8* const p = memory.data();
  // A source step of 10 is long enough but no multiple of 4. Asking for both methods is a bad mode
  // here, but a bad argument for the 8u function below.
  ExpectStatusesInOrder<Call>({p, p}, {{"buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                                       {"width", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
                                       {"short step", [](Call& c) { c.markerStep = 2; }, StatusBadStep},
                                       {"odd step", [](Call& c) { c.srcStep = 10; }, StatusMisalignedStep},
                                       {"queue", [](Call& c) { c.flag |= WatershedByQueue; }, StatusBadMode},
                                       {"no method", [](Call& c) { c.flag = WatershedLines4; }, StatusBadArgument},
                                       {"norm", [](Call& c) { c.norm = -1; }, StatusBadArgument}});
  EXPECT_EQ(vyxiSegmentWatershed_8u_C1IR(p, 2, p, 2, {2, 2}, 2, WatershedByQueue | WatershedByDistance, p),
            StatusBadArgument);
  // Two pixels of three channels take 6 bytes, so 5 is short, while 6 gets as far as the norm,
  // where 2 is refused.
  EXPECT_EQ(vyxiSegmentGradient_8u_C3IR(p, 5, p, 2, {2, 2}, 2, 0, p), StatusBadStep);
  EXPECT_EQ(vyxiSegmentGradient_8u_C3IR(p, 6, p, 2, {2, 2}, 2, 0, p), StatusBadArgument);
  EXPECT_TRUE(memory.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
