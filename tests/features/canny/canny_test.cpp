/*
 * Tests an edge detector in two forms, one given the derivatives and one that filters an image
 * itself, against a plain reference. Both take the same reference path: build dx and dy, compute a
 * magnitude that is 0 where the low threshold cuts it, then let ReferenceEdges keep the
 * directional maxima and grow edges from those above the high threshold. Detect and DetectInImage
 * size the work buffer and make the call. Further tests pin down hand-made extremes, buffer sizes
 * and error statuses.
 */
#include <numbers>

#include "support/mask_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

// From the magnitudes, which are 0 where they are cut, and the angles of the gradients.
Image<u8> ReferenceEdges(const Image<double>& dx, const Image<double>& dy, const Image<double>& magnitude,
                         double high) {
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < dx.width() && y < dx.height(); };
  // Outside the image the magnitude counts as 0, so a neighbour beyond the rim never suppresses a
  // nonzero pixel.
  const auto at = [&](int x, int y) { return inside(x, y) ? magnitude(x, y) : 0; };
  const auto isMaximum = [&](int x, int y) {
    // Rounds the angle to a multiple of 45 degrees and merges opposite directions: 0 and pi both
    // give 0, pi/4 gives 1, and -pi/4 gives (-1 + 4) % 4 = 3.
    const int octant = (static_cast<int>(std::lround(std::atan2(dy(x, y), dx(x, y)) * 4 / std::numbers::pi)) + 4) % 4;
    const int u = List(1, 1, 0, -1)[octant], v = octant == 0 ? 0 : 1;
    const double m = at(x, y), ahead = at(x + u, y + v);
    // A plateau along an axis keeps its first pixel, since a tie is tolerated only ahead; along a
    // diagonal a tie on either side loses. A magnitude cut to 0 never passes, because it cannot
    // exceed its neighbour.
    return m > at(x - u, y - v) && (m > ahead || (m == ahead && octant % 2 == 0));
  };
  Image<u8> edges = FlatImage<u8>(dx.size(), 0);
  const std::function<void(int, int)> grow = [&](int x, int y) {
    // Refusing a pixel that is already marked is what ends the recursion. The high threshold is
    // not tested here, so weak maxima join the edge that reaches them.
    if (!inside(x, y) || edges(x, y) != 0 || !isMaximum(x, y)) return;
    edges(x, y) = 255;
    for (int i = 0; i < 9; ++i) grow(x + i % 3 - 1, y + i / 3 - 1);
  };
  for (int y = 0; y < dx.height(); ++y)
    for (int x = 0; x < dx.width(); ++x)
      if (at(x, y) > high) grow(x, y);
  return edges;
}

// The forms for given derivatives: that with 32-bit sizes, and the other with either norm.
constexpr GradientNorm kPlain = 0;

template <typename T>
Image<u8> Detect(const Image<T>& dx, const Image<T>& dy, float low, float high, GradientNorm form) {
  const Buffer buffer = Sized(vyxiCannyGetSize, dx.size());
  Image<u8> dst(dx.size());
  const auto call = [&](auto plain, auto wide) {
    if (form == kPlain) return On(dx, dy, dst)(plain, low, high, buffer.data());
    EXPECT_EQ(wide(dx.data(), dx.step(), dy.data(), dy.step(), dst.data(), dst.step(), Widen(dx.size()), low, high,
                   form, buffer.data()),
              StatusOk);
  };
  if constexpr (kIs<T, i16>) {
    call(vyxiCanny_16s8u_C1R, vyxiCanny_16s8u_C1R_L);
  } else {
    call(vyxiCanny_32f8u_C1R, vyxiCanny_32f8u_C1R_L);
  }
  return dst;
}

template <typename T>
void ExpectReferenceEdges() {
  // Few values, so that ties with neighbours and with the thresholds are common.
  const auto small = [](int, int, int) { return RandomBetween(-5, 5); };
  for (const auto& [size, form, low, high] :
       Combine(kAwkwardSizes, List(kPlain, GradientNormL1, GradientNormL2), List(0.0f, 2.5f, 5), List(5.0f, 6.5f, 9))) {
    const auto dx = MakeImage<double>(size, 1, small), dy = MakeImage<double>(size, 1, small);
    const auto magnitude = MakeImage<double>(size, 1, [&, form = form, low = low](int x, int y, int) {
      const double a = dx(x, y), b = dy(x, y);
      const double m = form == GradientNormL2 ? std::sqrt(a * a + b * b) : std::abs(a) + std::abs(b);
      // Only the plain float form keeps a magnitude equal to low. With low = 5, the gradient (3,
      // -2) sums to 5 and survives there, but is cut for 16-bit input and for the explicit norms.
      return m > low || (m == low && kIs<T, float> && form == kPlain) ? m : 0;
    });
    EXPECT_TRUE(
        Identical(Detect(MakeImage<T>(size, 1, std::cref(dx)), MakeImage<T>(size, 1, std::cref(dy)), low, high, form),
                  ReferenceEdges(dx, dy, magnitude, high)))
        << size << ", form " << form << ", thresholds " << low << " and " << high;
  }
}

TEST(Canny, MatchesReference16s) { ExpectReferenceEdges<i16>(); }
TEST(Canny, MatchesReference32f) { ExpectReferenceEdges<float>(); }

TEST(Canny, Extremes16sDependOnTheColumn) {
  struct Case {
    const char* what;
    i16 dx, dy;
    float low, high;
    GradientNorm form;
    int firstEdge, edges;
    int width = 14;
  };
  // In the first case the sum is 65536: held at 65535 in the block of eight it does not exceed the
  // threshold, but in the six columns after it does. With (1, 8192) the squares add up to 2^26 +
  // 1, which a float rounds to 2^26, the square of the threshold. So a group of four finds edges
  // and a row of three finds none.
  for (const Case& c : std::vector<Case>{
           {"whole blocks saturate", -32768, -32768, 65535, 65535, kPlain, 8, 6},
           {"squares do not overflow", -32768, -32768, 46339, 46339, GradientNormL2, 0, 14},
           {"a threshold beyond 32 bits", -32768, -32768, 0, 50000, GradientNormL2, 0, 0},
           {"a square just above the threshold", 1, 8192, 0, 8192, GradientNormL2, 0, 4, 4},
           {"the row end rounds that square down", 1, 8192, 0, 8192, GradientNormL2, 0, 0, 3},
           {"NaN low", 100, 100, NAN, 1, kPlain, 0, 0},
           {"NaN high", 100, 100, 1, NAN, kPlain, 0, 0},
       }) {
    const ImageSize size = {c.width, 1};
    const auto expected = MakeImage<u8>(
        size, 1, [&](int x, int, int) { return x >= c.firstEdge && x < c.firstEdge + c.edges ? 255 : 0; });
    EXPECT_TRUE(Identical(Detect(FlatImage(size, c.dx), FlatImage(size, c.dy), c.low, c.high, c.form), expected))
        << c.what;
  }
  // Horizontal in the groups of four, where only the first of a plateau wins; diagonal after them.
  EXPECT_TRUE(Identical(Detect(FlatImage<i16>({6, 1}, 17223), FlatImage<i16>({6, 1}, 7134), 0, 0, kPlain),
                        ImageOf<u8>({6, 1}, {255, 0, 0, 0, 255, 255})));
}

TEST(Canny, NaNIsNeverAnEdge) {
  const auto dx = FlatImage<float>({3, 1}, 0), dy = ImageOf<float>({3, 1}, {NAN, INFINITY, -NAN});
  // The infinite gradient points down, where this single row has no neighbour, so nothing
  // suppresses it.
  EXPECT_TRUE(Identical(Detect(dx, dy, 0, 1, kPlain), ImageOf<u8>({3, 1}, {0, 255, 0})));
  EXPECT_TRUE(Identical(Detect(dx, dy, NAN, 1, kPlain), FlatImage<u8>({3, 1}, 0)));
}

Image<u8> DetectInImage(const Image<u8>& src, GradientFilterType filter, MaskSizeCode mask, BorderType border,
                        float low, float high, GradientNorm norm) {
  const Buffer buffer = Sized(vyxiCannyBorderGetSize, src.size(), filter, mask, DataType8u);
  Image<u8> dst(src.size());
  // The border value 77 has to agree with the one that CannyBorder.MatchesReference gives to
  // MaskSum.
  On(src, dst)(vyxiCannyBorder_8u_C1R, filter, mask, border, u8{77}, low, high, norm, buffer.data());
  return dst;
}

TEST(CannyBorder, MatchesReference) {
  struct Filter {
    GradientFilterType type;
    MaskSizeCode mask;
    Taps derive, smooth;
    float low;
  };
  // The thresholds follow the gain of the taps: the largest derivative is 4 * 255 = 1020 for the
  // first filter, 16 * 255 = 4080 for the second and 48 * 255 = 12240 for the third.
  const std::vector<Filter> filters = {{GradientFilterSobel, MaskSize3x3, {-1, 0, 1}, {1, 2, 1}, 200},
                                       {GradientFilterScharr, MaskSize3x3, {-1, 0, 1}, {3, 10, 3}, 900},
                                       {GradientFilterSobel, MaskSize5x5, {-1, -2, 0, 2, 1}, {1, 4, 6, 4, 1}, 1500}};
  for (const auto& c :
       Combine(kAwkwardSizes, filters, kBordersAndInMemorySides, List(GradientNormL1, GradientNormL2))) {
    const ImageSize size = std::get<0>(c);
    const Filter& f = std::get<1>(c);
    const BorderType border = std::get<2>(c);
    const GradientNorm norm = std::get<3>(c);
    // The low four bits hold the kind of border, apart from the sides in memory. Mirroring is
    // skipped because the function refuses it, as the status test shows.
    if ((border & 15) == BorderMirror) continue;
    const auto src = RandomImage<u8>(size, 1, {MarginFor(border, f.mask == MaskSize3x3 ? 1 : 2)});
    const auto derivative = [&](const Taps& across, const Taps& down) {
      return MakeImage<double>(size, 1,
                               [&](int x, int y, int) { return MaskSum<u8>(src, x, y, across, down, border, 77); });
    };
    const auto dx = derivative(f.derive, f.smooth), dy = derivative(f.smooth, f.derive);
    const auto magnitude = MakeImage<double>(size, 1, [&](int x, int y, int) {
      const auto a = static_cast<float>(dx(x, y)), b = static_cast<float>(dy(x, y));
      const float m = norm == GradientNormL2 ? std::sqrt(a * a + b * b) : std::abs(a) + std::abs(b);
      return m > f.low ? m : 0;
    });
    EXPECT_TRUE(Identical(DetectInImage(src, f.type, f.mask, border, f.low, 3 * f.low, norm),
                          ReferenceEdges(dx, dy, magnitude, 3 * f.low)))
        << size << ", filter " << f.type << ", mask " << f.mask << ", border " << border << ", norm " << norm;
  }
}

TEST(CannyBorder, HoldsAnImageThatIsMostlyEdgesAndWorksInPlace) {
  // The digits form a 4 by 4 tile, row after row, repeated over the image.
  const auto src = MakeImage<u8>(
      {20, 20}, 1, [](int x, int y, int) { return "0010100101111001"[y % 4 * 4 + x % 4] == '1' ? 255 : 0; });
  const auto edges = DetectInImage(src, GradientFilterSobel, MaskSize3x3, BorderReplicate, 0, 0, GradientNormL1);
  int count = 0;
  for (int i = 0; i < 400; ++i) count += edges(i % 20, i / 20) / 255;
  EXPECT_EQ(count, 274);

  const Buffer buffer(4096);
  // Source and result are one image here, so pixels must not be overwritten while the filter still
  // needs their old values.
  On(src, src)(vyxiCannyBorder_8u_C1R, GradientFilterSobel, MaskSize3x3, BorderReplicate, u8{0}, 0.0f, 0.0f,
               GradientNormL1, buffer.data());
  EXPECT_TRUE(Identical(src, edges));
}

// The first pixel has the gradient (1393, 3363). Taken as vertical, it loses to the pixel below.
TEST(CannyBorder, LowRegionsRoundDirectionsByTheAngle) {
  // The rows include the margin, so the image is the middle column from the second row on. At its
  // first pixel dx is 10 * 73 + 3 * (251 - 30) = 1393 and dy is 3 * 30 + 10 * 252 + 3 * 251 =
  // 3363, a sum of 4756 against 6290 one pixel below. Taken as diagonal, its neighbours lie
  // outside the one-pixel width and count as 0, which is why height 3 gives an edge and height 4
  // none.
  const u8 top[4][3] = {{0, 0, 0}, {0, 0, 73}, {30, 252, 251}, {0, 255, 255}};
  for (const int height : {3, 4}) {
    const auto src = MakeImage<u8>({1, height}, 1, [&](int x, int y, int) { return top[std::min(y + 1, 3)][x + 1]; },
                                   {MarginFor(BorderInMemory, 1)});
    const auto edges = DetectInImage(src, GradientFilterScharr, MaskSize3x3, BorderInMemory, 0, 0, GradientNormL1);
    EXPECT_EQ(edges(0, 0), height == 3 ? 255 : 0);
  }
}

TEST(Canny, Sizes) {
  const auto given = [](ImageSizeL roi) { return SizeOrStatus<i64>(vyxiCannyGetSize_L, roi); };
  // The first three sizes fit 16 * w + k * (w + 2) * (h + 2) + 160. For 100 by 10 that is 1600 + 5
  // * 102 * 12 + 160 = 7880; k rises from 5 to 9 between the widths 65532 and 65533.
  EXPECT_EQ(given({100, 10}), 7880);
  EXPECT_EQ(given({65532, 1}), 16 * 65532 + 15 * 65534 + 160);
  EXPECT_EQ(given({65533, 1}), 16 * 65533 + 27 * 65535 + 160);
  // The excessive width is reported ahead of the empty height.
  EXPECT_EQ(given({i64{1} << 31, 0}), StatusSizeOverflow);
  EXPECT_EQ(given({1, 0}), StatusBadSize);
  EXPECT_EQ(given({kHighest<int>, kHighest<int>}), StatusSizeOverflow);

  const auto bordered = [](ImageSize roi, MaskSizeCode mask = MaskSize3x3) {
    return SizeOrStatus(vyxiCannyBorderGetSize, roi, 0, mask, 0);
  };
  EXPECT_EQ(bordered({10, 10}), 992);
  EXPECT_EQ(bordered({2, 10}), 448);
  EXPECT_EQ(bordered({9, 3}), 571);
  // The empty size is reported ahead of the bad mask.
  EXPECT_EQ(bordered({0, 3}, 44), StatusBadSize);
  EXPECT_EQ(bordered({9, 3}, 44), StatusBadMaskSize);
  EXPECT_EQ(bordered({30000, 30000}), StatusSizeOverflow);
}

TEST(Canny, Statuses) {
  const Buffer memory(1024);
  struct Call {
    u8* memory;
    i64 dyStep = 16, dstStep = 4;
    ImageSizeL roi = {4, 3};
    float low = 1;
    GradientNorm norm = GradientNormL1;
    Status operator()() const {
      // One block serves as both derivatives, the result and the work buffer, which works only
      // because each listed call has to fail before it writes.
      const auto* src = reinterpret_cast<const float*>(memory);
      return vyxiCanny_32f8u_C1R_L(src, 16, src, dyStep, memory, dstStep, roi, low, 2, norm, memory);
    }
  };
  // Each entry spoils one field of the defaults. A step of 18 is long enough for four floats but
  // no multiple of 4, so it counts as misaligned and not as short.
  ExpectStatusesInOrder<Call>({memory.data()},
                              {
                                  {"null", [](Call& c) { c.memory = nullptr; }, StatusNullPointer},
                                  {"huge step", [](Call& c) { c.dstStep = i64{1} << 31; }, StatusSizeOverflow},
                                  {"empty", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                                  {"short step", [](Call& c) { c.dstStep = 3; }, StatusBadStep},
                                  {"odd step", [](Call& c) { c.dyStep = 18; }, StatusMisalignedStep},
                                  {"negative low", [](Call& c) { c.low = -1; }, StatusBadArgument},
                                  {"low above high", [](Call& c) { c.low = 3; }, StatusBadArgument},
                                  {"norm", [](Call& c) { c.norm = 3; }, StatusBadNorm},
                              });
  EXPECT_TRUE(memory.IsUntouched());
}

TEST(CannyBorder, Statuses) {
  const Buffer memory(1024);
  struct Call {
    u8* memory;
    int srcStep = 3;
    ImageSize roi = {3, 3};
    GradientFilterType filter = GradientFilterScharr;
    MaskSizeCode mask = MaskSize3x3;
    BorderType border = BorderReplicate;
    float low = 1;
    GradientNorm norm = GradientNormL1;
    Status operator()() const {
      return vyxiCannyBorder_8u_C1R(memory, srcStep, memory, 3, roi, filter, mask, border, 0, low, 2, norm, memory);
    }
  };
  // A bad norm gives StatusBadArgument here, whereas the form for given derivatives reports
  // StatusBadNorm.
  ExpectStatusesInOrder<Call>(
      {memory.data()},
      {
          {"5x5 Scharr", [](Call& c) { c.mask = MaskSize5x5, c.filter = GradientFilterScharr; }, StatusBadMaskSize},
          {"mask", [](Call& c) { c.mask = 44; }, StatusBadMaskSize},
          {"null", [](Call& c) { c.memory = nullptr; }, StatusNullPointer},
          {"empty", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
          {"filter", [](Call& c) { c.filter = GradientFilterCentral; }, StatusBadArgument},
          {"norm", [](Call& c) { c.norm = 3; }, StatusBadArgument},
          {"low above high", [](Call& c) { c.low = 3; }, StatusBadArgument},
          {"mirror", [](Call& c) { c.border = BorderMirror | BorderInMemory; }, StatusBadBorder},
          {"no kind", [](Call& c) { c.border = BorderInMemoryTop; }, StatusBadBorder},
          {"step of a low region", [](Call& c) { c.srcStep = 0; }, StatusBadStep},
          {"step of a thin region",
           [](Call& c) {
             // This region is narrow instead of low, and a zero step has to be refused for that
             // shape too.
             c.srcStep = 0, c.roi = {2, 9};
           },
           StatusBadStep},
      });
  EXPECT_TRUE(memory.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
