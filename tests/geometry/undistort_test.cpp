/*
 * Checks radial undistortion and the camera maps against a model that repeats their arithmetic
 * step by step. RandomCamera supplies parameters, RadialPosition computes where a pixel is read
 * from, and ExpectUndistort interpolates there and compares whole images. Undistortion rounds
 * toward zero, which Chopped imitates in software, while the maps round to nearest and use plain
 * floats. The `buffered` and `floats` switches choose between groupings that are equal on paper
 * but differ in their last bits, so no expression here may be rearranged.
 */
#include <xmmintrin.h>

#include "support/support.h"

namespace vyx::test {
namespace {

// A float whose arithmetic rounds toward zero, without touching the processor's mode.
struct Chopped {
  float value;

  Chopped(float exact) : value(exact) {}

  // `nearest` is the nearest double to a result, and `error` what it lacks.
  static Chopped Of(double nearest, double error = 0) {
    // If the nearest float lies farther from zero than the exact result, the one before it is the
    // truncated result. For 0.1 the nearest float is slightly larger, so the shortfall is negative
    // and the value steps down; for 0.5 it is zero and nothing moves.
    const float rounded = static_cast<float>(nearest);
    const double shortfall = (nearest - rounded) + error;
    return shortfall != 0 && (shortfall < 0) == (rounded > 0) ? std::nextafter(rounded, 0.0f) : rounded;
  }
  // Two 24-bit mantissas give at most 48 bits, which a double holds exactly, so there is no error
  // to pass on.
  friend Chopped operator*(Chopped a, Chopped b) { return Of(double{a.value} * b.value); }
  friend Chopped operator-(Chopped a, Chopped b) { return a + -b.value; }
  friend Chopped operator+(Chopped a, Chopped b) {
    // A double can round the sum of two floats, so the lost part is recovered. For 1 and -2^-60
    // the sum is 1 and the error -2^-60, which makes Of return the float below 1, as truncation
    // should.
    const double sum = double{a.value} + b.value, fromB = sum - a.value;
    return Of(sum, (a.value - (sum - fromB)) + (b.value - fromB));
  }
};

struct Camera {
  float fx, fy, cx, cy, k1, k2;
};

Camera RandomCamera(ImageSize size) {
  const float reach = size.width + size.height;
  return {RandomBetween(0.5f, 1.0f) * reach,    RandomBetween(0.5f, 1.0f) * reach, RandomBetween<float>(0, size.width),
          RandomBetween<float>(0, size.height), RandomBetween(-0.4f, 0.4f),        RandomBetween(-0.2f, 0.2f)};
}

template <typename F>
std::pair<F, F> RadialPosition(const Camera& cam, F x, F y, bool buffered, bool floats) {
  // Worked out in plain floats, to nearest, even when F is Chopped; only the arithmetic on F
  // values truncates.
  const F ifx2 = 1 / (cam.fx * cam.fx), ify2 = 1 / (cam.fy * cam.fy), k1 = cam.k1, k2 = cam.k2;
  const F dx = x - cam.cx, dy = y - cam.cy;
  const F rx2 = buffered ? (dx * dx) * ifx2 : (ifx2 * dx) * dx;
  const F ry2 = buffered && floats ? (dy * dy) * ify2 : (ify2 * dy) * dy;
  // The three parts add up to k1 * r2 + k2 * r2 * r2 with r2 = rx2 + ry2. For rx2 = 1, ry2 = 2, k1
  // = 0.1 and k2 = 0.01 they are 0.11, 0.24 and 0.04, and 0.39 is also 0.1 * 3 + 0.01 * 9.
  const F e = (k2 * rx2 + k1) * rx2, c = (k2 * ry2 + k1) * ry2, d = (k2 + k2) * ry2;
  const F t = buffered && floats ? d * rx2 + (e + c) : e + (d * rx2 + c);
  return {dx * t + x, dy * t + y};
}

template <typename T>
void ExpectUndistort(auto undistort, int channels) {
  for (const auto& test : Combine(kAwkwardSizes, List(0, 1))) {
    const ImageSize size = get<0>(test);
    const bool buffered = get<1>(test);
    const Camera cam = RandomCamera(size);
    // The destination starts out random as well, so a pixel that should have been left alone shows
    // any write.
    const auto src = RandomImage<T>(size, channels), dst = RandomImage<T>(size, channels);

    const auto expected = MakeImage<T>(size, channels, [&](int x, int y, int c) -> float {
      const auto [xs, ys] = RadialPosition<Chopped>(cam, x, y, buffered, kIs<T, float>);
      // Interpolation reads column ix + 1 and row iy + 1, so positions on the last column or row
      // already count as outside, and an image one pixel wide or high is never written.
      if (xs.value < 0 || xs.value >= size.width - 1 || ys.value < 0 || ys.value >= size.height - 1)
        return dst(x, y, c);
      const int ix = static_cast<int>(xs.value), iy = static_cast<int>(ys.value);
      const Chopped ax = xs - ix, ay = ys - iy;
      const Chopped a = src(ix, iy, c) * ((1 - ax) * (1 - ay)), b = src(ix + 1, iy, c) * (ax * (1 - ay));
      const Chopped d = src(ix, iy + 1, c) * ((1 - ax) * ay), e = src(ix + 1, iy + 1, c) * (ax * ay);
      if (!kIs<T, float>) return std::trunc((((a + d) + (b + e)) + 0.5f).value);
      // With three channels and a buffer, the columns after the last multiple of four are added
      // one term at a time: for a width of 13, only column 12.
      return (channels == 3 && buffered && x >= size.width / 4 * 4 ? ((a + b) + d) + e : (a + b) + (d + e)).value;
    });

    int bufferSize = 0;
    ASSERT_EQ(vyxiUndistortGetSize(size, &bufferSize), StatusOk);
    const Buffer buffer(bufferSize);
    On(src, dst)(undistort, cam.fx, cam.fy, cam.cx, cam.cy, cam.k1, cam.k2, buffered ? buffer.data() : nullptr);
    EXPECT_TRUE(Identical(dst, expected)) << size << ", buffered " << buffered;
  }
}

TEST(Undistort, FollowsTheModelToTheBit) {
  ExpectUndistort<u8>(vyxiUndistortRadial_8u_C1R, 1);
  ExpectUndistort<u8>(vyxiUndistortRadial_8u_C3R, 3);
  ExpectUndistort<u16>(vyxiUndistortRadial_16u_C1R, 1);
  ExpectUndistort<u16>(vyxiUndistortRadial_16u_C3R, 3);
  ExpectUndistort<float>(vyxiUndistortRadial_32f_C1R, 1);
  ExpectUndistort<float>(vyxiUndistortRadial_32f_C3R, 3);
}

TEST(Undistort, LeavesWhatIsOutsideAlone) {
  const auto src = RandomImage<u8>({9, 3}), dst = FlatImage<u8>({9, 3}, 7);
  // With a focal length of NaN every x position is NaN, and no pixel may be written.
  On(src, dst)(vyxiUndistortRadial_8u_C1R, NAN, 5, 4, 1, 0.1f, 0, nullptr);
  EXPECT_TRUE(Identical(dst, FlatImage<u8>({9, 3}, 7)));
  On(src, dst)(vyxiUndistortRadial_8u_C1R, 5, 5, 4, 1, 0, 0, nullptr);
  // Without distortion each pixel maps to itself, so only the last column, 8, and the last row, 2,
  // keep the 7.
  EXPECT_TRUE(
      Identical(dst, MakeImage<u8>({9, 3}, 1, [&](int x, int y, int) { return x < 8 && y < 2 ? src(x, y) : 7; })));
}

TEST(CameraMaps, FollowBothModels) {
  // The last size is large enough to stream, and its rows differ in alignment.
  for (const auto& [size, p1] :
       Combine(List(ImageSize{1, 1}, ImageSize{13, 5}, ImageSize{515, 256}), List(-0.0f, 0.01f))) {
    const Camera cam = RandomCamera(size);
    const float p2 = -2 * p1;
    // Without padding a row of 515 floats takes 2060 bytes, 12 more than a multiple of 16, which
    // shifts the alignment from row to row.
    const Layout layout = {.padding = 0, .offset = 0};
    const Image<float> xMap(size, 1, layout), yMap(size, 1, layout), xs(size), ys(size);
    On(xMap, yMap)(vyxiCreateMapCameraUndistort_32f_C1R, cam.fx, cam.fy, cam.cx, cam.cy, cam.k1, cam.k2, p1, p2,
                   nullptr);

    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const float dx = x - cam.cx, dy = y - cam.cy, u = dx * (1 / cam.fx), v = dy * (1 / cam.fy), r2 = u * u + v * v;
        const float radial = (cam.k2 * r2 + cam.k1) * r2, s = (radial + u * (2 * p2)) + v * (2 * p1);
        // Zero p1 also means zero p2, and -0.0f compares equal to 0. The maps then follow the
        // buffered float order of RadialPosition, only rounded to nearest.
        std::tie(xs(x, y), ys(x, y)) =
            p1 == 0 ? RadialPosition<float>(cam, x, y, true, true)
                    : std::pair(s * dx + (p2 * cam.fx * r2 + x), s * dy + (p1 * cam.fy * r2 + y));
        // Ties the x positions to the usual written form of the model, so an error shared by the
        // two regrouped formulas above would show.
        ASSERT_NEAR(xMap(x, y), cam.cx + cam.fx * (u * (1 + radial) + 2 * p1 * u * v + p2 * (r2 + 2 * u * u)), 1e-3);
      }
    }
    EXPECT_TRUE(Identical(xMap, xs)) << size;
    EXPECT_TRUE(Identical(yMap, ys)) << size;
  }
}

// The rows of the undistortion round toward zero and the rest to nearest, in any mode the caller has set.
TEST(Geometry, IgnoresTheCallersRoundingMode) {
  const ImageSize size = {64, 48};
  const Camera cam = {50.3f, 47.1f, 31.7f, 23.3f, -0.21f, 0.031f};
  const auto src = RandomImage<float>(size);
  const auto run = [&](u32 mode) {
    // The destination starts flat, so pixels the call leaves alone are the same in every run.
    std::tuple<Image<float>, Image<float>, Image<float>> results = {FlatImage<float>(size, 0), Image<float>(size),
                                                                    Image<float>(size)};
    auto& [dst, xMap, yMap] = results;
    const u32 saved = _mm_getcsr();
    _MM_SET_ROUNDING_MODE(mode);
    On(src, dst)(vyxiUndistortRadial_32f_C1R, cam.fx, cam.fy, cam.cx, cam.cy, cam.k1, cam.k2, nullptr);
    On(xMap, yMap)(vyxiCreateMapCameraUndistort_32f_C1R, cam.fx, cam.fy, cam.cx, cam.cy, cam.k1, cam.k2, 0.0013f,
                   -0.0021f, nullptr);
    // Has to be read before the saved state returns, as it proves that both calls put the caller's
    // mode back.
    EXPECT_EQ(_MM_GET_ROUNDING_MODE(), mode);
    _mm_setcsr(saved);
    return results;
  };
  const auto nearest = run(_MM_ROUND_NEAREST);
  for (const u32 mode : {_MM_ROUND_DOWN, _MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO}) {
    const auto other = run(mode);
    EXPECT_TRUE(Identical(get<0>(other), get<0>(nearest))) << "undistortion, mode " << mode;
    EXPECT_TRUE(Identical(get<1>(other), get<1>(nearest))) << "x map, mode " << mode;
    EXPECT_TRUE(Identical(get<2>(other), get<2>(nearest))) << "y map, mode " << mode;
  }
}

TEST(Undistort, SizesAndStatuses) {
  int size = 0;
  EXPECT_EQ(vyxiUndistortGetSize({5, 1}, &size), StatusOk);
  EXPECT_EQ(size, 224);
  EXPECT_EQ(vyxiUndistortGetSize({0, 1}, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiUndistortGetSize({1, 0}, &size), StatusBadSize);
  EXPECT_EQ(vyxiUndistortGetSize({1 << 27, 1}, &size), StatusSizeOverflow);

  const Array<float> image(6);
  // A row takes 2 * 3 * 4 = 24 bytes, so a source step of 23 is too short; with 24 the
  // destination's 26 is what remains, no multiple of 4. The focal length of -0.0f is never the one
  // reported, so these checks come first.
  const auto undistort = [&](float* dst, int width, int step) {
    return vyxiUndistortRadial_32f_C3R(image.data(), step, dst, 26, {width, 1}, 1, -0.0f, 0, 0, 0, 0, nullptr);
  };
  EXPECT_EQ(undistort(nullptr, 0, 0), StatusNullPointer);
  EXPECT_EQ(undistort(image.data(), 0, 0), StatusBadSize);
  EXPECT_EQ(undistort(image.data(), 2, 23), StatusBadStep);
  EXPECT_EQ(undistort(image.data(), 2, 24), StatusMisalignedStep);
  EXPECT_EQ(
      vyxiCreateMapCameraUndistort_32f_C1R(image.data(), 4, image.data(), 4, {1, 1}, 0, 1, 0, 0, 0, 0, 0, 0, nullptr),
      StatusBadArgument);
  EXPECT_TRUE(image.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
