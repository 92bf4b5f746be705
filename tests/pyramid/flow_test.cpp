/*
 * Checks pyramidal Lucas-Kanade optical flow against synthetic images whose motion is known.
 * Pyramid fills three levels of a record laid out by the library, and Tracker pairs a still
 * pyramid with a moved one, then runs size query, state init and tracking in that order. The typed
 * tests change the tracker's window, levels, iterations or pixels after construction, and Track
 * reads them afresh on every call. The status tests at the end call the exports directly and pin
 * down which error a bad argument gives.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

constexpr ImageSize kSize = {160, 120};

// Regions of the state that send every level, the coarser ones, or none through whole-level derivatives.
const std::vector<ImageSize> kRegions = {{161, 121}, kSize, {1, 1}};

using Picture = std::function<double(double x, double y)>;

// The amplitudes add up to 120, so values stay within 8 to 248. They fit 8 bits without clipping,
// and times 256 they reach at most 63488, which fits 16 bits.
double Texture(double x, double y) {
  return 128 + 45 * std::sin(0.11 * x + 0.03 * y) + 45 * std::cos(0.09 * y - 0.04 * x) +
         30 * std::sin(0.23 * x) * std::sin(0.19 * y);
}

// Three levels, each sampled from the picture moved by `motion`.
template <typename T>
struct Pyramid {
  // 256 bytes, the record size for a top level of 2.
  Buffer memory{52 * 2 + 152};
  PyramidRecord* pointer = nullptr;
  // A copy of the struct, but its pImage and pStep still point at the arrays behind `pointer`.
  // Writing through the copy therefore changes what the tracker reads.
  PyramidRecord record{};
  std::vector<Image<T>> levels;

  Pyramid(const Picture& picture, ImagePoint32f motion) {
    // The work buffer is a temporary that dies with this statement, so nothing may refer to it
    // after init. `memory` has to outlive the record.
    EXPECT_EQ(vyxiPyramidInit(&pointer, 2, kSize, 2, memory.data(), Buffer(8 * i64{kSize.width}).data()), StatusOk);
    record = ReadUnaligned<PyramidRecord>(pointer);
    for (int l = 0; l <= 2; ++l) {
      levels.push_back(MakeImage<T>(record.pRoi[l], 1, [&](int x, int y, int) {
        // Pixel x of level l stands for full-size column x * 2^l, so pixel (10, 5) of level 2
        // samples the picture at (40, 20) less the motion. Subtracting the motion shifts the
        // content by plus that motion. For float the added half is the same offset in both images
        // and cancels in their difference.
        return picture(double(x << l) - motion.x, double(y << l) - motion.y) * (kIs<T, u16> ? 256 : 1) + 0.5;
      }));
      record.pImage[l] = AsBytes(levels[l].rows()).first;
      record.pStep[l] = levels[l].step();
    }
  }
};

struct Tracked {
  ImagePoint32f at;
  // 0 for a point that was found, otherwise one more than the level on which it was lost.
  int status;
  float error;
};

template <typename Element, auto Init, auto Run>
struct Tracker {
  using T = Element;
  Pyramid<T> first, second;
  // Defaults that a test may overwrite before calling Track.
  int window = 15, maxLevel = 2, maxIterations = 30;

  Tracker(const Picture& picture, ImagePoint32f motion) : first(picture, {0, 0}), second(picture, motion) {}

  std::vector<Tracked> Track(ImageSize region, const std::vector<ImagePoint32f>& points) const {
    const Buffer memory = Sized(vyxiOpticalFlowPyrLKGetSize, window, region, kDataType<T>, 0);
    OpticalFlowPyrLKState* state = nullptr;
    // The state is tied to its window size: tracking with a different one fails with
    // StatusBadSize, so the same `window` goes to the size query, init and run.
    EXPECT_EQ(Init(&state, region, window, 0, memory.data()), StatusOk);
    // `to` starts as a copy of the start points, so the first guess is no motion.
    const Array<ImagePoint32f> from(points), to(points);
    const Array<i8> statuses(from.size());
    const Array<float> errors(from.size());
    EXPECT_EQ(Run(first.pointer, second.pointer, from.data(), to.data(), statuses.data(), errors.data(), from.size(),
                  window, maxLevel, maxIterations, 0.001f, state),
              StatusOk);
    std::vector<Tracked> results(from.size());
    for (int i = 0; i < from.size(); ++i) results[i] = {to[i], statuses[i], errors[i]};
    return results;
  }

  void ExpectFinds(ImageSize region, const std::vector<ImagePoint32f>& points, ImagePoint32f motion,
                   double tolerance) const {
    const std::vector<Tracked> results = Track(region, points);
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(results[i].status, 0);
      EXPECT_LE(std::hypot(results[i].at.x - points[i].x - motion.x, results[i].at.y - points[i].y - motion.y),
                tolerance)
          << "point " << i << ", region " << region << ", window " << window;
    }
  }
};

struct Tracker8u : Tracker<u8, vyxiOpticalFlowPyrLKInit_8u_C1R, vyxiOpticalFlowPyrLK_8u_C1R> {
  using Tracker::Tracker;
};
struct Tracker16u : Tracker<u16, vyxiOpticalFlowPyrLKInit_16u_C1R, vyxiOpticalFlowPyrLK_16u_C1R> {
  using Tracker::Tracker;
};
struct Tracker32f : Tracker<float, vyxiOpticalFlowPyrLKInit_32f_C1R, vyxiOpticalFlowPyrLK_32f_C1R> {
  using Tracker::Tracker;
};

template <typename>
class OpticalFlow : public testing::Test {};
using Trackers = testing::Types<Tracker8u, Tracker16u, Tracker32f>;
TYPED_TEST_SUITE(OpticalFlow, Trackers);

TYPED_TEST(OpticalFlow, RecoversASubpixelMotion) {
  const ImagePoint32f motion = {5.3f, -3.6f};
  TypeParam tracker(Texture, motion);
  // Covers an even window as well as odd ones, since an even one has no centre pixel.
  for (const auto& [region, window] : Combine(kRegions, List(13, 16, 21))) {
    tracker.window = window;
    // The last two points lie near the border. With window 13 the one at x = 3 reaches back to
    // column -3, and the one at y = 117.5 reaches row 123.5, past the last row, 119.
    tracker.ExpectFinds(region, {{80, 60}, {33.25f, 41.7f}, {120.5f, 90.1f}, {3, 60}, {70, 117.5f}}, motion, 0.06);
  }
}

// Only slopes of the right scale, taken at the right pixels, get there in one step.
TYPED_TEST(OpticalFlow, OneStepIsTheSameByEitherKindOfDerivative) {
  const ImagePoint32f motion = {0.4f, -0.3f};
  TypeParam tracker(Texture, motion);
  tracker.window = 21, tracker.maxLevel = 0, tracker.maxIterations = 1;
  // 4.9999995f is the largest float below 5: its floor is 4 while its fraction is almost 1, so a
  // pixel chosen one off would show. Window 21 around it also reaches column or row -5, outside
  // the image.
  const std::vector<ImagePoint32f> points = {{80.3f, 60.6f}, {4.9999995f, 50}, {50, 4.9999995f}};
  tracker.ExpectFinds(kRegions[0], points, motion, 0.06);
  // The first region covers the full image and the last is a single pixel, so the two runs take
  // the two derivative paths.
  const auto whole = tracker.Track(kRegions[0], points), windowed = tracker.Track(kRegions[2], points);
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_LE(std::hypot(whole[i].at.x - windowed[i].at.x, whole[i].at.y - windowed[i].at.y), 5e-4) << i;
}

// With one iteration the error must describe the images at zero displacement, although the
// returned point has already moved.
TYPED_TEST(OpticalFlow, TheErrorIsTheDifferenceBeforeTheLastStep) {
  TypeParam tracker(Texture, {1, 0});
  tracker.maxLevel = 0, tracker.maxIterations = 1;
  double squares = 0;
  // Window 15 reaches 7 pixels either side of (80, 60), giving columns 73 to 87, rows 53 to 67 and
  // 225 pixels. The expected error is their root mean square difference.
  for (int y = 53; y <= 67; ++y)
    for (int x = 73; x <= 87; ++x)
      squares += std::pow(double(tracker.first.levels[0](x, y)) - tracker.second.levels[0](x, y), 2);
  const double expected = std::sqrt(squares / 225);
  for (const ImageSize region : kRegions)
    EXPECT_NEAR(tracker.Track(region, {{80, 60}})[0].error, expected, expected * 1e-3);
}

// Twice the contrast in the second image makes every step twice too long.
TYPED_TEST(OpticalFlow, AnOscillatingEstimateEndsHalfway) {
  // The cap of 127 leaves room for the doubling below: 254 fits 8 bits, and 127 * 256 * 2 = 65024
  // fits 16. It is reached about 11 pixels from the centre, beyond what window 7 sees here.
  const auto bowl = [](double x, double y) { return std::min((x - 80) * (x - 80) + (y - 60) * (y - 60), 127.0); };
  TypeParam tracker(bowl, {1, -1});
  tracker.window = 7, tracker.maxLevel = 0;
  for (int y = 0; y < kSize.height; ++y)
    for (int x = 0; x < kSize.width; ++x) tracker.second.levels[0](x, y) *= 2;
  // From (0, 0) the first step lands on (2, -2) and the next returns to (0, 0). The midpoint of
  // the two is the true motion (1, -1).
  for (const ImageSize region : kRegions) tracker.ExpectFinds(region, {{80, 60}}, {1, -1}, 0.01);
}

TYPED_TEST(OpticalFlow, TracksCornersOfFullContrast) {
  // Squares of 50 pixels, black or full white. Adding 100 keeps coordinates positive after the
  // motion is subtracted, so int() rounds down everywhere and no square is widened around zero.
  const auto board = [](double x, double y) { return (int(x + 100) / 50 + int(y + 100) / 50) % 2 * 255.0; };
  TypeParam tracker(board, {1, -1});
  tracker.window = 21, tracker.maxLevel = 0;
  for (const ImageSize region : kRegions) tracker.ExpectFinds(region, {{50, 50}, {100, 100}}, {1, -1}, 0.01);
}

TYPED_TEST(OpticalFlow, ReportsTheLevelOnWhichAPointIsLost) {
  for (const ImageSize region : kRegions) {
    // Levels are visited from coarse to fine, so `level` is where tracking stopped. The reported
    // error must then be zero.
    const auto expectLost = [&](const TypeParam& tracker, const std::vector<ImagePoint32f>& points, int level) {
      for (const Tracked& result : tracker.Track(region, points))
        EXPECT_EQ(std::pair(result.status, result.error), std::pair(level + 1, 0.0f)) << region;
    };
    // A flat image has no slopes to solve with, so the point is lost at once on the coarsest
    // level.
    expectLost(TypeParam([](double, double) { return 99.0; }, {0, 0}), {{80, 60}}, 2);
    TypeParam tracker(Texture, {0, 0});
    expectLost(tracker, {{-100, 60}, {80, 1e20f}, {NAN, 60}}, 2);
    // On level 0 window 15 spans columns -17 to -3, wholly outside the image. On level 1 the point
    // is at -5 and the window still reaches column 2, so only the finest level loses it.
    expectLost(tracker, {{-10, 60}}, 0);
    // One byte cannot hold a row, which makes level 1 unusable while level 2 still tracks.
    tracker.second.record.pStep[1] = 1;
    expectLost(tracker, {{80, 60}}, 1);
    // Level 1 stays broken from the case above, yet 2 is expected because the coarsest level comes
    // first. The tracker is rebuilt for each region, so the damage does not carry over.
    tracker.first.record.pImage[2] = nullptr;
    expectLost(tracker, {{80, 60}, {40, 40}}, 2);
  }
}

TEST(OpticalFlowValues, ANotANumberInEitherImageLosesThePoint) {
  for (const bool inFirst : {true, false}) {
    Tracker32f tracker(Texture, {0, 0});
    tracker.maxLevel = 0, tracker.maxIterations = 1;
    (inFirst ? tracker.first : tracker.second).levels[0](80, 60) = NAN;
    const auto results = tracker.Track(kSize, {{80, 60}});
    // A lost point keeps its starting position instead of taking on the NaN.
    EXPECT_EQ(std::tuple(results[0].status, results[0].at.x), std::tuple(1, 80.0f));
  }
}

TEST(OpticalFlowStatuses, OfTheSizeQuery) {
  int size = 0;
  for (const auto& [type, expected] : {std::pair(DataType8u, 1042), {DataType16u, 2476}, {DataType32f, 2332}}) {
    EXPECT_EQ(vyxiOpticalFlowPyrLKGetSize(1, {1, 1}, type, 0, &size), StatusOk);
    EXPECT_EQ(size, expected);
  }
  // These three calls fix the order of the checks: sizes first, then the data type, then the
  // output pointer.
  EXPECT_EQ(vyxiOpticalFlowPyrLKGetSize(0, {1, 1}, DataType16s, 0, nullptr), StatusBadSize);
  EXPECT_EQ(vyxiOpticalFlowPyrLKGetSize(1, {1, 1}, DataType16s, 0, nullptr), StatusBadDataType);
  EXPECT_EQ(vyxiOpticalFlowPyrLKGetSize(1, {1, 1}, DataType8u, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiOpticalFlowPyrLKGetSize(1, {kHighest<int>, 1}, DataType8u, 0, &size), StatusSizeOverflow);
}

TEST(OpticalFlowStatuses, OfTheTracker) {
  struct Call {
    const PyramidRecord* pyramid;
    // A state initialised for 16u is accepted by the 32f tracker, while one for 8u is refused, as
    // the last case below shows.
    decltype(&vyxiOpticalFlowPyrLKInit_8u_C1R) init = vyxiOpticalFlowPyrLKInit_16u_C1R;
    int count = 1, window = 5, maxLevel = 2, maxIterations = 1;
    float threshold = 0;
    Status operator()() const {
      const Buffer memory(8192);
      OpticalFlowPyrLKState* state = nullptr;
      // The state is made for window 5, which is why changing only `window` to 7 must be refused.
      init(&state, {1, 1}, 5, 0, memory.data());
      ImagePoint32f from = {9, 9}, to = from;
      i8 status = 0;
      float error = 0;
      return vyxiOpticalFlowPyrLK_32f_C1R(pyramid, pyramid, &from, &to, &status, &error, count, window, maxLevel,
                                          maxIterations, threshold, state);
    }
  };
  const Pyramid<float> pyramid(Texture, {0, 0});
  // The unspoiled call has to succeed first, so that a failure below comes from the one field
  // changed.
  EXPECT_EQ(Call{pyramid.pointer}(), StatusOk);
  // A maxLevel of 3 is refused because the record ends at level 2.
  ExpectStatusesInOrder<Call>(
      {pyramid.pointer}, {{"pyramid", [](Call& c) { c.pyramid = nullptr; }, StatusNullPointer},
                          {"count", [](Call& c) { c.count = 0; }, StatusBadSize},
                          {"window", [](Call& c) { c.window = 7; }, StatusBadSize},
                          {"iterations", [](Call& c) { c.maxIterations = 0; }, StatusBadArgument},
                          {"threshold", [](Call& c) { c.threshold = -1; }, StatusBadArgument},
                          {"level", [](Call& c) { c.maxLevel = 3; }, StatusBadArgument},
                          {"type", [](Call& c) { c.init = vyxiOpticalFlowPyrLKInit_8u_C1R; }, StatusSpecMismatch}});
}

}  // namespace
}  // namespace vyx::test
