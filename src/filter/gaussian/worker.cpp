// Each source row is filtered horizontally, once, into a ring of float rows as tall as the kernel; each destination
// row is the vertical filter of that ring.

#include "filter/gaussian/worker.h"

#include "core/scratch.h"
#include "filter/gaussian/kernels.h"

namespace vyx {

// The ring, one more row with its borders, and room to align them.
ByteCount GaussianGetBufferSize64(i64 width, int kernelSize, int channels) {
  const i64 k = kernelSize;
  return AlignUp(ByteCount(width) * channels * sizeof(float), 64) * (k + 1) + 12 * k + 64;
}

namespace {

struct Workspace {
  RowRing<float> ring;  // slot (y + radius) % size holds source row y
  float* extendedRow;

  Workspace(u8* buffer, i64 width, int kernelSize, i64 slots, int channels) {
    Scratch scratch(buffer);
    ring = {scratch.TakeRows<float>(width * channels, slots, 64), slots};
    extendedRow = scratch.Take<float>((width + kernelSize - 1) * channels);
  }

  // What the constructor takes, wherever the buffer starts.
  static i64 Bytes(i64 width, int kernelSize, i64 slots, int channels) {
    const i64 row = width * channels * kSizeOf<float>, edges = (kernelSize - 1) * channels * kSizeOf<float>;
    return 63 + AlignUp(row, 64) * slots + row + edges + 3;
  }
};

// What it takes to turn any row of the bordered source into a row of the ring.
template <typename T, int Channels>
struct RowSource {
  Rows<const T> src;
  BorderAxis columns;
  BorderAxis rows;
  const T* borderValue;
  GaussianHalfKernel kernel;
  float* extendedRow;
};

// Float rows are filtered where they lie; only their ends are copied.
template <int Channels>
void GaussianBorderRowsHorizontal(const RowSource<float, Channels>& source, const float* row, float* dst) {
  const auto rowKernel = GaussianRowKernelTable<Channels>[GaussianKernelClass(source.kernel.size)];
  const i64 radius = source.kernel.radius();
  ForEachRowSpan<Channels>(
      row, source.columns, source.borderValue, radius, radius, source.extendedRow,
      [&](const float* pixels, i64 x, i64 count) { rowKernel(pixels, dst + x * Channels, count, source.kernel); });
}

// Integer rows are widened first, so that a pixel is converted once and not once for each tap. The sum of two such
// floats is as exact as that of the integers.
template <std::integral T, int Channels>
void GaussianBorderRowsHorizontal(const RowSource<T, Channels>& source, const T* row, float* dst) {
  const i64 radius = source.kernel.radius(), width = source.columns.length;
  float* const wide = source.extendedRow + radius * Channels;
  ExtendRow<Channels>(row, source.columns, source.borderValue, -radius, 0, source.extendedRow);
  ExtendRow<Channels>(row, source.columns, source.borderValue, width, width + radius, wide + width * Channels);
  ForEachOverlappingBlock<16>(width * Channels,
                              [&](i64 x, auto lanes) { StoreFromFloat(wide + x, LoadAsFloat(row + x, lanes), lanes); });
  GaussianRowKernelTable<Channels>[GaussianKernelClass(source.kernel.size)](wide, dst, width, source.kernel);

  // One output beside a built left border adds its products in another order: callers rely on its last bit.
  if (Channels == 1 && radius == 2 && width >= 4 && !source.columns.lowInMemory) {
    const float* taps = source.kernel.taps;
    dst[1] = taps[1] * (wide[0] + wide[2]) + (taps[0] * (wide[-1] + wide[3]) + taps[2] * wide[1]);
  }
}

template <typename T, int Channels>
void GaussianBorderRowsVertical(const RowSource<T, Channels>& source, i64 y, float* dst) {
  if (const auto readable = source.rows.Source(y))
    return GaussianBorderRowsHorizontal(source, source.src[*readable], dst);

  // A constant row is not filtered, so it holds the border value exactly.
  for (i64 x = 0; x < source.columns.length; ++x) std::copy_n(source.borderValue, Channels, dst + x * Channels);
}

template <typename T, int Channels>
void FilterStrip(Rows<const T> src, Rows<T> dst, ImageSizeL roi, BorderType border, const T* borderValue,
                 GaussianHalfKernel kernel, u8* buffer, bool pairs) {
  const i64 radius = kernel.radius(), length = roi.width * Channels;
  const auto [ring, extendedRow] = Workspace(buffer, roi.width, kernel.size, kernel.size + (pairs ? 1 : 0), Channels);
  const RowSource<T, Channels> source = {src,
                                         BorderAxis::Horizontal(border, roi.width),
                                         BorderAxis::Vertical(border, roi.height),
                                         borderValue,
                                         kernel,
                                         extendedRow};
  const auto columnKernel = GaussianColumnKernelTable<T>[GaussianKernelClass(kernel.size)];
  const auto columnPairKernel = GaussianColumnPairKernelTable<T>[GaussianKernelClass(kernel.size)];

  // The first window but for its last row. Rows above the region mostly repeat one that has just been filtered.
  for (i64 y = 0; y < radius; ++y) GaussianBorderRowsVertical(source, y, ring[y + radius]);
  for (i64 y = -radius; y < 0; ++y) {
    const i64 repeated = source.rows.Source(y).value_or(-1);
    if (repeated >= 0 && repeated < radius) {
      std::copy_n(ring[repeated + radius], length, ring[y + radius]);
    } else {
      GaussianBorderRowsVertical(source, y, ring[y + radius]);
    }
  }

  for (i64 y = 0, centre = radius; y < roi.height;) {
    GaussianBorderRowsVertical(source, y + radius, ring[centre + radius]);
    if (pairs && y + 1 < roi.height) {
      GaussianBorderRowsVertical(source, y + radius + 1, ring[centre + radius + 1]);
      columnPairKernel(ring, centre, dst[y], dst[y + 1], length, kernel);
      y += 2, centre = ring.Wrap(centre + 2);
    } else {
      columnKernel(ring, centre, dst[y], length, kernel);
      y += 1, centre = ring.Wrap(centre + 1);
    }
  }
}

// A ring that outgrows the first-level cache is bound by the bandwidth of the second. Tall rings are therefore kept
// narrow. A strip stays several kernels wide: its sides then reach no border, and little is widened twice.
//
// Short rings gain little from strips, but two of them leave room in the buffer for a ring one row taller, which lets
// the column kernel make two rows at a time. As measured, that pays for reading the source in halves only for bytes.
template <typename T>
i64 StripCount(i64 width, i64 kernelSize, int channels) {
  constexpr i64 kRingBytes = 32 << 10;
  if (kernelSize <= 5) return sizeof(T) == 1 && width >= 8 * kernelSize ? 2 : 1;
  const i64 stripWidth = kRingBytes / (kernelSize * channels * kSizeOf<float>);
  return stripWidth < 4 * kernelSize ? 1 : DivideRoundingUp(width, stripWidth);
}

}  // namespace

template <typename T, int Channels>
void FilterGaussianWorker(Rows<const T> src, Rows<T> dst, ImageSizeL roi, BorderType border, const T* borderValue,
                          GaussianHalfKernel kernel, u8* buffer) {
  // In place, one strip would overwrite what the next has to read.
  const i64 strips = src.first == dst.first ? 1 : StripCount<T>(roi.width, kernel.size, Channels);
  const bool pairs = Workspace::Bytes(DivideRoundingUp(roi.width, strips), kernel.size, kernel.size + 1, Channels) <=
                     GaussianGetBufferSize64(roi.width, kernel.size, Channels).value();
  for (i64 left = strips, x = 0; left > 0; --left) {
    const i64 width = (roi.width - x) / left;
    const BorderType innerSides = (x > 0 ? u32{BorderInMemoryLeft} : 0u) | (left > 1 ? u32{BorderInMemoryRight} : 0u);
    FilterStrip<T, Channels>(src.From(x * Channels, 0), dst.From(x * Channels, 0), {width, roi.height},
                             border | innerSides, borderValue, kernel, buffer, pairs);
    x += width;
  }
}

template <typename T>
using Worker = void(Rows<const T>, Rows<T>, ImageSizeL, BorderType, const T*, GaussianHalfKernel, u8*);

template Worker<u8> FilterGaussianWorker<u8, 1>;
template Worker<u8> FilterGaussianWorker<u8, 3>;
template Worker<u16> FilterGaussianWorker<u16, 1>;
template Worker<u16> FilterGaussianWorker<u16, 3>;
template Worker<i16> FilterGaussianWorker<i16, 1>;
template Worker<i16> FilterGaussianWorker<i16, 3>;
template Worker<float> FilterGaussianWorker<float, 1>;
template Worker<float> FilterGaussianWorker<float, 3>;

}  // namespace vyx
