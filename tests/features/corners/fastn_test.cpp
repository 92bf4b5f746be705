/*
 * Checks a corner detector that compares a pixel with a ring around it, using a slow reference
 * written from the definition. Detector holds one set of parameters: Spec hands them to the
 * library, while Scores and Orientation compute the expected answers from the same fields. Detect
 * needs that spec twice, first to size its work buffer and then for the run. The list conversion
 * reads the map that detection filled, so it comes after it.
 */
#include <map>
#include <numbers>

#include "support/support.h"

namespace vyx::test {
namespace {

// From the pixel below the centre: how far down each step is, until the left is reached.
std::vector<ImagePoint> Circle(int radius) {
  // Rows have one entry more than a quarter of the ring, as the closing 0 is the leftmost pixel
  // and starts the next quarter. They must mirror about the diagonal because x reads them
  // backwards. A radius without a row makes at() throw.
  static const std::map<int, std::vector<int>> kDepths = {{1, {1, 1, 0}},
                                                          {2, {2, 2, 1, 0}},
                                                          {3, {3, 3, 2, 1, 0}},
                                                          {5, {5, 5, 5, 4, 3, 2, 1, 0}},
                                                          {7, {7, 7, 7, 6, 6, 5, 4, 3, 2, 1, 0}},
                                                          {9, {9, 9, 9, 9, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0}}};
  const std::vector<int>& depths = kDepths.at(radius);
  const int quarter = static_cast<int>(depths.size()) - 1;
  std::vector<ImagePoint> circle;
  for (int i = 0; i < quarter; ++i) circle.push_back({-depths[quarter - i], depths[i]});
  // A quarter turn takes (x, y) to (-y, x), so (0, 3) gives (-3, 0). The loop also reads points it
  // has just appended, which carries radius 3 from 4 points to 16.
  for (int i = 0; i < 3 * quarter; ++i) circle.push_back({-circle[i].y, circle[i].x});
  return circle;
}

struct Detector {
  ImageSize size;
  int radius = 3, arc = 9, bins = 7, option = 0x27;
  float threshold = 20.7f;

  Buffer Spec() const {
    int bytes = 0;
    EXPECT_EQ(vyxiFastNGetSize(size, radius, arc, bins, option, DataType8u, 1, &bytes), StatusOk);
    // Radius 3 has 16 ring pixels, which gives 8 * 16 + 68 = 196 bytes.
    EXPECT_EQ(bytes, 8 * std::ssize(Circle(radius)) + 68);
    Buffer spec(bytes);
    EXPECT_EQ(vyxiFastNInit(size, radius, arc, bins, option, threshold, DataType8u, 1, spec.as<FastNSpec>()), StatusOk);
    return spec;
  }

  // Negative for a dark corner.
  Image<int> Scores(const Image<u8>& src) const {
    const std::vector<ImagePoint> circle = Circle(radius);
    return MakeImage<int>(size, 1, [&](int x, int y, int) {
      if (std::min(x, y) < radius || x >= size.width - radius || y >= size.height - radius) return 0;
      for (const int sign : {1, -1}) {
        int best = 0;
        for (size_t first = 0; first < circle.size(); ++first) {
          int least = 255;
          // An arc is as strong as its weakest pixel, so the walk can stop once least is no better
          // than best. The index wraps, which lets arcs cross the starting pixel.
          for (int i = 0; i < arc && least > best; ++i) {
            const ImagePoint p = circle[(first + i) % circle.size()];
            least = std::min(least, sign * (src(x + p.x, y + p.y) - src(x, y)));
          }
          best = std::max(best, least);
        }
        // Differences are whole numbers, so cutting 20.7 to 20 changes nothing: 21 passes either
        // way and 20 fails either way.
        if (best > static_cast<int>(threshold)) return sign * best;
      }
      return 0;
    });
  }

  // In bins; not rounded.
  double Orientation(const Image<u8>& src, int x, int y) const {
    const std::vector<ImagePoint> circle = Circle(radius);
    constexpr double kTurn = 2 * std::numbers::pi;
    double down = 0, left = 0;
    for (size_t i = 0; i < circle.size(); ++i) {
      down += src(x + circle[i].x, y + circle[i].y) * std::cos(kTurn * i / circle.size());
      left += src(x + circle[i].x, y + circle[i].y) * std::sin(kTurn * i / circle.size());
    }
    // Brightness to the left gives 0, brightness below a quarter turn. Adding 1 before fmod lifts
    // negative angles: -0.25 becomes 0.75, or 5.25 of 7 bins. Where the pulls cancel there is no
    // direction, and NAN makes the caller's comparison false, so any bin passes.
    return std::hypot(down, left) < 1 ? NAN : std::fmod(std::atan2(down, left) / kTurn + 1, 1) * bins;
  }
};

Status Detect(const Image<u8>& src, const Image<u8>& corners, u8* scores, int scoreStep, int* count, ImagePoint offset,
              ImageSize roi, const Buffer& spec) {
  int bytes = 0;
  EXPECT_EQ(vyxiFastNGetBufferSize(spec.as<FastNSpec>(), roi, &bytes), StatusOk);
  EXPECT_EQ(bytes, 6 * roi.width + 636);
  const Buffer buffer(bytes);
  return vyxiFastN_8u_C1R(src.data(), src.step(), corners.data(), corners.step(), scores, scoreStep, count, offset, roi,
                          spec.as<FastNSpec>(), buffer.data());
}

TEST(FastN, MatchesTheDefinition) {
  const std::vector<std::pair<int, int>> circles = {{1, 5},  {1, 8},  {2, 7},  {3, 9}, {3, 12},
                                                    {5, 15}, {7, 23}, {9, 27}, {9, 52}};
  // The third region hangs over the top left and the fourth over the right and bottom, with a
  // height that needs 64 bits to add. The last is a column too near the edge for any ring.
  const std::vector<ImageRect> regions = {
      {0, 0, 57, 30}, {11, 10, 32, 9}, {-2, -3, 19, 18}, {40, 12, 30, kHighest<int>}, {0, 10, 1, 5}};
  for (const auto& [circle, option, region] : Combine(circles, List(4, 5, 0x24, 0x26, 0x27), regions)) {
    SCOPED_TRACE(testing::Message() << "radius " << circle.first << ", N " << circle.second << ", option " << option
                                    << ", at " << region.x);
    const Detector detector = {{57, 30}, circle.first, circle.second, RandomBetween(1, 64), option};
    // Specks on a calm ground, on few enough levels for scores to tie.
    const auto src = MakeImage<u8>(detector.size, 1, [](int, int, int) {
      return RandomBetween(0, 5) == 0 ? 51 * RandomBetween(0, 5) : RandomBetween(121, 123);
    });
    const Image<int> truth = detector.Scores(src);

    // The third region, {-2, -3, 19, 18}, leaves 17 x 15 pixels from (0, 0). The output maps have
    // this reduced size and start at the first pixel inside the image.
    const int left = std::max(region.x, 0), top = std::max(region.y, 0);
    const ImageSize covered = {std::min(region.x + region.width, 57) - left,
                               static_cast<int>(std::min<i64>(i64{region.y} + region.height, 30)) - top};
    const Image<u8> corners(covered), scores(covered);
    u8* const scoreMap = option & FastNScore ? scores.data() : nullptr;
    const Buffer spec = detector.Spec();
    int count = -1, listed = -1;
    // Comparing widths is enough, since the two regions that are cut in height are cut in width
    // too.
    ASSERT_EQ(Detect(src, corners, scoreMap, scores.step(), &count, {region.x, region.y}, {region.width, region.height},
                     spec),
              covered.width == region.width ? StatusOk : StatusWarnRegionClipped);
    // Too short on purpose: 10 corners get 6 entries, yet listed must still report 10.
    const Array<FastNCorner> list(count / 2 + 1);
    ASSERT_EQ(vyxiFastN2DToVec_8u(corners.data(), corners.step(), scoreMap, scores.step(), list.data(), covered,
                                  list.size(), &listed, spec.as<FastNSpec>()),
              StatusOk);

    int expectedCount = 0;
    for (int y = 0; y < covered.height; ++y) {
      for (int x = 0; x < covered.width; ++x) {
        int score = truth(left + x, top + y);
        // Neighbours count even outside the region and even if they are suppressed themselves. A
        // strictly greater one is needed, so ties survive.
        for (int i = 0; i < 9 && score != 0 && (option & FastNSuppression); ++i)
          if (std::abs(truth(left + x + i % 3 - 1, top + y + i / 3 - 1)) > std::abs(score)) score = 0;
        const bool oriented = score != 0 && (option & FastNOrientation);
        // The bin is taken from the output's low six bits and judged by distance below, because a
        // direction near a bin's edge may round either way.
        const int bin = oriented ? corners(x, y) & 63 : 0;
        ASSERT_EQ(corners(x, y), (score > 0 ? 0x40 : score < 0 ? 0x80 : 0) | bin) << x << ", " << y;
        ASSERT_TRUE(scoreMap == nullptr || scores(x, y) == std::abs(score)) << x << ", " << y;
        // Half a bin from the bin's centre, plus 0.01 of slack, measured around the circle: with 7
        // bins, 6.995 is 0.505 from the centre of bin 0 and passes.
        ASSERT_FALSE(oriented && std::abs(std::remainder(detector.Orientation(src, left + x, top + y) - (bin + 0.5),
                                                         detector.bins)) > 0.51);
        if (score == 0 || expectedCount++ >= list.size()) continue;
        const FastNCorner& c = list[expectedCount - 1];
        // The angle is where the bin starts, not its centre: bin 3 of 8 gives 135 degrees.
        ASSERT_EQ(std::tuple(c.x, c.y, c.type, c.bin, c.angle, c.score),
                  std::tuple(x, y, int{score < 0}, oriented ? bin : -1, oriented ? 360.0f / detector.bins * bin : -1,
                             scoreMap ? std::abs(score) * 1.0f : -1));
      }
    }
    EXPECT_EQ(count, expectedCount);
    EXPECT_EQ(listed, expectedCount);
  }
}

TEST(FastN, ThresholdIsStrictAndMayBeHuge) {
  // One pixel of a 7 x 7 image has room for a ring of radius 3, and here that ring is brighter by
  // exactly 255.
  const auto src = FlatImage<u8>({7, 7}, 255);
  src(3, 3) = 0;
  for (const float threshold : {254.9f, 255.0f, 256.0f, 3e9f, NAN}) {
    const Detector detector = {.size = src.size(), .option = 4, .threshold = threshold};
    int count = -1;
    EXPECT_EQ(Detect(src, Image<u8>(src.size()), nullptr, 0, &count, {0, 0}, src.size(), detector.Spec()), StatusOk);
    EXPECT_EQ(count, threshold < 255 ? 1 : 0) << threshold;
  }
}

TEST(FastN, RefusedAndDisjointCallsWriteNothing) {
  const auto src = RandomImage<u8>({9, 9});
  const Image<u8> map(src.size());
  const Buffer spec = Detector{src.size(), 1, 5}.Spec();
  int count = -1;
  FastNCorner corner;
  const auto list = [&](int capacity) {
    return vyxiFastN2DToVec_8u(map.data(), map.step(), nullptr, 0, &corner, map.size(), capacity, &count,
                               spec.as<FastNSpec>());
  };
  for (const ImagePoint offset : {ImagePoint{9, 0}, ImagePoint{0, -9}})
    EXPECT_EQ(Detect(src, map, map.data(), 0, &count, offset, src.size(), spec), StatusWarnRegionClipped);
  EXPECT_EQ(Detect(src, map, nullptr, 0, &count, {0, 0}, src.size(), spec), StatusNullPointer);
  EXPECT_EQ(list(0), StatusNullPointer);
  // The list is built before the first write, so its first value derives from the original byte v,
  // and v % 8 + 1 always differs from v: 3 gives 4, 8 gives 1.
  for (const int distance : {spec.data()[0] % 8 + 1, 0, 255}) {
    spec.data()[0] = distance;
    EXPECT_EQ(Detect(src, map, nullptr, 0, &count, {0, 0}, src.size(), spec), StatusSpecMismatch);
    EXPECT_EQ(list(0), StatusSpecMismatch);
  }
  // The spec is still altered here, so the negative capacity has to be noticed before the spec.
  EXPECT_EQ(list(-1), StatusBadSize);
  EXPECT_EQ(count, -1);
  EXPECT_TRUE(map.IsUntouched());
}

TEST(FastN, InitStatuses) {
  const Buffer spec(196);
  struct Call {
    FastNSpec* spec;
    Detector d = {{9, 9}};
    int type = DataType8u, channels = 1;
    Status operator()() const {
      return vyxiFastNInit(d.size, d.radius, d.arc, d.bins, d.option, d.threshold, type, channels, spec);
    }
  };
  // With 16 ring pixels an arc of 8 is not more than half and 17 is too long. 65 bins would
  // overflow the six bits that the corner map has for them.
  ExpectStatusesInOrder(Call{spec.as<FastNSpec>()},
                        {
                            {"null", [](Call& c) { c.spec = nullptr; }, StatusNullPointer},
                            {"empty", [](Call& c) { c.d.size.height = 0; }, StatusBadSize},
                            {"threshold", [](Call& c) { c.d.threshold = -0.5f; }, StatusBadThreshold},
                            {"type", [](Call& c) { c.type = DataType32f; }, StatusBadDataType},
                            {"channels", [](Call& c) { c.channels = 3; }, StatusChannelCount},
                            {"unknown option", [](Call& c) { c.d.option = 0x2D; }, StatusBadArgument},
                            {"suppression without score", [](Call& c) { c.d.option = 7; }, StatusBadArgument},
                            {"bins", [](Call& c) { c.d.bins = 65; }, StatusOutOfRange},
                            {"radius", [](Call& c) { c.d.radius = 4; }, StatusBadArgument},
                            {"short arc", [](Call& c) { c.d.arc = 8; }, StatusOutOfRange},
                            {"long arc", [](Call& c) { c.d.arc = 17; }, StatusOutOfRange},
                        });
  EXPECT_TRUE(spec.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
