/*
 * Checks a filter that applies one chosen derivative mask to a single-channel image of bytes or
 * floats. Expected images come from a table of separable masks summed the plain way, or from pass
 * functions written out where float rounding matters. One helper asks for the size of the work
 * buffer and runs the filter with a buffer of that size. Further tests pin the order of the two
 * passes, the reported buffer sizes and the status given for bad arguments. In-place runs
 * overwrite their source, so the expected values are computed before the filter is called.
 */
#include "filter/derivative/derivative.h"

#include "support/mask_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

// The weight at a given column and row is the product of that column's tap in across and that
// row's tap in down. Both lines must have the same length, since size() looks at across alone. In
// the first 3x3 Sobel X entry the middle of the left column therefore weighs 1 * 2 = 2.
struct Mask {
  DerivFilterKind kind;
  Taps across, down;

  int size() const { return static_cast<int>(across.size()); }
};

// The diagonal kinds are the pixel plus the mask given here.
const std::vector<Mask> kMasks = {
    {DerivKindSobelX, {1, 0, -1}, {1, 2, 1}},    {DerivKindSobelX, {1, 2, 0, -2, -1}, {1, 4, 6, 4, 1}},
    {DerivKindSobelNegX, {-1, 0, 1}, {1, 2, 1}}, {DerivKindSobelNegX, {-1, -2, 0, 2, 1}, {1, 4, 6, 4, 1}},
    {DerivKindSobelY, {1, 2, 1}, {-1, 0, 1}},    {DerivKindSobelY, {1, 4, 6, 4, 1}, {-1, -2, 0, 2, 1}},
    {DerivKindSobelXX, {1, -2, 1}, {1, 2, 1}},   {DerivKindSobelXX, {1, 0, -2, 0, 1}, {1, 4, 6, 4, 1}},
    {DerivKindSobelYY, {1, 2, 1}, {1, -2, 1}},   {DerivKindSobelYY, {1, 4, 6, 4, 1}, {1, 0, -2, 0, 1}},
    {DerivKindScharrX, {-1, 0, 1}, {3, 10, 3}},  {DerivKindScharrY, {3, 10, 3}, {-1, 0, 1}},
    {DerivKindPrewittX, {1, 0, -1}, {1, 1, 1}},  {DerivKindPrewittY, {1, 1, 1}, {-1, 0, 1}},
    {DerivKindDiagonal, {-1, 0, 0}, {1, 0, 0}},  {DerivKindAntiDiagonal, {0, 0, -1}, {1, 0, 0}}};

template <typename T>
Image<double> Reference(const Image<T>& src, const Mask& mask, BorderType border, T value) {
  // A product of two lines cannot hold two opposite weights on a diagonal, so the centre is added
  // apart. For the diagonal kind {-1, 0, 0} by {1, 0, 0} leaves -1 at the upper left, which makes
  // the result src(x, y) - src(x - 1, y - 1). The other kind subtracts the upper right neighbour.
  const bool diagonal = mask.kind == DerivKindDiagonal || mask.kind == DerivKindAntiDiagonal;
  return MakeImage<double>(src.size(), 1, [&](int x, int y, int) {
    return MaskSum(src, x, y, mask.across, mask.down, border, value) + (diagonal ? src(x, y) : 0);
  });
}

template <typename T>
void Filter(DerivFilterKind kind, Rows<const T> src, Rows<Derivative<T>> dst, ImageSize roi, int k, BorderType border,
            T value = 0) {
  int size = 0;
  // Mask codes repeat the side as two digits, so 11 * k turns 3 into 33 and 5 into 55. The region,
  // mask and types must match those of the filter call, because the answer is the whole size of
  // the buffer handed to it.
  ASSERT_EQ(FilterDerivBorderGetBufferSize(roi, 11 * k, kDataType<T>, kDataType<Derivative<T>>, 1, &size), StatusOk);
  // The temporary buffer lives until the end of the full expression, and so for the whole of the
  // filter call.
  EXPECT_EQ(FilterDerivBorder<T>(kind, src, dst, roi, 11 * k, border, value, Buffer(size).data()), StatusOk);
}

template <typename T>
class Deriv : public testing::Test {};
using Types = testing::Types<u8, float>;
// The empty last argument stands for the optional name generator. It keeps compilers quiet that
// want at least one argument for a variadic macro.
TYPED_TEST_SUITE(Deriv, Types, );

TYPED_TEST(Deriv, MatchesItsMaskAndForFloatsAlsoInPlace) {
  using T = TypeParam;
  auto sizes = kAwkwardSizes;
  sizes.insert(sizes.end(), {{4, 4}, {4, 9}, {20, 3}});  // strips that meet; the thickest small region
  for (const auto& [size, mask, border] : Combine(sizes, kMasks, kBordersAndInMemorySides)) {
    const auto src = RandomByteValues<T>(size, {MarginFor(border, mask.size() / 2)});
    // Drawn as a byte for float images too. With whole byte values everywhere, each sum is a whole
    // number that a float holds exactly, so a tolerance of 0 is fair whichever pass comes first.
    const T value = RandomValue<u8>();
    const auto expected = Reference(src, mask, border, value);
    const Image<Derivative<T>> dst(size);
    Filter<T>(mask.kind, src.rows(), dst.rows(), size, mask.size(), border, value);
    ASSERT_TRUE(Near(dst, expected, 0)) << size << ", kind " << mask.kind << ", mask " << mask.size() << ", border "
                                        << border;

    // Runs last because it destroys src. Byte images are left out, as their results are 16 bits
    // wide and do not fit over the source.
    if constexpr (kIs<T, float>) {
      Filter<T>(mask.kind, src.rows(), src.rows(), size, mask.size(), border, value);
      ASSERT_TRUE(Near(src, expected, 0)) << "in place, " << size << ", kind " << mask.kind << ", border " << border;
    }
  }
}

// Blocks of 0 and 255 give every mask its largest sums of either sign.
TEST(Deriv, ByteResultsReachTheirExtremes) {
  // The 16-bit results cannot overflow. The heaviest masks are the 5x5 first derivatives, whose
  // positive weights add up to (1 + 2) * 16 = 48, so no sum passes 48 * 255 = 12240 in either
  // direction.
  const auto src = MakeImage<u8>({41, 13}, 1, [](int x, int y, int) { return (x / 5 + y / 3) % 2 == 0 ? 255 : 0; });
  for (const auto& mask : kMasks) {
    const Image<i16> dst(src.size());
    Filter<u8>(mask.kind, src.rows(), dst.rows(), src.size(), mask.size(), BorderReplicate);
    // The type is spelled out because the literal 0 would otherwise make the compiler deduce int
    // for T as well.
    EXPECT_TRUE(Near(dst, Reference<u8>(src, mask, BorderReplicate, 0), 0)) << "kind " << mask.kind;
  }
}

TYPED_TEST(Deriv, TakesRowsStoredBottomUp) {
  const auto src = RandomByteValues<TypeParam>({21, 9});
  const Image<Derivative<TypeParam>> dst(src.size());
  // Both images start at their last row and step backwards, so results still land beside their own
  // pixels. The filter sees the picture upside down, which reverses the vertical difference: the
  // reference takes {1, 0, -1} where the table has {-1, 0, 1}. The smoothing line reads the same
  // both ways and stays.
  Filter<TypeParam>(DerivKindSobelY, {src.rows()[8], -src.step()}, {dst.rows()[8], -dst.step()}, src.size(), 3,
                    BorderMirror);
  EXPECT_TRUE(Near(dst, Reference<TypeParam>(src, {DerivKindSobelY, {1, 2, 1}, {1, 0, -1}}, BorderMirror, 0), 0));
}

TEST(Deriv, ANanShowsOnlyUnderAWeight) {
  for (const auto& [mask, inPlace] : Combine(kMasks, List(false, true))) {
    const auto src = RandomByteValues<float>({30, 9});
    // One NaN lies in the interior and one in the corner, where the border rule can bring it in
    // again as a neighbour.
    src(12, 4) = src(0, 0) = NAN;
    const auto expected = Reference<float>(src, mask, BorderMirror, 0);
    const Image<float> separate(src.size());
    const Image<float>& dst = inPlace ? src : separate;
    Filter<float>(mask.kind, src.rows(), dst.rows(), src.size(), mask.size(), BorderMirror);
    // Only the places of the NaNs are compared. Zero times NaN is NaN, so a kernel that multiplied
    // by its zero taps would mark more pixels than one that leaves them out.
    EXPECT_TRUE(AllElements(dst, expected, [](float a, double b) { return std::isnan(a) == std::isnan(b); }))
        << mask.kind;
  }
}

// Strips, and everything in place, take the row pass first; the interior otherwise takes the column pass first.
TEST(Deriv, FloatResultsKeepTheirOrderOfOperations) {
  using Pass = float (*)(float, float, float);
  // Each function combines three neighbouring values in one fixed grouping. Float addition is not
  // associative, so inOrder and outerFirst may differ in the last bit although both add the same
  // three numbers.
  const Pass rise = [](float a, float, float c) { return c - a; }, fall = [](float a, float, float c) { return a - c; };
  const Pass scharr = [](float a, float b, float c) { return 10 * b + 3 * (a + c); };
  const Pass inOrder = [](float a, float b, float c) { return (a + b) + c; };
  const Pass outerFirst = [](float a, float b, float c) { return (a + c) + b; };
  const struct {
    DerivFilterKind kind;
    Pass across, down, downInStrips;
  } cases[] = {{DerivKindScharrX, rise, scharr, scharr},
               {DerivKindScharrY, scharr, rise, rise},
               {DerivKindPrewittX, fall, inOrder, outerFirst},
               {DerivKindPrewittY, inOrder, rise, rise}};

  for (const auto& c : cases) {
    for (const bool inPlace : {false, true}) {
      const auto src = RandomImage<float>({29, 7});
      const auto expected = MakeImage<float>(src.size(), 1, [&](int x, int y, int) {
        // A replicated border needs no value, hence the null pointer.
        const auto e = [&](int i, int j) { return Extended<float>(src, x + i, y + j, 0, BorderReplicate, nullptr); };
        const auto row = [&](int j) { return c.across(e(-1, j), e(0, j), e(1, j)); };
        const auto column = [&](int i) { return c.down(e(i, -1), e(i, 0), e(i, 1)); };
        // With a 3x3 mask the strips are one pixel thick, which in a 29 by 7 image means columns 0
        // and 28 and rows 0 and 6. Their down pass has its own grouping, which differs from the
        // interior's for Prewitt X alone.
        if (x == 0 || y == 0 || x == 28 || y == 6) return c.downInStrips(row(-1), row(0), row(1));
        // row(j) is a finished across pass for one row and column(i) a finished down pass for one
        // column. Whichever is called inside is the pass that gets rounded first.
        return inPlace ? c.down(row(-1), row(0), row(1)) : c.across(column(-1), column(0), column(1));
      });
      const Image<float> separate(src.size());
      const Image<float>& dst = inPlace ? src : separate;
      Filter<float>(c.kind, src.rows(), dst.rows(), src.size(), 3, BorderReplicate);
      EXPECT_TRUE(Identical(dst, expected)) << "kind " << c.kind << ", in place " << inPlace;
    }
  }
}

// One output over a window that is zero but for 1 and -1 at both ends of a smoothing line, and a tiny value at the
// far end of the difference line from the 1. Every pass is exact in any grouping but the one across the pair's line:
// the pair cancels exactly when that pass comes first, and the tiny value is lost beside the 1 when it comes second.
// The kernel follows the caller's source step, and works in place with its rows first.
TEST(Deriv, SobelPassOrderFollowsTheSourceStep) {
  const DerivFilterKind kSobelKinds[] = {DerivKindSobelX, DerivKindSobelNegX, DerivKindSobelY, DerivKindSobelXX,
                                         DerivKindSobelYY};
  const struct {
    int radius, padding;
    bool bottomUp, inPlace, rowsFirst;
  } layouts[] = {
      {1, 0, false, false, true},   // a step of 12 bytes
      {1, 1, false, false, false},  // 16
      {1, 1, true, false, true},    // -16
      {1, 1, false, true, true},    // 16, in place
      {2, 0, false, false, false},  // 20
      {2, 0, false, true, true},    // 20, in place
  };
  for (const auto& layout : layouts) {
    for (const Mask& mask : kMasks) {
      const bool sobel = std::ranges::count(kSobelKinds, mask.kind) == 1;
      // A layout has a margin for one radius, so it is paired only with masks of that size.
      if (!sobel || mask.size() != 2 * layout.radius + 1) continue;
      const int r = layout.radius;
      const Image<float> image({1, 1}, 1, {{r, r, r, r}, layout.padding});
      image.Fill([](int, int, int) { return 0; });
      // There is a single output row, so going bottom up keeps the same address and only negates
      // the step. src[-1] is then the row below the pixel.
      const Rows<float> src = layout.bottomUp ? Rows<float>{image.data(), -image.step()} : image.rows();
      const bool smoothsRows = mask.kind == DerivKindSobelY || mask.kind == DerivKindSobelYY;
      // i runs along the smoothing line and j along the difference line. Sobel Y and YY smooth
      // across, so for them i is the column; for the other kinds it is the row.
      const auto at = [&](int i, int j) -> float& { return smoothsRows ? src[j][i] : src[i][j]; };
      at(-r, -r) = 1;
      at(r, -r) = -1;
      at(-r, r) = std::ldexp(1.0f, -30);

      // Sums in double and rounds once on return, like a pass whose only loss is in its result.
      // For 3x3 Sobel X with rows first, the upper row gives 1 - 2^-30, which rounds to 1, and the
      // lower gives -1, so the total is 0. With columns first the pair cancels to 0 and -2^-30 is
      // left.
      const auto pass = [&](const Taps& taps, auto value) {
        double sum = 0;
        for (int d = -r; d <= r; ++d) sum += taps[d + r] * double(value(d));
        return float(sum);
      };
      const float rowsFirst =
          pass(mask.down, [&](int i) { return pass(mask.across, [&](int j) { return src[i][j]; }); });
      const float columnsFirst =
          pass(mask.across, [&](int j) { return pass(mask.down, [&](int i) { return src[i][j]; }); });
      // Guards the test itself: if both orders gave the same number, the comparison below could
      // not tell them apart.
      ASSERT_NE(rowsFirst, columnsFirst) << "kind " << mask.kind;

      const Image<float> separate({1, 1});
      const Rows<float> dst = layout.inPlace ? src : separate.rows();
      Filter<float>(mask.kind, src, dst, {1, 1}, mask.size(), BorderInMemory);
      EXPECT_EQ(dst[0][0], layout.rowsFirst ? rowsFirst : columnsFirst)
          << "kind " << mask.kind << ", mask " << mask.size() << ", step " << src.step << ", in place "
          << layout.inPlace;
    }
  }
}

TEST(Deriv, ReportsItsBufferSizes) {
  // Yields the size on success and the status otherwise, so both can be compared in one line.
  const auto query = [](ImageSize roi, MaskSizeCode mask, DataType src, DataType dst, int channels = 1) {
    return SizeOrStatus(FilterDerivBorderGetBufferSize, roi, mask, src, dst, channels);
  };
  EXPECT_EQ(query({10, 5}, 33, DataType32f, DataType32f), 448);
  EXPECT_EQ(query({10, 5}, 55, DataType32f, DataType32f), 960);
  EXPECT_EQ(query({10, 5}, 33, DataType8u, DataType16s), 96);
  EXPECT_EQ(query({10, 5}, 55, DataType8u, DataType16s), 160);
  EXPECT_EQ(query({10, 5}, 33, DataType16s, DataType16s), 320);

  // Each of these calls also has faults that a later line reports, so the status shows which check
  // wins. The order is null pointer, region, mask, data types, channels.
  EXPECT_EQ(FilterDerivBorderGetBufferSize({}, 0, 0, 0, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(query({1, 0}, 3, DataType8u, DataType8u, 2), StatusBadSize);
  EXPECT_EQ(query({1, 1}, 3, DataType8u, DataType8u, 2), StatusBadMaskSize);
  EXPECT_EQ(query({1, 1}, 33, DataType8u, DataType8u, 2), StatusBadDataType);
  EXPECT_EQ(query({1, 1}, 33, DataType16u, DataType16s, 2), StatusBadDataType);
  EXPECT_EQ(query({1, 1}, 33, DataType8u, DataType16s, 2), StatusChannelCount);
  EXPECT_EQ(query({kHighest<int>, 1}, 33, DataType8u, DataType16s), StatusSizeOverflow);
  // Here the size pointer is null as well, yet the type or the mask is what gets reported.
  EXPECT_EQ(FilterDerivBorderGetBufferSizeNo16s({1, 1}, 33, DataType16s, DataType16s, 1, nullptr), StatusBadDataType);
  EXPECT_EQ(FilterScharrBorderGetBufferSize({1, 1}, 55, DataType8u, DataType16s, 1, nullptr), StatusBadMaskSize);
}

// The arguments of one call, with defaults that suit a 3x3 Scharr on a single pixel. The table
// below spoils one argument per entry; the 5x5 entry depends on the default kind, since other
// kinds accept that mask.
struct Call {
  Rows<const u8> src;
  Rows<i16> dst;
  u8* buffer;
  ImageSize roi = {1, 1};
  MaskSizeCode mask = MaskSize3x3;
  BorderType border = BorderMirror;
  DerivFilterKind kind = DerivKindScharrX;

  Status operator()() const { return FilterDerivBorder<u8>(kind, src, dst, roi, mask, border, 0, buffer); }
};

TEST(Deriv, RefusesBadArgumentsInOrder) {
  const Buffer src(1), buffer(1);
  const Array<i16> dst(1);
  ExpectStatusesInOrder<Call>(
      {{src.data(), 0}, {dst.data(), 0}, buffer.data()},
      {{"no source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
       {"no destination", [](Call& c) { c.dst.first = nullptr; }, StatusNullPointer},
       {"no buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
       {"no columns", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
       {"an odd step", [](Call& c) { c.dst.step = 3; }, StatusMisalignedStep},
       {"a negative kind", [](Call& c) { c.kind = DerivFilterKind{-1}; }, StatusBadArgument},
       {"a kind past the last", [](Call& c) { c.kind = DerivFilterKind{11}; }, StatusBadArgument},
       {"Scharr 5x5", [](Call& c) { c.mask = MaskSize5x5; }, StatusBadMaskSize},
       {"a negative border", [](Call& c) { c.border = ~0xFEu; }, StatusBadBorder}});
  // A refused call must leave both the destination and the work buffer as they were.
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
