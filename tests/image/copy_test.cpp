/*
 * Checks copying and filling of image regions, and the row functions that write only selected
 * elements. Destinations whose old contents must partly survive start from known random values, so
 * an unwanted write shows up as a difference. The region functions are tried with and without gaps
 * between rows, on a large image with a reduced cache size, and with a negative step.
 */
#include "image/copy.h"

#include "image/select_rows.h"
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
class Regions : public testing::Test {};
using ElementTypes = testing::Types<u8, u16, float>;
TYPED_TEST_SUITE(Regions, ElementTypes, );

TYPED_TEST(Regions, CopiesAndFillsWithAndWithoutGaps) {
  using T = TypeParam;
  for (const auto& [size, padding] : Combine(kAwkwardSizes, List(0, 3))) {
    const Layout layout = {.padding = padding};
    const auto src = RandomImage<T>(size, 4, layout), before = RandomImage<T>(size, 4);
    // The destination starts as a copy of before, so the fourth channel has a known value that
    // CopyAC4 must leave alone. This check has to precede the full copy, which replaces that
    // channel.
    const auto dst = MakeImage<T>(size, 4, std::cref(before), layout);
    EXPECT_EQ(CopyAC4(src.rows(), dst.rows(), Widen(size)), StatusOk);
    EXPECT_TRUE(
        Identical(dst, MakeImage<T>(size, 4, [&](int x, int y, int c) { return (c < 3 ? src : before)(x, y, c); })));
    EXPECT_EQ((Copy<T, 4>(src.rows(), dst.rows(), Widen(size))), StatusOk);
    // Copying an image onto itself must succeed and change nothing, so the comparison with src
    // covers both calls.
    EXPECT_EQ((Copy<T, 4>(dst.rows(), dst.rows(), Widen(size))), StatusOk);
    EXPECT_TRUE(Identical(dst, src));

    const T value = RandomValue<T>();
    const Image<T> flat(size, 1, layout);
    EXPECT_EQ(Set(value, flat.rows(), Widen(size)), StatusOk);
    EXPECT_TRUE(Identical(flat, FlatImage(size, value)));
  }
}

TEST(Region, StreamedCopiesAndFills) {
  const ScopedCacheSize cache(1 << 20);
  // That is 2098600 bytes, just over twice the 1048576 set as the cache size. The odd width leaves
  // a tail after any vector-sized block.
  const ImageSize size = {1499, 1400};
  for (const int padding : {0, 5}) {
    const auto src = RandomImage<u8>(size, 1, {.padding = padding});
    const Image<u8> dst(size, 1, {.padding = padding});
    EXPECT_EQ(Copy(src.rows(), dst.rows(), Widen(size)), StatusOk);
    EXPECT_TRUE(Identical(dst, src));
    EXPECT_EQ(Set(77, dst.rows(), Widen(size)), StatusOk);
    EXPECT_TRUE(Identical(dst, FlatImage<u8>(size, 77)));
  }
}

TEST(Region, ANegativeStepFlips) {
  const auto src = ImageOf<u8>({2, 2}, {1, 2, 3, 4});
  const Image<u8> dst({2, 2});
  // The source pointer starts at the last row and the negated step walks upwards, so row {3, 4} is
  // copied first and {1, 2} second.
  EXPECT_EQ(Copy({&src(0, 1), -src.step()}, dst.rows(), {2, 2}), StatusOk);
  EXPECT_TRUE(Identical(dst, ImageOf<u8>({2, 2}, {3, 4, 1, 2})));
}

TEST(Region, Statuses) {
  const Image<u8> image({4, 1});
  const Rows<u8> none = {}, rows = image.rows();
  // Each region is empty or negative, so both pairs have a bad size; the null pointer is reported
  // ahead of it.
  for (const auto& [other, status] : {std::pair{none, StatusNullPointer}, std::pair{rows, StatusBadSize}}) {
    EXPECT_EQ(Copy(other, rows, {0, 1}), status);
    EXPECT_EQ(CopyAC4(rows, other, {1, 0}), status);
    EXPECT_EQ(Set(0, other, {-1, 1}), status);
  }
  EXPECT_TRUE(image.IsUntouched());
}

TEST(SelectRows, WriteOnlyWhatIsSelected) {
  for (const int length : kAwkwardLengths) {
    // The last grey element lands at index 4 * (length - 1), so 4 * length - 3 elements end
    // exactly there. For length 5 that is 17 elements with 16 the last index, and touching the
    // rest of the final pixel would leave the array.
    const std::vector<u8> before = RandomValues<u8>(length), wideBefore = RandomValues<u8>(4 * length - 3);
    const Array src(RandomValues<u8>(length)), set(before), copied(before), wide(wideBefore);
    const Array<u8> mask(length), plane(length);
    // Elements 16 to 31 are all unselected, which gives one whole block with nothing to write.
    // Elsewhere about a third are zero and the others take varied values, since any nonzero byte
    // must select.
    for (int x = 0; x < length; ++x) mask[x] = x / 16 == 1 || RandomBetween(0, 2) == 0 ? 0 : RandomValue<u8>();
    SetRow_8u_C1M(9, set.data(), length, mask.data());
    CopyRow_8u_C1M(src.data(), copied.data(), length, mask.data());
    CopyRowC1C4_8u(src.data(), wide.data(), length);
    // Reads back what the previous call spread into wide, so the round trip must return src.
    CopyRowC4C1_8u(wide.data(), plane.data(), length);
    for (int x = 0; x < length; ++x) {
      ASSERT_EQ(set[x], mask[x] ? 9 : before[x]);
      ASSERT_EQ(copied[x], mask[x] ? src[x] : before[x]);
    }
    for (int x = 0; x < wide.size(); ++x) ASSERT_EQ(wide[x], x % 4 ? wideBefore[x] : src[x / 4]);
    EXPECT_EQ(plane.values(), src.values());
  }
}

}  // namespace
}  // namespace vyx::test
