// The border rule: which pixel stands for a position outside the region. Rows and columns follow the same rule.
#pragma once

#include <algorithm>
#include <optional>

#include "core/checks.h"

namespace vyx {

constexpr BorderType BorderKind(BorderType border) { return border & 0x0F; }

constexpr bool IsAllInMemory(BorderType border) { return (border & BorderInMemory) == BorderInMemory; }

// Whether any side is made of the caller's border value.
constexpr bool BuildsConstant(BorderType border) {
  return BorderKind(border) == BorderConstant && !IsAllInMemory(border);
}

// What most filters accept: replicate, mirror or constant with any in-memory flags, or BorderInMemory alone.
constexpr bool IsFilterBorder(BorderType border) {
  return border == BorderInMemory ||
         (border <= 0xFF && IsOneOf(BorderKind(border), BorderReplicate, BorderMirror, BorderConstant));
}

// Reflects any position into 0 .. length - 1 without repeating the edge pixel, so with period 2 * length - 2.
constexpr i64 MirrorIndex(i64 i, i64 length) {
  const i64 period = 2 * length - 2;
  if (period <= 0) return 0;
  if (i < 0) i = -i;
  if (i > period) i %= period;
  return i < length ? i : period - i;
}

// The border along one direction of a region.
struct BorderAxis {
  i64 length;
  BorderType kind;
  bool lowInMemory;   // left or top
  bool highInMemory;  // right or bottom

  static constexpr BorderAxis Horizontal(BorderType border, i64 width) {
    return {width, BorderKind(border), (border & BorderInMemoryLeft) != 0, (border & BorderInMemoryRight) != 0};
  }
  static constexpr BorderAxis Vertical(BorderType border, i64 height) {
    return {height, BorderKind(border), (border & BorderInMemoryTop) != 0, (border & BorderInMemoryBottom) != 0};
  }

  constexpr bool IsReadable(i64 i) const { return (i >= 0 || lowInMemory) && (i < length || highInMemory); }

  // The readable position that stands for i, or nothing where the border value does.
  constexpr std::optional<i64> Source(i64 i) const {
    if (IsReadable(i)) return i;
    if (kind == BorderReplicate) return i < 0 ? 0 : length - 1;
    if (kind != BorderMirror) return std::nullopt;
    // With the far side in memory, one reflection is readable wherever it lands.
    if (lowInMemory || highInMemory) return i < 0 ? -i : 2 * length - 2 - i;
    return MirrorIndex(i, length);
  }
};

// Writes pixels from .. to - 1 of a row that is extended by the border rule, converted to the type of `dst`.
// It goes pixel by pixel, and is meant for the few at a row's ends.
template <int Channels, typename T, typename Out>
void ExtendRow(const T* row, const BorderAxis& columns, const T* borderValue, i64 from, i64 to, Out* dst) {
  for (i64 x = from; x < to; ++x) {
    const std::optional<i64> source = columns.Source(x);
    const T* pixel = source ? row + *source * Channels : borderValue;
    for (int c = 0; c < Channels; ++c) *dst++ = pixel[c];
  }
}

// Runs a row kernel whose output x reads pixels x - before .. x + after, over a row with borders. It calls
// kernel(pixels, x, count) for up to three spans of outputs, with `pixels` pointing at pixel x: into the row itself for
// the middle, and into an extended copy for each end whose border has to be built.
// `edge` holds (before + after + max(before, after)) * Channels elements.
template <int Channels, typename T, typename Kernel>
VYX_INLINE void ForEachRowSpan(const T* row, const BorderAxis& columns, const T* borderValue, i64 before, i64 after,
                               T* edge, Kernel kernel) {
  const i64 middleBegin = columns.lowInMemory ? 0 : std::min(before, columns.length);
  const i64 middleEnd = columns.highInMemory ? columns.length : std::max(columns.length - after, middleBegin);
  const auto runOnCopy = [&](i64 begin, i64 end) {
    ExtendRow<Channels>(row, columns, borderValue, begin - before, end + after, edge);
    kernel(static_cast<const T*>(edge + before * Channels), begin, end - begin);
  };
  if (middleBegin > 0) runOnCopy(0, middleBegin);
  if (middleBegin < middleEnd) kernel(row + middleBegin * Channels, middleBegin, middleEnd - middleBegin);
  if (middleEnd < columns.length) runOnCopy(middleEnd, columns.length);
}

}  // namespace vyx
