/*
 * Checks the threshold row functions against Expected, a scalar model of the five forms, and then
 * the argument-checking functions on small images. Sources and parameters are both drawn from the
 * few values of Level, which makes ties, NaN and overlapping thresholds frequent. Apply maps a
 * form to the function that implements it and hands over the parameters, which are kept as the
 * rows of one small image.
 */
#include "image/threshold.h"

#include <bit>

#include "image/threshold_rows.h"
#include "support/support.h"

namespace vyx::test {
namespace {

// Few enough that elements often equal their thresholds.
template <typename T>
T Level() {
  // For integers this is the middle of the range for u8 and u16, 128 and 32768, and 16384 for i16.
  // The -0.0 below is distinct only for floats; for integers it is a second 0.
  const T special = kIs<T, float> ? std::numeric_limits<T>::quiet_NaN() : kHighest<T> / 2 + 1;
  const T levels[] = {kLowest<T>, kHighest<T>, special, 0, static_cast<T>(-0.0), 1, 6, 100};
  return levels[RandomBetween(0, 7)];
}

template <typename T>
T BitwiseOr(T a, T b) {
  using Bits = std::conditional_t<kIs<T, float>, u32, T>;
  // Floats are combined through their bit patterns. The inner cast undoes the promotion to int,
  // without which bit_cast would see the wrong size for 8-bit and 16-bit types.
  return std::bit_cast<T>(static_cast<Bits>(std::bit_cast<Bits>(a) | std::bit_cast<Bits>(b)));
}

// The order matters: Apply splits the forms with <= on kLower and kAbove.
enum Form { kRaise, kLower, kBelow, kAbove, kBoth };

// The direction of each comparison decides what NaN does, as any comparison with it is false. A
// NaN element becomes t when raising or lowering, v for kBelow, stays itself for kAbove, and
// becomes lowValue for kBoth.
template <typename T>
T Expected(Form form, T s, T t, T v, T low, T lowValue) {
  if (form == kRaise) return s > t ? s : t;
  if (form == kLower) return s < t ? s : t;
  if (form == kBelow) return s >= t ? s : v;
  if (form == kAbove || s >= low) return s > t ? v : s;
  // Reached only by kBoth when s is not at or above low. If the thresholds overlap, both
  // replacements apply and their bits are merged: with t = 1, low = 100 and s = 6, values 1 and 6
  // give 7.
  return s > t ? BitwiseOr(v, lowValue) : lowValue;
}

// The rows of p are, from 3 down to 0, the threshold, its value, the low threshold and the low
// value. CompareOpLess replaces elements below the threshold, which is why raising and kBelow use
// it.
template <PixelLayout L, typename T>
void Apply(Form form, Rows<const T> src, Rows<T> dst, ImageSizeL size, const Image<T>& p, Stores stores) {
  const CompareOp op = form == kRaise || form == kBelow ? CompareOpLess : CompareOpGreater;
  if (form <= kLower) return ThresholdRow<L>(src, dst, size, &p(0, 3), op, stores);
  if (form <= kAbove) return ThresholdVal<L>(src, dst, size, &p(0, 3), &p(0, 2), op, stores);
  ThresholdLTValGTVal<L>(src, dst, size, &p(0, 3), &p(0, 2), &p(0, 1), &p(0, 0), stores);
}

template <typename T>
class Thresholds : public testing::Test {};
using ElementTypes = testing::Types<u8, u16, i16, float>;
TYPED_TEST_SUITE(Thresholds, ElementTypes, );

TYPED_TEST(Thresholds, EveryFormInEveryLayout) {
  using T = TypeParam;
  using enum PixelLayout;
  const auto level = [](int, int, int) { return Level<T>(); };
  // Each entry holds the channels stored, the channels processed and the function. For kAC4 these
  // are 4 and 3, so the parameters have three columns and the fourth channel must keep its value.
  for (const auto& layout : {std::tuple{1, 1, &Apply<kC1, T>}, std::tuple{3, 3, &Apply<kC3, T>},
                             std::tuple{4, 4, &Apply<kC4, T>}, std::tuple{4, 3, &Apply<kAC4, T>}}) {
    const int channels = get<0>(layout), used = get<1>(layout);
    for (const auto& test : Combine(kAwkwardSizes, List(kRaise, kLower, kBelow, kAbove, kBoth), List(0, 1))) {
      const auto [size, form, inPlace] = test;
      const auto src = MakeImage<T>(size, channels, level), other = MakeImage<T>(size, channels, level);
      const auto p = MakeImage<T>({1, 4}, used, level);  // a row for each parameter
      const Image<T>& dst = inPlace ? src : other;
      // Built before the call, because dst may be src itself. Its untouched channels are taken
      // from dst, which is right both in place and apart.
      const auto expected = MakeImage<T>(size, channels, [&](int x, int y, int c) {
        return c < used ? Expected(get<1>(test), src(x, y, c), p(0, 3, c), p(0, 2, c), p(0, 1, c), p(0, 0, c))
                        : dst(x, y, c);
      });
      get<2>(layout)(form, src.rows(), dst.rows(), Widen(size), p, StreamIf(RandomBetween(0, 1)));
      ASSERT_TRUE(Identical(dst, expected)) << size << ", " << used << " of " << channels << ", form " << form;
    }
  }
}

TEST(Threshold, CheckedForms) {
  const auto bytes = ImageOf<u8>({3, 1}, {5, 6, 200});
  // The comparison is strict, so 5 stays at threshold 5 while 6 and 200 become 9.
  EXPECT_EQ(ThresholdGTVal(bytes.rows(), bytes.rows(), {3, 1}, 5, 9), StatusOk);
  EXPECT_TRUE(Identical(bytes, ImageOf<u8>({3, 1}, {5, 9, 9})));

  const auto floats = ImageOf<float>({4, 1}, {-0.0f, NAN, -1, 8});
  const Rows<float> rows = floats.rows(), noStep = {floats.data(), 0};
  // These four calls fix the order of the checks: pointer, size, step, then mode. Each call
  // repairs the fault reported before it.
  EXPECT_EQ(Threshold({}, noStep, {0, 1}, 0, 1), StatusNullPointer);
  EXPECT_EQ(Threshold(rows, noStep, {0, 1}, 0, 1), StatusBadSize);
  EXPECT_EQ(Threshold(rows, noStep, {4, 1}, 0, 1), StatusBadStep);
  EXPECT_EQ(Threshold(rows, rows, {4, 1}, 0, 1), StatusBadMode);
  // Raising to 0 turns NaN and -1 into 0 and keeps 8; the next call then lowers 8 to 2.
  EXPECT_EQ(ThresholdLT(rows, rows, {4, 1}, 0), StatusOk);
  EXPECT_EQ(Threshold(rows, rows, {4, 1}, 2, CompareOpGreater), StatusOk);
  EXPECT_TRUE(Identical(floats, ImageOf<float>({4, 1}, {0, 0, 0, 2})));
}

}  // namespace
}  // namespace vyx::test
