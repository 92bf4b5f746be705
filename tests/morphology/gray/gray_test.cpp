/*
 * Compares grey-scale dilation and erosion under a weighted mask with a direct evaluation of the
 * definition, for bytes and floats. Each run asks for the state size, builds the state from mask
 * and anchor, filters a random image and demands an identical result. The last test covers refused
 * arguments and checks that refused calls write neither state nor output.
 */
#include "support/support.h"

namespace vyx::test {
namespace {

template <typename T, typename Value, auto GetSize, auto Init, auto Dilate, auto Erode>
void ExpectMatchesDefinition(Value (*drawValue)()) {
  const auto sizes = List(ImageSize{1, 1}, ImageSize{7, 3}, ImageSize{65, 2}, ImageSize{128, 5}, ImageSize{400, 3});
  const auto maskSizes = List(ImageSize{1, 1}, ImageSize{3, 2}, ImageSize{2, 7}, ImageSize{70, 1});
  for (const auto& [size, maskSize, sign] : Combine(sizes, maskSizes, List(1, -1))) {
    // Init takes no step for the mask, so its rows must lie back to back, without padding.
    const auto mask = MakeImage<Value>(maskSize, 1, [&](int, int, int) { return drawValue(); }, {.padding = 0});
    const ImagePoint anchor = {RandomBetween(0, maskSize.width - 1), RandomBetween(0, maskSize.height - 1)};
    int stateSize = 0;
    ASSERT_EQ(GetSize(size, mask.data(), maskSize, &stateSize), StatusOk);
    // Four bytes per mask element plus 32: a 3 by 2 mask gives 56.
    ASSERT_EQ(stateSize, maskSize.width * maskSize.height * 4 + 32);
    const Buffer state(stateSize);
    // 400 by 5 covers the largest width and the largest height among the sizes, so the same limits
    // serve each of them.
    ASSERT_EQ(Init(state.as<MorphGrayState>(), {400, 5}, mask.data(), maskSize, anchor), StatusOk);

    const Image<T> src = RandomImage<T>(size), dst(size);
    const auto expected = MakeImage<T>(size, 1, [&, sign = sign](int x, int y, int) {
      // A comparison with NaN is false, so a NaN sum cannot replace this start value; if all sums
      // are NaN, it is the result.
      double best = sign > 0 ? kLowest<T> : kHighest<T>;
      for (int r = 0; r < mask.height(); ++r) {
        for (int c = 0; c < mask.width(); ++c) {
          // Both operations add the mask; they differ only in taking the largest or the smallest
          // sum. Working in double keeps 2147483647 + 255 from overflowing.
          const double sum =
              double{1} * mask(c, r) + Extended<T>(src, x + c - anchor.x, y + r - anchor.y, 0, 1, src.data());
          // The sign turns the maximum into a minimum: with -1, a sum of 3 beats 8 because -3 >
          // -8.
          if (sign * sum > sign * best) best = sum;
        }
      }
      return std::clamp<double>(best, kLowest<T>, kHighest<T>);
    });
    const auto operation = sign > 0 ? Dilate : Erode;
    ASSERT_EQ(
        operation(src.data(), src.step(), dst.data(), dst.step(), size, BorderReplicate, state.as<MorphGrayState>()),
        StatusOk);
    EXPECT_TRUE(Identical(dst, expected)) << size << ", mask " << maskSize << ", sign " << sign;
  }
}

TEST(GrayMorphology, BytesSaturateTheExactSums) {
  ExpectMatchesDefinition<u8, i32, vyxiMorphGrayGetSize_8u_C1R, vyxiMorphGrayInit_8u_C1R, vyxiGrayDilateBorder_8u_C1R,
                          vyxiGrayErodeBorder_8u_C1R>([] {
    return RandomBits() % 16 == 0 ? (RandomBits() % 2 == 0 ? kHighest<i32> : kLowest<i32>) : RandomBetween(-90, 90);
  });
}

TEST(GrayMorphology, FloatSumsThatAreNanNeverWin) {
  ExpectMatchesDefinition<float, float, vyxiMorphGrayGetSize_32f_C1R, vyxiMorphGrayInit_32f_C1R,
                          vyxiGrayDilateBorder_32f_C1R, vyxiGrayErodeBorder_32f_C1R>(
      [] { return RandomBits() % 4 == 0 ? std::nanf("") : RandomValue<float>(); });
}

TEST(GrayMorphology, Statuses) {
  const Array<float> src(16), dst(16), mask(6);
  const Buffer stateBytes(32 + 24);
  auto* const state = stateBytes.as<MorphGrayState>();
  int size = 0;
  EXPECT_EQ(vyxiMorphGrayGetSize_32f_C1R({0, 1}, nullptr, {3, 2}, &size), StatusNullPointer);
  EXPECT_EQ(vyxiMorphGrayGetSize_32f_C1R({0, 1}, mask.data(), {3, 2}, &size), StatusBadSize);
  // 32768 * 16384 * 4 is 2^31, one more than an int can hold.
  EXPECT_EQ(vyxiMorphGrayGetSize_32f_C1R({1, 1}, mask.data(), {32768, 16384}, &size), StatusSizeOverflow);
  EXPECT_EQ(vyxiMorphGrayInit_32f_C1R(state, {4, 0}, mask.data(), {3, 2}, {3, 0}), StatusBadSize);
  for (const ImagePoint anchor : {ImagePoint{-1, 0}, {3, 0}, {0, -1}, {0, 2}})
    EXPECT_EQ(vyxiMorphGrayInit_32f_C1R(state, {4, 2}, mask.data(), {3, 2}, anchor), StatusBadAnchor);
  // This has to come before the successful Init below, which writes the state.
  EXPECT_TRUE(stateBytes.IsUntouched());
  ASSERT_EQ(vyxiMorphGrayInit_32f_C1R(state, {4, 2}, mask.data(), {3, 2}, {2, 1}), StatusOk);

  struct Call {
    float *src, *dst;
    const MorphGrayState* state;
    int srcStep = 32, dstStep = 32;
    ImageSize roi = {4, 2};
    BorderType border = BorderReplicate;

    Status operator()() const { return vyxiGrayErodeBorder_32f_C1R(src, srcStep, dst, dstStep, roi, border, state); }
  };
  // Four floats need 16 bytes: 12 is aligned but short, 33 is long enough but no multiple of 4.
  // Width 5 exceeds the 4 given to Init.
  ExpectStatusesInOrder<Call>({src.data(), dst.data(), state},
                              {{"null state", [](Call& c) { c.state = nullptr; }, StatusNullPointer},
                               {"no rows", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                               {"short step", [](Call& c) { c.srcStep = 12; }, StatusBadStep},
                               {"odd step", [](Call& c) { c.dstStep = 33; }, StatusMisalignedStep},
                               {"flag", [](Call& c) { c.border |= BorderInMemoryTop; }, StatusBadArgument},
                               {"wider than the state", [](Call& c) { c.roi.width = 5; }, StatusBadSize}});
  EXPECT_TRUE(dst.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
