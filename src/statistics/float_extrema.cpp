// The extremes of 32f images. For ordinary numbers every routine here gives the same answer. But the processor's
// minimum and maximum yield their second operand for a NaN and for zeros of two signs, so with those the answer follows
// the lane each pixel falls in and the order in which the lanes meet. Callers rely on each routine's own.
//
// Two steps recur. In a lane the pixel wins ties, and a NaN displaces the lane's value until the next pixel displaces
// it. In a scalar step the value held wins ties, and a NaN is passed over.

#include <array>
#include <cmath>

#include "core/order.h"
#include "statistics/extrema.h"

namespace vyx::statistics {
namespace {

struct Lowest {
  static constexpr float kWorst = INFINITY;
  static auto Of(auto a, auto b) { return Min(a, b); }
  static bool Beats(float a, float b) { return a < b; }
};

struct Highest {
  static constexpr float kWorst = -INFINITY;
  static auto Of(auto a, auto b) { return Max(a, b); }
  static bool Beats(float a, float b) { return a > b; }
};

// The lanes, in the order in which they are seeded into a knock-out tournament. Lane i holds pixel i of each group.
template <int N>
using Draw = std::array<int, N>;
constexpr Draw<8> kOneChannelDraw = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr Draw<8> kDrawsOfEight[3] = {{0, 4, 6, 2, 3, 7, 1, 5}, {5, 1, 3, 7, 0, 4, 6, 2}, {2, 6, 0, 4, 5, 1, 3, 7}};
constexpr Draw<4> kDrawsOfFour[3] = {{1, 3, 2, 0}, {2, 0, 3, 1}, {3, 1, 0, 2}};

template <typename Side, std::size_t N>
float Winner(auto lanes, const std::array<int, N>& draw) {
  float values[N];
  Store(values, lanes);
  const auto match = [&](int i) { return Side::Of(values[draw[i]], values[draw[i + 1]]); };
  const float half = Side::Of(match(0), match(2));
  if constexpr (N == 8) return Side::Of(half, Side::Of(match(4), match(6)));
  return half;
}

// ---- Both extremes

struct Range {
  float min, max;

  bool IsWidest() const { return min == -INFINITY && max == INFINITY; }

  void ScalarSteps(const auto& src, auto mask, i64 begin, i64 end, i64 y) {
    for (i64 x = begin; x < end; ++x)
      if (IsSelected(mask, x, y)) *this = {Min(src.At(x, y), min), Max(src.At(x, y), max)};
  }
};

struct RangeLanes {
  F32x8 min, max;

  explicit RangeLanes(Range start) : min(Splat(start.min)), max(Splat(start.max)) {}

  // Lanes without a selected pixel step with an infinity.
  template <typename Selection, typename Lanes = Whole<8>>
  VYX_INLINE void Step(const auto& src, Selection mask, i64 x, i64 y, Lanes lanes = {}) {
    const F32x8 pixels = src.Eight(x, y, lanes), excluded = ExcludedEight(mask, x, y, lanes);
    constexpr bool kAll = kIs<Selection, EveryPixel> && kIsWhole<Lanes>;
    min = Min(min, kAll ? pixels : Select(excluded, Splat(Lowest::kWorst), pixels));
    max = Max(max, kAll ? pixels : Select(excluded, Splat(Highest::kWorst), pixels));
  }

  // Out of line, so that the compiler keeps the lanes in registers although the row's ends make calls.
  [[gnu::noinline]] void StepWholeVectors(const auto& src, auto mask, i64 begin, i64 end, i64 y) {
    RangeLanes lanes = *this;
    for (i64 x = begin; x < end; x += 8) lanes.Step(src, mask, x, y);
    *this = lanes;
  }

  Range Reduce(const Draw<8>& draw) const { return {Winner<Lowest>(min, draw), Winner<Highest>(max, draw)}; }
};

Range ValuesOf(const Extrema& found) { return {found.min.value, found.max.value}; }

// Takes each end of the range that is strictly better, with its row.
void Improve(Extrema& found, Range range, int y) {
  if (range.min < found.min.value) found.min = {range.min, {found.min.at.x, y}};
  if (range.max > found.max.value) found.max = {range.max, {found.max.at.x, y}};
}

// The pixels before the row's next 32-byte boundary, if it has that many.
i64 HeadOf(const Floats<1>& src, i64 y, i64 width) {
  const i64 bytes = BytesToAlignment(src.rows()[y], 32);
  return bytes % 4 == 0 && bytes / 4 <= width ? bytes / 4 : 0;
}

// With one channel, what comes out of the lanes is kept even if it is no better. Row ends go through the lanes without
// a mask, and through scalar steps with one.
template <typename Selection>
[[gnu::flatten]] Extrema MinMaxRow(const Floats<1> src, Selection mask, ImageSize roi, Extrema found) {
  constexpr bool kMasked = kIs<Selection, Mask>;
  for (int y = found.min.at.y; y < roi.height; ++y) {
    const i64 head = HeadOf(src, y, roi.width), tail = roi.width - (roi.width - head) % 8;
    const auto scalarSteps = [&](i64 begin, i64 end) {
      Range range = ValuesOf(found);
      range.ScalarSteps(src, mask, begin, end, y);
      Improve(found, range, y);
    };
    if (kMasked) scalarSteps(0, head);

    RangeLanes lanes(ValuesOf(found));
    if (!kMasked && head > 0) lanes.Step(src, mask, 0, y, Partial<8>{static_cast<int>(head)});
    lanes.StepWholeVectors(src, mask, head, tail, y);
    if (!kMasked && tail < roi.width) lanes.Step(src, mask, tail, y, Partial<8>{static_cast<int>(roi.width - tail)});
    const Range range = lanes.Reduce(kOneChannelDraw);
    Improve(found, range, y);
    found.min.value = range.min;
    found.max.value = range.max;

    if (kMasked) scalarSteps(tail, roi.width);
  }
  return found;
}

// With three, it is only carried into the next row's lanes.
[[gnu::flatten]] Extrema MinMaxRow(const Floats<3> src, auto mask, ImageSize roi, Extrema found) {
  const i64 tail = roi.width - roi.width % 8;
  Range carried = ValuesOf(found);
  for (int y = found.min.at.y; y < roi.height; ++y) {
    RangeLanes lanes(carried);
    for (i64 x = 0; x < tail; x += 8) lanes.Step(src, mask, x, y);
    carried = lanes.Reduce(kDrawsOfEight[0]);
    carried.ScalarSteps(src, mask, tail, roi.width, y);
    Improve(found, carried, y);
  }
  return found;
}

Extrema Located(const auto& src, auto mask, int width, Extrema found) {
  FindFirst(src, mask, width, found.min);
  FindFirst(src, mask, width, found.max);
  return found;
}

// Values alone. The lanes start afresh in each row, and a NaN that comes out of them is passed over.
template <int Channels>
[[gnu::flatten]] Range MinMaxKernel(const Floats<Channels> src, ImageSize roi) {
  constexpr int kNarrowestVectorRow = Channels == 1 ? 11 : 15;
  const i64 tail = roi.width < kNarrowestVectorRow ? 0 : roi.width - roi.width % 8;
  Range range = {src.At(0, 0), src.At(0, 0)};
  for (i64 y = 0; y < roi.height && !range.IsWidest(); ++y) {
    RangeLanes lanes({Lowest::kWorst, Highest::kWorst}), second = lanes;
    i64 x = 0;
    for (; Channels == 1 && x + 16 <= tail; x += 16) {
      lanes.Step(src, EveryPixel{}, x, y);
      second.Step(src, EveryPixel{}, x + 8, y);
    }
    for (; x < tail; x += 8) lanes.Step(src, EveryPixel{}, x, y);
    if (Channels == 1) {
      lanes.min = Min(lanes.min, second.min);
      lanes.max = Max(lanes.max, second.max);
    }
    const Range row = lanes.Reduce(Channels == 1 ? kOneChannelDraw : kDrawsOfEight[src.index()]);
    range = {Min(row.min, range.min), Max(row.max, range.max)};
    range.ScalarSteps(src, EveryPixel{}, tail, roi.width, y);
  }
  return range;
}

// ---- One extreme, in lanes of four that run on from row to row

template <typename Side, int Channels>
class BestLanes;

template <typename Side>
class BestLanes<Side, 1> {
 public:
  void AddRow(const Floats<1>& src, i64 y, i64 width) {
    constexpr float kNone = Side::kWorst;
    i64 x = 0;
    const auto takeFew = [&](i64 count) {
      if (count & 2) first_ = Side::Of(first_, F32x4{src.At(x, y), src.At(x + 1, y), kNone, kNone});
      if (count & 1) first_ = Side::Of(first_, F32x4{src.At(x + count - 1, y), kNone, kNone, kNone});
      x += count;
    };
    if (const i64 bytes = BytesToAlignment(src.rows()[y], 16); bytes % 4 == 0 && bytes / 4 < width) takeFew(bytes / 4);
    for (; x + 8 <= width; x += 8) {
      first_ = Side::Of(first_, src.Four(x, y));
      second_ = Side::Of(second_, src.Four(x + 4, y));
    }
    if (x + 4 <= width) {
      first_ = Side::Of(first_, src.Four(x, y));
      x += 4;
    }
    takeFew(width - x);
  }

  float Best(const Floats<1>&) const { return Winner<Side>(Side::Of(first_, second_), Draw<4>{1, 3, 0, 2}); }

 private:
  F32x4 first_ = _mm_set1_ps(Side::kWorst), second_ = first_;
};

template <typename Side>
class BestLanes<Side, 3> {
 public:
  void AddRow(const Floats<3>& src, i64 y, i64 width) {
    const int rest = static_cast<int>(width % 4);
    for (i64 x = 0; x < width - rest; x += 4) lanes_ = Side::Of(lanes_, src.Four(x, y));

    // The row's last vector of elements is filled up with infinities, which reach the first channels of one more pixel.
    auto last = std::bit_cast<std::array<float, 4>>(lanes_);
    for (int i = 0; i < rest; ++i) last[i] = src.At(width - rest + i, y);
    if (src.index() < rest) last[rest] = Side::kWorst;
    lanes_ = Side::Of(lanes_, std::bit_cast<F32x4>(last));
  }

  float Best(const Floats<3>& src) const { return Winner<Side>(lanes_, kDrawsOfFour[src.index()]); }

 private:
  F32x4 lanes_ = _mm_set1_ps(Side::kWorst);
};

// Serves as MinKernel and MaxKernel.
template <typename Side, int Channels>
[[gnu::flatten]] float BestValue(const Floats<Channels> src, ImageSize roi) {
  BestLanes<Side, Channels> lanes;
  for (i64 y = 0; y < roi.height; ++y) lanes.AddRow(src, y, roi.width);
  return lanes.Best(src);
}

// MinIndx and MaxIndx, in which a column that is not found is the width. The first serves as MinIndxKernel.
[[gnu::flatten]] Extreme BestWithLocation(Lowest, const Floats<1> src, ImageSize roi) {
  BestLanes<Lowest, 1> lanes;
  Extreme best = {Lowest::kWorst, {roi.width, 0}};
  for (int y = 0; y < roi.height; ++y) {
    lanes.AddRow(src, y, roi.width);
    if (const float value = lanes.Best(src); value < best.value) best = {value, {roi.width, y}};
  }
  Extreme sought = {lanes.Best(src), best.at};  // not the best value if a NaN has displaced it since
  FindFirst(src, EveryPixel{}, roi.width, sought);
  return {best.value, sought.at};
}

Extreme BestWithLocation(Highest, const Floats<1>& src, ImageSize roi) {
  Extreme best = {src.At(0, 0), {0, 0}};
  for (int y = 0; y < roi.height; ++y) {
    Extreme row = {0, {0, y}};
    MaxIndx_32f(src.rows()[y], roi.width, &row.value, &row.at.x);
    if (row.value > best.value) best = row;
  }
  return best;
}

// With three channels the lanes start afresh in each row, and so serve as RowMin and RowMax.
template <typename Side>
[[gnu::flatten]] Extreme BestWithLocation(Side, const Floats<3> src, ImageSize roi) {
  Extreme best = {src.At(0, 0), {roi.width, 0}};
  for (int y = 0; y < roi.height; ++y) {
    BestLanes<Side, 3> lanes;
    lanes.AddRow(src, y, roi.width);
    if (const float value = lanes.Best(src); Side::Beats(value, best.value)) best = {value, {roi.width, y}};
  }
  FindFirst(src, EveryPixel{}, roi.width, best);
  return best;
}

template <typename Side>
Extreme OneExtreme(const auto& src, ImageSize roi, bool valueWanted, bool locationWanted) {
  if (locationWanted) return BestWithLocation(Side{}, src, roi);
  return {valueWanted ? BestValue<Side>(src, roi) : 0, {}};
}

template <int Channels>
Extrema UnmaskedExtrema(const Floats<Channels>& src, ImageSize roi, Wanted wanted) {
  if (!wanted.min || !wanted.max)
    return {OneExtreme<Lowest>(src, roi, wanted.min, wanted.minAt),
            OneExtreme<Highest>(src, roi, wanted.max, wanted.maxAt)};
  if (!wanted.minAt && !wanted.maxAt) {
    const Range range = MinMaxKernel(src, roi);
    return {{range.min, {}}, {range.max, {}}};
  }

  const Extrema found = MinMaxRow(src, EveryPixel{}, roi, {{Lowest::kWorst, {}}, {Highest::kWorst, {}}});
  if (Channels == 3 || found.max.value >= found.min.value) return Located(src, EveryPixel{}, roi.width, found);
  return {{found.min.value, {-1, 0}}, {found.max.value, {-1, 0}}};
}

}  // namespace

Extrema MaskedFloatExtrema(const Floats<1>& src, Mask mask, ImageSize roi, Extreme seed) {
  return Located(src, mask, roi.width, MinMaxRow(src, mask, roi, {seed, seed}));
}

Extrema MaskedFloatExtrema(const Floats<3>& src, Mask mask, ImageSize roi, Extreme seed) {
  return Located(src, mask, roi.width, MinMaxRow(src, mask, roi, {seed, seed}));
}

Extrema FloatExtrema(const Floats<1>& src, ImageSize roi, Wanted wanted) { return UnmaskedExtrema(src, roi, wanted); }
Extrema FloatExtrema(const Floats<3>& src, ImageSize roi, Wanted wanted) { return UnmaskedExtrema(src, roi, wanted); }

}  // namespace vyx::statistics
