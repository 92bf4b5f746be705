// The probabilistic Hough transform. Pixels vote in a pseudo-random order, and as soon as a line has enough votes its
// pixels are traced and taken out, so most pixels of a long segment never vote.
//
// Neither the spec nor the buffer has room for alignment.

#include <cmath>

#include "core/byte_count.h"
#include "core/float_state.h"
#include "core/runs.h"
#include "core/scratch.h"
#include "features/hough/voting.h"

// A cosine and a sine for each angle follow, in steps of distance.
struct HoughProbLineSpec {
  vyx::Unaligned<ImagePointPolar> delta;
  vyx::Unaligned<vyx::i32> hint;
};
static_assert(sizeof(HoughProbLineSpec) == 12 && offsetof(HoughProbLineSpec, hint) == 8);

namespace vyx {
namespace {

struct Normal {
  float cosine, sine;
};

struct HoughProbCall {
  Rows<const u8> src;
  ImageSize roi;
  int threshold, minLength, maxGap;
  ImagePoint* ends;
  int maxSegments;
  int* segmentCount;
};

// A bit for each pixel that is set and belongs to no segment yet.
struct UnclaimedPixels {
  Rows<u8> bits;

  static i64 RowBytes(ImageSize roi) { return roi.width / 8 + 1; }
  bool Has(ImagePoint p) const { return (bits[p.y][p.x >> 3] >> (p.x & 7) & 1) != 0; }
  void Flip(ImagePoint p) const { bits[p.y][p.x >> 3] ^= 1 << (p.x & 7); }
};

using HoughProbPoint = Unaligned<u32>;  // y * width + x

// The counters, the unclaimed pixels and the list of points.
ByteCount HoughProbBufferSize(ImageSize roi, HoughGrid grid) {
  return ByteCount(grid.angles()) * grid.distances * 4 +
         ByteCount(UnclaimedPixels::RowBytes(roi) + 4 * i64{roi.width}) * roi.height;
}

// The record and its table of normals, one for each angle.
ByteCount HoughProbSpecSize(HoughGrid grid) { return kSizeOf<HoughProbLineSpec> + grid.angles() * kSizeOf<Normal>; }

// Counters are signed, because a pixel is withdrawn whether or not it has voted.
template <typename Counter>
struct Accumulator {
  Unaligned<Counter>* counters;
  const Unaligned<Normal>* normals;
  HoughGrid grid;

  // Adds `change` to each line through the pixel, and calls seen(angle, its votes now).
  template <typename Seen>
  VYX_INLINE void Add(ImagePoint p, int change, Seen seen) const {
    const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    const F32x8 pixel = {x, y, x, y, x, y, x, y};
    const I32x4 origin = Splat(grid.origin());
    const auto distances = static_cast<u32>(grid.distances);
    const auto* const table = reinterpret_cast<const float*>(normals);
    Unaligned<Counter>* row = counters;
    ForEachBlock<8>(
        2 * grid.angles(), [&](i64 at, auto lanes) __attribute__((always_inline)) {
          const F32x8 products = Load(table + at, lanes) * pixel;
          const F32x4 sums = _mm_hadd_ps(LowHalf(products), HighHalf(products));
          u32 indices[4];
          Store(indices, (I32x4{_mm_cvttps_epi32(sums)} + origin).bits);
#pragma GCC unroll 4
          for (int i = 0; i < lanes.count / 2; ++i, row += distances) {
            if (indices[i] >= distances) continue;
            const auto votes = static_cast<Counter>(row[indices[i]] + change);
            row[indices[i]] = votes;
            seen(at / 2 + i, votes);
          }
        });
  }

  // The first of the pixel's strongest lines, if that now has `threshold` votes.
  std::optional<Normal> Vote(ImagePoint p, int threshold) const {
    i64 best = -1;
    Add(p, 1, [&, most = threshold - 1](i64 angle, int votes) mutable {
      if (votes <= most) [[likely]]
        return;
      most = votes;
      best = angle;
    });
    return best < 0 ? std::nullopt : std::optional<Normal>(normals[best]);
  }

  void Withdraw(ImagePoint p) const {
    Add(p, -1, [](i64, int) {});
  }
};

// The pixels of a line, one for each step along its major axis; in fixed point with 16 bits of fraction.
class LineWalk {
 public:
  LineWalk(ImagePoint start, Normal normal) : x_(start.x * kOne + kOne / 2), y_(start.y * kOne + kOne / 2) {
    const auto [c, s] = normal;
    if (std::abs(s) > std::abs(c)) {
      dx_ = s < 0 ? kOne : -kOne;
      dy_ = TruncateToInt(c * float{kOne} / std::abs(s));
    } else {
      dx_ = TruncateToInt(s * float{-kOne} / std::abs(c));
      dy_ = c > 0 ? kOne : -kOne;
    }
  }

  // Negative steps go backward.
  ImagePoint operator[](i64 steps) const {
    return {static_cast<i32>((x_ + steps * dx_) >> 16), static_cast<i32>((y_ + steps * dy_) >> 16)};
  }

 private:
  static constexpr i64 kOne = 1 << 16;
  i64 x_, y_, dx_, dy_;
};

// The step, in one direction, of the last unclaimed pixel before the region ends or a gap grows too long.
i64 TraceEnd(const LineWalk& walk, int direction, UnclaimedPixels unclaimed, const HoughProbCall& call) {
  i64 end = 0;
  for (i64 step = direction; std::abs(step - end) - 1 <= call.maxGap; step += direction) {
    const ImagePoint p = walk[step];
    if (p.x < 0 || p.x >= call.roi.width || p.y < 0 || p.y >= call.roi.height) break;
    if (unclaimed.Has(p)) end = step;
  }
  return end;
}

// Runs with rounding toward zero, and so must not be inlined.
template <typename Counter>
[[gnu::noinline]] Status FindSegments(const HoughProbCall& call, Accumulator<Counter> accumulator,
                                      UnclaimedPixels unclaimed, HoughProbPoint* points, u32 count) {
  SetZeroUnchecked(accumulator.counters, accumulator.grid.angles() * accumulator.grid.distances);
  const auto width = static_cast<u32>(call.roi.width);
  int written = 0;
  for (u64 random = kHighest<u64>; count > 0; --count) {
    random = (random >> 32) + (random & kHighest<u32>)*4164903690;  // multiply with carry
    HoughProbPoint& drawn = points[static_cast<u32>(random) % count];
    const ImagePoint start = {static_cast<i32>(drawn % width), static_cast<i32>(drawn / width)};
    drawn = points[count - 1];
    if (!unclaimed.Has(start)) continue;
    const std::optional<Normal> line = accumulator.Vote(start, call.threshold);
    if (!line) continue;

    const LineWalk walk(start, *line);
    const i64 front = TraceEnd(walk, 1, unclaimed, call), back = TraceEnd(walk, -1, unclaimed, call);
    const ImagePoint a = walk[front], b = walk[back];
    const bool longEnough = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)) >= call.minLength;
    for (i64 step = back; step <= front; ++step) {
      if (!unclaimed.Has(walk[step])) continue;
      unclaimed.Flip(walk[step]);
      if (longEnough) accumulator.Withdraw(walk[step]);
    }
    if (!longEnough) continue;

    if (written >= call.maxSegments) return StatusWarnTooManyLines;
    call.ends[2 * i64{written}] = a;
    call.ends[2 * i64{written} + 1] = b;
    *call.segmentCount = ++written;
  }
  return StatusOk;
}

Status HoughProbLine(const HoughProbCall& call, u8* buffer, const HoughProbLineSpec* spec) {
  const ImageSize roi = call.roi;
  if (AnyNull(call.src, call.ends, call.segmentCount, buffer, spec)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (call.threshold < 1 || call.minLength < 0 || call.maxGap < 0) return StatusBadArgument;
  const ImagePointPolar delta = spec->delta;
  auto grid = HoughGrid::For(roi, delta);
  if (!grid) return StatusBadArgument;
  if (!HoughProbBufferSize(roi, *grid).Fits<int>()) return StatusSizeOverflow;

  *call.segmentCount = 0;
  Scratch scratch(buffer);
  auto* const counters = scratch.Take<Unaligned<i32>>(grid->angles() * grid->distances);
  const UnclaimedPixels unclaimed = {scratch.TakeRows<u8>(UnclaimedPixels::RowBytes(roi), roi.height)};
  auto* const points = scratch.Take<HoughProbPoint>(i64{roi.width} * roi.height);
  SetZeroUnchecked(unclaimed.bits.first, unclaimed.bits.step * roi.height);
  u32 count = 0;
  for (int y = 0; y < roi.height; ++y) {
    ForEachNonZero(call.src[y], roi.width, [&](int x) {
      unclaimed.Flip({x, y});
      points[count++] = y * roi.width + x;
    });
  }
  if (count == 0) return StatusOk;

  // Narrow counters halve the cache misses. The pixels of one line lie in a strip at most two steps wide, which has
  // fewer than three steps' worth of them in each row or in each column.
  const double mostOnOneLine = (3.0 * delta.rho + 2) * std::max(roi.width, roi.height);
  const bool narrow = std::min<double>(count, mostOnOneLine) < kHighest<i16>;
  const auto* const normals = reinterpret_cast<const Unaligned<Normal>*>(spec + 1);
  Settle(grid);
  const FloatStateGuard towardZero(mxcsr::kRounding, mxcsr::kRoundTowardZero);
  if (narrow)
    return FindSegments<i16>(call, {reinterpret_cast<Unaligned<i16>*>(counters), normals, *grid}, unclaimed, points,
                             count);
  return FindSegments<i32>(call, {counters, normals, *grid}, unclaimed, points, count);
}

}  // namespace
}  // namespace vyx

using namespace vyx;

Status vyxiHoughProbLineGetSize_8u_C1R(ImageSize roiSize, ImagePointPolar delta, int* pSpecSize, int* pBufSize) {
  if (AnyNull(pSpecSize, pBufSize)) return StatusNullPointer;
  if (IsEmpty(roiSize)) return StatusBadSize;
  const auto grid = HoughGrid::For(roiSize, delta);
  if (!grid) return StatusBadArgument;
  return ReportSizes(HoughProbSpecSize(*grid), pSpecSize, HoughProbBufferSize(roiSize, *grid), pBufSize);
}

Status vyxiHoughProbLineInit_8u32f_C1R(ImageSize roiSize, ImagePointPolar delta, int hint, HoughProbLineSpec* pSpec) {
  if (IsEmpty(roiSize)) return StatusBadSize;
  const auto grid = HoughGrid::For(roiSize, delta);
  if (!grid) return StatusBadArgument;
  if (pSpec == nullptr) return StatusNullPointer;
  // A record that the size query cannot report is one that no caller has room for.
  if (!HoughProbSpecSize(*grid).Fits<int>()) return StatusSizeOverflow;

  pSpec->delta = delta;
  pSpec->hint = hint;
  auto* const normals = reinterpret_cast<Unaligned<Normal>*>(pSpec + 1);
  const double scale = 1 / delta.rho;
  float theta = 0;
  for (i64 angle = 0; angle < grid->angles(); ++angle) {
    normals[angle] = Normal{static_cast<float>(std::cos(double{theta}) * scale),
                            static_cast<float>(std::sin(double{theta}) * scale)};
    theta += delta.theta;
  }
  return StatusOk;
}

Status vyxiHoughProbLine_8u32f_C1R(const uint8_t* pSrc, int srcStep, ImageSize roiSize, int threshold, int lineLength,
                                   int lineGap, ImagePoint* pLine, int maxLineCount, int* pLineCount, uint8_t* pBuffer,
                                   const HoughProbLineSpec* pSpec) {
  return HoughProbLine({{pSrc, srcStep}, roiSize, threshold, lineLength, lineGap, pLine, maxLineCount, pLineCount},
                       pBuffer, pSpec);
}
