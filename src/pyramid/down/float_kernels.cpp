// The float kernels of the down layer. A row is copied into the line with its mirrored ends, and then summed span by
// span, each in its own order.
#include "core/runs.h"
#include "pyramid/down/sums.h"

namespace vyx::pyramid {
namespace {

// Pixel x of the row is pixel x + radius of the line. With a stride of 2 the line's even pixels come first and its odd
// ones after them, so that the samples of neighbouring results are neighbours too. Single floats are dealt to the
// halves by whole vectors, so each half starts its dealt pixels on a vector: a store across two cache lines costs
// twice.
struct Line {
  float* first;
  i64 oddOffset, radius, channels, shift;

  explicit Line(const DownFilter<float>& f)
      : first(f.work.line),
        oddOffset((f.width / 2 + f.radius + 1) * f.channels + kDownBlock),
        radius(f.radius),
        channels(f.channels),
        shift(f.stride - 1) {
    if (channels != 1 || shift == 0) return;
    oddOffset = AlignUp(oddOffset, 8) + (radius & 1);
    first += (8 - (radius + 1) / 2 % 8) % 8;
  }

  float* operator()(i64 x) const {
    return first + ((x + radius) & shift) * oddOffset + ((x + radius) >> shift) * channels;
  }
};

// Deals pixels to two rows in turn, as far as whole vectors go, and returns how many.
i64 Deal(const float* src, i64 width, i64 channels, float* even, float* odd) {
  i64 x = 0;
  if (channels == 1) {
    for (; x + 16 <= width; x += 16) {
      PrefetchAhead(src + x, Whole<16>{});
      const F32x8 a = _mm256_loadu2_m128(src + x + 8, src + x), b = _mm256_loadu2_m128(src + x + 12, src + x + 4);
      Store(even + x / 2, F32x8{_mm256_shuffle_ps(a, b, 0x88)});
      Store(odd + x / 2, F32x8{_mm256_shuffle_ps(a, b, 0xDD)});
    }
  } else {
    for (; x + 3 <= width; x += 2, src += 6, even += 3, odd += 3) {
      PrefetchAhead(src, Whole<6>{});
      Store(even, LoadFour(src));
      Store(odd, LoadFour(src + 3));
    }
  }
  return x;
}

void FillLine(const Line& line, const float* src, i64 width) {
  const auto copyPixels = [&](i64 from, i64 to) {
    for (i64 x = from; x < to; ++x)
      for (i64 c = 0; c < line.channels; ++c) line(x)[c] = src[MirrorIndex(x, width) * line.channels + c];
  };
  copyPixels(-line.radius, 0);
  if (line.shift == 0) CopyUnchecked(src, line(0), width * line.channels);
  copyPixels(line.shift == 0 ? width : Deal(src, width, line.channels, line(0), line(1)), width + line.radius);
}

// Sums a row from left to right.
class RowSpans {
 public:
  RowSpans(const DownFilter<float>& filter, float* dst) : filter_(filter), line_(filter), dst_(dst) {}

  // `end` counts elements of the source row.
  void UpTo(i64 end, auto sum) {
    const i64 to = filter_.Kept(end);
    if (to <= done_) return;
    SumSpan(filter_.taps, filter_.radius, line_, dst_, done_, to, sum);
    done_ = to;
  }

 private:
  const DownFilter<float>& filter_;
  Line line_;
  float* dst_;
  i64 done_ = 0;
};

void PyramidDownFilter3_32f_C1R(RowSpans row, i64 width, bool doublesFirstTap) {
  if (width > 21) {
    row.UpTo(4, kPaired3);
    row.UpTo(4 + (width - 6) / 8 * 8, kInOrder3);
  } else if (doublesFirstTap) {
    row.UpTo(1, kDoubledTap3);
  }
  row.UpTo(width, kPaired3);
}

void PyramidDownFilter5_32f_C1R(RowSpans row, i64 width) {
  row.UpTo(2, kInnerLast5);
  row.UpTo(width <= 10 ? width - 2 : std::min(2 + (width - 3) / 8 * 8, width - 2), kInOrder5);
  row.UpTo(width - 2, kOuterLast5);
  row.UpTo(width, kInnerLast5);
}

void PyramidDownFilterGeneral_32f_C1R(RowSpans row, i64 width, i64 radius) {
  const i64 bySix = AlignUp(std::max<i64>(width - radius - std::max<i64>(12, radius), 0), 8);
  row.UpTo(radius, kPairsByFourCrossed);
  row.UpTo(std::min(radius + bySix, width - radius), kProductsBySix);
  row.UpTo(width - radius, kProductsByThree);
  row.UpTo(width, kPairsByFourCrossed);
}

void PyramidDownFilter3_32f_C3R(RowSpans row, i64 width) {
  const i64 length = 3 * width;
  if (width <= 8) {
    row.UpTo(3, kDoubledTap3);
  } else {
    row.UpTo(4, kPaired3);
    row.UpTo(16 + (length - 22) / 12 * 12, kInOrder3);
  }
  row.UpTo(length - 2, kPaired3);
  row.UpTo(length, kDoubledTap3);
}

void PyramidDownFilter5_32f_C3R(RowSpans row, i64 width, bool belowImage) {
  const i64 length = 3 * width;
  if (width == 6) {
    row.UpTo(3, kDoubledSide5);
    row.UpTo(6, kCentreLast5);
  } else {
    row.UpTo(3, kCentreLast5);
    row.UpTo(6, kOuterLast5);
    row.UpTo(length - 8, kCentreLast5);
  }
  if (belowImage) {
    row.UpTo(length - 5, kOuterLast5);
  } else {
    row.UpTo(length - 6, kOuterLast5);
    row.UpTo(length - 5, kInnerLast5);
    row.UpTo(length - 4, kOuterLast5);
  }
  row.UpTo(length - 3, kCentreLast5);
  row.UpTo(length, kDoubledSide5);
}

void PyramidDownFilterGeneral_32f_C3R(RowSpans row, i64 width, i64 radius) {
  const i64 rightEdge = 3 * (width - radius);
  row.UpTo(3 * radius, kOutwards);
  if (width > 3 * radius) row.UpTo(rightEdge - 2, kCoreThenInwards);
  row.UpTo(rightEdge, kPairsByFourChained);
  row.UpTo(3 * width, kPairsInFourLanes);
}

}  // namespace

void PyramidDownFilterRow(const DownFilter<float>& filter, const float* src, float* dst, bool belowImage) {
  const i64 width = filter.width, radius = filter.radius;
  FillLine(Line(filter), src, width);
  const RowSpans row(filter, dst);
  if (filter.channels == 1) {
    if (radius == 1) return PyramidDownFilter3_32f_C1R(row, width, !belowImage && !filter.wideForm);
    if (radius == 2) return PyramidDownFilter5_32f_C1R(row, width);
    return PyramidDownFilterGeneral_32f_C1R(row, width, radius);
  }
  if (radius == 1) return PyramidDownFilter3_32f_C3R(row, width);
  if (radius == 2) return PyramidDownFilter5_32f_C3R(row, width, belowImage);
  PyramidDownFilterGeneral_32f_C3R(row, width, radius);
}

void PyramidDownFilterColumns(const DownFilter<float>& filter, i64 centre, float* dst) {
  if (filter.radius == 1) return SumColumns(filter, centre, 0, filter.Length(), kInOrder3, dst);
  if (filter.radius > 2) return SumColumns(filter, centre, 0, filter.Length(), kInOrder, dst);
  const i64 paired = filter.Kept(filter.width * filter.channels / 16 * 16);
  SumColumns(filter, centre, 0, paired, kOuterLast5, dst);
  SumColumns(filter, centre, paired, filter.Length(), kTwoByTwo5, dst);
}

}  // namespace vyx::pyramid
