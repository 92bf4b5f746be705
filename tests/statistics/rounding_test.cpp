// The orders of addition that show in the last bits, against models that name a lane for every pixel.

#include "sample.h"

namespace vyx::test {
namespace {

// Reproduces sums and maxima to the last bit by placing each pixel in a lane and adding in a fixed
// order. For float means and deviations, FirstPass and CentredPass list the pixels with their
// lanes, and Sum adds each stretch in single precision before moving it to a double. The norm
// tests pass their own summation to ExpectNorm, which builds the masked magnitudes and applies the
// quotient and the root. Fold joins the even and the odd lanes first: floats 1e8, 1, -1e8, 1 give
// 2, where adding from left to right gives 1.
auto Fold(const auto& l) { return (l[0] + l[2]) + (l[1] + l[3]); }

// ---- Mean and deviation of floats

// A step of a sum: a pixel and the lane it goes to. Lanes 4 to 7 are a second accumulator.
struct Term {
  int x, y, lane;
};
using Stretch = std::vector<Term>;  // what is summed between two flushes

// Rows y and, if `rows` is 2, y + 1: `head` columns, groups up to a multiple of `block`, and the rest.
void AppendRows(Stretch& run, int width, int y, int rows, int block, int head = 0, int laneShift = 0,
                bool lowerFirst = false) {
  for (int x = 0; x < width;) {
    // Columns before head and after the last whole block go singly to lane 0. Width 21 with block
    // 8 and no head has groups in columns 0 to 15 and singles from 16 to 20.
    const bool group = x >= head && x < width - (width - head) % block;
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < (group ? 4 : 1); ++i)
        run.push_back({x + i, y + (group && lowerFirst ? rows - 1 - r : r), group ? (i + laneShift) % 4 : 0});
    x += group ? 4 : 1;
  }
}

template <int C>
std::vector<Stretch> FirstPass(const Sample<float, C>& s, bool masked) {
  const auto [w, h] = s.size;
  // The number of floats, 0 to 3, from the start of the image to a 16-byte boundary.
  const int misalignment = static_cast<int>(BytesToAlignment(s.first.data(), 16) / 4);
  // The limits differ by channel count: 100 by 50 is small with one channel but not with three.
  const bool small = C == 1 ? w * h <= 5000 || w <= 3 : w * h < 5000, alignedSteps = s.first.step() % 16 == 0;
  const bool aligned = !small && alignedSteps && (C == 1 ? w * h < 100000 : misalignment == 0);
  std::vector<Stretch> runs(1);
  for (int y = 0, rows; y < h; y += rows) {
    // Rows go in pairs unless there is a mask, the aligned one-channel path is taken, or only the
    // last row is left.
    rows = masked || (C == 1 && aligned) || y + 1 == h ? 1 : 2;
    if (masked) {
      AppendRows(runs.back(), w, y, 1, 8);
    } else if (C == 1) {
      AppendRows(runs.back(), w, y, rows, 4 * rows, aligned ? misalignment : 0);
    } else if (aligned) {
      // Channel 1 has a head of one column: in column 1 it is element 4 of the row, which lies on
      // a 16-byte boundary.
      AppendRows(runs.back(), w, y, rows, 4 * rows, s.c == 1, s.c == 2 ? 0 : 2);
    } else {
      AppendRows(runs.back(), w, y, rows, 4, 0, 0, !small);
    }
    // A new stretch means a flush to double. Small images without a mask stay in one stretch;
    // elsewhere the empty one left at the end adds zero.
    if (masked || !small) runs.emplace_back();
  }
  return runs;
}

template <int C>
Stretch CentredPass(const Sample<float, C>& s, bool masked) {
  const auto [w, h] = s.size;
  const bool swapped = IsAligned(s.first.data() + s.c, 16) && s.first.step() % 16 == 0;
  Stretch run;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // x ^ 4 swaps the halves of each group of eight, so pixels 4 to 7 are added before 0 to 3,
      // in the same lanes.
      if (masked) run.push_back(x < w / 8 * 8 ? Term{C == 3 ? x ^ 4 : x, y, x % 4} : Term{x, y, 0});
      if (!masked && C == 1) run.push_back({x, y, x < w / 8 * 8 ? x % 8 : 0});
      if (!masked && C == 3)
        run.push_back({x, y, y % 2 * 4 + (x >= w / 4 * 4 ? 0 : (x + (swapped && y < h / 2 * 2 ? 2 : 0)) % 4)});
    }
  }
  return run;
}

double Sum(const std::vector<Stretch>& runs, auto term) {
  double total = 0;
  for (const Stretch& run : runs) {
    // The lanes are float and the total is double, so where a stretch ends decides which bits are
    // lost.
    float lanes[8] = {};
    for (const auto& [x, y, lane] : run) lanes[lane] += term(x, y);
    for (int i = 0; i < 4; ++i) lanes[i] += lanes[i + 4];
    total += Fold(lanes);
  }
  return total;
}

template <int C>
void ExpectFloatDeviation() {
  // The areas straddle the limits in FirstPass: 105, then 5000, then 5103 at a width of 3, then
  // 5217, and 100000, which is no longer below the limit for the aligned one-channel path.
  const auto sizes =
      List<ImageSize>({21, 5}, ImageSize{100, 50}, ImageSize{3, 1701}, ImageSize{111, 47}, ImageSize{500, 200});
  for (const auto& test : Combine(sizes, List(0, 4, 8, 0, 0), List(0, 1), List(0, 1))) {
    const auto [size, offset, masked, alignedStep] = test;
    const bool useMask = masked;
    // With alignedStep the mask -1 keeps the padding that rounds a row up to four elements, 3 for
    // a width of 21; without it the mask 0 removes the padding.
    const Sample<float, C> s(size, {.padding = -size.width * C & 3 & -alignedStep, .offset = offset});
    const float level = RandomBetween(0, 1) * 9000;  // with it, the centred pass runs
    s.first.Fill([&](int, int, int) { return level + RandomValue<float>(); });

    const auto selected = [&](int x, int y) { return !useMask || s.mask(x, y); };
    const auto sum = [&](const std::vector<Stretch>& runs, auto term) {
      return Sum(runs, [&](int x, int y) { return selected(x, y) ? term(s.a(x, y)) : 0.0f; });
    };
    const auto runs = FirstPass(s, masked);
    const double n = sum(runs, [](float) { return 1.0f; }), mean = sum(runs, [](float v) { return v; }) * (1 / n);
    const float m = static_cast<float>(mean);
    // At a level of 9000 the squares are near 81 million, where neighbouring floats are 8 apart,
    // so the deviation is modelled from differences to the mean. That mean is rounded to float
    // first, and this branch divides by n instead of multiplying by 1 / n.
    const double variance = level == 0 ? sum(runs, [](float v) { return v * v; }) * (1 / n) - mean * mean
                                       : sum({CentredPass(s, masked)}, [&](float v) { return (v - m) * (v - m); }) / n;
    ASSERT_EQ(s.MeanAndDeviation(masked), std::pair(mean, std::sqrt(variance)))
        << testing::PrintToString(test) << ", channel " << s.c;
  }
}

TEST(Rounding, FloatMeanAndDeviation) {
  ExpectFloatDeviation<1>();
  ExpectFloatDeviation<3>();
}

TEST(Rounding, FloatMeanOfOneChannelFlushesEvery240Steps) {
  const Sample<float, 1> s({203, 30});
  double totals[2] = {}, n = 0;
  float lanes[4] = {};
  const auto flush = [&] {
    // Lanes 0 and 2 go to the first total, 1 and 3 to the second, and each lane restarts from
    // zero.
    for (int i = 0; i < 4; ++i) totals[i % 2] += std::exchange(lanes[i], 0.0f);
  };
  for (int y = 0, steps = 0; y < 30; ++y) {
    float tail = 0;
    for (int x = 0; x < 203; ++x) {
      // A step is a group of eight columns, counted across rows and including the partial one at
      // column 200. That makes 26 a row and 780 in all, so this flushes three times, each time
      // before the pixels of that step are added.
      if (x % 8 == 0 && ++steps % 240 == 0) flush();
      if (s.mask(x, y)) n += 1, (x < 200 ? lanes[x % 4] : tail) += s.a(x, y);
    }
    totals[0] += tail;
  }
  flush();
  EXPECT_EQ(s.Mean(), (totals[0] + totals[1]) / n);
}

TEST(Rounding, FloatMeanOfThreeChannelsGoesDownColumnsOfFour) {
  // Going down, the two large pixels cancel before the small one is added; going along, it is lost beside the first.
  // Wide images load several columns on one walk down, and go on with the next few on another.
  struct Case {
    int width, large, small;
  };
  // Both columns are multiples of four in each case, so the large and the small pixel share a
  // lane.
  for (const Case c :
       {Case{8, 0, 4}, Case{9, 0, 4}, Case{64, 4, 24}, Case{64, 28, 32}, Case{64, 40, 60}, Case{65, 28, 32}}) {
    const Sample<float, 3> s({c.width, 2});
    s.mask.Fill([](int, int, int) { return 1; });
    s.first.Fill([&](int x, int y, int) { return x == c.large ? (y ? -1e30f : 1e30f) : x == c.small && !y ? 16 : 0; });
    // Width 8 expects 16 / 16 = 1. At widths 9 and 65, 1e30 + 16 rounds back to 1e30 before the
    // negative pixel cancels it, which leaves 0.
    EXPECT_EQ(s.Mean(), c.width % 4 == 0 ? 16.0 / (2 * c.width) : 0) << c.width << ", " << c.large << ", " << c.small;
  }
}

TEST(Rounding, WordSquaresBeyond53Bits) {
  const Sample<u16, 3> s({2003, 1500});
  // Values from 65531 to 65535 over 3004500 pixels give squares that sum to about 1.29e16, past
  // the 9.0e15 up to which a double holds every integer.
  s.first.Fill([](int x, int y, int) { return 65535 - (x * 7 + y) % 5; });
  s.mask.Fill([](int, int, int) { return 1; });
  i64 sum = 0;
  double lanes[2] = {};
  for (int y = 0; y < 1500; ++y)
    for (int x = 0; x < 2003; ++x) sum += s.a(x, y), lanes[x < 2000 ? x % 2 : 0] += 1.0 * s.a(x, y) * s.a(x, y);

  const i64 n = 2003 * 1500;
  // Since (v - 32768)^2 = v^2 - 65536 v + 2^30, this is the sum of squares about 32768. The next
  // line adds the difference back from 64-bit integers, so regrouping either line can change the
  // last bit.
  const double offsetSum = (n * 0x1p30 - 65536.0 * sum) + (lanes[0] + lanes[1]), mean = sum * (1.0 / n);
  const double squares = static_cast<double>(65536 * sum - (n << 30)) + offsetSum;
  EXPECT_EQ(s.MeanAndDeviation(true).second, std::sqrt(std::abs(squares * (1.0 / n) - mean * mean)));
}

// ---- Norms

// Checks a norm against quantity(term), where term(x, y) is the magnitude that the operation sees.
template <typename T, int C>
void ExpectNorm(const Sample<T, C>& s, Operation operation, NormType kind, auto quantity) {
  const auto magnitude = [](float v) { return -v > v ? -v : v; };
  // The mask multiplies instead of selecting, so a NaN in an unselected pixel stays NaN.
  const auto m = [&](int x, int y) { return s.mask(x, y) ? 1.0f : 0.0f; };
  // std::function gives the three lambdas one type, which the conditional below needs.
  const std::function<float(int, int)> ofA = [&](int x, int y) { return magnitude(s.a(x, y)) * m(x, y); },
                                       ofB = [&](int x, int y) { return magnitude(s.b(x, y) * m(x, y)); },
                                       ofDifference = [&](int x, int y) {
                                         return magnitude((1.0f * s.a(x, y) - s.b(x, y)) * m(x, y));
                                       };
  double expected = quantity(operation == kNorm ? ofA : ofDifference);
  if (operation == kRel) {
    // Zero denominators are left to the definitions test.
    if (quantity(ofB) == 0) return;
    expected /= quantity(ofB);
  }
  if (kind == NormL2) expected = std::sqrt(expected);
  EXPECT_PRED2(Same, s.Norm(operation, kind), expected)
      << s.size << ", channels " << C << ", operation " << operation << ", norm " << kind;
}

template <int C>
void ExpectWordSquares(ImageSize size, Operation op, Layout layout) {
  const Sample<u16, C> s(size, layout);
  s.first.Fill([](int, int, int) { return RandomBits() % 65536 >> RandomBetween(0, 2); });
  ExpectNorm(s, op, NormL2, [&](const auto& term) {
    double d[4] = {};
    for (int y = 0; y < size.height; ++y) {
      const bool aligned = IsAligned(&s.first(0, y), 16) && IsAligned(&s.mask(0, y), 16);
      for (int p = 0, take; p < size.width; p += take) {
        const int left = size.width - p;
        // Block sizes are chosen anew after each block. A one-channel norm of width 95 takes 32,
        // 32, 16, 8, 4 and three single pixels; a relative one takes 16 five times, 4 three times
        // and three singles.
        take = C == 3                      ? (left >= 8 ? 8 : 1)
               : op == kNorm && left >= 32 ? 32
               : left >= 16                ? 16
               : op != kRel && left >= 8   ? 8
               : left >= 4                 ? 4
                                           : 1;
        const auto sq = [&](int k) { return term(p + k, y) * term(p + k, y); };
        if (take == 1) {
          // Single pixels of a three-channel difference or relative norm are squared in double;
          // the others round to float first.
          d[0] += C == 3 && op != kNorm ? 1.0 * term(p, y) * term(p, y) : sq(0);
          continue;
        }
        float e[4];
        for (int lane = 0; lane < 4; ++lane) {
          // With three channels the lanes run backwards from the channel: channel 1 reads pixels
          // 1, 0, 3, 2.
          const int i = C == 3 ? (s.c - lane) & 3 : lane;
          const auto crossed = [&](int k) { return (sq(k) + sq(k + 8)) + (sq(k + 4) + sq(k + 12)); };
          e[lane] = take == 4     ? sq(i)
                    : take == 8   ? sq(i) + sq(i + 4)
                    : take == 32  ? crossed(i) + crossed(i + 16)
                    : op == kNorm ? crossed(i)
                    : op == kDiff ? ((sq(i) + sq(i + 4)) + sq(i + 8)) + sq(i + 12)
                                  : (sq(i) + sq(i + 4)) + (sq(i + 8) + sq(i + 12));
        }
        // When halved, the four float sums are added in pairs, still in single precision, before
        // they reach the doubles; otherwise each is widened alone.
        const bool halved = C == 3 ? op != kNorm : op == kRel || (op == kNorm && take == 16 && aligned);
        for (int i = 0; i < (halved ? 2 : 4); ++i) d[i] += halved ? e[i] + e[i + 2] : e[i];
      }
    }
    return Fold(d);  // these totals are exact, so which of them takes a term does not matter
  });
}

TEST(Rounding, WordNormsAddSquaresInSinglePrecision) {
  for (const auto& [width, op, offset] : Combine(List(3, 12, 16, 31, 48, 95), List(kNorm, kDiff, kRel), List(0, 2))) {
    ExpectWordSquares<1>({width, 5}, op, {.padding = 0, .offset = offset});
    ExpectWordSquares<3>({width, 5}, op, {});
  }
}

template <int C>
void ExpectFloatSums(ImageSize size, Operation op, NormType kind) {
  const Sample<float, C> s(size);
  // Scaling by powers of two from 2^-25 to 1 spreads the magnitudes, so that a different order of
  // addition shows.
  s.first.Fill([](int, int, int) { return std::ldexp(RandomValue<float>(), RandomBetween(-25, 0)); });
  s.second.Fill([](int, int, int) { return std::ldexp(RandomValue<float>(), RandomBetween(-25, 0)); });
  const int block = op == kRel ? 8 : 16, blocks = size.width / block * block;
  ExpectNorm(s, op, kind, [&](const auto& magnitude) {
    // F sets the precision of the lanes as well as of the running total.
    const auto addRow = [&]<typename F>(F total, int y) {
      const auto term = [&](int x) { return kind == NormL2 ? magnitude(x, y) * magnitude(x, y) : magnitude(x, y); };
      F l[16] = {};
      for (int x = 0; x < blocks; ++x) l[x % block] += term(x);
      // With blocks of 8 the upper eight lanes are still zero, so the same fold serves both block
      // sizes.
      for (int i = 0; i < 4; ++i) l[i] = (l[i] + l[i + 8]) + (l[i + 4] + l[i + 12]);
      total += Fold(l);
      for (int x = blocks; x < size.width; ++x) total += term(x);
      return total;
    };
    double total = 0;
    // The three-channel L2 norm sums each row in float from zero and widens the result; the other
    // cases carry one double through all rows.
    for (int y = 0; y < size.height; ++y)
      total = C == 3 && op == kNorm && kind == NormL2 ? total + addRow(0.0f, y) : addRow(total, y);
    return total;
  });
}

TEST(Rounding, FloatNormsSumInLanes) {
  for (const auto& [size, op, kind] : Combine(kAwkwardSizes, List(kNorm, kDiff, kRel), List(NormL1, NormL2))) {
    ExpectFloatSums<1>(size, op, kind);
    ExpectFloatSums<3>(size, op, kind);
  }
}

template <int C>
void ExpectFloatMaximum(ImageSize size, Operation op) {
  const Sample<float, C> s(size);
  s.first.Fill([](int, int, int) { return RandomBetween(0, 5) ? RandomValue<float>() : NAN; });
  const auto maxq = [](float p, float q) { return p > q ? p : q; };
  // maxq returns its right operand if either is NaN, whereas merge drops a NaN from either side
  // and yields one only if both are.
  const auto merge = [&](float r, float c) { return std::isnan(r) ? c : maxq(c, r); };
  const int block = C == 3 && op == kNorm ? 8 : C == 3 || op == kNorm ? 16 : 8, blocks = size.width / block * block;
  ExpectNorm(s, op, NormInf, [&](const auto& term) -> double {
    float largest = 0, v[4] = {};
    for (int y = 0; y < size.height; ++y) {
      if (C == 3 && op == kNorm) {
        for (int i = 0; i < size.width; ++i) {
          // Reads each group of eight in the order 0, 3, 6, 1, 4, 7, 2, 5, so lane 0 gets pixels 0
          // and 4 and lane 1 gets 3 and 7.
          const int x = i < blocks ? i / 8 * 8 + 3 * i % 8 : i;
          // The explicit mask test is needed because term gives NaN for an unselected NaN. Here
          // such a pixel counts as 0, and among the leftover columns it is skipped.
          if (i < blocks) v[i % 4] = maxq(v[i % 4], s.mask(x, y) ? term(x, y) : 0);
          if (i >= blocks && s.mask(x, y)) largest = maxq(largest, term(x, y));
        }
        continue;
      }
      std::vector<float> lanes(block, largest);
      for (int x = 0; x < blocks; ++x) lanes[x % block] = maxq(lanes[x % block], term(x, y));
      // Starting from NaN makes the first merge take the lane as it is. With blocks of 8, each
      // lane is merged with itself.
      largest = NAN;
      for (int i = 0; i < 8; ++i) largest = merge(largest, merge(lanes[i], lanes[i + block - 8]));
      for (int x = blocks; x < size.width; ++x) largest = maxq(largest, term(x, y));
    }
    return C == 3 && op == kNorm ? maxq(maxq(maxq(v[0], v[2]), maxq(v[1], v[3])), largest) : largest;
  });
}

TEST(Rounding, FloatMaximumNormsMeetNansLaneByLane) {
  for (const auto& [size, op] : Combine(kAwkwardSizes, List(kNorm, kDiff, kRel))) {
    ExpectFloatMaximum<1>(size, op);
    ExpectFloatMaximum<3>(size, op);
  }
}

}  // namespace
}  // namespace vyx::test
