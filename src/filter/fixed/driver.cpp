// Each source row is filtered horizontally, once, into a ring of rows; each destination row is the vertical filter of
// a window of that ring. The two passes take turns, a stripe of rows at a time.

#include "filter/fixed/driver.h"

#include "core/machine.h"
#include "core/scratch.h"
#include "filter/fixed/kernels.h"
#include "filter/pipeline/sizes.h"

namespace vyx {

// Callers size other buffers by these figures, so they never change. The ring takes k + 15 of the 2k + 15 rows.
template <typename T>
ByteCount FixedFilterBufferSize(FixedFilter filter, int width, MaskSizeCode mask) {
  using Sum = StencilSum<T>;
  const int k = 2 * MaskRadius(mask) + 1, planes = filter == FixedFilter::kLaplacian ? 2 : 1;
  const int spare = planes == 2 ? 576 : filter == FixedFilter::kLowpass && kIs<T, float> ? 304 : 368;
  return ByteCount(PlaneLength(width) * kSizeOf<Sum> * (2 * k + 15) + 24 * k) * planes + spare +
         FilterRowBorderPipelineBufferSize(kDataType<T>, 1, k) +
         FilterColumnPipelineBufferSize(kDataType<Sum>, 1, width, k);
}

template ByteCount FixedFilterBufferSize<u8>(FixedFilter, int, MaskSizeCode);
template ByteCount FixedFilterBufferSize<float>(FixedFilter, int, MaskSizeCode);

namespace {

constexpr i64 kStripeRows = 16;

template <typename Sum>
RowRing<Sum> TakeRing(u8* buffer, i64 width, int planes, i64 size) {
  return {Scratch(buffer).TakeRows<Sum>(planes * PlaneLength(width), size, 32), size};
}

// Whether the images are so large that ordinary stores would only push the source out of the cache.
template <typename T>
bool OutgrowsCache(ImageSize roi) {
  const std::optional<i64> cacheBytes = MaxCacheBytes();
  return cacheBytes && i64{roi.width} * roi.height >= *cacheBytes / (2 * kSizeOf<T>);
}

template <typename T>
struct BorderedSource {
  Rows<const T> pixels;
  BorderAxis columns;
  BorderAxis rows;
  T borderValue;
};

// Filters any row of the bordered source.
template <typename... Stencils, typename T>
void FilterRow(const BorderedSource<T>& source, i64 y, StencilSum<T>* dst) {
  if (const auto readable = source.rows.Source(y))
    return FixedRow<T, Stencils...>(source.pixels[*readable], dst, source.columns, source.borderValue);

  const i64 width = source.columns.length;
  for (const int sum : {Stencils::kSum...}) {
    std::fill_n(dst, width, static_cast<StencilSum<T>>(sum * source.borderValue));
    dst += PlaneLength(width);
  }
}

// Serves as FilterLaplacianDriver, FilterLowpassDriver, FilterSobelCrossDriver and FilterSobelCross5x5Driver.
//
// A stripe is written only after every row that it needs has been read, and a replicated border repeats only the row
// that is written last. With that border the destination may therefore be the source.
template <typename Column, typename... RowStencils, typename T, typename Dst>
void FilterInStripes(const BorderedSource<T>& source, Rows<Dst> dst, Stores stores, u8* buffer) {
  using Sum = StencilSum<T>;
  constexpr int kRadius = Column::kRadius, kPlanes = sizeof...(RowStencils);
  const i64 width = source.columns.length, height = source.rows.length;
  // Slot (y + radius) % size holds source row y.
  const RowRing<Sum> ring = TakeRing<Sum>(buffer, width, kPlanes, kStripeRows + 2 * kRadius);

  i64 nextRow = -kRadius, nextSlot = 0, centre = kRadius;
  for (i64 y = 0; y < height;) {
    const i64 end = std::min(y + kStripeRows, height);
    for (; nextRow < end + kRadius; ++nextRow, nextSlot = ring.Wrap(nextSlot + 1))
      FilterRow<RowStencils...>(source, nextRow, ring[nextSlot]);
    for (; y < end; ++y, centre = ring.Wrap(centre + 1))
      FixedColumn<Sum, Dst, Column, kPlanes>(ring, centre, dst[y], width, stores);
  }
}

// Three rows of differences go round. Only the last destination row, whose lower neighbour is border, takes two passes.
template <typename T, typename Sum>
void FilterSobelCross3x3Driver(const BorderedSource<T>& source, Rows<Sum> dst, Stores stores, u8* buffer) {
  const i64 width = source.columns.length, last = source.rows.length - 1;
  const RowRing<Sum> ring = TakeRing<Sum>(buffer, width, 1, 3);

  i64 centre = 1;
  FilterRow<Deriv3>(source, -1, ring[centre - 1]);
  FilterRow<Deriv3>(source, 0, ring[centre]);
  for (i64 y = 0; y < last; ++y, centre = ring.Wrap(centre + 1)) {
    SobelCross3x3SinglePass(source.pixels[y + 1], ring[centre - 1], ring[centre + 1], dst[y], source.columns,
                            source.borderValue, kIs<T, u8> ? stores : Stores::kOrdinary);
  }
  FilterRow<Deriv3>(source, last + 1, ring[centre + 1]);
  FixedColumn<Sum, Sum, NegDeriv3, 1>(ring, centre, dst[last], width, stores);
}

}  // namespace

template <FixedFilter Filter, typename T, typename Dst>
void FixedFilterDriver(Rows<const T> src, Rows<Dst> dst, ImageSize roi, MaskSizeCode mask, BorderType border,
                       T borderValue, u8* buffer) {
  const BorderedSource<T> source = {src, BorderAxis::Horizontal(border, roi.width),
                                    BorderAxis::Vertical(border, roi.height), borderValue};
  const Stores stores = StreamIf(OutgrowsCache<T>(roi));

  if constexpr (Filter == FixedFilter::kLaplacian) {
    if (mask == MaskSize3x3) {
      FilterInStripes<FixedColumnLaplacian3, Laplacian3Sides, Laplacian3Centre>(source, dst, stores, buffer);
    } else {
      FilterInStripes<FixedColumnLaplacian5, Smooth5, SecondDeriv5>(source, dst, stores, buffer);
    }
  } else if constexpr (Filter == FixedFilter::kLowpass) {
    if (mask == MaskSize3x3) {
      FilterInStripes<LowpassColumn3x3, Box3>(source, dst, stores, buffer);
    } else {
      FilterInStripes<LowpassColumn5x5, Box5>(source, dst, stores, buffer);
    }
  } else {
    constexpr i64 kSinglePassPixels = 1 << 20;  // the limit for bytes; floats have none
    if (mask == MaskSize5x5) {
      FilterInStripes<NegDeriv5, Deriv5>(source, dst, stores, buffer);
    } else if (kIs<T, float> || i64{roi.width} * roi.height < kSinglePassPixels) {
      FilterSobelCross3x3Driver(source, dst, stores, buffer);
    } else {
      FilterInStripes<NegDeriv3, Deriv3>(source, dst, stores, buffer);
    }
  }
  Fence(stores);
}

template <typename T, typename Dst>
using Driver = void(Rows<const T>, Rows<Dst>, ImageSize, MaskSizeCode, BorderType, T, u8*);

template Driver<u8, i16> FixedFilterDriver<FixedFilter::kLaplacian>;
template Driver<u8, u8> FixedFilterDriver<FixedFilter::kLowpass>;
template Driver<u8, i16> FixedFilterDriver<FixedFilter::kSobelCross>;
template Driver<float, float> FixedFilterDriver<FixedFilter::kLaplacian>;
template Driver<float, float> FixedFilterDriver<FixedFilter::kLowpass>;
template Driver<float, float> FixedFilterDriver<FixedFilter::kSobelCross>;

}  // namespace vyx
