// The row pass: one source row, with its left and right borders, into a line of floats.
#pragma once

#include "core/border.h"
#include "core/float_block.h"
#include "filter/separable/byte_row.h"
#include "filter/separable/spec.h"
#include "filter/separable/weighted_sum.h"

namespace vyx {

// The order of additions at every position of a row, as runs from left to right.
class RowOrders {
 public:
  using ByChannel = ChannelOrders;  // these differ only in three-channel rows

  struct Run {
    i64 end;  // in pixels
    ByChannel orders;
    bool uniform;  // the channels agree
  };

  // Gives `orders` to the positions short of `end` that have none yet.
  RowOrders& Until(i64 end, const ByChannel& orders) {
    runs_[count_++] = {end, orders, orders[0] == orders[1] && orders[0] == orders[2]};
    return *this;
  }
  RowOrders& Until(i64 end, Order order) { return Until(end, ByChannel{order, order, order}); }
  RowOrders& Rest(const ByChannel& orders) { return Until(kHighest<i64>, orders); }
  RowOrders& Rest(Order order) { return Until(kHighest<i64>, order); }

  const Run* begin() const { return runs_; }
  const Run* end() const { return runs_ + count_; }

 private:
  Run runs_[5] = {};
  int count_ = 0;
};

template <typename Src>
RowOrders PlanRowOrders(SeparableKernel<SeparableTap<Src>> kernel, i64 width, int channels);

struct RowFilter {
  i64 length;
  int channels;
  Weights weights;
  RowOrders orders;
  std::optional<ByteRowFilter> bytes = {};  // where it applies, it does the work instead

  // Writes positions x .. x + count - 1 of `line`. `window` is the pixel under tap 0 at position x; it may be that
  // same position of `line`.
  void Apply(const float* window, i64 x, i64 count, float* line) const;
};

// `line` has room for the row and its borders. `edge` is the scratch of ForEachRowSpan.
template <typename Src, int Channels>
void FilterSeparableRow(const Src* row, const BorderAxis& columns, const Src* borderValue, const RowFilter& filter,
                        Src* edge, float* line) {
  const i64 width = columns.length, before = (filter.length - 1) / 2, after = filter.length / 2;

  // Floats, and bytes under small taps, are filtered where they lie; only the ends of the row are copied.
  if (width >= filter.length && (kIs<Src, float> || filter.bytes)) {
    return ForEachRowSpan<Channels>(row, columns, borderValue, before, after, edge,
                                    [&](const Src* pixels, i64 x, i64 count) {
                                      const Src* window = pixels - before * Channels;
                                      if constexpr (kIs<Src, float>) filter.Apply(window, x, count, line);
                                      if constexpr (kIs<Src, u8>)
                                        filter.bytes->Apply(window, Channels, line + x * Channels, count * Channels);
                                    });
  }

  // The others are widened into the line, once and not once for each tap, and filtered in place. A product of floats
  // is the product of the integers, rounded once.
  float* const wide = line + before * Channels;
  ExtendRow<Channels>(row, columns, borderValue, -before, 0, line);
  ForEachOverlappingBlock<32>(width * Channels, [&](i64 x, auto lanes) {
    PrefetchAhead(row + x, lanes);
    StoreFromFloat(wide + x, LoadAsFloat(row + x, lanes), lanes);
  });

  // Under an even kernel, the last border pixel of a one-pixel row can reflect to just beyond what the caller has
  // vouched for on the left. The leftmost pixel that is readable stands in for it.
  const bool reflectsTooFar = columns.Source(width + after - 1).value_or(0) < -before;
  const i64 end = width + after - (reflectsTooFar ? 1 : 0);
  ExtendRow<Channels>(row, columns, borderValue, width, end, wide + width * Channels);
  if (reflectsTooFar) std::copy_n(line, Channels, wide + end * Channels);

  filter.Apply(line, 0, width, line);
}

}  // namespace vyx
