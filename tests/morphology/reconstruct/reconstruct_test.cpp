/*
 * Checks morphological reconstruction, which spreads a marker in place within the limits of a
 * mask, against a slow sweep repeated until nothing changes. Reconstruct sizes the work buffer,
 * picks the export by pixel type and direction, and leaves the result in the marker. Other tests
 * feed NaNs, call the sliding-window helper directly, and pin down buffer sizes and the precedence
 * of errors.
 */
#include "morphology/reconstruct/row_extrema.h"
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T>
auto Export(bool dilate) {
  // The exports differ in pointer type, so auto can be deduced only because if constexpr discards
  // the returns of the other pixel types.
  if constexpr (kIs<T, u8>) return dilate ? vyxiMorphReconstructDilate_8u_C1IR : vyxiMorphReconstructErode_8u_C1IR;
  if constexpr (kIs<T, u16>) return dilate ? vyxiMorphReconstructDilate_16u_C1IR : vyxiMorphReconstructErode_16u_C1IR;
  if constexpr (kIs<T, float>) return dilate ? vyxiMorphReconstructDilate_32f_C1IR : vyxiMorphReconstructErode_32f_C1IR;
  if constexpr (kIs<T, double>)
    return dilate ? vyxiMorphReconstructDilate_64f_C1IR : vyxiMorphReconstructErode_64f_C1IR;
}

int BufferSize(ImageSize size, DataType type) {
  int bytes = 0;
  // EXPECT rather than ASSERT, since a failing ASSERT returns void and this function returns a
  // value.
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize(size, type, 1, &bytes), StatusOk);
  return bytes;
}

template <typename T>
void Reconstruct(bool dilate, const Image<T>& mask, const Image<T>& marker, NormType norm) {
  const Buffer buffer(BufferSize(mask.size(), kDataType<T>));
  // The marker is overwritten although it is passed as const: constness of an Image does not
  // extend to its pixels.
  On(mask, marker)(Export<T>(dilate), buffer.data(), norm);
}

// Lets every pixel take from its neighbours until none can.
template <typename T>
Image<T> FixedPoint(bool dilate, const Image<T>& mask, const Image<T>& marker, NormType norm) {
  const auto clip = [&](T value, int x, int y) {
    return dilate ? std::min(value, mask(x, y)) : std::max(value, mask(x, y));
  };
  // Seeds may lie beyond the mask, so they are clipped before they can spread.
  Image<T> result = MakeImage<T>(mask.size(), 1, [&](int x, int y, int) { return clip(marker(x, y), x, y); });
  // The exchange clears the flag as it reads it, so the loop ends after one whole sweep without a
  // change.
  for (bool changed = true; std::exchange(changed, false);)
    for (int y = 0; y < mask.height(); ++y)
      for (int x = 0; x < mask.width(); ++x)
        for (int v = std::max(y - 1, 0); v < std::min(y + 2, mask.height()); ++v)
          for (int u = std::max(x - 1, 0); u < std::min(x + 2, mask.width()); ++u) {
            const T offer = clip(result(u, v), x, y);
            // NormL1 leaves out the diagonal neighbours. Equal offers must be skipped too: each
            // pixel also offers itself its own value, and counting that as a change would keep the
            // loop running forever.
            if ((norm == NormL1 && u != x && v != y) || (dilate ? offer <= result(x, y) : offer >= result(x, y)))
              continue;
            result(x, y) = offer;
            changed = true;
          }
  return result;
}

template <typename T>
class Reconstruction : public testing::Test {};
using Types = testing::Types<u8, u16, float, double>;
TYPED_TEST_SUITE(Reconstruction, Types, );

TYPED_TEST(Reconstruction, ReachesTheFixedPoint) {
  using T = TypeParam;
  // Zero is the lowest integer value here because both integer types are unsigned; the floating
  // types run between the infinities.
  constexpr T kTop = std::integral<T> ? kHighest<T> : std::numeric_limits<T>::infinity(),
              kBottom = std::integral<T> ? 0 : -kTop;
  std::vector<ImageSize> sizes = kAwkwardSizes;
  sizes.insert(sizes.end(), {{70, 40}, {131, 3}});
  // Few walls make long runs along the rows; many make paths that wind. Of the rare seeds, many are beyond the mask.
  for (const auto& [size, dilate, norm, wallPercent] :
       Combine(sizes, List(true, false), List<NormType>(NormInf, NormL1), List(0, 4, 35, 55))) {
    // Floor is the value that offers nothing to a neighbour: the lowest for dilation, the highest
    // for erosion.
    const T floor = dilate ? kBottom : kTop, open = dilate ? kTop : kBottom;
    // Walls hold the floor value and stop any spreading. Of the other pixels one in twenty gets a
    // random limit and the rest let everything through; with no walls, every limit is random.
    const auto mask = MakeImage<T>(size, 1, [&, walls = wallPercent](int, int, int) {
      return RandomBetween(0, 99) < walls ? floor : walls == 0 || RandomBetween(0, 19) == 0 ? RandomValue<T>() : open;
    });
    // The chance is one in width + 1, so a row has about one seed whatever its length.
    const auto marker = MakeImage<T>(
        size, 1, [&](int, int, int) { return RandomBetween(0, mask.width()) == 0 ? RandomValue<T>() : floor; });
    // Must be computed first, as Reconstruct overwrites the marker.
    const auto expected = FixedPoint(dilate, mask, marker, norm);
    Reconstruct(dilate, mask, marker, norm);
    EXPECT_TRUE(Near(marker, expected, 0))
        << size << ", dilate " << dilate << ", norm " << norm << ", walls " << wallPercent;
  }
}

// No result is compared. The calls only have to return, although comparisons with NaN could upset
// a loop that waits for values to settle.
TEST(Reconstruct, EndsOnNaNs) {
  const auto speckled = [](int, int, int) { return RandomBetween(0, 3) == 0 ? NAN : RandomValue<float>(); };
  for (const auto& [size, dilate] : Combine(kAwkwardSizes, List(true, false))) {
    Reconstruct(dilate, MakeImage<float>(size, 1, speckled), MakeImage<float>(size, 1, speckled), NormInf);
    Reconstruct(dilate, RandomImage<float>(size), FlatImage<float>(size, NAN), NormL1);
  }
}

// A NaN marker stays, and is offered to its neighbours as a value beyond every mask.
TEST(Reconstruct, NaNMarkerTakesItsNeighboursToTheirMask) {
  // The NaN at index 11 has eleven pixels to its left and eight to its right, so the expected row
  // of fives needs spreading in both directions.
  const auto rowWithNaN = [](float value) {
    std::vector<float> row(20, value);
    row[11] = NAN;
    return row;
  };
  const struct {
    ImageSize size;
    bool dilate;
    NormType norm;
    std::vector<float> mask, marker, expected;
  } kCases[] = {
      {{2, 1}, true, NormL1, {5, 5}, {NAN, 0}, {NAN, 5}},
      {{2, 1}, true, NormInf, {5, 5}, {0, NAN}, {5, NAN}},
      {{2, 1}, false, NormL1, {1, 1}, {NAN, 9}, {NAN, 1}},
      {{1, 2}, true, NormL1, {5, 7}, {NAN, 0}, {NAN, 7}},
      {{1, 2}, false, NormInf, {3, 2}, {9, NAN}, {3, NAN}},
      {{20, 1}, true, NormL1, std::vector<float>(20, 5), rowWithNaN(0), rowWithNaN(5)},
  };
  const auto asDoubles = [](const std::vector<float>& values) {
    return std::vector<double>(values.begin(), values.end());
  };
  for (const auto& c : kCases) {
    const auto mask = ImageOf(c.size, c.mask), marker = ImageOf(c.size, c.marker);
    Reconstruct(c.dilate, mask, marker, c.norm);
    EXPECT_TRUE(Identical(marker, ImageOf(c.size, c.expected))) << "case " << &c - kCases;
    // Widening float to double is exact, so the same expected values serve the 64-bit export.
    const auto doubleMask = ImageOf(c.size, asDoubles(c.mask)), doubleMarker = ImageOf(c.size, asDoubles(c.marker));
    Reconstruct(c.dilate, doubleMask, doubleMarker, c.norm);
    EXPECT_TRUE(Identical(doubleMarker, ImageOf(c.size, asDoubles(c.expected)))) << "case " << &c - kCases << ", 64f";
  }
}

TEST(Reconstruct, WindowOfAnySizeIsCutOffAtTheEnds) {
  const Array<u16> src({5, 1, 9, 3, 3, 7, 2}), dst(7);
  // A window of 4 with anchor 3 covers x - 3 to x. At x = 6 it sees 3, 3, 7, 2 and gives 7; at x =
  // 1 only 5 and 1 are left.
  MinMaxWindowRow<kDilate>(src.data(), dst.data(), 7, 4, 3);
  EXPECT_EQ(dst.values(), List<u16>(5, 5, 9, 9, 9, 9, 7));
  // The window is longer than the row and starts at x - 1, so x = 2 still sees the 1, while x = 3
  // starts at the 9 and finds 2.
  MinMaxWindowRow<kErode>(src.data(), dst.data(), 7, 100, 1);
  EXPECT_EQ(dst.values(), List<u16>(1, 1, 1, 2, 2, 2, 2));
}

TEST(Reconstruct, SizesAndStatuses) {
  EXPECT_EQ(BufferSize({10, 3}, DataType8u), 204);
  EXPECT_EQ(BufferSize({10, 3}, DataType16u), 408);
  // The size does not simply follow the pixel width: float asks for less than 16-bit does.
  EXPECT_EQ(BufferSize({10, 3}, DataType32f), 327);
  EXPECT_EQ(BufferSize({10, 3}, DataType64f), 491);

  int size = 0;
  // Each call leaves later arguments wrong, so the statuses also fix the precedence: null, size,
  // data type, channels.
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize({0, 1}, DataType16s, 3, nullptr), StatusNullPointer);
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize({0, 1}, DataType16s, 3, &size), StatusBadSize);
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize({1, 1}, DataType16s, 3, &size), StatusBadDataType);
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize({1, 1}, DataType8u, 3, &size), StatusChannelCount);
  EXPECT_EQ(vyxiMorphReconstructGetBufferSize({1 << 26, 1}, DataType64f, 1, &size), StatusSizeOverflow);

  const Array<u16> image(2);
  const Buffer buffer(400);
  // NormL2 is wrong in every call but is reported last, once the steps are right. Two pixels need
  // 4 bytes: 3 is short and odd and counts as short, 5 is only misaligned.
  const auto erode = [&](u8* work, int width, int step) {
    return vyxiMorphReconstructErode_16u_C1IR(image.data(), 4, image.data(), step, {width, 1}, work, NormL2);
  };
  EXPECT_EQ(erode(nullptr, 0, 3), StatusNullPointer);
  EXPECT_EQ(erode(buffer.data(), 0, 3), StatusBadSize);
  EXPECT_EQ(erode(buffer.data(), 2, 3), StatusBadStep);
  EXPECT_EQ(erode(buffer.data(), 2, 5), StatusMisalignedStep);
  EXPECT_EQ(erode(buffer.data(), 2, 4), StatusBadArgument);
  EXPECT_TRUE(image.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
