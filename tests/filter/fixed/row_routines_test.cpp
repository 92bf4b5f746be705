/*
 * Checks row filters and single-row convolutions against plain sums of taps times samples, worked
 * out in double. ExpectRows hands a two-row band to a routine through a callback, takes the
 * expected samples from Pixel and compares the two pictures exactly. The convolutions have no
 * border form, so they get a longer source row and a comparison of their own.
 */
#include "filter/fixed/row_routines.h"

#include <numeric>

#include "support/mask_reference.h"
#include "support/support.h"

namespace vyx::test {
namespace {

using enum FixedRowBorderCase;

constexpr int kBorderValue = 7;

// Gives the sample at column x, which may lie beyond the row. A side flagged in inMemory is read
// as it stands; otherwise the distance past the edge is folded back. With width 8, x = -2 becomes
// column 1 for kMirrorWithEdge, 2 for kMirror, 0 for kReplicate and 6 for kWrap.
template <typename T>
double Pixel(const Image<T>& src, int x, int y, FixedRowBorderCase form, BorderType inMemory) {
  const int last = src.width() - 1;
  if ((x >= 0 || inMemory & BorderInMemoryLeft) && (x <= last || inMemory & BorderInMemoryRight)) return src(x, y);
  const int beyond = x < 0 ? -x : x - last;
  const int inward = form == kReplicate ? 0 : form == kMirror ? beyond : beyond - 1;
  return form == kConstant ? kBorderValue : src((x < 0) != (form == kWrap) ? inward : last - inward, y);
}

// Runs routine(band) in every border form, and expects finish(sum) for each of the planes' taps.
template <typename T>
void ExpectRows(
    const std::vector<Taps>& planes, const std::function<void(const RowBand<T>&)>& routine, BorderType inMemory = 0,
    double (*finish)(double) = [](double sum) { return sum; }) {
  const int radius = static_cast<int>(planes[0].size() / 2), planeCount = static_cast<int>(planes.size());
  for (const auto& testCase :
       Combine(List(3, 8, 9, 12, 27), List(kConstant, kReplicate, kWrap, kMirror, kMirrorWithEdge))) {
    const int width = std::get<0>(testCase);
    const FixedRowBorderCase form = std::get<1>(testCase);
    const auto src = RandomByteValues<T>({width, 2}, {MarginFor(inMemory, radius)});
    const Image<StencilSum<T>> dst({width, 2 * planeCount}, 1, {.offset = 0});
    // One pointer per source row, aimed at its first plane; further planes follow at dst.step().
    // With two planes, dst row 3 is plane 1 of source row 1.
    StencilSum<T>* const rows[] = {dst.rows()[0], dst.rows()[planeCount]};
    routine({src.rows(), rows, src.size(), form, kBorderValue, dst.step()});

    const auto expected = MakeImage<double>(dst.size(), 1, [&](int x, int y, int) {
      double sum = 0;
      for (int d = -radius; d <= radius; ++d)
        sum += planes[y % planeCount][radius + d] * Pixel(src, x + d, y / planeCount, form, inMemory);
      return finish(sum);
    });
    // A tolerance of 0 works for float because sums of small whole numbers are exact in it.
    EXPECT_TRUE(Near(dst, expected, 0)) << testing::PrintToString(planes) << ", width " << width << ", form "
                                        << static_cast<int>(form);
  }
}

template <typename T>
void ExpectWideFamilies(BorderType inMemory) {
  ExpectRows<T>(
      {{-1, 0, 1}}, [=](auto band) { RowFilterNegDeriv3Wide<T>(band, inMemory); }, inMemory);
  ExpectRows<T>(
      {{3, 10, 3}}, [=](auto band) { RowFilterScharrSmooth3Wide<T>(band, inMemory); }, inMemory);
  ExpectRows<T>(
      {{1, 2, 1}}, [=](auto band) { RowFilterSmooth3Wide<T>(band, inMemory); }, inMemory);
  ExpectRows<T>(
      {{1, -2, 1}}, [=](auto band) { RowFilterSecondDeriv3Wide<T>(band, inMemory); }, inMemory);
}

TEST(RowRoutines, FixedTapsHonourFormsAndSidesInMemory) {
  for (const BorderType inMemory : List<BorderType>(0, BorderInMemoryLeft, BorderInMemoryRight)) {
    ExpectWideFamilies<u8>(inMemory);
    ExpectWideFamilies<float>(inMemory);
  }
  ExpectRows<u8>({{1, 0, 1}, {0, 8, 0}}, RowPtr_8u16s<Laplacian3Sides, Laplacian3Centre>);
  // Left minus right, the opposite sign to RowFilterNegDeriv3Wide.
  ExpectRows<u8>({{1, 0, -1}}, RowPtr_8u16s<Deriv3>);
  ExpectRows<u8>({{1, 1, 1}}, RowPtr_8u16s<Box3>);
  ExpectRows<u8>({{1, 2, 0, -2, -1}}, RowPtr_8u16s<Deriv5>);
  ExpectRows<u8>({{1, 0, -2, 0, 1}}, RowPtr_8u16s<SecondDeriv5>);
  ExpectRows<u8>({{1, 4, 6, 4, 1}}, RowPtr_8u16s<Smooth5>);
  ExpectRows<u8>({{1, 1, 1, 1, 1}}, RowPtr_8u16s<Box5>);
}

constexpr float kTaps[] = {2, -3, 5, 7, 11, -13};

TEST(RowRoutines, CallersFloatTapsRunLeftToRight) {
  for (const Stores stores : {Stores::kOrdinary, Stores::kStreaming}) {
    ExpectRows<float>({{2, -3, 5}}, [=](auto band) { RowFilterGeneral3Wide_32f(band, kTaps, stores); });
    ExpectRows<float>({{2, -3, 5, 7, 11}}, [=](auto band) { RowFilterGeneral5Wide_32f(band, kTaps, stores); });
    // The symmetric filter takes half a kernel from the outside in: 2, -3, then the centre 5.
    ExpectRows<float>({{2, -3, 5, -3, 2}}, [=](auto band) { RowFilterSymmetric5Wide_32f(band, kTaps, stores); });
  }
}

// Output x starts at source x instead of being centred on it, so the source needs taps - 1 extra
// samples: dst[0] = 2 * s[0] - 3 * s[1] + 5 * s[2].
TEST(RowRoutines, ConvolutionsStartAtTheirFirstTap) {
  const auto expect = [](const Taps& taps, auto routine, auto lastArgument) {
    for (const int length : kAwkwardLengths) {
      const auto src = RandomByteValues<float>({length + static_cast<int>(taps.size()) - 1, 1});
      const Image<float> dst({length, 1});
      routine(src.data(), dst.data(), length, kTaps, lastArgument);
      for (int x = 0; x < length; ++x)
        ASSERT_EQ(dst(x, 0), std::inner_product(taps.begin(), taps.end(), &src(x, 0), 0.0)) << x << " of " << length;
    }
  };
  expect({2, -3, 5}, RowConvolve3_32f, Stores::kStreaming);
  expect({2, -3, 5, 7, 11}, RowConvolve5_32f, Stores::kOrdinary);
  // This one takes its half kernel from the centre outward, beginning at kTaps[2]: 5, 7, 11.
  expect({11, 7, 5, 7, 11}, RowConvolveSymmetric5_32f, Stores::kStreaming);
  expect({2, -3, 5, 7, 11, -13}, RowConvolveN_32f, 6);
}

TEST(RowRoutines, ShortRowsAreScaledOrShiftedAndStopAtANullRow) {
  Symm5TapBlock block = {{2, -9, 5, -9, 2}, {}, {}, {}};
  std::fill_n(block.outer, 8, 2);
  std::fill_n(block.inner, 8, -9);
  std::fill_n(block.centre, 8, 5);
  const std::vector<Taps> taps = {{2, -9, 5, -9, 2}};
  // The shift rounds down below zero too: a sum of -17 gives -2, not -1.
  ExpectRows<i16>(
      taps, [&](auto band) { EXPECT_EQ(RowPtrSymm5Shift4_16s(band, block, Stores::kStreaming), 0); }, 0,
      [](double sum) { return std::floor(sum / 16); });
  // Rounds to nearest, ties to even: a sum of 10 gives 2.5, then 2.
  ExpectRows<i16>(
      taps, [&](auto band) { EXPECT_EQ(RowPtrSymm5Scale_16s(band, block, 0.25), 0); }, 0,
      [](double sum) { return std::nearbyint(sum / 4); });
  // Results past the range must saturate, not wrap: a sum of 1 ends at 32767.
  ExpectRows<i16>(
      taps, [&](auto band) { RowPtrSymm5Scale_16s(band, block, 1e9); }, 0,
      [](double sum) { return std::clamp(sum * 1e9, -32768.0, 32767.0); });

  const auto src = RandomImage<i16>({12, 3});
  const Array<i16> first(12), third(12);
  // The null pointer ends the work: the result is 1 instead of 0, and the third row stays
  // unwritten.
  i16* const rows[] = {first.data(), nullptr, third.data()};
  EXPECT_EQ(RowPtrSymm5Shift4_16s({src.rows(), rows, src.size()}, block, Stores::kOrdinary), 1);
  EXPECT_TRUE(!first.IsUntouched() && third.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
