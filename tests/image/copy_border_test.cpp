/*
 * Checks that an image is surrounded with a border correctly, by comparing each result with
 * Extended, which gives the expected value for any coordinate inside or outside the source. The
 * general entry point, CopyBorder, takes the pixel length in bytes and is run into a separate
 * image and, for replicate and mirror, in place. The typed forms are then checked on small rows
 * written out by hand, and the last test pins the status for each bad argument.
 */
#include "image/copy_border.h"

#include "support/support.h"

namespace vyx::test {
namespace {

// Pixels are bytes here, as many channels as a pixel is long.
TEST(CopyBorder, MatchesTheBorderRuleApartAndInPlace) {
  const std::vector<ImageSize> sizes = {{1, 1}, {2, 2}, {3, 4}, {19, 1}, {41, 3}};
  // The frames run from none, which makes the call a plain copy, to ones far larger than the
  // sources, so that mirroring has to bounce back and forth across a small image several times.
  const std::vector<Margin> frames = {{0, 0, 0, 0}, {1, 2, 2, 1}, {3, 0, 0, 4}, {0, 3, 18, 5}, {9, 8, 37, 140}};
  for (const auto& test :
       Combine(List(1, 2, 3, 4, 6, 8, 12, 16), List(BorderReplicate, BorderMirror, BorderConstant), sizes, frames)) {
    const int bytes = get<0>(test);
    const BorderType kind = get<1>(test);
    const ImageSize size = get<2>(test);
    const Margin frame = get<3>(test);
    SCOPED_TRACE(testing::Message() << bytes << " bytes, kind " << kind << ", " << size << ", left " << frame.left);
    const ImageSize outer = {frame.left + size.width + frame.right, frame.top + size.height + frame.bottom};
    const auto src = RandomImage<u8>(size, bytes);
    const Array value(RandomValues<u8>(bytes));
    const auto expected = MakeImage<u8>(outer, bytes, [&](int x, int y, int c) {
      // Subtracting the margins turns outer coordinates into source coordinates: the column just
      // left of the source is -1, and the first one past its right edge is size.width.
      return Extended(src, x - frame.left, y - frame.top, c, kind, value.data());
    });
    const auto extend = [&](Rows<const u8> from, Rows<u8> to) {
      return CopyBorder(kind, bytes, from, Widen(size), to, Widen(outer), frame.top, frame.left, value.data());
    };

    const Image<u8> dst(outer, bytes);
    ASSERT_EQ(extend(src.rows(), dst.rows()), StatusOk);
    ASSERT_TRUE(Identical(dst, expected));

    if (kind == BorderConstant) continue;
    const Image<u8> shared(outer, bytes);
    // Elements are bytes, so the horizontal offset is the left margin times the pixel length. This
    // is where source pixel (0, 0) belongs in the outer image.
    const Rows<u8> inner = shared.rows().From(frame.left * bytes, frame.top);
    for (int y = 0; y < size.height; ++y) std::copy_n(&src(0, y), size.width * bytes, inner[y]);
    // In place, both pointers name the first inner pixel, not the outer corner that the separate
    // call passes as its destination. The top and left borders are therefore written in front of
    // the pointer given.
    ASSERT_EQ(extend({inner.first, 0}, inner), StatusOk);  // the source's step is not used
    ASSERT_TRUE(Identical(shared, expected));
  }
}

TEST(CopyBorder, TypedFormsPickTheKindAndThePixel) {
  const auto src = ImageOf<i16>({3, 1}, {1, -2, 3});
  const Image<i16> dst({6, 1});
  const i16 value[] = {7, 8, 9};
  // The last two arguments are top and left. With 3 source columns in 6 and 1 on the left, 2
  // remain for the right.
  EXPECT_EQ(CopyReplicateBorder(src.rows(), {3, 1}, dst.rows(), {6, 1}, 0, 1), StatusOk);
  EXPECT_TRUE(Identical(dst, ImageOf<i16>({6, 1}, {1, 1, -2, 3, 3, 3})));
  // The mirror does not repeat the edge pixel: left of 1 comes -2, and right of 3 come -2 and 1.
  EXPECT_EQ(CopyMirrorBorder(src.rows(), {3, 1}, dst.rows(), {6, 1}, 0, 1), StatusOk);
  EXPECT_TRUE(Identical(dst, ImageOf<i16>({6, 1}, {-2, 1, -2, 3, -2, 1})));
  // Here a pixel is three i16, so the same six elements hold two pixels: the border value, then
  // the single source pixel.
  EXPECT_EQ((CopyConstBorder<i16, 3>(src.rows(), {1, 1}, dst.rows(), {2, 1}, 0, 1, value)), StatusOk);
  EXPECT_TRUE(Identical(dst, ImageOf<i16>({6, 1}, {7, 8, 9, 1, -2, 3})));
}

TEST(CopyBorder, Statuses) {
  // The defaults describe a valid call, a 2 by 2 source centred in 4 by 4 with a margin of 1. Each
  // fault below spoils a single field of it.
  struct Call {
    Rows<const u8> src;
    Rows<u8> dst;
    const u8* value;
    BorderType kind = BorderConstant;
    ImageSizeL srcSize = {2, 2}, dstSize = {4, 4};
    i64 top = 1, left = 1;
    Status operator()() const { return CopyBorder(kind, 1, src, srcSize, dst, dstSize, top, left, value); }
  };
  const Image<u8> src({2, 2}), dst({4, 4});
  // For "one row short", top 3 plus 2 source rows needs 5 of the 4 available. With left at the
  // highest i64, a check that added left and the width would overflow, so the fit has to be tested
  // without that sum. The missing value counts as a fault because the default kind is
  // BorderConstant.
  const std::vector<Fault<Call>> faults = {
      {"no source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
      {"no destination", [](Call& c) { c.dst.first = nullptr; }, StatusNullPointer},
      {"source step", [](Call& c) { c.src.step = 0; }, StatusBadStep},
      {"destination step", [](Call& c) { c.dst.step = -4; }, StatusBadStep},
      {"empty source", [](Call& c) { c.srcSize.height = 0; }, StatusBadSize},
      {"empty destination", [](Call& c) { c.dstSize.width = kLowest<i64>; }, StatusBadSize},
      {"negative top", [](Call& c) { c.top = -1; }, StatusBadSize},
      {"negative left", [](Call& c) { c.left = -1; }, StatusBadSize},
      {"one row short", [](Call& c) { c.top = 3; }, StatusBadSize},
      {"a sum that would wrap", [](Call& c) { c.left = kHighest<i64>; }, StatusBadSize},
      {"no value", [](Call& c) { c.value = nullptr; }, StatusNullPointer},
  };
  ExpectStatusesInOrder(Call{src.rows(), dst.rows(), src.data()}, faults);
  EXPECT_EQ((Call{src.rows(), dst.rows(), src.data(), BorderNeutral}()), StatusBadBorder);
  EXPECT_TRUE(dst.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
