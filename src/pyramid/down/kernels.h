// The smoothing kernels of the down layer: a row pass into a ring, and a column pass out of it.
//
// Both leave floats for every pixel type. For 8u and 16u these are whole numbers, and the column pass gives eight times
// the smoothed value. When the layer halves the image, only the even columns are computed and they lie side by side;
// how a column is summed and rounded still goes by its place in the source. Those rows need no resampling, so the
// column pass finishes them straight into the destination.
#pragma once

#include <bit>

#include "core/blocks.h"
#include "core/border.h"
#include "core/float_block.h"
#include "pyramid/down/state.h"

namespace vyx::pyramid {

template <typename T>
struct DownFilter {
  PyramidDownWork work;
  const Tap<T>* taps;  // the centre one, with `radius` more on each side
  i64 radius;
  i64 width;
  i64 channels;
  i64 stride;     // 2 if only the even columns are kept, else 1
  bool wideForm;  // whether the call came with 64-bit sizes

  // How many kept elements lie before this element of a source row.
  i64 Kept(i64 element) const {
    if (stride == 1) return element;
    const i64 pair = channels == 1 ? element / 2 : element / 6;
    return pair * channels + std::min(element - 2 * pair * channels, channels);
  }
  i64 Length() const { return Kept(width * channels); }
};

// For sources larger than the kernel. `belowImage` marks a row that stands in for one under the last.
template <typename T>
void PyramidDownFilterRow(const DownFilter<T>& filter, const T* src, float* dst, bool belowImage);
void PyramidDownFilterRow(const DownFilter<float>& filter, const float* src, float* dst, bool belowImage);

// Sums the ring around slot `centre` into the line, or, finished, into `dst` where that is not null: a destination row
// of filter.Length() elements.
template <typename T>
void PyramidDownFilterColumns(const DownFilter<T>& filter, i64 centre, T* dst);
void PyramidDownFilterColumns(const DownFilter<float>& filter, i64 centre, float* dst);

// Smooths and halves in one go, with an arithmetic of its own.
void PyramidDownFilter5Decimate2_8u_C1R(const DownFilter<u8>& filter, Rows<const u8> src, i64 height, Rows<u8> dst);

// The fixed-point scales of the integer types: the row pass floors, the column pass rounds.
template <typename T>
inline constexpr int kRowShift = kIs<T, u8> ? 8 : 10;
template <typename T>
inline constexpr int kColumnShift = kIs<T, u8> ? 15 : 11;
template <typename T>
using Smoothed = std::conditional_t<kIs<T, u8>, i16, i32>;

// A smoothed value as the destination holds it. The integer types lose their three fraction bits, rounding half up, as
// StoreFromFloat truncates.
template <typename T>
VYX_INLINE F32x8 Finished(F32x8 smoothed) {
  if constexpr (kIs<T, float>) {
    return smoothed;
  } else {
    return smoothed * 0.125f + 0.5f;
  }
}

// Stores smoothed values, finished.
template <typename T, typename Values>
[[gnu::flatten]] void StoreRow(T* dst, i64 length, Values values) {
  ForEachOverlappingBlock<8>(length, [=](i64 x, auto lanes) {
    PrefetchAhead(dst + x, lanes);
    StoreFromFloat<Rounding::kTowardZero>(dst + x, Finished<T>(values(x, lanes)), lanes);
  });
}

template <typename T>
void StoreRow(T* dst, i64 length, const float* smoothed) {
  StoreRow(dst, length, [=](i64 x, auto lanes) { return Load(smoothed + x, lanes); });
}

// 2^-n, which is infinite or zero where a float cannot hold it.
constexpr float ScalePow2_32f(int n) {
  if (n <= -128) return std::numeric_limits<float>::infinity();
  if (n >= 150) return 0;
  return std::bit_cast<float>(n <= 126 ? static_cast<u32>(127 - n) << 23 : u32{1} << (149 - n));
}

// Brings the ring up to date for output row y, which never decreases, and returns the slot of that row. `next` is the
// first row not yet taken, -radius at the start; rows that no output needs are skipped.
template <typename RowPass>
i64 AdvanceRing(const RowRing<float>& ring, i64 height, i64 y, i64& next, RowPass rowPass) {
  const i64 radius = ring.size / 2, centre = y % ring.size;
  for (next = std::max(next, y - radius); next <= y + radius; ++next)
    rowPass(MirrorIndex(next, height), ring[centre + next - y], next >= height);
  return centre;
}

}  // namespace vyx::pyramid
