/*
 * Runs the column filters on random and hand-picked images and demands the same output as a slow
 * model of their arithmetic. Each `Member` binds a function and its buffer query to an
 * `Expected...` function, which chooses the order of additions from the place of the output.
 * `MatchesReference` lists the source rows, computes the expected image, makes the call and
 * compares. Single-precision sums depend on their order, so the models also record where a row
 * changes from whole blocks to leftover elements. The status test spoils a valid call in various
 * ways instead.
 */
#include "reference.h"

namespace vyx::test {
namespace {

// `x` and `length` count elements.
struct Place {
  // Channel 2 of pixel 4, in a row of 5 pixels with three channels, has `x` 14 and `length` 15.
  // Limits such as `length / 8 * 8`, here 8, can therefore fall inside a pixel.
  int x, y, length;
};

// The taps are divided before they meet the samples, so both the scaled tap and its product round.
// Multiplying the finished sum by the reciprocal, as `Expected16u` does, can give a different
// integer.
template <typename Dst>
Dst Expected16s(const Window& w, Place at) {
  const std::vector<float> p = w.Products(w.Reciprocal());
  // Symmetric triples fold the outer pair only below the first row and inside whole blocks of
  // eight: of 19 elements, 0 to 15 fold and 16 to 18 add three products.
  if (w.size() == 3 && w.IsSymmetric() && at.y > 0 && at.x < at.length / 8 * 8) return Rounded<Dst>(w.FoldedSum());
  return Rounded<Dst>(w.size() == 5 ? Add("23+01+4++", p.data()) : InTapOrder(p));
}

// The products stay unscaled and the sum is multiplied by the reciprocal once, at the end. Tap
// order holds for three taps everywhere, and for the other sizes except five within whole blocks
// of eight.
u16 Expected16u(const Window& w, Place at) {
  const std::vector<float> p = w.Products();
  float sum = InTapOrder(p);
  if (w.size() == 5) {
    // Blocks of four compute (p2 + p3) + ((p0 + p1) + p4), the leftover elements ((p0 + p1) + (p2
    // + p3)) + p4.
    sum = Add(at.x < at.length / 4 * 4 ? "23+01+4++" : "01+23++4+", p.data());
  } else if (w.size() != 3 && at.x >= at.length / 8 * 8) {
    // Ten taps make one group of eight, then add p9 and p8 in that order. Below eight taps there
    // is no group, and the products are simply added from last to first.
    sum = InGroups(p, w.size() / 8, 8, "67+34+5+12+s0++++", Then::kBackward);
  }
  return Rounded<u16>(sum * w.Reciprocal());
}

// The order depends on the number of taps alone, so the place is ignored. Nothing rounds to an
// integer here, and a wrong order shows directly in the low bits.
float Expected32f(const Window& w, Place /*at*/) {
  return w.size() == 5 ? Add("23+01+4++", w.Products().data()) : InTapOrder(w.Products());
}

i16 ExpectedLow(const Window& w, Place /*at*/) { return w.FixedPointFrom16Bits(); }

template <typename S, typename D, int Channels, auto Filter, auto Query, D (*Expected)(const Window&, Place)>
struct Member {
  using Src = S;
  using Dst = D;
  static constexpr int kChannels = Channels;
  static constexpr auto kQuery = Query;
  static constexpr auto kExpected = Expected;

  // The arguments of one call, kept as fields so that a fault can change one of them before the
  // call is made. It is filled by position, so the order of the fields must match the
  // initializers, and it owns none of the memory it points to.
  struct Call {
    const Src* const* src;
    Rows<Dst> dst;
    ImageSize roi;
    const Src* taps;
    int k, divisor;
    u8* buffer;

    Status operator()() const {
      // The float functions have no divisor parameter, so `divisor` is dropped for them.
      if constexpr (kIs<Src, float>) {
        return Filter(src, dst.first, static_cast<int>(dst.step), roi, taps, k, buffer);
      } else {
        return Filter(src, dst.first, static_cast<int>(dst.step), roi, taps, k, divisor, buffer);
      }
    }
  };
};

using Column16s8sC1 = Member<i16, i8, 1, vyxiFilterColumnPipeline_16s8s_C1R,
                             vyxiFilterColumnPipelineGetBufferSize_16s8s_C1R, Expected16s<i8>>;
using Column16s8sC3 = Member<i16, i8, 3, vyxiFilterColumnPipeline_16s8s_C3R,
                             vyxiFilterColumnPipelineGetBufferSize_16s8s_C3R, Expected16s<i8>>;
using Column16s8uC1 = Member<i16, u8, 1, vyxiFilterColumnPipeline_16s8u_C1R,
                             vyxiFilterColumnPipelineGetBufferSize_16s8u_C1R, Expected16s<u8>>;
using Column16s8uC3 = Member<i16, u8, 3, vyxiFilterColumnPipeline_16s8u_C3R,
                             vyxiFilterColumnPipelineGetBufferSize_16s8u_C3R, Expected16s<u8>>;
using Column16sC1 = Member<i16, i16, 1, vyxiFilterColumnPipeline_16s_C1R, vyxiFilterColumnPipelineGetBufferSize_16s_C1R,
                           Expected16s<i16>>;
using Column16sC3 = Member<i16, i16, 3, vyxiFilterColumnPipeline_16s_C3R, vyxiFilterColumnPipelineGetBufferSize_16s_C3R,
                           Expected16s<i16>>;
using Column16uC1 =
    Member<u16, u16, 1, vyxiFilterColumnPipeline_16u_C1R, vyxiFilterColumnPipelineGetBufferSize_16u_C1R, Expected16u>;
using Column16uC3 =
    Member<u16, u16, 3, vyxiFilterColumnPipeline_16u_C3R, vyxiFilterColumnPipelineGetBufferSize_16u_C3R, Expected16u>;
using Column32fC1 = Member<float, float, 1, vyxiFilterColumnPipeline_32f_C1R,
                           vyxiFilterColumnPipelineGetBufferSize_32f_C1R, Expected32f>;
using Column32fC3 = Member<float, float, 3, vyxiFilterColumnPipeline_32f_C3R,
                           vyxiFilterColumnPipelineGetBufferSize_32f_C3R, Expected32f>;
using ColumnLow16sC1 = Member<i16, i16, 1, vyxiFilterColumnPipeline_Low_16s_C1R,
                              vyxiFilterColumnPipelineGetBufferSize_Low_16s_C1R, ExpectedLow>;
using ColumnLow16sC3 = Member<i16, i16, 3, vyxiFilterColumnPipeline_Low_16s_C3R,
                              vyxiFilterColumnPipelineGetBufferSize_Low_16s_C3R, ExpectedLow>;
using Members = testing::Types<Column16s8sC1, Column16s8sC3, Column16s8uC1, Column16s8uC3, Column16sC1, Column16sC3,
                               Column16uC1, Column16uC3, Column32fC1, Column32fC3, ColumnLow16sC1, ColumnLow16sC3>;

// Filters the rows of `src`, the last of them repeated, into `dst`.
template <typename M, typename Src = typename M::Src, typename Dst = typename M::Dst>
testing::AssertionResult MatchesReference(const Image<Src>& src, const Image<Dst>& dst, const Weights<Src>& weights) {
  const Array<Src> taps(weights.taps);
  // Output row y reads entries y to y + k - 1. Three output rows and three taps thus need five
  // entries.
  const Array<const Src*> rows(dst.height() + taps.size() - 1);
  for (int y = 0; y < rows.size(); ++y) rows[y] = src.rows()[std::min(y, src.height() - 1)];
  Window window = {{taps.begin(), taps.end()}, std::vector<double>(taps.size()), weights.divisor};
  // This has to come before the call: when `src` and `dst` are the same image, the filter
  // overwrites the samples that the model reads.
  const auto expected = MakeImage<Dst>(dst.size(), M::kChannels, [&](int x, int y, int c) {
    const int element = x * M::kChannels + c;
    for (int t = 0; t < taps.size(); ++t) window.samples[t] = rows[y + t][element];
    return M::kExpected(window, {element, y, dst.width() * M::kChannels});
  });

  const Buffer buffer = Sized(M::kQuery, dst.size(), taps.size());
  const typename M::Call call = {rows.data(), dst.rows(),      dst.size(),   taps.data(),
                                 taps.size(), weights.divisor, buffer.data()};
  EXPECT_EQ(call(), StatusOk);
  return Identical(dst, expected) << "; " << dst.size() << ", taps " << testing::PrintToString(weights.taps)
                                  << ", divisor " << weights.divisor;
}

template <typename M>
class ColumnPipeline : public testing::Test {};
TYPED_TEST_SUITE(ColumnPipeline, Members);

TYPED_TEST(ColumnPipeline, MatchesReference) {
  using M = TypeParam;
  using Src = typename M::Src;
  for (const auto& [size, k] : Combine(kAwkwardSizes, kKernelSizes)) {
    // The last window needs k - 1 rows below the output, but only k / 2 exist. With five taps two
    // rows are real and two repeat the last one, so the same pointer appears several times in the
    // list.
    const auto src = RandomImage<Src>({size.width, size.height + k / 2}, M::kChannels);
    ASSERT_TRUE(MatchesReference<M>(src, Image<typename M::Dst>(size, M::kChannels), RandomWeights<Src>(k)));
    // In place needs equal element types. The destination then has the height of the source, so
    // the last k - 1 entries of the list all repeat its last row.
    if constexpr (kIs<Src, typename M::Dst>) {
      ASSERT_TRUE(MatchesReference<M>(src, src, RandomWeights<Src>(k))) << ", in place";
    }
  }
}

// In an integer result the order of the additions shows only once in hundreds of outputs.
TEST(ColumnPipeline, OrderOfAdditionsOnEitherSideOfTheLastBlock) {
  // Fifteen columns give both sides of each limit: five taps change order at column 12, ten taps
  // at column 8. The many rows supply enough outputs for a rare difference to show, and the
  // unsigned divisors exceed the tap sums, 237602 and 402578, so saturation cannot hide it.
  const ImageSize size = {15, 2000};
  for (const Weights<u16>& weights : {Weights<u16>{{65534, 65535, 65533, 39999, 1001}, 240000},
                                      {{65535, 61001, 53, 40001, 65533, 777, 33333, 59999, 12345, 64001}, 410000}})
    EXPECT_TRUE(MatchesReference<Column16uC1>(RandomImage<u16>(size), Image<u16>(size), weights));
  EXPECT_TRUE(MatchesReference<Column16sC1>(RandomImage<i16>(size), Image<i16>(size), {{30001, -29999, 30001}, 30011}));
}

TEST(ColumnPipeline, RoundsEveryProductEvenWithDivisorOne) {
  // The products are 30001000 and -29970999. The second needs 25 bits and rounds to -29971000 as a
  // float, so the sum is 30000 where exact arithmetic gives 30001.
  const Image<i16> dst({1, 1});
  EXPECT_TRUE(MatchesReference<Column16sC1>(ImageOf<i16>({1, 3}, {1000, 999, 0}), dst, {{30001, -30001, 0}}));
  EXPECT_EQ(dst(0, 0), 30000);
}

TEST(ColumnPipeline, ExtremeDivisors) {
  const ImageSize size = {19, 2};
  // Above 16384 the fixed-point factor truncates to 0, and so does every output. With -1 a sample
  // of -32768 becomes 32768 and is clamped to 32767. Negative divisors are valid for unsigned
  // elements too, where the results clamp to 0.
  for (const int divisor : {-1, -2, 3, 16385, kLowest<int>, kHighest<int>}) {
    EXPECT_TRUE(MatchesReference<Column16uC1>(RandomImage<u16>(size), Image<u16>(size), {{65535, 65535}, divisor}));
    EXPECT_TRUE(MatchesReference<Column16sC1>(RandomImage<i16>(size), Image<i16>(size), {{1, 2}, divisor}));
    EXPECT_TRUE(MatchesReference<ColumnLow16sC1>(RandomImage<i16>(size), Image<i16>(size), {{1}, divisor}));
  }
}

// The source rows are aligned. So are the destination's, or with padding they take every alignment in turn.
TEST(ColumnPipeline, FixedPointStreamsLargeImages) {
  for (const auto& [size, padding] : {std::pair{ImageSize{520, 505}, 0}, {{520, 505}, 1}, {{19, 14000}, 5}}) {
    // `-width & 7` pads a row to a multiple of eight elements: 5 for a width of 19, 0 for 520.
    const auto src = RandomImage<i16>(size, 1, {.padding = -size.width & 7, .offset = 16});
    for (const Weights<i16>& weights : {Weights<i16>{{1, -2, 3}, 3}, {{1, 4, 6, 4, 1}, 16}})
      EXPECT_TRUE(
          MatchesReference<ColumnLow16sC1>(src, Image<i16>(size, 1, {.padding = padding, .offset = 16}), weights));
  }
}

TYPED_TEST(ColumnPipeline, Statuses) {
  using M = TypeParam;
  using Src = typename M::Src;
  using Dst = typename M::Dst;
  using Call = typename M::Call;
  const Image<Dst> dst({4, 3}, M::kChannels);
  const Buffer buffer(1024);
  static constexpr Src kZeros[12] = {};
  // Three output rows and three taps use the first five entries. The "null last row" fault starts
  // the list one entry later, which makes the null entry the last one needed. The arrays are
  // static so that the lambdas can name them without a capture.
  static constexpr const Src* kRows[] = {kZeros, kZeros, kZeros, kZeros, kZeros, nullptr};

  std::vector<Fault<Call>> faults = {
      {"null row list", [](Call& c) { c.src = nullptr; }, StatusNullPointer},
      {"null destination", [](Call& c) { c.dst.first = nullptr; }, StatusNullPointer},
      {"null kernel", [](Call& c) { c.taps = nullptr; }, StatusNullPointer},
      {"no columns", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
      {"null last row", [](Call& c) { c.src = std::end(kRows) - (c.roi.height + c.k - 1); }, StatusNullPointer},
      {"no taps", [](Call& c) { c.k = 0; }, StatusBadSize},
      {"row bytes wrap", [](Call& c) { c.roi.width = 1 << 30; }, StatusBadStep},
      {"short step", [](Call& c) { c.dst.step = 4 * M::kChannels * kSizeOf<Dst> - 1; }, StatusBadStep}};
  // A step cannot be misaligned for one-byte elements, so the fault exists only for wider ones.
  if (sizeof(Dst) > 1) faults.push_back({"odd step", [](Call& c) { ++c.dst.step; }, StatusMisalignedStep});
  faults.push_back({"null buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer});
  if (!kIs<Src, float>) faults.push_back({"zero divisor", [](Call& c) { c.divisor = 0; }, StatusBadArgument});

  ExpectStatusesInOrder(Call{kRows, dst.rows(), dst.size(), kZeros, 3, 1, buffer.data()}, faults);
  // A rejected call must write neither to the destination nor to the buffer.
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
}

}  // namespace
}  // namespace vyx::test
