// Float sums run in four single-precision lanes, which are folded into a double now and then. Which pixel goes to which
// lane, in what order, and when the lanes are folded differs from form to form, and callers rely on the last bits.
// Throughout, pixels that fill no group go one by one into lane 0.

#include "statistics/float_moments.h"

namespace vyx::statistics {
namespace {

VYX_INLINE F32x4 InLaneZero(float value) { return _mm_set_ss(value); }
VYX_INLINE F32x4 SwapHalves(F32x4 group) { return _mm_permute_ps(group, _MM_SHUFFLE(1, 0, 3, 2)); }
VYX_INLINE F32x4 ZeroExcluded(F32x4 group, __m128i excluded) {
  return _mm_andnot_ps(_mm_castsi128_ps(excluded), group);
}

template <int Channels>
VYX_INLINE F32x4 SelectedFour(const Floats<Channels>& src, Mask mask, i64 x, i64 y) {
  return _mm_castsi128_ps(SelectedBlock(src, mask, x, y));
}

template <int Channels>
VYX_INLINE float SelectedOne(const Floats<Channels>& src, Mask mask, i64 x, i64 y) {
  return IsSelected(mask, x, y) ? src.At(x, y) : 0.0f;
}

template <int Channels>
bool HasAlignedRows(const Floats<Channels>& src, int channel = 0) {
  return IsAligned(src.rows().first + channel, 16) && src.rows().step % 16 == 0;
}

struct MomentLanes {
  F32x4 sum = {}, squares = {};

  void Add(F32x4 group) {
    sum += group;
    squares += group * group;
  }
  void FlushInto(Moments& total) {
    total.sum += FoldLanes(sum);
    total.squares += FoldLanes(squares);
    *this = {};
  }
};

// How an unmasked image is walked. Moments_32f_C1R and Moments_32f_C3CR have three walks each.
struct Walk {
  bool inPairs = true;       // two rows at a time, group by group
  bool flushesOnce = false;  // at the end of the image, not of each row or pair
  bool lowerRowFirst = false;
  bool swapsHalves = false;  // lane 0 takes a group's third pixel
  int pairBlock = 8;         // a pair's groups stop at a multiple of this
  i64 head = 0;              // columns before the first group
};

Walk ChooseWalk(const Floats<1>& src, ImageSize roi) {
  const i64 pixels = i64{roi.width} * roi.height;
  const Rows<const float> rows = src.rows();
  if (pixels <= 5000 || roi.width <= 3) return {.flushesOnce = true};                   // Small
  if (pixels >= 100000 || !IsAligned(rows.first, 4) || rows.step % 16 != 0) return {};  // General
  return {.inPairs = false, .head = BytesToAlignment(rows.first, 16) / 4};              // Aligned
}

Walk ChooseWalk(const Floats<3>& src, ImageSize roi) {
  if (i64{roi.width} * roi.height < 5000) return {.flushesOnce = true, .pairBlock = 4};  // Small
  if (!HasAlignedRows(src)) return {.lowerRowFirst = true, .pairBlock = 4};              // General
  return {.swapsHalves = src.index() != 2, .head = src.index() == 1};                    // Aligned
}

template <int Channels>
[[gnu::flatten]] Moments SumMoments(const Floats<Channels> src, EveryPixel, ImageSize roi) {
  const Walk walk = ChooseWalk(src, roi);
  Moments total;
  MomentLanes lanes;
  const auto addRows = [&](i64 y, int block, auto... offsets) {
    const auto addColumns = [&](i64 begin, i64 end) {
      for (i64 x = begin; x < end; ++x) (lanes.Add(InLaneZero(src.At(x, y + offsets))), ...);
    };
    const auto addGroup = [&](F32x4 group) { lanes.Add(walk.swapsHalves ? SwapHalves(group) : group); };
    const i64 groupsEnd = roi.width - (roi.width - walk.head) % block,
              flip = sizeof...(offsets) == 2 && walk.lowerRowFirst;
    addColumns(0, walk.head);
    for (i64 x = walk.head; x < groupsEnd; x += 4) (addGroup(src.Four(x, y + (offsets ^ flip))), ...);
    addColumns(groupsEnd, roi.width);
    if (!walk.flushesOnce) lanes.FlushInto(total);
  };

  i64 y = 0;
  for (; walk.inPairs && y + 2 <= roi.height; y += 2) addRows(y, walk.pairBlock, 0, 1);
  for (; y < roi.height; ++y) addRows(y, 4, 0);
  lanes.FlushInto(total);
  return total;
}

// Serves as MaskedMoments_32f.
template <int Channels>
[[gnu::flatten]] Moments SumMoments(const Floats<Channels> src, Mask mask, ImageSize roi) {
  Moments total;
  for (i64 y = 0; y < roi.height; ++y) {
    MomentLanes lanes;
    i64 x = 0;
    for (; x < roi.width / 8 * 8; x += 4) lanes.Add(SelectedFour(src, mask, x, y));
    for (; x < roi.width; ++x) lanes.Add(InLaneZero(SelectedOne(src, mask, x, y)));
    lanes.FlushInto(total);
  }
  return total;
}

// The centred sums are folded only once, at the end of the image.
template <int Channels, typename Selection>
struct Deviations {
  Floats<Channels> src;
  Selection mask;
  float mean;

  static F32x4 Square(F32x4 value) { return value * value; }
  F32x4 Four(i64 x, i64 y) const { return Square(ZeroExcluded(src.Four(x, y) - mean, Excluded<float>(mask, x, y))); }
  F32x4 One(i64 x, i64 y) const { return Square(InLaneZero(IsSelected(mask, x, y) ? src.At(x, y) - mean : 0.0f)); }
};

// Serves as MaskedCentredSumSq.
template <int Channels>
[[gnu::flatten]] F32x4 SumDeviations(const Deviations<Channels, Mask> squares, ImageSize roi) {
  constexpr int kFirst = Channels == 1 ? 0 : 4;  // which half of a block goes first
  F32x4 sum = {};
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (; x + 8 <= roi.width; x += 8) sum = (sum + squares.Four(x + kFirst, y)) + squares.Four(x + 4 - kFirst, y);
    for (; x < roi.width; ++x) sum += squares.One(x, y);
  }
  return sum;
}

[[gnu::flatten]] F32x4 SumDeviations(const Deviations<1, EveryPixel> squares, ImageSize roi) {
  F32x4 first = {}, second = {};
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (; x + 8 <= roi.width; x += 8) {
      first += squares.Four(x, y);
      second += squares.Four(x + 4, y);
    }
    for (; x < roi.width; ++x) first += squares.One(x, y);
  }
  return first + second;
}

[[gnu::flatten]] F32x4 SumDeviations(const Deviations<3, EveryPixel> squares, ImageSize roi) {
  const bool pairsSwapHalves = HasAlignedRows(squares.src, squares.src.index());
  const auto addRow = [&](F32x4& sum, i64 y) {
    const bool swaps = pairsSwapHalves && (y | 1) < roi.height;
    i64 x = 0;
    for (; x + 4 <= roi.width; x += 4) sum += swaps ? SwapHalves(squares.Four(x, y)) : squares.Four(x, y);
    for (; x < roi.width; ++x) sum += squares.One(x, y);
  };
  F32x4 evenRows = {}, oddRows = {};
  for (i64 y = 0; y < roi.height; y += 2) {
    addRow(evenRows, y);
    if (y + 1 < roi.height) addRow(oddRows, y + 1);
  }
  return evenRows + oddRows;
}

}  // namespace

// The lanes are flushed every 240 steps of the whole call. A step is a block of eight, or the end of a row.
[[gnu::flatten]] double MaskedSum(const Floats<1>& src, Mask mask, ImageSize roi) {
  constexpr int kStepsPerFlush = 240;
  F32x4 lanes = {};
  double even = 0, odd = 0;
  const auto flush = [&] {
    even = (even + lanes[0]) + lanes[2];
    odd = (odd + lanes[1]) + lanes[3];
    lanes = F32x4{};
  };
  int steps = 0;
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (;; x += 8) {
      if (++steps == kStepsPerFlush) {
        flush();
        steps = 0;
      }
      if (x + 8 > roi.width) break;
      lanes = (lanes + SelectedFour(src, mask, x, y)) + SelectedFour(src, mask, x + 4, y);
    }
    float tail = 0;
    for (; x < roi.width; ++x) tail += SelectedOne(src, mask, x, y);
    even += tail;
  }
  flush();
  return even + odd;
}

// All in double precision. If the groups of four fill the rows, they are summed column by column. Each step down a
// column is a page further on, so a walk also takes the groups of the next few columns, whose sums wait their turn.
[[gnu::flatten]] double MaskedSum(const Floats<3>& src, Mask mask, ImageSize roi) {
  const auto group = [&](i64 x, i64 y) { return FoldLanes(ToDouble(SelectedFour(src, mask, x, y))); };
  double sum = 0;
  if (roi.width % 4 == 0) {
    constexpr i64 kRoom = 8192;
    double waiting[kRoom];  // [column][row]
    const i64 ahead = std::min<i64>(kRoom / roi.height, 7);
    for (i64 x = 0; x < roi.width; x += 4 * (ahead + 1)) {
      const i64 later = std::min(ahead, (roi.width - x) / 4 - 1);
      for (i64 y = 0; y < roi.height; ++y) {
        sum += group(x, y);
        for (i64 k = 0; k < later; ++k) waiting[k * roi.height + y] = group(x + 4 * (k + 1), y);
      }
      for (i64 i = 0; i < later * roi.height; ++i) sum += waiting[i];
    }
    return sum;
  }
  for (i64 y = 0; y < roi.height; ++y) {
    i64 x = 0;
    for (; x + 4 <= roi.width; x += 4) sum += group(x, y);
    for (; x < roi.width; ++x) sum += SelectedOne(src, mask, x, y);
  }
  return sum;
}

template <int Channels, typename Selection>
Moments FloatMoments<Channels, Selection>::Of(const Floats<Channels>& src, Selection mask, ImageSize roi) {
  return SumMoments(src, mask, roi);
}

template <int Channels, typename Selection>
double FloatMoments<Channels, Selection>::CentredSumSq(const Floats<Channels>& src, Selection mask, ImageSize roi,
                                                       float mean) {
  return FoldLanes(SumDeviations(Deviations<Channels, Selection>{src, mask, mean}, roi));
}

template struct FloatMoments<1, Mask>;
template struct FloatMoments<3, Mask>;
template struct FloatMoments<1, EveryPixel>;
template struct FloatMoments<3, EveryPixel>;

}  // namespace vyx::statistics
