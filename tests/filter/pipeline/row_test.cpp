/*
 * Checks the row filters, which extend each row past its ends by a border rule, against a slow
 * model of their arithmetic. `MatchesReference` gathers the extended samples under each window,
 * lets the member's `Expected...` function compute the output, and compares the image with what
 * `Filter` gets from the real call. The models choose exact sums, folded pairs or a certain order
 * of additions by tap count, channels and distance from the row ends, because each choice rounds
 * differently. Further tests pin single outputs to known numbers, aim at the limits between those
 * choices, and check the status of faulty calls.
 */
#include "reference.h"

namespace vyx::test {
namespace {

// Where an output lies.
struct Place {
  // `x` and `width` count pixels, not elements, so the channel plays no part in the choice of
  // arithmetic.
  int x, width, k, anchor, channels;
  BorderType border;

  // The number of outputs whose whole window lies in the row: 6 for a width of 8 and three taps, 0
  // when the row is shorter than the kernel.
  int interiorSize() const { return std::max(width - k + 1, 0); }
  // The first interior output is at `x == anchor`, where the window starts on pixel 0. A count of
  // zero or less matches nothing, which the callers rely on for short rows.
  bool AmongFirstInterior(int count) const { return x >= anchor && x < anchor + count; }
  bool IsInterior() const { return AmongFirstInterior(interiorSize()); }
};

// The sum is exact and only the scaling rounds. Interior outputs go to the nearest integer, edge
// outputs drop the fraction: 3.5 gives 4 inside and 3 at an edge.
i16 Expected8u16s(const Window& w, Place at) {
  const float value = static_cast<float>(w.ExactSum()) * w.Reciprocal();
  return Rounded<i16>(at.IsInterior() ? value : std::trunc(value));
}

// Outputs of one channel take the first form that fits: the exact sum, sums of four products,
// folded pairs. Edge outputs of three or five taps scale the sum of products once. The rest,
// including all of three channels, scale every tap first.
i16 Expected16s(const Window& w, Place at) {
  const bool unrolled = at.k == 3 || at.k == 5;
  const int n = at.interiorSize();
  if (at.channels == 1 && at.IsInterior()) {
    // The sum of the tap magnitudes bounds the result. Below 65535 it is at most 65534 * 32768 =
    // 2147418112, which fits a signed 32-bit integer.
    double gain = 0;
    for (const double tap : w.taps) gain += std::abs(tap);
    const bool hasLowestTap = std::count(w.taps.begin(), w.taps.end(), -32768) > 0;
    if (gain < 65535 && unrolled) return Rounded<i16>(static_cast<float>(w.ExactSum()) * w.Reciprocal());
    // Blocks of eight while sixteen remain, then single outputs that add each product by itself.
    if (gain < 65535 && n >= 17 && !hasLowestTap) {
      // With 17 interior outputs the first 8 come from a block and the other 9 are single; with 24
      // the split is 16 and 8. Both forms scale the finished sum, unlike rows with 16 or fewer,
      // which scale the taps.
      const float sum = at.AmongFirstInterior((n - 8) / 8 * 8) ? w.SumOfFours() : InTapOrder(w.Products());
      return Rounded<i16>(sum * w.Reciprocal());
    }
    // Blocks of four while eight remain fold the pairs; single outputs do not.
    if (unrolled && w.IsSymmetric() && at.AmongFirstInterior(std::max(n - 4, 0) / 4 * 4))
      return Rounded<i16>(w.FoldedSum());
  } else if (at.channels == 1 && unrolled) {
    return Rounded<i16>(InTapOrder(w.Products()) * w.Reciprocal());
  }
  return Rounded<i16>(InTapOrder(w.Products(w.Reciprocal())));
}

// Three conditions replace the plain tap order, and they cannot overlap, since they differ in
// channels or tap count. Whatever the order, the sum is scaled once at the end.
u16 Expected16u(const Window& w, Place at) {
  const std::vector<float> p = w.Products();
  float sum = InTapOrder(p);
  if (at.channels == 1 && at.k == 5)
    sum = Add(at.AmongFirstInterior(at.interiorSize() / 4 * 4) ? "23+01+4++" : "02+13++4+", p.data());
  if (at.channels == 3 && at.k == 5 && !at.IsInterior()) sum = Add("01+23++4+", p.data());
  // At least one product is left for the end: 7 taps make one group and leave 1, 12 make one and
  // leave 6, 13 make two and leave 1. Each group is summed in tap order by itself before it joins
  // the running sum.
  if (at.channels == 1 && at.k >= 7) sum = InGroups(p, (at.k - 7) / 6 + 1, 6, "s01+2+3+4+5++", Then::kForward);
  return Rounded<u16>(sum * w.Reciprocal());
}

// Gives the order for five taps in one channel where the window leaves the row. It is asked only
// for outputs outside the interior, so `x >= anchor` means that the window overruns the right end
// alone.
const char* FiveTapEdgeOrder(Place at) {
  if (at.x >= at.anchor) return at.anchor == 2 && at.width != 3 ? "01+23++4+" : "02+13++4+";
  // This adds p0 + (p1 + p2) to p3 + p4; unlike the other orders, it does not start from p0 + p1
  // or p0 + p2.
  if (at.anchor == 2 && at.width > 1) return "012++34++";
  return at.anchor == 4 && at.width >= 4 ? "01+23++4+" : "01+4+23++";
}

// The result is not rounded to an integer, so every change of order can be seen. The cases run
// from special to general, and their sequence matters: the later ones assume that three channels
// and one, three or five taps are already dealt with.
float Expected32f(const Window& w, Place at) {
  const std::vector<float> p = w.Products();
  const int k = at.k, n = at.interiorSize();
  if (k == 3) return InTapOrder(p);
  if (at.channels == 3) {
    // A width of 20 and five taps give 16 interior outputs, but only the first (20 - 5) / 8 * 8 =
    // 8 use tap order. If the row is shorter than the kernel the count is not positive, and no
    // output does.
    if (at.AmongFirstInterior((at.width - k) / 8 * 8)) return InTapOrder(p);
    return k == 5 ? Add("01+23++4+", p.data()) : InGroups(p, k / 4, 4, "s0+12++3+", Then::kBackward);
  }
  if (k == 1) return p[0];
  if (k == 5) return at.IsInterior() ? InTapOrder(p) : Add(FiveTapEdgeOrder(at), p.data());
  // Long rows have their own interior kernels. Blocks of eight outputs take six taps at a time and
  // single outputs three, both leaving at least one product for the end: 13 taps make two groups
  // of six or four of three, and leave one.
  if (at.width >= 33 && at.width > k && at.IsInterior())
    return at.AmongFirstInterior((n - 1) / 8 * 8) ? InGroups(p, (k - 1) / 6, 6, "01+23++s45+++", Then::kForward)
                                                  : InGroups(p, (k - 1) / 3, 3, "s2+01++", Then::kForward);
  // What remains is short rows and the edges of long ones. Outputs left of the anchor and interior
  // outputs each come in whole blocks of eight; this branch takes those outside such a block,
  // adding each group of eight to the running sum and then the leftover products from last to
  // first.
  if (at.x >= std::min(at.anchor, at.width) / 8 * 8 && !at.AmongFirstInterior(n / 8 * 8))
    return InGroups(p, k / 8, 8, "s04+26++15+37++++", Then::kBackward);
  // Inside a block, products eight taps apart are added first. For 20 taps lane 0 holds p0 + p8,
  // the lanes are then joined, and p16 to p19 follow in tap order. Below eight taps the lanes stay
  // zero and plain tap order results.
  float lanes[8] = {};
  for (int t = 0; t < k / 8 * 8; ++t) lanes[t % 8] += p[t];
  return std::accumulate(p.end() - k % 8, p.end(), Add("04+26++15+37+++", lanes));
}

// The 16-bit form wraps the sum to 16 bits before scaling and clamps the result at 32767; the
// 32-bit form keeps the full sum and wraps the result. Interior outputs use the first and edges
// the second, except in the special case.
i16 ExpectedLow(const Window& w, Place at) {
  // The condition asks for symmetry and the divisor, not for particular taps. The border is
  // compared as a whole, so `BorderReplicate` combined with any other bit does not qualify.
  const bool binomialCase = at.channels == 1 && at.k == 5 && at.anchor == 2 && w.IsSymmetric() && w.divisor == 16 &&
                            at.border == BorderReplicate && at.width >= 11;
  // In the special case the 16-bit form starts at the left edge: a width of 11 gives outputs 0 to
  // 7, a width of 18 gives 0 to 15.
  const bool in16Bits = binomialCase ? at.x < (at.width - 2) / 8 * 8 : at.IsInterior();
  return in16Bits ? w.FixedPointFrom16Bits() : w.FixedPointFrom32Bits();
}

template <typename S, typename D, int Channels, auto Filter, auto Query, D (*Expected)(const Window&, Place)>
struct Member {
  using Src = S;
  using Dst = D;
  static constexpr int kChannels = Channels;
  static constexpr auto kQuery = Query;
  static constexpr auto kExpected = Expected;

  struct Call {
    Rows<const Src> src;
    Dst* const* dst;
    ImageSize roi;
    const Dst* taps;
    int k, anchor;
    BorderType border;
    const Src* value;
    int divisor;
    u8* buffer;

    Status operator()() const {
      const auto run = [&](auto passedValue) {
        const int step = static_cast<int>(src.step);
        if constexpr (kIs<Src, float>) {
          return Filter(src.first, step, dst, roi, taps, k, anchor, border, passedValue, buffer);
        } else {
          return Filter(src.first, step, dst, roi, taps, k, anchor, border, passedValue, divisor, buffer);
        }
      };
      // One-channel functions take the border value itself, three-channel ones a pointer to it.
      // `value` is thus dereferenced here for one channel and must point to something even when
      // the border does not use it.
      if constexpr (Channels == 1) {
        return run(*value);
      } else {
        return run(value);
      }
    }
  };
};

using Row8u16sC1 = Member<u8, i16, 1, vyxiFilterRowBorderPipeline_8u16s_C1R,
                          vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C1R, Expected8u16s>;
using Row8u16sC3 = Member<u8, i16, 3, vyxiFilterRowBorderPipeline_8u16s_C3R,
                          vyxiFilterRowBorderPipelineGetBufferSize_8u16s_C3R, Expected8u16s>;
using Row16sC1 = Member<i16, i16, 1, vyxiFilterRowBorderPipeline_16s_C1R,
                        vyxiFilterRowBorderPipelineGetBufferSize_16s_C1R, Expected16s>;
using Row16sC3 = Member<i16, i16, 3, vyxiFilterRowBorderPipeline_16s_C3R,
                        vyxiFilterRowBorderPipelineGetBufferSize_16s_C3R, Expected16s>;
using Row16uC1 = Member<u16, u16, 1, vyxiFilterRowBorderPipeline_16u_C1R,
                        vyxiFilterRowBorderPipelineGetBufferSize_16u_C1R, Expected16u>;
using Row16uC3 = Member<u16, u16, 3, vyxiFilterRowBorderPipeline_16u_C3R,
                        vyxiFilterRowBorderPipelineGetBufferSize_16u_C3R, Expected16u>;
using Row32fC1 = Member<float, float, 1, vyxiFilterRowBorderPipeline_32f_C1R,
                        vyxiFilterRowBorderPipelineGetBufferSize_32f_C1R, Expected32f>;
using Row32fC3 = Member<float, float, 3, vyxiFilterRowBorderPipeline_32f_C3R,
                        vyxiFilterRowBorderPipelineGetBufferSize_32f_C3R, Expected32f>;
using RowLow16sC1 = Member<i16, i16, 1, vyxiFilterRowBorderPipeline_Low_16s_C1R,
                           vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, ExpectedLow>;
using RowLow16sC3 = Member<i16, i16, 3, vyxiFilterRowBorderPipeline_Low_16s_C3R,
                           vyxiFilterRowBorderPipelineGetBufferSize_Low_16s_C3R, ExpectedLow>;
using Members = testing::Types<Row8u16sC1, Row8u16sC3, Row16sC1, Row16sC3, Row16uC1, Row16uC3, Row32fC1, Row32fC3,
                               RowLow16sC1, RowLow16sC3>;

// The destination rows are listed bottom up, so that the pointers have to be followed.
template <typename M, typename Src = typename M::Src, typename Dst = typename M::Dst>
Image<Dst> Filter(const Image<Src>& src, const Weights<Dst>& weights, int anchor, BorderType border, const Src* value) {
  const Array<Dst> taps(weights.taps);
  const Buffer buffer = Sized(M::kQuery, src.size(), taps.size());
  const Image<Dst> flipped(src.size(), M::kChannels);
  const Array<Dst*> rows(src.height());
  for (int y = 0; y < src.height(); ++y) rows[y] = flipped.rows()[src.height() - 1 - y];
  const typename M::Call call = {src.rows(), rows.data(), src.size(), taps.data(),     taps.size(),
                                 anchor,     border,      value,      weights.divisor, buffer.data()};
  EXPECT_EQ(call(), StatusOk);
  // Reading through `rows` undoes the flip, so the returned image has its rows in the order of the
  // source.
  return MakeImage<Dst>(src.size(), M::kChannels, [&](int x, int y, int c) { return rows[y][x * M::kChannels + c]; });
}

template <typename M, typename Src = typename M::Src, typename Dst = typename M::Dst>
testing::AssertionResult MatchesReference(const Image<Src>& src, const Weights<Dst>& weights, int anchor,
                                          BorderType border) {
  const Array<Src> value(RandomValues<Src>(M::kChannels));
  Window window = {
      {weights.taps.begin(), weights.taps.end()}, std::vector<double>(weights.taps.size()), weights.divisor};
  const int k = window.size();
  const auto expected = MakeImage<Dst>(src.size(), M::kChannels, [&](int x, int y, int c) {
    // The column may lie outside the row: with anchor 2 the first tap of output 0 asks for column
    // -2, which `Extended` resolves by the border rule.
    for (int t = 0; t < k; ++t) window.samples[t] = Extended(src, x + t - anchor, y, c, border, value.data());
    return M::kExpected(window, {x, src.width(), k, anchor, M::kChannels, border});
  });
  return Identical(Filter<M>(src, weights, anchor, border, value.data()), expected)
         << "; " << src.size() << ", taps " << testing::PrintToString(weights.taps) << ", anchor " << anchor
         << ", divisor " << weights.divisor << ", border " << border;
}

template <typename M>
class RowPipeline : public testing::Test {};
TYPED_TEST_SUITE(RowPipeline, Members);

TYPED_TEST(RowPipeline, MatchesReference) {
  using M = TypeParam;
  for (const auto& [width, k] : Combine(List(1, 2, 3, 4, 5, 8, 12, 13, 17, 20, 23, 32, 33, 40, 75), kKernelSizes)) {
    // Five rounds visit the five anchors once. Five taps get each anchor three times, as their
    // order of additions depends on the anchor and the width.
    for (int i = 0; i < (k == 5 ? 15 : 5); ++i) {
      // Spreads the anchors from the first tap to the last: 0, 1, 3, 5 and 7 for eight taps. With
      // few taps some repeat.
      const int anchor = i % 5 * (k - 1) / 4;
      const BorderType border = kBordersAndInMemorySides[RandomBits() % kBordersAndInMemorySides.size()];
      Margin margin = {.left = anchor, .right = k - 1 - anchor};
      // When the row is shorter than the kernel, the reflection of an overrun at one end can land
      // beyond the other end, so both sides need the full reach of k - 1.
      if (width < k && (border & 15) == BorderMirror) margin = {.left = k - 1, .right = k - 1};
      const auto src = RandomImage<typename M::Src>({width, 3}, M::kChannels, {margin.InMemory(border)});
      ASSERT_TRUE(MatchesReference<M>(src, RandomWeights<typename M::Dst>(k), anchor, border));
    }
  }
}

TYPED_TEST(RowPipeline, Statuses) {
  using M = TypeParam;
  using Src = typename M::Src;
  using Dst = typename M::Dst;
  using Call = typename M::Call;
  const Image<Src> src({4, 2}, M::kChannels);
  const Image<Dst> dst({4, 2}, M::kChannels);
  const Buffer buffer(1024);
  // Static storage leaves the third entry null and lets the lambdas use the array without a
  // capture. The "null last row" fault starts at entry 1, so that its second row is the null one.
  static Dst* rows[3];
  rows[0] = dst.rows()[0];
  rows[1] = dst.rows()[1];
  const Dst taps[3] = {};
  const Src value[3] = {};

  std::vector<Fault<Call>> faults = {{"null source", [](Call& c) { c.src.first = nullptr; }, StatusNullPointer},
                                     {"null row list", [](Call& c) { c.dst = nullptr; }, StatusNullPointer},
                                     {"null kernel", [](Call& c) { c.taps = nullptr; }, StatusNullPointer},
                                     {"null buffer", [](Call& c) { c.buffer = nullptr; }, StatusNullPointer},
                                     {"no columns", [](Call& c) { c.roi.width = 0; }, StatusBadSize},
                                     {"null last row", [](Call& c) { c.dst = rows + 1; }, StatusNullPointer}};
  // With one channel `Call` would dereference the null pointer itself, before the function is
  // reached.
  if (M::kChannels == 3) faults.push_back({"null value", [](Call& c) { c.value = nullptr; }, StatusNullPointer});
  faults.insert(faults.end(),
                {{"no taps", [](Call& c) { c.k = 0; }, StatusBadSize},
                 {"negative anchor", [](Call& c) { c.anchor = -1; }, StatusBadAnchor},
                 {"anchor past the end", [](Call& c) { c.anchor = 3; }, StatusBadAnchor},
                 {"row bytes wrap", [](Call& c) { c.roi.width = 1 << 30; }, StatusBadStep},
                 {"short step", [](Call& c) { c.src.step = 4 * M::kChannels * kSizeOf<Src> - 1; }, StatusBadStep}});
  if (sizeof(Src) > 1) faults.push_back({"odd step", [](Call& c) { ++c.src.step; }, StatusMisalignedStep});
  if (kIs<Src, u16>) faults.push_back({"negative divisor", [](Call& c) { c.divisor = -1; }, StatusBadArgument});
  if (!kIs<Src, float>) faults.push_back({"zero divisor", [](Call& c) { c.divisor = 0; }, StatusBadArgument});
  // The position in the list matters. For the two named members `kIs` counts as 1, which puts the
  // border fault ahead of the zero divisor; for the others it goes to the end.
  faults.insert(faults.end() - kIs<M, Row8u16sC1, Row16sC3>,
                {"no kind", [](Call& c) { c.border = 0xC0; }, StatusBadBorder});

  ExpectStatusesInOrder(Call{src.rows(), rows, src.size(), taps, 3, 1, BorderReplicate, value, 1, buffer.data()},
                        faults);
  EXPECT_TRUE(dst.IsUntouched() && buffer.IsUntouched());
}

template <typename M, typename Src = typename M::Src, typename Dst = typename M::Dst>
std::vector<Dst> FilterOneRow(const std::vector<Src>& row, const Weights<Dst>& weights, int anchor) {
  const Src unused = 0;
  const auto dst =
      Filter<M>(ImageOf({static_cast<int>(row.size()), 1}, row), weights, anchor, BorderReplicate, &unused);
  return {dst.data(), dst.data() + dst.width()};
}

TEST(RowPipeline, KnownAnswers) {
  using Words = std::vector<i16>;
  EXPECT_EQ(FilterOneRow<Row8u16sC1>({7, 7, 7, 7}, {{1, 0, 0}, 2}, 1), (Words{3, 4, 4, 3}));
  // 41 times the single-precision reciprocal of 41 falls just short of 1, so truncation at the
  // edges gives 0 while the interior rounds to 1.
  EXPECT_EQ(FilterOneRow<Row8u16sC1>({41, 41, 41}, {{1, 0, 0}, 41}, 1), (Words{0, 1, 0}));
  // Sixteen outputs scale the tap first, and 5 / 6 rounds up far enough to lift 12.5 to 13. With
  // seventeen the sum 75 is scaled instead, which gives exactly 12.5 and rounds to the even 12.
  EXPECT_EQ(FilterOneRow<Row16sC1>(Words(16, 15), {{5}, 6}, 0), Words(16, 13));
  EXPECT_EQ(FilterOneRow<Row16sC1>(Words(17, 15), {{5}, 6}, 0), Words(17, 12));
  // 2^25 - 1 as a float is 2^25, and 33555460 / 2048 rounds up; the exact sum 33555458 would give 16384.
  Words ramp(24);
  std::copy_n(Words{1, 4095, 0, 0, 1027}.begin(), 5, ramp.begin());
  EXPECT_EQ(FilterOneRow<Row16sC1>(ramp, {{8191, 8192, 8192, 8192, 1, 0, 0, 0}, 2048}, 0)[0], 16385);
  // Sums of four taps and single products alike saturate.
  for (const i16 pixel : {i16{32767}, i16{-32768}})
    EXPECT_EQ(FilterOneRow<Row16sC1>(Words(24, pixel), {{30000, 5000, 5000, 5000, 5000, 5000, 4999}, 1}, 3),
              Words(24, pixel));
  // A single output of symmetric taps adds three products; folding the outer pair would give -1667.
  EXPECT_EQ(FilterOneRow<Row16sC1>({-638, -240, 868}, {{32034, 30199, 32034}, -72}, 1)[1], -1668);
  // Above a gain of 512 the group sums round: 2^24 + 513 becomes 2^24, and 16384.5 rounds to even. The exact total
  // 2^24 + 514 would give 16385.
  Words pulse(22);
  std::copy_n(Words{-32768, 513, 0, 0, 1}.begin(), 5, pulse.begin());
  EXPECT_EQ(FilterOneRow<Row16sC1>(pulse, {{-512, 1, 0, 0, 1, 0}, 1024}, 0)[0], 16384);
  EXPECT_EQ(FilterOneRow<Row16sC1>(pulse, {{-512, 1, 0, 0, 1, 0}, -1024}, 0)[0], -16384);
  Words busy(56);
  std::copy_n(Words{32767, -28189, -32768, -25855, 12381, -15223, -32768, 14197, -10031, -32768, 32767, -2297, -4927,
                    -32768, 11291}
                  .begin(),
              15, busy.begin() + 31);
  // Of the 42 interior outputs the first 32 come from blocks. Output 38 is the last of these, and
  // its window covers exactly the 15 pixels set above.
  EXPECT_EQ(FilterOneRow<Row16sC1>(busy, {{-142, 180, 178, 69, 0, 0, 0, 0, 0, -198, 63, 44, 0, 0, 0}, 662}, 7)[38],
            -13432);
  // The one interior output of five symmetric taps adds five products; folding the pairs would give -12159.
  EXPECT_EQ(FilterOneRow<Row16sC1>({988, 681, 624, 264, -915}, {{28789, -25827, 17954, -25827, 28789}, 913}, 2)[2],
            -12160);
  // A tap of -32768 keeps the general kernel in single precision. In integers 493710 / 28 would be a tie, 17632.
  Words lowest(20);
  std::copy_n(Words{-15, -39, 17, 24}.begin(), 4, lowest.begin());
  EXPECT_EQ(FilterOneRow<Row16sC1>(lowest, {{-32768, -40, 54, -12}, 28}, 0)[0], 17633);
  // The exact sum 8606318855 lies just above 32830.5 * 262144 and would round to 32831. Adding p0
  // + p2 and p1 + p3 first loses enough to land on the tie, which goes to the even 32830.
  EXPECT_EQ(FilterOneRow<Row16uC1>({255, 65534, 65535, 257, 65534}, {{65534, 65535, 65534, 3, 1}, 262144}, 2)[2],
            32830);
  // Negating -32768 gives 32768, which the interior clamps to 32767 and the edges wrap back to
  // -32768.
  EXPECT_EQ(FilterOneRow<RowLow16sC1>(Words(3, -32768), {{0, 1, 0}, -1}, 1), (Words{-32768, 32767, -32768}));
}

// In an integer result the order of the additions shows only once in hundreds of outputs.
TEST(RowPipeline, OrderOfAdditionsInIntegerForms) {
  const ImageSize size = {19, 1500};
  const Weights<u16> five = {{65534, 65535, 65533, 39999, 1001}, 240000};
  const Weights<u16> thirteen = {{65535, 61001, 53, 40001, 65533, 777, 33333, 59999, 12345, 64001, 5, 50001, 999},
                                 460000};
  EXPECT_TRUE(MatchesReference<Row16uC1>(RandomImage<u16>(size), five, 2, BorderMirror));
  EXPECT_TRUE(MatchesReference<Row16uC3>(RandomImage<u16>(size, 3), five, 2, BorderMirror));
  EXPECT_TRUE(MatchesReference<Row16uC1>(RandomImage<u16>(size), thirteen, 2, BorderMirror));
  // The tap magnitudes add up to 65534 and 65535, one on either side of the limit: the first
  // kernel uses exact sums, the second folds pairs in its blocks.
  for (const Weights<i16>& weights : {Weights<i16>{{30000, 5534, 30000}, 40001}, {{30000, 5535, 30000}, 40001}})
    EXPECT_TRUE(MatchesReference<Row16sC1>(RandomImage<i16>(size), weights, 1, BorderMirror));
  // Both gains, 61577 and 57000, stay under the limit, and a width of 40 leaves 34 and 28 interior
  // outputs. Sums of four and single products therefore both occur.
  const Weights<i16> seven = {{8191, 8192, -8192, 8000, 16000, -7999, 5003}, 30001};
  const Weights<i16> thirteenSigned = {
      {3000, -4000, 5000, 6000, 7000, -3000, 4000, 5000, 2000, -3000, 4000, 5000, 6000}, -20011};
  for (const Weights<i16>& weights : {seven, thirteenSigned})
    EXPECT_TRUE(MatchesReference<Row16sC1>(RandomImage<i16>({40, 1500}), weights, 3, BorderMirror));
}

TEST(RowPipeline, SumsOfBytesAtTheLimitsOf16And32Bits) {
  const auto white = FlatImage<u8>({270, 1}, 255);
  // At full white, 128 * 255 = 32640 fits 16 bits and 129 * 255 = 32895 does not. Likewise 257
  // taps of -32768 reach -2147450880, within 32 bits, while 258 of 32767 pass the limit. The last
  // divisor brings such a sum back to about 21724, where a wrapped total would show instead of
  // saturating.
  for (const Weights<i16>& weights : {Weights<i16>{{64, 0, 64}},
                                      {{64, 1, 64}},
                                      {std::vector<i16>(257, -32768), -1},
                                      {std::vector<i16>(258, 32767)},
                                      {std::vector<i16>(260, 32767), 100003}})
    EXPECT_TRUE(MatchesReference<Row8u16sC1>(white, weights, 1, BorderReplicate));
}

TEST(RowPipeline, FixedPointBinomialCase) {
  const ImageSize streamed = {523, 1003};
  // A width of 10 is just too short for the special case and 11 just enough. Between 17 and 18 the
  // part computed in 16 bits grows from 8 outputs to 16.
  for (const ImageSize size : {ImageSize{10, 2}, {11, 2}, {17, 2}, {18, 2}, {75, 2}, streamed})
    EXPECT_TRUE(MatchesReference<RowLow16sC1>(RandomImage<i16>(size), {{1, 4, 6, 4, 1}, 16}, 2, BorderReplicate));
}

}  // namespace
}  // namespace vyx::test
