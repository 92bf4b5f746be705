/*
 * Checks subtraction, multiplication by a constant and row conversion against results worked out
 * element by element in double. Scaled is the shared reference: it applies the scale, rounding and
 * saturation that the integer forms must reproduce, and the conversion checks reuse it with scale
 * 0. Where source and destination are the same image, the expected image is built before the call,
 * because the call overwrites its own input. The status tests pin which error wins when several
 * arguments are bad at once.
 */
#include "image/arithmetic.h"

#include "image/convert_rows.h"
#include "support/support.h"

namespace vyx::test {
namespace {

const std::vector<int> kScales = {kLowest<int>, -16, -15, -14, -8,           -7, -1, 0, 1, 2, 8, 9,
                                  16,           17,  30,  31,  kHighest<int>};
const std::vector<ImageSize> kSizes = {{1, 1}, {7, 2}, {16, 3}, {45, 9}};

// Divides by two to the power of scale, so a negative scale multiplies. Floats ignore the scale.
// With the default rounding mode, rint sends ties to the even neighbour: 5 at scale 1 is 2.5 and
// gives 2, while 7 gives 3.5 and then 4.
template <typename T>
T Scaled(double exact, int scale) {
  if constexpr (kIs<T, float>) return static_cast<T>(exact);
  // The lower bound of -99 keeps the negation from overflowing for the lowest int, and 2 to the
  // 99th already saturates any nonzero integer. Clamping has to come before the cast, since
  // casting an out-of-range double to an integer is undefined.
  return static_cast<T>(
      std::clamp<double>(std::rint(std::ldexp(exact, -std::max(scale, -99))), kLowest<T>, kHighest<T>));
}

// Of all magnitudes, so that every scale has results that neither vanish nor saturate.
template <typename T>
Image<T> MixedImage(ImageSize size, int channels = 1) {
  // Draws from -5 to 0 all become a shift of 0, so a good share of the values stay undivided; the
  // rest are divided by up to 32768.
  return MakeImage<T>(size, channels,
                      [](int, int, int) { return RandomValue<T>() / (1 << std::max(0, RandomBetween(-5, 15))); });
}

template <typename T>
class Subtraction : public testing::Test {};
using ElementTypes = testing::Types<u8, u16, i16, float>;
TYPED_TEST_SUITE(Subtraction, ElementTypes, );

TYPED_TEST(Subtraction, IsTheSecondLessTheFirstAtEveryScale) {
  using T = TypeParam;
  for (const auto& test : Combine(kSizes, kScales)) {
    const ImageSize size = get<0>(test);
    const int scale = get<1>(test);
    const auto a = MixedImage<T>(size, 3), b = MixedImage<T>(size, 3);
    // The operands are reversed on purpose: the result is b - a. The factor 1.0 moves the
    // subtraction into double, and rounding that once more to float gives the same value as
    // subtracting in float.
    const auto expected =
        MakeImage<T>(size, 3, [&](int x, int y, int c) { return Scaled<T>(1.0 * b(x, y, c) - a(x, y, c), scale); });
    const Image<T> dst(size, 3);
    EXPECT_EQ((Sub_L<T, 3>(a.rows(), b.rows(), dst.rows(), Widen(size), scale)), StatusOk);
    ASSERT_TRUE(Identical(dst, expected)) << size << ", scale " << scale;
    // The row form counts elements, not pixels, hence three times the width. It writes over a, its
    // first operand, so it has to run after the Sub_L call that still needs a intact.
    for (int y = 0; y < size.height; ++y) EXPECT_EQ(Sub(&a(0, y), &b(0, y), &a(0, y), 3 * size.width, scale), StatusOk);
    ASSERT_TRUE(Identical(a, expected)) << size << ", scale " << scale;
  }
}

TEST(MulC, IntegersAtEveryScaleApartAndInPlace) {
  for (const auto& test : Combine(kSizes, kScales, List<i16>(0, 1, -1, 3, 200, 32767, -32768))) {
    const ImageSize size = get<0>(test);
    const int scale = get<1>(test);
    const i16 value = get<2>(test);
    const Image<i16> src = MixedImage<i16>(size), dst(size);
    // The product is formed in int and cannot overflow: the largest, -32768 times -32768, is
    // 1073741824. At scale 15 that is 32768, which saturates to 32767; at scale 16 it is 16384.
    const auto expected =
        MakeImage<i16>(size, 1, [&](int x, int y, int) { return Scaled<i16>(src(x, y) * value, scale); });
    // The separate destination must come first. The second pass writes into src, and a later pass
    // would multiply values that were already multiplied.
    for (const Image<i16>* to : {&dst, &src}) {
      EXPECT_EQ(MulC_16s_C1RSfs(src.rows(), value, to->rows(), Widen(size), scale), StatusOk);
      ASSERT_TRUE(Identical(*to, expected)) << size << ", times " << value << ", scale " << scale;
    }
  }
}

TEST(MulC, ConvertedImagesScaleInPlace) {
  const ScopedCacheSize cache(4096);
  // The float images take 72 and 361200 bytes, well below and well above the 4096 set as the cache
  // size. Padding 0 and 1 cover rows that touch and rows with a gap.
  for (const auto& [size, padding] : Combine(List(ImageSize{9, 2}, ImageSize{301, 300}), List(0, 1))) {  // 301 streams
    const auto src = RandomImage<u16>(size, 1, {.padding = padding});
    const Image<float> dst(size, 1, {.padding = padding});
    EXPECT_EQ(Convert_16u32f_C1R(src.rows(), dst.rows(), Widen(size)), StatusOk);
    EXPECT_EQ(MulC_32f_C1R(dst.rows(), -0.3f, dst.rows(), Widen(size)), StatusOk);
    // A u16 converts to float exactly, so the single multiplication is the only step that rounds,
    // and exact comparison is fair.
    EXPECT_TRUE(Identical(dst, MakeImage<float>(size, 1, [&](int x, int y, int) { return -0.3f * src(x, y); })));
  }
}

TEST(Arithmetic, Statuses) {
  const Image<float> image({4, 1});
  const Rows<float> none = {}, rows = image.rows(), far = {image.data(), kHighest<i32>};
  const u16 word = 0;
  // With a null source and no columns, the one-channel form reports the pointer while the
  // three-channel form reports the width. With no rows instead, the three-channel form reports the
  // pointer.
  EXPECT_EQ(Sub(none, rows, rows, {0, 1}), StatusNullPointer);
  EXPECT_EQ((Sub<float, 3>(none, rows, rows, {0, 1})), StatusBadSize);
  EXPECT_EQ((Sub<float, 3>(none, rows, rows, {1, 0})), StatusNullPointer);
  EXPECT_EQ(Sub_L(rows, rows, rows, {0, 1}), StatusBadSize);
  EXPECT_EQ(Sub_L(none, far, rows, {0, 1}), StatusOk);
  // In four-byte floats this width is -2147483644 bytes and is refused; the next one down,
  // -2147483648 bytes, is expected to return StatusOk.
  EXPECT_EQ(Sub_L(rows, rows, rows, {1 - (1 << 29), 1}), StatusBadSize);
  EXPECT_EQ(Sub_L(rows, rows, rows, {-(1 << 29), 1}), StatusOk);
  EXPECT_EQ(Sub_L(none, far, rows, {1, 1}), StatusNullPointer);
  EXPECT_EQ(MulC_32f_C1R(rows, 2, rows, {1, 0}), StatusBadSize);
  EXPECT_EQ(MulC_16s_C1RSfs({}, 0, {}, {0, 0}, 0), StatusNullPointer);
  // A step of 0 is wrong in both calls, but the empty width is reported ahead of it.
  EXPECT_EQ(Convert_16u32f_C1R({&word, 0}, rows, {0, 1}), StatusBadSize);
  EXPECT_EQ(Convert_16u32f_C1R({&word, 0}, rows, {1, 1}), StatusBadStep);
  EXPECT_TRUE(image.IsUntouched());
}

// Converts the same row plainly, with streaming stores and as four-channel pixels whose fourth
// channel must survive, then compares all three.
template <typename From, typename To>
void ExpectRowsConverted() {
  for (const int pixels : {1, 2, 3, 4, 5, 9, 33}) {
    const int length = 4 * pixels;
    const Array src(RandomValues<From>(length));
    // Full-range 32-bit values would nearly all saturate. The shift leaves magnitudes between
    // about 8 and 524288, and halving gives float sources exact ties such as 2.5, which must round
    // to 2.
    if constexpr (sizeof(From) == 4)
      for (From& value : src) value = static_cast<From>((RandomValue<i32>() >> RandomBetween(12, 28)) / 2.0);
    // NaN is expected to become the highest value of the target type, unlike the infinities and
    // huge values, which saturate by sign. The shortest row converted has three elements, so all
    // three specials are always covered.
    if constexpr (kIs<From, float>) src[0] = NAN, src[1] = -INFINITY, src[2] = 1e20f;

    const std::vector<To> before = RandomValues<To>(length);
    const Array<To> plain(length - 1), streamed(length - 1), three(before);
    ConvertRow(src.data(), plain.data(), length - 1);
    ConvertRow(src.data(), streamed.data(), length - 1, Stores::kStreaming);
    ConvertRow<PixelLayout::kAC4>(src.data(), three.data(), length);
    EXPECT_EQ(streamed.values(), plain.values());
    for (int x = 0; x < length - 1; ++x) ASSERT_EQ(plain[x], std::isnan(src[x]) ? kHighest<To> : Scaled<To>(src[x], 0));
    // The last index, length - 1, is a fourth channel, so plain, which is one element shorter, is
    // not read past its end.
    for (int x = 0; x < length; ++x) ASSERT_EQ(three[x], x % 4 == 3 ? before[x] : plain[x]);
  }
}

TEST(ConvertRow, WidensExactlyAndNarrowsWithSaturation) {
  // The instantiations share the type void(), so they can sit in one list of function pointers.
  for (const auto expect :
       {ExpectRowsConverted<i32, i8>, ExpectRowsConverted<i32, u8>, ExpectRowsConverted<i8, i32>,
        ExpectRowsConverted<u8, i32>, ExpectRowsConverted<i8, float>, ExpectRowsConverted<u8, float>,
        ExpectRowsConverted<i16, float>, ExpectRowsConverted<u16, float>, ExpectRowsConverted<float, i8>,
        ExpectRowsConverted<float, u8>, ExpectRowsConverted<float, i16>, ExpectRowsConverted<float, u16>})
    expect();
}

}  // namespace
}  // namespace vyx::test
