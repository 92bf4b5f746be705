// Each row of the window is filtered horizontally into a ring of float lines as tall as the column kernel; each
// destination row is the vertical filter of that ring.

#include "filter/separable/worker.h"

#include "core/scratch.h"
#include "filter/separable/column_pass.h"
#include "filter/separable/row_pass.h"

namespace vyx {

// The ring, whose lines have room for their borders, and an allowance for each tap.
ByteCount SeparableWorkerBufferSize(i64 width, ImageSize kernelSize, i64 tapBytes, int channels) {
  const i64 kw = kernelSize.width, kh = kernelSize.height;
  return (ByteCount(width) + (kw - 1)) * channels * sizeof(float) * kh + (256 + 4 * channels * tapBytes) * kw + 8 * kh;
}

namespace {

template <typename Src>
struct Workspace {
  RowRing<float> ring;  // for destination row y, slot (y + t) % size holds the row under column tap t
  float* rowTaps;
  float* columnTaps;
  Src* edge;

  Workspace(u8* buffer, i64 width, i64 kw, i64 kh, int channels) {
    // The allowance of one row tap pays for the start of the ring and for aligning seven lines.
    const i64 lineAlignment = kh <= 7 * kw ? 32 : kSizeOf<float>;
    Scratch scratch(AlignUp(buffer, 64));
    ring = {scratch.TakeRows<float>((width + kw - 1) * channels, kh, lineAlignment), kh};
    rowTaps = scratch.Take<float>(kw);
    columnTaps = scratch.Take<float>(kh);
    edge = scratch.Take<Src>(2 * kw * channels);
  }
};

template <typename Tap>
Weights ToWeights(SeparableKernel<Tap> kernel, float* taps) {
  for (i64 k = 0; k < kernel.length; ++k) taps[k] = kernel[k];
  return {taps, kernel.reciprocal()};
}

// Mirrored rows fold within the region even when the opposite side is in memory, unlike mirrored columns.
std::optional<i64> SourceRow(const BorderAxis& rows, i64 y) {
  return rows.kind == BorderMirror && !rows.IsReadable(y) ? MirrorIndex(y, rows.length) : rows.Source(y);
}

// What the row kernel makes of a row of the border value. One channel divides where the others multiply by the
// reciprocal: callers rely on the last bit.
template <int Channels, typename Src, typename Tap>
void FillConstantLine(const Src* borderValue, SeparableKernel<Tap> kernel, i64 width, float* line) {
  const float tapSum = SumInLanes<4>([&](i64 k) { return kernel[k]; }, kernel.length);
  const float divisor = static_cast<float>(kernel.divisor);
  float pixel[Channels];
  for (int c = 0; c < Channels; ++c) {
    pixel[c] = tapSum * static_cast<float>(borderValue[c]);
    if constexpr (kIs<Tap, i16>) pixel[c] = Channels == 1 ? pixel[c] / divisor : pixel[c] * kernel.reciprocal();
  }
  for (i64 x = 0; x < width; ++x) std::copy_n(pixel, Channels, line + x * Channels);
}

}  // namespace

template <typename Src, typename Dst, int Channels>
void FilterSeparableWorker(Rows<const Src> src, Rows<Dst> dst, ImageSizeL roi, BorderType border,
                           const Src* borderValue, SeparableKernels<SeparableTap<Src>> kernels, u8* buffer) {
  const Workspace<Src> work(buffer, roi.width, kernels.row.length, kernels.column.length, Channels);
  const RowRing<float> ring = work.ring;
  const BorderAxis columns = BorderAxis::Horizontal(border, roi.width), rows = BorderAxis::Vertical(border, roi.height);
  RowFilter rowFilter = {kernels.row.length, Channels, ToWeights(kernels.row, work.rowTaps),
                         PlanRowOrders<Src>(kernels.row, roi.width, Channels)};
  if constexpr (kIs<Src, u8>) rowFilter.bytes = ByteRowFilter::For(kernels.row);
  const Weights columnWeights = ToWeights(kernels.column, work.columnTaps);

  const auto makeLine = [&](i64 y, float* line) {
    if (const auto source = SourceRow(rows, y)) {
      FilterSeparableRow<Src, Channels>(src[*source], columns, borderValue, rowFilter, work.edge, line);
    } else {
      FillConstantLine<Channels>(borderValue, kernels.row, roi.width, line);
    }
  };

  for (i64 t = 0; t < ring.size - 1; ++t) makeLine(t - kernels.column.before(), ring[t]);
  for (i64 y = 0, ringStart = 0; y < roi.height; ++y, ringStart = ring.Wrap(ringStart + 1)) {
    makeLine(y + kernels.column.after(), ring[ringStart - 1]);
    FilterSeparableColumn({ring.slots, ring.size}, ringStart, columnWeights, dst[y], roi.width * Channels);
  }
}

template <typename Src, typename Dst>
using Worker = void(Rows<const Src>, Rows<Dst>, ImageSizeL, BorderType, const Src*, SeparableKernels<SeparableTap<Src>>,
                    u8*);

template Worker<u8, u8> FilterSeparableWorker<u8, u8, 1>;
template Worker<u8, u8> FilterSeparableWorker<u8, u8, 3>;
template Worker<u8, u8> FilterSeparableWorker<u8, u8, 4>;
template Worker<u8, i16> FilterSeparableWorker<u8, i16, 1>;
template Worker<u8, i16> FilterSeparableWorker<u8, i16, 3>;
template Worker<u8, i16> FilterSeparableWorker<u8, i16, 4>;
template Worker<i16, i16> FilterSeparableWorker<i16, i16, 1>;
template Worker<i16, i16> FilterSeparableWorker<i16, i16, 3>;
template Worker<i16, i16> FilterSeparableWorker<i16, i16, 4>;
template Worker<u16, u16> FilterSeparableWorker<u16, u16, 1>;
template Worker<u16, u16> FilterSeparableWorker<u16, u16, 3>;
template Worker<u16, u16> FilterSeparableWorker<u16, u16, 4>;
template Worker<float, float> FilterSeparableWorker<float, float, 1>;
template Worker<float, float> FilterSeparableWorker<float, float, 3>;
template Worker<float, float> FilterSeparableWorker<float, float, 4>;

}  // namespace vyx
