/*
 * Compares the separable filter exports with the slow model in reference.h over fifteen pixel
 * formats, and pins special results with literals. A test picks an image and a Kernels value;
 * MakeSpec turns the taps into a spec, FilterInto sizes the work buffer and calls Member::Filter,
 * and MatchesReference sets the output against FilterSlowly. Many images and taps are built so
 * that rounding errors show, which makes the order of additions part of the result. The last tests
 * look at the processor's float state and at refused calls.
 */
#include <immintrin.h>

#include "reference.h"

namespace vyx::test {
namespace {

// The two exports of one pixel format.
template <typename SrcElement, typename DstElement, int Channels, auto Plain, auto Wide>
struct Member {
  using Src = SrcElement;
  using Dst = DstElement;
  using Tap = std::conditional_t<kIs<Src, u8, i16>, i16, float>;
  static constexpr int kChannels = Channels;

  // Puts both exports behind one signature and picks one at random, so both must give the same
  // answers. `values` holds one element per channel; it is read here for one channel and may be
  // null only for more.
  static Status Filter(Rows<const Src> src, Rows<Dst> dst, ImageSize roi, BorderType border, const Src* values,
                       const FilterSeparableSpec* spec, u8* buffer) {
    std::conditional_t<Channels == 1, Src, const Src*> value;
    if constexpr (Channels == 1) {
      value = *values;
    } else {
      value = values;
    }
    if (RandomBits() & 1)
      return Wide(src.first, src.step, dst.first, dst.step, Widen(roi), border, value, spec, buffer);
    return Plain(src.first, static_cast<int>(src.step), dst.first, static_cast<int>(dst.step), roi, border, value, spec,
                 buffer);
  }
};

using Gray8u = Member<u8, u8, 1, vyxiFilterSeparable_8u_C1R, vyxiFilterSeparable_8u_C1R_L>;
using Rgb8u = Member<u8, u8, 3, vyxiFilterSeparable_8u_C3R, vyxiFilterSeparable_8u_C3R_L>;
using Rgba8u = Member<u8, u8, 4, vyxiFilterSeparable_8u_C4R, vyxiFilterSeparable_8u_C4R_L>;
using Gray8u16s = Member<u8, i16, 1, vyxiFilterSeparable_8u16s_C1R, vyxiFilterSeparable_8u16s_C1R_L>;
using Rgb8u16s = Member<u8, i16, 3, vyxiFilterSeparable_8u16s_C3R, vyxiFilterSeparable_8u16s_C3R_L>;
using Rgba8u16s = Member<u8, i16, 4, vyxiFilterSeparable_8u16s_C4R, vyxiFilterSeparable_8u16s_C4R_L>;
using Gray16s = Member<i16, i16, 1, vyxiFilterSeparable_16s_C1R, vyxiFilterSeparable_16s_C1R_L>;
using Rgb16s = Member<i16, i16, 3, vyxiFilterSeparable_16s_C3R, vyxiFilterSeparable_16s_C3R_L>;
using Rgba16s = Member<i16, i16, 4, vyxiFilterSeparable_16s_C4R, vyxiFilterSeparable_16s_C4R_L>;
using Gray16u = Member<u16, u16, 1, vyxiFilterSeparable_16u_C1R, vyxiFilterSeparable_16u_C1R_L>;
using Rgb16u = Member<u16, u16, 3, vyxiFilterSeparable_16u_C3R, vyxiFilterSeparable_16u_C3R_L>;
using Rgba16u = Member<u16, u16, 4, vyxiFilterSeparable_16u_C4R, vyxiFilterSeparable_16u_C4R_L>;
using Gray32f = Member<float, float, 1, vyxiFilterSeparable_32f_C1R, vyxiFilterSeparable_32f_C1R_L>;
using Rgb32f = Member<float, float, 3, vyxiFilterSeparable_32f_C3R, vyxiFilterSeparable_32f_C3R_L>;
using Rgba32f = Member<float, float, 4, vyxiFilterSeparable_32f_C4R, vyxiFilterSeparable_32f_C4R_L>;
using Members = testing::Types<Gray8u, Rgb8u, Rgba8u, Gray8u16s, Rgb8u16s, Rgba8u16s, Gray16s, Rgb16s, Rgba16s, Gray16u,
                               Rgb16u, Rgba16u, Gray32f, Rgb32f, Rgba32f>;

// Builds a spec in a buffer of exactly the reported size. The tap arrays die on return, so the
// result is usable only because the init call copies the taps. The record also holds addresses
// inside itself, so its bytes must stay where they are.
template <typename Tap>
Buffer MakeSpec(const Kernels<Tap>& kernels, int channels) {
  int size = 0;
  EXPECT_EQ(vyxiFilterSeparableGetSpecSize(kernels.size(), kDataType<Tap>, channels, &size), StatusOk);
  Buffer bytes(size);
  auto* spec = bytes.as<FilterSeparableSpec>();
  const Array<Tap> row(kernels.row), column(kernels.column);
  if constexpr (kIs<Tap, i16>) {
    const auto init = RandomBits() & 1 ? vyxiFilterSeparableInit_16s : vyxiFilterSeparableInit_16s_L;
    // The model knows no scale factor, and the data type below is 8u even for specs that filter
    // 16s, so neither may change the pixels.
    const int scaleFactor = RandomBetween(-3, 3);
    EXPECT_EQ(init(row.data(), column.data(), kernels.size(), kernels.divisor, scaleFactor, DataType8u, channels, spec),
              StatusOk);
  } else {
    const auto init = RandomBits() & 1 ? vyxiFilterSeparableInit_32f : vyxiFilterSeparableInit_32f_L;
    EXPECT_EQ(init(row.data(), column.data(), kernels.size(), DataType32f, channels, spec), StatusOk);
  }
  return bytes;
}

template <typename M, typename Src, typename Dst, typename Tap>
void FilterInto(const Image<Src>& src, const Image<Dst>& dst, const Kernels<Tap>& kernels, BorderType border,
                const Src* value) {
  int size = 0;
  EXPECT_EQ(
      vyxiFilterSeparableGetBufferSize(src.size(), kernels.size(), kDataType<Src>, kDataType<Tap>, M::kChannels, &size),
      StatusOk);
  const Buffer spec = MakeSpec(kernels, M::kChannels), buffer(size);
  EXPECT_EQ(M::Filter(src.rows(), dst.rows(), src.size(), border, value, spec.as<FilterSeparableSpec>(), buffer.data()),
            StatusOk);
}

template <typename M, typename Src, typename Tap>
testing::AssertionResult MatchesReference(const Image<Src>& src, const Kernels<Tap>& kernels, BorderType border) {
  const Array<Src> value(RandomValues<Src>(M::kChannels));
  const Image<typename M::Dst> dst(src.size(), M::kChannels);
  FilterInto<M>(src, dst, kernels, border, value.data());
  return Identical(dst, FilterSlowly<typename M::Dst>(src, kernels, border, value.data()))
         << "; " << src.size() << ", kernel " << kernels.size() << ", border " << border;
}

// Taps small enough for the 16s sums to be exact, or not, with a divisor that keeps most results in range.
template <typename Tap>
Kernels<Tap> RandomKernels(int kw, int kh) {
  const int largest = RandomBits() & 1 ? 20 : 32767;
  Kernels<Tap> kernels = {std::vector<Tap>(kw), std::vector<Tap>(kh)};
  // Integer taps run from -10 to 20 or from -16383 to 32767. Float taps are divided by their count
  // to keep each pass near the level of the image.
  for (auto* taps : {&kernels.row, &kernels.column})
    for (Tap& tap : *taps)
      tap = kIs<Tap, i16> ? RandomBetween(-largest / 2, largest) : RandomBetween(-1.0f, 3.0f) / taps->size();
  // A 3 by 3 kernel of small taps chooses among 20 * 6 / 6 = 20, -20, which flips the sign in each
  // pass, and 16, whose reciprocal is exact.
  if (kIs<Tap, i16>)
    kernels.divisor = List(largest * (kw + kh) / 6, -largest, largest == 20 ? 16 : 32768)[RandomBetween(0, 2)];
  return kernels;
}

// Large taps that add up to 1. On a nearly flat image their sums cancel, and rounding errors are worth whole units.
template <typename Tap>
std::vector<Tap> CancellingTaps(int length) {
  std::vector<Tap> taps(length);
  // Length 4 gives r0, r1, -r1, -r0, and the next line turns the third into 1 - r1. An odd length
  // has a middle tap that is still 0 here and becomes the 1.
  for (int k = 0; k < length / 2; ++k) taps[length - 1 - k] = -(taps[k] = RandomBetween(25000, 32000));
  taps[length / 2] += 1;
  return taps;
}

template <typename M>
class Separable : public testing::Test {};
TYPED_TEST_SUITE(Separable, Members);

TYPED_TEST(Separable, MatchesReferenceUnderEveryBorder) {
  const std::vector<ImageSize> sizes = {{1, 1}, {1, 4}, {2, 2}, {3, 3}, {9, 1}, {35, 7}};
  const std::vector<ImageSize> kernelSizes = {{1, 9}, {2, 1}, {3, 3}, {4, 2}, {5, 5}, {8, 4}};
  for (const auto& [size, k, border] : Combine(sizes, kernelSizes, kBordersAndInMemorySides)) {
    // An even length has one tap more after the pixel than before it: 4 columns need 1 pixel on
    // the left and 2 on the right, as in FilterSlowly.
    const Margin margin = Margin{(k.height - 1) / 2, k.height / 2, (k.width - 1) / 2, k.width / 2}.InMemory(border);
    const auto src = RandomImage<typename TypeParam::Src>(size, TypeParam::kChannels, {margin});
    ASSERT_TRUE(MatchesReference<TypeParam>(src, RandomKernels<typename TypeParam::Tap>(k.width, k.height), border));
  }
}

TYPED_TEST(Separable, AddsInTheFixedOrders) {
  using Src = typename TypeParam::Src;
  using Tap = typename TypeParam::Tap;
  // Values this close together let cancelling taps leave a small sum, in which the rounding of the
  // terms, and so their order, can be seen.
  const auto nearlyFlat = [](int, int, int) {
    return kIs<Src, u8> ? RandomBetween(253, 255) : 30001 + (RandomBetween(0, 40) == 0);
  };
  for (const auto& [width, length] :
       Combine(List(1, 2, 3, 4, 5, 7, 8, 11, 12, 13, 19, 24, 25, 37, 135), List(2, 3, 4, 5, 6, 7, 12, 19, 27))) {
    const auto src = MakeImage<Src>({width, 8}, TypeParam::kChannels, nearlyFlat);
    ASSERT_TRUE(MatchesReference<TypeParam>(src, Kernels<Tap>{CancellingTaps<Tap>(length), {1}}, BorderMirror));
    // The row tap 97 lifts 8u lines to as much as 255 * 97 = 24735. Times a column tap of 32000
    // that is far above 2^24, where floats stop holding every integer; with a row tap of 1,
    // 8160000 would still be exact.
    ASSERT_TRUE(MatchesReference<TypeParam>(src, Kernels<Tap>{{kIs<Src, u8> ? 97 : 1}, CancellingTaps<Tap>(length)},
                                            BorderReplicate));
    // With a divisor, 8u lines too fill their mantissas.
    if (kIs<Src, u8>) {
      ASSERT_TRUE(MatchesReference<TypeParam>(src, Kernels<Tap>{{7}, CancellingTaps<Tap>(length), 3}, BorderMirror));
    }
    ASSERT_TRUE(MatchesReference<TypeParam>(RandomImage<Src>({width, 6}, TypeParam::kChannels),
                                            RandomKernels<Tap>(length, 5), BorderConstant));
  }
}

template <typename M, typename Tap = typename M::Tap>
auto FilterPixel(typename M::Src pixel, const Kernels<Tap>& kernels, BorderType border = BorderReplicate,
                 typename M::Src value = 0) {
  const Image<typename M::Dst> dst({1, 1});
  FilterInto<M>(FlatImage({1, 1}, pixel), dst, kernels, border, &value);
  return dst(0, 0);
}

TEST(SeparableResults, DivideTwiceClampAndTruncate) {
  EXPECT_EQ(FilterPixel<Gray8u>(200, {{1, 2, 1}, {1, 2, 1}, 16}), 12);
  // The rows give -200 and the columns 200, so the value between the passes must not be clamped to
  // 8u.
  EXPECT_EQ(FilterPixel<Gray8u>(200, {{1, 2, 1}, {1, 2, 1}, -4}), 200);
  // The pixel's own line is (20 + 200 + 20) / 4 = 60, the lines around it are 80 / 4 = 20, and (20
  // + 120 + 20) / 4 = 40.
  EXPECT_EQ(FilterPixel<Gray8u>(100, {{1, 2, 1}, {1, 2, 1}, 4}, BorderConstant, 20), 40);
  // Exact arithmetic would give 1; the rounded reciprocal of 41 ends just below it, and truncation
  // makes that 0.
  EXPECT_EQ(FilterPixel<Gray8u>(41, {{41}, {1}, 41}), 0);
  EXPECT_EQ(FilterPixel<Gray16s>(-29, {{1}, {10}, 10}), -2);
  EXPECT_EQ(FilterPixel<Gray16s>(32767, {{32767}, {32767}}), 32767);
  EXPECT_EQ(FilterPixel<Gray16s>(32767, {{32767}, {-32767}}), -32768);
  EXPECT_EQ(FilterPixel<Gray16u>(1, {{1e30f}, {1e30f}}), 65535);
  EXPECT_EQ(FilterPixel<Gray16u>(1, {{NAN}, {1}}), 0);
}

// The row taps add up to 252. The column pass takes away a constant line, which is exact, and leaves the errors.
TEST(SeparableResults, RoundingErrorsDependOnThePosition) {
  const Image<i16> dst({7, 1});
  const i16 value = 30000;
  // The second column tap falls below the only row, on a constant line of 252 * 30000 = 7560000.
  // In the row, 32765 * 30000 rounds up by 16, since floats of that size are 64 apart. Positions 0
  // and 1 add it to the last product first and keep the 16. Pairs, used for 2 to 4, rounds twice
  // more and ends 64 too high, while Cross, for 5 and 6, rounds back to 0.
  FilterInto<Gray16s>(FlatImage({7, 1}, value, 1, {{0, 0, 2, 2}}), dst,
                      Kernels<i16>{{-1, 255, 1, 32765, -32768}, {1, -1}},
                      BorderConstant | BorderInMemoryLeft | BorderInMemoryRight, &value);
  EXPECT_TRUE(Identical(dst, ImageOf<i16>({7, 1}, {16, 16, 64, 64, 64, 0, 0})));
}

// Five 8u products are added exactly, where floats would round on the way.
TEST(SeparableResults, FiveLarge8uProductsAreRoundedOnce) {
  // The five products come to about 163815 * 255, or 41.8 million, which is above 2^24. The column
  // taps subtract neighbouring lines to bring out the last bits.
  const auto src = MakeImage<u8>({90, 9}, 1, [](int, int, int) { return RandomBetween(254, 255); });
  EXPECT_TRUE(
      MatchesReference<Gray8u16s>(src, Kernels<i16>{{32767, 32765, 32763, 32761, 32759}, {1, -1}, 2}, BorderMirror));
}

// Only for one channel does a constant line divide, and 41 / 41 is 1 where 41 * (1 / 41) is not.
TEST(SeparableResults, ConstantLinesDifferByChannelCount) {
  const u8 value[3] = {1, 1, 1};
  const Image<u8> gray({1, 1}), rgb({1, 1}, 3);
  // The pixel's own line gets tap 0, so only the constant line below counts, times 4100 / 41 =
  // 100. For gray that line is exactly 1; for rgb it is slightly less, and the result is cut to
  // 99.
  const Kernels<i16> kernels = {{41}, {0, 4100}, 41};
  FilterInto<Gray8u>(FlatImage<u8>({1, 1}, 0), gray, kernels, BorderConstant, value);
  FilterInto<Rgb8u>(FlatImage<u8>({1, 1}, 0, 3), rgb, kernels, BorderConstant, value);
  EXPECT_EQ(gray(0, 0), 100);
  EXPECT_EQ(rgb(0, 0, 2), 99);
}

TEST(SeparableResults, SignOfZeroFollowsTheOrder) {
  for (const int length : {1, 3, 5, 7}) {
    // Each product is -0. A sum begun with the first product stays -0, while one begun at 0.0f or
    // in zeroed lanes becomes +0, so the sign tells them apart.
    const Kernels<float> kernels = {Terms(length, 1), Terms(length, 1)};
    EXPECT_TRUE(MatchesReference<Gray32f>(FlatImage({27, 3}, -0.0f), kernels, BorderMirror));
    EXPECT_TRUE(MatchesReference<Rgb32f>(FlatImage({27, 3}, -0.0f, 3), kernels, BorderMirror));
    EXPECT_TRUE(MatchesReference<Rgba32f>(FlatImage({27, 3}, -0.0f, 4), kernels, BorderMirror));
  }
}

TEST(SeparableResults, OnePixelRowNeverReflectsBeyondItsMargin) {
  // Two taps reach (2 - 1) / 2 = 0 columns to the left, so there is no margin to read. Mirroring
  // column 1 about column 0 gives -1, which FilterSlowly's limit of -left brings back to 0.
  EXPECT_EQ(FilterPixel<Gray8u>(77, {{0, 1}, {1}}, BorderMirror | BorderInMemoryLeft), 77);
}

TEST(SeparableResults, InPlace) {
  const auto image = RandomImage<float>({41, 9});
  const auto kernels = RandomKernels<float>(4, 7);
  const float value = 0;
  const auto expected = FilterSlowly<float>(image, kernels, BorderReplicate, &value);
  FilterInto<Gray32f>(image, image, kernels, BorderReplicate, &value);
  EXPECT_TRUE(Identical(image, expected));
}

TEST(SeparableFloatState, MasksDenormalsAndLeavesTheRestToTheCaller) {
  constexpr u32 kDefault = 0x1F80, kDenormalMask = 0x100, kInexact = 0x20, kRoundDown = 0x2000;
  const Buffer spec = MakeSpec(Kernels<float>{{0.1f}, {1}}, 1), buffer(400);
  float result = 0;
  const auto stateAfter = [&](u32 state, float pixel, int width) {
    // No other float arithmetic may run between setting and reading the state, and the default
    // returns before any assertion does.
    _mm_setcsr(state);
    vyxiFilterSeparable_32f_C1R(&pixel, 4, &result, 4, {width, 1}, BorderReplicate, 0, spec.as<FilterSeparableSpec>(),
                                buffer.data());
    const u32 after = _mm_getcsr();
    _mm_setcsr(kDefault);
    return after;
  };
  EXPECT_EQ(stateAfter(kDefault, 0x1p-140f, 1), kDefault);
  // With its mask bit cleared, a denormal operand would normally trap. The call has to get through
  // and still hand back the caller's mask.
  EXPECT_EQ(stateAfter(kDefault - kDenormalMask, 0x1p-140f, 1), kDefault - kDenormalMask);
  EXPECT_EQ(stateAfter(kDefault - kDenormalMask, 3, 0), kDefault - kDenormalMask);
  EXPECT_EQ(stateAfter(kDefault, 3, 1), kDefault | kInexact);
  const float nearest = result;
  EXPECT_EQ(stateAfter(kDefault | kRoundDown, 3, 1), kDefault | kRoundDown | kInexact);
  // The caller's rounding mode applies: to nearest, 3 * 0.1f went up, so rounding down gives the
  // float just below.
  EXPECT_EQ(result, std::nextafter(nearest, 0.0f));
}

// One call as a value whose fields a case can spoil. The lambdas capture nothing, so floatSpec,
// which the call never passes, travels along for the case that swaps it in.
struct Call {
  Rows<const u8> src;
  Rows<i16> dst;
  ImageSize roi;
  BorderType border;
  const u8* value;
  const FilterSeparableSpec *spec, *floatSpec;
  u8* buffer;

  Status operator()() const { return Rgb8u16s::Filter(src, dst, roi, border, value, spec, buffer); }
};

TEST(SeparableStatuses, ComeInOrderWithNothingWritten) {
  const auto src = RandomImage<u8>({10, 2}, 3);
  const Image<i16> dst({10, 2}, 3);
  const Buffer spec = MakeSpec(Kernels<i16>{{1}, {1}}, 3), floatSpec = MakeSpec(Kernels<float>{{1}, {1}}, 3),
               buffer(500);
  const u8 value[3] = {};
  const Call valid = {src.rows(),
                      dst.rows(),
                      {10, 2},
                      BorderReplicate,
                      value,
                      spec.as<FilterSeparableSpec>(),
                      floatSpec.as<FilterSeparableSpec>(),
                      buffer.data()};
  // Rows take 10 * 3 = 30 bytes in the source and 60 in the destination, so 29 and 59 are too
  // short, and 61 is long enough but odd for 16-bit elements. A null border value is refused
  // although no case uses a constant border.
  ExpectStatusesInOrder(valid,
                        {
                            {"no source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
                            {"no destination", [](Call& c) { c.dst.first = nullptr; }, StatusNullPointer},
                            {"no spec", [](Call& c) { c.spec = nullptr; }, StatusNullPointer},
                            {"no buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                            {"no height", [](Call& c) { c.roi.height = 0; }, StatusBadSize},
                            {"no border value", [](Call& c) { c.value = nullptr; }, StatusNullPointer},
                            {"short source step", [](Call& c) { c.src.step = 29; }, StatusBadStep},
                            {"short destination step", [](Call& c) { c.dst.step = 59; }, StatusBadStep},
                            {"odd step", [](Call& c) { c.dst.step = 61; }, StatusMisalignedStep},
                            {"float taps", [](Call& c) { c.spec = c.floatSpec; }, StatusNullPointer},
                            {"a flag without a kind", [](Call& c) { c.border = BorderInMemoryTop; }, StatusBadBorder},
                            {"in memory, of an unknown kind", [](Call& c) { c.border = 0xF2; }, StatusBadBorder},
                        });
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
