/*
 * Checks flood fills, marker labelling and speckle removal against one breadth-first search,
 * Reached, which each test gives its own rule for joining two pixels. ExpectFills covers the
 * exact, range and gradient fills: it paints the reached pixels into a copy and compares image,
 * area, bounding box and value. The labelling and speckle tests scan in raster order and share one
 * `seen` list across searches, so that each pixel belongs to one region. The rest covers NaNs,
 * rounding modes, sizes and statuses.
 */
#include <immintrin.h>

#include "support/support.h"

namespace vyx::test {
namespace {

const std::vector<ImageSize> kSizes = {{1, 1},  {1, 9},  {2, 2},  {3, 3},  {3, 40}, {7, 3},   {8, 8},
                                       {16, 4}, {17, 7}, {31, 1}, {63, 5}, {64, 9}, {150, 12}};
enum Shape { kFlat, kComb, kChecks, kBlobs, kNoise };
const std::vector<Shape> kShapes = {kFlat, kComb, kChecks, kBlobs, kNoise};

// Mostly 0 and 9. Integers are shifted by `base`, to put them at the end of their range.
template <typename T>
Image<T> Pattern(ImageSize size, int channels, Shape shape, int base = 0) {
  // The comb has columns joined by every third row, and the checks touch at corners alone, so they
  // are one region with 8 neighbours but single pixels with 4. A pixel joins only if all its
  // channels do, so blobs with three channels use rarer zeros: (11/12)^3 = 0.77 is near the 3/4 of
  // one channel.
  return MakeImage<T>(size, channels, [&](int x, int y, int) {
    if (shape == kNoise) return base + RandomBetween(0, channels == 1 ? 9 : 4);
    const bool set = shape == kFlat || (shape == kComb     ? x % 2 == 0 || y % 3 == 1
                                        : shape == kChecks ? (x + y) % 2 == 0
                                                           : RandomBetween(1, 4 * channels) > 1);
    return base + (set ? 9 : 0);
  });
}

// The pixels that steps with joins(from, to) reach from the seed.
std::vector<ImagePoint> Reached(ImageSize size, ImagePoint seed, int neighbours, std::vector<bool>& seen,
                                const std::function<bool(ImagePoint, ImagePoint)>& joins) {
  // Both the result and the queue: pixels are appended while the loop walks through it, so it is
  // indexed rather than iterated.
  std::vector<ImagePoint> all = {seed};
  seen[seed.y * size.width + seed.x] = true;
  for (size_t i = 0; i < all.size(); ++i) {
    for (int k = 0; k < 9; ++k) {
      // k walks the 3 x 3 block row by row. Odd k are the direct neighbours, as k = 5 gives (1,
      // 0); even k are the corners and the centre, which `seen` rules out when 8 neighbours count.
      const ImagePoint to = {all[i].x + k % 3 - 1, all[i].y + k / 3 - 1};
      if ((neighbours == 4 && k % 2 == 0) || to.x < 0 || to.y < 0 || to.x >= size.width || to.y >= size.height)
        continue;
      // A refused pixel is not marked, since in a gradient fill another neighbour may still let it
      // in.
      if (seen[to.y * size.width + to.x] || !joins(all[i], to)) continue;
      seen[to.y * size.width + to.x] = true;
      all.push_back(to);
    }
  }
  return all;
}

enum Kind { kExact, kRange, kGradient };

template <Kind Test, typename T, int Channels>
void ExpectFills(auto fill4, auto fill8) {
  for (const auto& [size, shape, neighbours] : Combine(kSizes, kShapes, List(4, 8))) {
    // Half of the 8u and 16u runs start at 246 or 65526, so that the pattern's 9 is the type's
    // highest value and adding a delta would overflow.
    const int base =
        kIs<T, u8, u16> && RandomBetween(0, 1) ? static_cast<int>(kHighest<u16> >> (kIs<T, u8> ? 8 : 0)) - 9 : 0;
    const auto old = Pattern<T>(size, Channels, shape, base), image = old.Clone(), expected = old.Clone();
    const ImagePoint seed = {RandomBetween(0, size.width - 1), RandomBetween(0, size.height - 1)};
    T value[3], below[3] = {}, above[3] = {};
    for (int c = 0; c < 3; ++c) {
      // An exact fill paints 20 and up, which the pattern never holds. The others paint 8, 7, 6
      // above the base, so a painted pixel may itself pass the test and must not be taken for an
      // unvisited one.
      value[c] = static_cast<T>(Test == kExact ? 20 + c : base + 8 - c);  // often within the range
      if (Test != kExact)
        below[c] = static_cast<T>(RandomBetween(0, 5)), above[c] = static_cast<T>(RandomBetween(1, 5));
    }

    std::vector<bool> seen(size.width * size.height);
    const auto pixels = Reached(size, seed, neighbours, seen, [&](ImagePoint from, ImagePoint to) {
      // Exact and range fills compare with the seed, gradient fills with the pixel they come from.
      // Exact fills keep deltas of 0. With `below` 2, a 9 lets in a 7 but not a 6.
      if (Test != kGradient) from = seed;
      for (int c = 0; c < Channels; ++c) {
        const double rise = static_cast<double>(old(to.x, to.y, c)) - old(from.x, from.y, c);
        if (-rise > below[c] || rise > above[c]) return false;
      }
      return true;
    });
    ImagePoint low = seed, high = seed;
    for (const ImagePoint p : pixels) {
      std::copy_n(value, Channels, &expected(p.x, p.y));
      low = {std::min(low.x, p.x), std::min(low.y, p.y)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }

    const Buffer buffer = Sized(Test == kGradient ? vyxiFloodFillGetSize_Grad : vyxiFloodFillGetSize, size);
    // One-channel functions take values directly, three-channel ones a pointer; the return types
    // differ, hence if constexpr.
    const auto pass = [](const T* values) {
      if constexpr (Channels == 1)
        return *values;
      else
        return values;
    };
    const auto fill = neighbours == 4 ? fill4 : fill8;
    FilledRegion r;
    if constexpr (Test == kExact) {
      On(image)(fill, seed, pass(value), &r, buffer.data());
    } else {
      On(image)(fill, seed, pass(value), pass(below), pass(above), &r, buffer.data());
    }
    ASSERT_TRUE(Identical(image, expected)) << size << ", shape " << shape << ", " << neighbours << " neighbours";
    // The rectangle includes both extremes, so columns 2 to 5 have width 4. The third value is 0
    // for one channel.
    ASSERT_EQ(List(r.area, r.rect.x, r.rect.y, r.rect.width, r.rect.height, r.value[0], r.value[2]),
              List<double>(pixels.size(), low.x, low.y, high.x - low.x + 1, high.y - low.y + 1, value[0],
                           Channels == 3 ? value[2] : 0));
  }
}

TEST(FloodFill, ExactFillPaintsTheConnectedRegion) {
  ExpectFills<kExact, u8, 1>(vyxiFloodFill_4Con_8u_C1IR, vyxiFloodFill_8Con_8u_C1IR);
  ExpectFills<kExact, u8, 3>(vyxiFloodFill_4Con_8u_C3IR, vyxiFloodFill_8Con_8u_C3IR);
  ExpectFills<kExact, u16, 1>(vyxiFloodFill_4Con_16u_C1IR, vyxiFloodFill_8Con_16u_C1IR);
  ExpectFills<kExact, u16, 3>(vyxiFloodFill_4Con_16u_C3IR, vyxiFloodFill_8Con_16u_C3IR);
  ExpectFills<kExact, i32, 1>(vyxiFloodFill_4Con_32s_C1IR, vyxiFloodFill_8Con_32s_C1IR);
  ExpectFills<kExact, float, 1>(vyxiFloodFill_4Con_32f_C1IR, vyxiFloodFill_8Con_32f_C1IR);
  ExpectFills<kExact, float, 3>(vyxiFloodFill_4Con_32f_C3IR, vyxiFloodFill_8Con_32f_C3IR);
}

TEST(FloodFill, RangeFillPaintsTheConnectedRegion) {
  ExpectFills<kRange, u8, 1>(vyxiFloodFill_Range4Con_8u_C1IR, vyxiFloodFill_Range8Con_8u_C1IR);
  ExpectFills<kRange, u8, 3>(vyxiFloodFill_Range4Con_8u_C3IR, vyxiFloodFill_Range8Con_8u_C3IR);
  ExpectFills<kRange, u16, 1>(vyxiFloodFill_Range4Con_16u_C1IR, vyxiFloodFill_Range8Con_16u_C1IR);
  ExpectFills<kRange, u16, 3>(vyxiFloodFill_Range4Con_16u_C3IR, vyxiFloodFill_Range8Con_16u_C3IR);
  ExpectFills<kRange, float, 1>(vyxiFloodFill_Range4Con_32f_C1IR, vyxiFloodFill_Range8Con_32f_C1IR);
  ExpectFills<kRange, float, 3>(vyxiFloodFill_Range4Con_32f_C3IR, vyxiFloodFill_Range8Con_32f_C3IR);
}

TEST(FloodFill, GradientFillPaintsTheConnectedRegion) {
  ExpectFills<kGradient, u8, 1>(vyxiFloodFill_Grad4Con_8u_C1IR, vyxiFloodFill_Grad8Con_8u_C1IR);
  ExpectFills<kGradient, u8, 3>(vyxiFloodFill_Grad4Con_8u_C3IR, vyxiFloodFill_Grad8Con_8u_C3IR);
  ExpectFills<kGradient, u16, 1>(vyxiFloodFill_Grad4Con_16u_C1IR, vyxiFloodFill_Grad8Con_16u_C1IR);
  ExpectFills<kGradient, u16, 3>(vyxiFloodFill_Grad4Con_16u_C3IR, vyxiFloodFill_Grad8Con_16u_C3IR);
  ExpectFills<kGradient, float, 1>(vyxiFloodFill_Grad4Con_32f_C1IR, vyxiFloodFill_Grad8Con_32f_C1IR);
  ExpectFills<kGradient, float, 3>(vyxiFloodFill_Grad4Con_32f_C3IR, vyxiFloodFill_Grad8Con_32f_C3IR);
}

TEST(FloodFill, ExactFillWithTheSeedsValueWritesNothing) {
  // -0 equals 0, so the seed already has the new value; its sign bit reveals whether it was
  // written all the same.
  const auto image = ImageOf<float>({2, 1}, {-0.0f, 0});
  const Array<FilledRegion> region(1);
  On(image)(vyxiFloodFill_4Con_32f_C1IR, ImagePoint{}, 0.0f, region.data(), Buffer(44).data());
  EXPECT_TRUE(region.IsUntouched() && std::signbit(image(0, 0)));
}

TEST(FloodFill, NaNsAndNegativeDeltas) {
  const auto area = [](auto fill, int x, float below, float above) {
    FilledRegion region = {};
    On(ImageOf<float>({4, 1}, {90, 0, NAN, 90}))(fill, ImagePoint{x, 0}, 5.0f, below, above, &region,
                                                 Buffer(146).data());
    return region.area;
  };
  EXPECT_EQ(area(vyxiFloodFill_Grad4Con_32f_C1IR, 1, 1, 1), 1);
  EXPECT_EQ(area(vyxiFloodFill_Grad4Con_32f_C1IR, 1, NAN, 1), 2);
  EXPECT_EQ(area(vyxiFloodFill_Range4Con_32f_C1IR, 2, 100, 100), 1);
  // The bounds are 50 and 100, so the left 90 joins and the NaN does not. The seed counts although
  // its own 0 lies outside.
  EXPECT_EQ(area(vyxiFloodFill_Range4Con_32f_C1IR, 1, -50, 100), 2);
}

// Seeded at 1 with deltas of 2^-26, the bounds are 1 and 1 when rounded to nearest, and take in a neighbour when
// rounded down or up. The caller's mode must not count, and must come back.
TEST(FloodFill, RangeBoundsRoundToNearestInAnyMode) {
  // Fields of the SSE control register: the low six bits are exception flags, which any arithmetic
  // may set and which are therefore masked out of the comparison.
  constexpr u32 kFlags = 0x3F, kRounding = 0x6000, kDown = 0x2000, kUp = 0x4000, kTowardZero = 0x6000;
  const float delta = 0x1p-26f;
  for (const u32 mode : {kDown, kUp, kTowardZero}) {
    // Floats next to 1 are 2^-24 below and 2^-23 above, so 2^-26 is under half a step on either
    // side.
    const auto image = ImageOf<float>({3, 1}, {std::nextafter(1.0f, 0.0f), 1, std::nextafter(1.0f, 2.0f)});
    const Buffer buffer = Sized(vyxiFloodFillGetSize, image.size());
    FilledRegion region = {};
    const u32 controls = _mm_getcsr() & ~kFlags, changed = (controls & ~kRounding) | mode;
    _mm_setcsr(changed);
    const Status status = vyxiFloodFill_Range4Con_32f_C1IR(image.data(), image.step(), image.size(), {1, 0}, 5, delta,
                                                           delta, &region, buffer.data());
    const u32 after = _mm_getcsr() & ~kFlags;
    // The old mode comes back before any check, so that the comparison and its message do not run
    // in the changed one.
    _mm_setcsr(controls);
    EXPECT_EQ(List<double>(status, region.area, after), List<double>(StatusOk, 1, changed))
        << "mode 0x" << std::hex << mode;
  }
}

TEST(LabelMarkers, NumbersComponentsInRasterOrderAndWraps) {
  for (const auto& [size, shape, norm] : Combine(kSizes, kShapes, List<NormType>(NormInf, NormL1))) {
    const auto src = Pattern<u8>(size, 1, shape);
    // 9 << 8 has a low byte of 0, so a test for zero that looked at that byte alone would miss
    // these pixels.
    const auto wide = MakeImage<u16>(size, 1, [&](int x, int y, int) { return src(x, y) << 8; });
    const auto expected = FlatImage<int>(size, 0);
    std::vector<bool> seen(size.width * size.height);
    int count = 0;
    for (int i = 0; i < std::ssize(seen); ++i) {
      const ImagePoint first = {i % size.width, i / size.width};
      if (seen[i] || src(first.x, first.y) == 0) continue;
      // Labels repeat after five components, the sixth being 250 again, while `count` goes on and
      // is what the functions must report.
      for (const ImagePoint p : Reached(size, first, norm == NormL1 ? 4 : 8, seen,
                                        [&](auto, ImagePoint to) { return src(to.x, to.y) != 0; }))
        expected(p.x, p.y) = 250 + count % 5;
      ++count;
    }
    const Image<i32> dst(size);
    const Buffer buffer = Sized(vyxiLabelMarkersGetBufferSize_8u32s_C1R, size);
    std::vector<int> counts(3, -1);
    // Must come before the next call, which overwrites `src` with its labels.
    On(src, dst)(vyxiLabelMarkers_8u32s_C1R, 250, 254, norm, &counts[0], buffer.data());
    On(src)(vyxiLabelMarkers_8u_C1IR, 250, 254, norm, &counts[1], buffer.data());
    On(wide)(vyxiLabelMarkers_16u_C1IR, 250, 254, norm, &counts[2], buffer.data());
    ASSERT_TRUE(Near(dst, expected, 0) && Near(src, expected, 0) && Near(wide, expected, 0))
        << size << ", shape " << shape;
    ASSERT_EQ(counts, List(count, count, count));
  }
}

template <typename T>
void ExpectSpeckles(auto mark, int base, const std::vector<T>& differences) {
  for (const auto& [size, shape, difference] : Combine(kSizes, kShapes, differences)) {
    const auto image = Pattern<T>(size, 1, shape, base), expected = image.Clone();
    const auto speckle = static_cast<T>(base + 3);
    // 0 leaves the image alone, as a region has at least one pixel.
    const int maxSize = RandomBetween(0, 12);
    const double limit = difference;
    std::vector<bool> seen(size.width * size.height);
    for (int i = 0; i < std::ssize(seen); ++i) {
      const ImagePoint first = {i % size.width, i / size.width};
      if (seen[i] || image(first.x, first.y) == speckle) continue;
      // Pixels that already hold the speckle value belong to no region and separate others. With a
      // difference of -1 not even equal pixels join, so each is a region of one.
      const auto region = Reached(size, first, 4, seen, [&](ImagePoint a, ImagePoint b) {
        return image(b.x, b.y) != speckle && std::abs(image(a.x, a.y) - image(b.x, b.y)) <= limit;
      });
      if (std::ssize(region) <= maxSize)
        for (const ImagePoint p : region) expected(p.x, p.y) = speckle;
    }
    int bytes = 0;
    ASSERT_EQ(vyxiMarkSpecklesGetBufferSize(size, kDataType<T>, 1, &bytes), StatusOk);
    On(image)(mark, speckle, maxSize, difference, NormL1, Buffer(bytes).data());
    ASSERT_TRUE(Identical(image, expected)) << size << ", shape " << shape << ", difference " << limit;
  }
}

TEST(MarkSpeckles, OverwritesSmallRegions) {
  ExpectSpeckles<u8>(vyxiMarkSpeckles_8u_C1IR, 246, {0, 2});
  ExpectSpeckles<u16>(vyxiMarkSpeckles_16u_C1IR, 32764, {0, 3});
  ExpectSpeckles<i16>(vyxiMarkSpeckles_16s_C1IR, -32768, {-1, 2});
  ExpectSpeckles<float>(vyxiMarkSpeckles_32f_C1IR, -4, {-1, 2});
}

TEST(FloodFill, Sizes) {
  int a = 0, b = 0, c = 0;
  vyxiFloodFillGetSize({10, 10}, &a);
  vyxiFloodFillGetSize_Grad({10, 10}, &b);
  vyxiMarkSpecklesGetBufferSize({10, 10}, DataType8u, 1, &c);
  EXPECT_EQ(List(a, b, c), List(632, 1808, 1364));
  // At the roughly 6 bytes a pixel seen for 10 x 10, 4e8 pixels would need about 2.4e9 bytes, too
  // many for an int.
  EXPECT_EQ(vyxiFloodFillGetSize({20000, 20000}, &a), StatusSizeOverflow);
  // Both the type and the channel count are unsupported here; the type is reported.
  EXPECT_EQ(vyxiMarkSpecklesGetBufferSize({1, 1}, DataType32s, 3, &a), StatusBadDataType);
  EXPECT_EQ(vyxiMarkSpecklesGetBufferSize({1, 1}, DataType8u, 3, &a), StatusChannelCount);
}

TEST(FloodFill, Statuses) {
  const Image<float> image({4, 4});
  const Buffer buffer(400);
  struct Call {
    float* image;
    u8* buffer;
    // Exactly four floats, so 15 is too short, while 18 is long enough but no multiple of 4.
    int step = 16;
    ImageSize roi = {4, 4};
    ImagePoint seed = {};
    float delta = 0;

    Status operator()() const {
      FilledRegion region;
      return vyxiFloodFill_Grad4Con_32f_C1IR(image, step, roi, seed, 1, 0, delta, &region, buffer);
    }
  };
  ExpectStatusesInOrder<Call>({image.data(), buffer.data()},
                              {{"buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                               {"height", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                               {"short step", [](Call& c) { c.step = 15; }, StatusBadStep},
                               {"odd step", [](Call& c) { c.step = 18; }, StatusMisalignedStep},
                               {"seed", [](Call& c) { c.seed.x = 4; }, StatusOutOfRange},
                               {"delta", [](Call& c) { c.delta = -0.5f; }, StatusOutOfRange}});

  u8 pixel = 1;
  int count = 0;
  // In turn: a lowest label of 0, which marks the background, a reversed range, a highest label of
  // 255, and two unknown norms.
  for (const auto& [low, high, norm] : {std::tuple(0, 5, 0), {6, 5, 0}, {1, 255, 0}, {1, 5, 2}, {1, 5, -1}})
    EXPECT_EQ(vyxiLabelMarkers_8u_C1IR(&pixel, 1, {1, 1}, low, high, norm, &count, buffer.data()), StatusBadArgument);
  // NormInf, valid for labelling, is refused here. The last check shows that the refused calls
  // left even the work buffer alone.
  EXPECT_EQ(vyxiMarkSpeckles_8u_C1IR(&pixel, 1, {1, 1}, 0, 1, 1, NormInf, buffer.data()), StatusBadNorm);
  EXPECT_TRUE(image.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
