/*
 * Runs six fixed filters, a Laplacian, a lowpass and a cross Sobel for bytes and for floats each,
 * through the same set of typed tests. A template binds each buffer query to its filter, so a test
 * names one type and gets both. Expected images come from mask sums with each filter's own scaling
 * and rounding. Separate tests cover other cache sizes, the float order of operations, in-place
 * lowpass, buffer sizes and bad arguments.
 */
#include "support/mask_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

enum class Kind { kLaplacian, kLowpass, kCross };

// Query and Filter are functions passed as template arguments, so each alias below is a distinct
// type that the typed tests can list. The query must belong to the filter, as its answer is the
// only size used for the buffer.
template <Kind Which, typename T, typename D, auto Query, auto Filter>
struct Member {
  using Src = T;
  using Dst = D;
  static constexpr Kind kKind = Which;
  static constexpr auto kQuery = Query;

  // Source and destination may be the same image when their types agree; the in-place lowpass test
  // depends on this. The side k becomes the mask code 33 or 55.
  static void Run(const Image<T>& src, const Image<D>& dst, int k, BorderType border, T value) {
    int size = 0;
    ASSERT_EQ(Query(src.size(), 11 * k, &size), StatusOk);
    EXPECT_EQ(
        Filter(src.data(), src.step(), dst.data(), dst.step(), src.size(), 11 * k, border, value, Buffer(size).data()),
        StatusOk);
  }

  static Image<D> Apply(const Image<T>& src, int k, BorderType border, T value = 0, Layout layout = {}) {
    Image<D> dst(src.size(), 1, layout);
    Run(src, dst, k, border, value);
    return dst;
  }
};

using Laplacian8u =
    Member<Kind::kLaplacian, u8, i16, vyxiFilterLaplacianGetBufferSize_8u16s_C1R, vyxiFilterLaplacianBorder_8u16s_C1R>;
using Laplacian32f =
    Member<Kind::kLaplacian, float, float, vyxiFilterLaplacianGetBufferSize_32f_C1R, vyxiFilterLaplacianBorder_32f_C1R>;
using Lowpass8u = Member<Kind::kLowpass, u8, u8, vyxiFilterLowpassGetBufferSize_8u_C1R, vyxiFilterLowpassBorder_8u_C1R>;
using Lowpass32f =
    Member<Kind::kLowpass, float, float, vyxiFilterLowpassGetBufferSize_32f_C1R, vyxiFilterLowpassBorder_32f_C1R>;
using Cross8u =
    Member<Kind::kCross, u8, i16, vyxiFilterSobelCrossGetBufferSize_8u16s_C1R, vyxiFilterSobelCrossBorder_8u16s_C1R>;
using Cross32f =
    Member<Kind::kCross, float, float, vyxiFilterSobelCrossGetBufferSize_32f_C1R, vyxiFilterSobelCrossBorder_32f_C1R>;

template <typename M, typename T>
Image<double> Reference(const Image<T>& src, int k, BorderType border, T value) {
  return MakeImage<double>(src.size(), 1, [&](int x, int y, int) -> double {
    const auto sum = [&](const Taps& across, const Taps& down) {
      return MaskSum(src, x, y, across, down, border, value);
    };
    if (M::kKind == Kind::kCross)
      return k == 3 ? sum({1, 0, -1}, {-1, 0, 1}) : sum({1, 2, 0, -2, -1}, {-1, -2, 0, 2, 1});
    if (M::kKind == Kind::kLaplacian) {
      // The first product puts 2 on the four corners and the second puts -8 on the centre, so the
      // weights add up to 0 and a flat area gives 0.
      if (k == 3) return sum({1, 0, 1}, {2, 0, 2}) + sum({0, 1, 0}, {0, -8, 0});
      // The second derivative across plus the one down, each smoothed along the other direction.
      return sum({1, 4, 6, 4, 1}, {1, 0, -2, 0, 1}) + sum({1, 0, -2, 0, 1}, {1, 4, 6, 4, 1});
    }
    // The cast loses nothing as long as the pixels are whole numbers, which is why float images
    // compared with this reference hold byte values.
    const int total = static_cast<int>(sum(Taps(k, 1), Taps(k, 1)));
    // Multiplies by the rounded reciprocal in single precision. Dividing by 9 or 25 could give a
    // different last bit.
    if (kIs<T, float>) return static_cast<float>(total) * (k == 3 ? 0.11111111f : 0.04f);
    // The 3x3 mean is rounded to the nearest: a total of 4 gives 17 / 18 = 0 and a total of 5
    // gives 19 / 18 = 1. The 5x5 mean is cut off, and 2621 / 65536 is a little under 1 / 25, so a
    // flat area of 255 has 6375 * 2621 >> 16 = 254.
    return k == 3 ? (2 * total + 9) / 18 : total * 2621 >> 16;
  });
}

template <typename M>
class FixedFilter : public testing::Test {};
using Members = testing::Types<Laplacian8u, Laplacian32f, Lowpass8u, Lowpass32f, Cross8u, Cross32f>;
TYPED_TEST_SUITE(FixedFilter, Members, );

TYPED_TEST(FixedFilter, MatchesItsMask) {
  using T = typename TypeParam::Src;
  auto sizes = kAwkwardSizes;
  sizes.insert(sizes.end(), {{10, 16}, {12, 53}});  // one whole stripe; a ring that goes round twice
  for (const auto& [size, k, border] : Combine(sizes, List(3, 5), kBordersAndInMemorySides)) {
    const auto src = RandomByteValues<T>(size, {MarginFor(border, k / 2)});
    const T value = RandomValue<u8>();
    ASSERT_TRUE(Near(TypeParam::Apply(src, k, border, value), Reference<TypeParam>(src, k, border, value), 0))
        << size << ", mask " << k << ", border " << border;
  }
}

TYPED_TEST(FixedFilter, StreamsTheSameValuesToRowsOfAnyAlignment) {
  const auto src = RandomImage<typename TypeParam::Src>({75, 20});
  for (const auto& [k, cacheSize] : Combine(List(3, 5), List(64, kCacheQueryFails))) {
    // Computed before the cache size is replaced, so that the two runs differ in cache size as
    // well as in the layout of the destination.
    const auto expected = TypeParam::Apply(src, k, BorderMirror);
    // Holds until the end of this pass through the loop. The filter has to give the same bits with
    // a tiny cache and when the size cannot be found out.
    const ScopedCacheSize cache(cacheSize);
    EXPECT_TRUE(Identical(TypeParam::Apply(src, k, BorderMirror, 0, {.padding = 1, .offset = 0}), expected));
  }
}

TEST(FixedFilter, LargeByteCrossSobelMatchesItsMask) {
  const auto src = RandomImage<u8>({1024, 1024});
  // Both types are given because the literal 9 would clash with the pixel type if T were deduced.
  EXPECT_TRUE(Near(Cross8u::Apply(src, 3, BorderConstant, 9), Reference<Cross8u, u8>(src, 3, BorderConstant, 9), 0));
}

TEST(FixedFilter, FloatResultsKeepTheirOrderOfOperations) {
  // The margin of 2 gives even the 5x5 masks real pixels to read, so one formula holds for the
  // whole image and no border rule takes part.
  const auto src = RandomImage<float>({37, 9}, 1, {MarginFor(BorderInMemory, 2)});
  const auto d3 = [&](int x, int y) { return src(x - 1, y) - src(x + 1, y); };
  const auto d5 = [&](int x, int y) { return (src(x - 2, y) - src(x + 2, y)) + 2 * d3(x, y); };
  const auto sides = [&](int x, int y) { return src(x - 1, y) + src(x + 1, y); };
  const auto imageOf = [&](auto value) { return MakeImage<float>(src.size(), 1, value); };

  // The horizontal difference is rounded first, then the row above is subtracted from the row
  // below.
  EXPECT_TRUE(Identical(Cross32f::Apply(src, 3, BorderInMemory),
                        imageOf([&](int x, int y, int) { return d3(x, y + 1) - d3(x, y - 1); })));
  EXPECT_TRUE(Identical(Cross32f::Apply(src, 5, BorderInMemory), imageOf([&](int x, int y, int) {
                          return (d5(x, y + 2) - d5(x, y - 2)) + 2 * (d5(x, y + 1) - d5(x, y - 1));
                        })));
  // The four corners are summed in pairs by row and doubled once; the centre comes off last.
  EXPECT_TRUE(Identical(Laplacian32f::Apply(src, 3, BorderInMemory), imageOf([&](int x, int y, int) {
                          return 2 * (sides(x, y - 1) + sides(x, y + 1)) - 8 * src(x, y);
                        })));
}

TEST(FixedFilter, FloatLowpassWorksInPlaceWithAReplicatedBorder) {
  for (const auto& [k, height] : Combine(List(3, 5), List(1, 2, 17, 18, 33, 50))) {
    const auto image = RandomImage<float>({21, height});
    // Has to come before the in-place run, which replaces the pixels it is made from.
    const auto expected = Lowpass32f::Apply(image, k, BorderReplicate);
    Lowpass32f::Run(image, image, k, BorderReplicate, 0);
    EXPECT_TRUE(Identical(image, expected)) << "mask " << k << ", height " << height;
  }
}

TEST(FixedFilter, ReportsItsBufferSizes) {
  const auto sizes = [](auto query) {
    std::vector<int> all;
    // emplace_back returns a reference to the new element, and the query writes its answer there.
    // The address is used up before the next element can move the vector's storage.
    for (const auto& [width, mask] : Combine(List(1, 100), List(33, 55)))
      EXPECT_EQ(query({width, 7}, mask, &all.emplace_back()), StatusOk);
    return all;
  };
  EXPECT_EQ(sizes(Laplacian32f::kQuery), List(3920, 4784, 20048, 23984));
  EXPECT_EQ(sizes(Laplacian8u::kQuery), List(2428, 2852, 11644, 13604));
  EXPECT_EQ(sizes(Lowpass32f::kQuery), List(2232, 2792, 10296, 12392));
  EXPECT_EQ(sizes(Lowpass8u::kQuery), List(1476, 1724, 6660, 7676));
  EXPECT_EQ(sizes(Cross32f::kQuery), List(2296, 2856, 10360, 12456));
  EXPECT_EQ(sizes(Cross8u::kQuery), sizes(Lowpass8u::kQuery));

  // A refused query must leave the caller's variable alone, so -1 has to survive all the calls
  // below. A mask of 3 is wrong in the first three of them, but the null pointer and the empty
  // region are reported before it, and it is reported before the overflow.
  int size = -1;
  EXPECT_EQ(Lowpass8u::kQuery({0, 1}, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(Lowpass8u::kQuery({1, 0}, 3, &size), StatusBadSize);
  EXPECT_EQ(Lowpass8u::kQuery({kHighest<int>, 1}, 3, &size), StatusBadMaskSize);
  EXPECT_EQ(Lowpass8u::kQuery({kHighest<int>, 1}, 33, &size), StatusSizeOverflow);
  EXPECT_EQ(size, -1);
}

// By default one row of four floats, which is exactly the step of 16 bytes. The table's huge width
// needs 4 * (2^30 + 1) bytes, which wraps to 4 in 32 bits and would then pass as shorter than the
// step.
struct Call {
  const float* src;
  float* dst;
  u8* buffer;
  int srcStep = 16, dstStep = 16;
  ImageSize roi = {4, 1};
  MaskSizeCode mask = MaskSize3x3;
  BorderType border = BorderMirror;

  Status operator()() const {
    return vyxiFilterLaplacianBorder_32f_C1R(src, srcStep, dst, dstStep, roi, mask, border, 0, buffer);
  }
};

TEST(FixedFilter, RefusesBadArgumentsInOrder) {
  // A step of 12 is aligned but too short for the row, and one of 18 is long enough but no
  // multiple of 4, so each meets only its own check.
  const Array<float> src(4), dst(4);
  const Buffer buffer(1);
  ExpectStatusesInOrder<Call>(
      {src.data(), dst.data(), buffer.data()},
      {{"no source", [](Call& c) { c.src = nullptr; }, StatusNullPointer},
       {"no destination", [](Call& c) { c.dst = nullptr; }, StatusNullPointer},
       {"no buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
       {"no rows", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
       {"a row whose bytes wrap in 32 bits", [](Call& c) { c.roi.width = (1 << 30) + 1; }, StatusBadStep},
       {"a short step", [](Call& c) { c.dstStep = 12; }, StatusBadStep},
       {"an odd step", [](Call& c) { c.srcStep = 18; }, StatusMisalignedStep},
       {"flags without a kind", [](Call& c) { c.border = 0x30; }, StatusBadBorder},
       {"a border above 255", [](Call& c) { c.border = 0x101; }, StatusBadBorder},
       {"a bad mask", [](Call& c) { c.mask = 35; }, StatusBadMaskSize}});
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
