/*
 * Copies regions, copies three channels of four, and fills regions with one pixel. Once the region
 * is checked, rows without gaps are merged into one run. CopyPixels and SetPixels choose between
 * ordinary and streaming stores once, from the size of the whole region, before the first row is
 * written.
 */
#include "image/copy.h"

#include "core/cache_probe.h"
#include "core/machine.h"
#include "core/runs.h"
#include "image/layout.h"

namespace vyx {
namespace {

// A copy streams when its source and destination together exceed the cache. There are two ways to learn its size:
// CopyStream asks the core library, and CopyLarge the processor. Both then are CopyRows with their choice of store.
Stores StoresForCopyStream(i64 rowBytes, i64 bytes) {
  // The cheap tests come first, so that small copies never ask for the cache size.
  if (rowBytes < 1024 || bytes <= 2 << 20) return Stores::kOrdinary;
  const std::optional<i64> cache = MaxCacheBytes();
  return StreamIf(cache && 2 * bytes > *cache);
}

Stores StoresForCopyLarge(i64 runBytes, i64 bytes) {
  if (runBytes < 64 || 2 * bytes <= kSmallestProbedCache) return Stores::kOrdinary;
  const std::optional<i64> cache = ProbeCacheBytes();
  return StreamIf(cache && 2 * bytes > *cache);
}

void CopyRows(Rows<const u8> src, Rows<u8> dst, ImageSizeL runs, Stores stores) {
  for (i64 y = 0; y < runs.height; ++y) {
    if (stores == Stores::kStreaming) {
      StreamBytes(src[y], dst[y], runs.width);
    } else {
      CopyBytes(src[y], dst[y], runs.width);
    }
  }
  // Streaming stores are weakly ordered, so a single fence after the last row orders them all
  // before whatever the caller stores next.
  Fence(stores);
}

template <typename T>
[[gnu::flatten]] void CopyRowAC4(const T* src, T* dst, i64 length) {
  WriteRow<PixelLayout::kAC4>(dst, length, Stores::kOrdinary, [=](i64 x, auto lanes) { return Load(src + x, lanes); });
}

}  // namespace

Status CopyPixels(int elementBytes, int channels, Rows<const u8> src, Rows<u8> dst, ImageSizeL size) {
  if (const Status status = CheckRegion(size, src, dst)) return status;
  // Only the same address with the same step is the same image. The test follows the check, so an
  // empty region is still an error.
  if (src.first == dst.first && src.step == dst.step) return StatusOk;

  const i64 rowBytes = size.width * channels * elementBytes, bytes = rowBytes * size.height;
  const ImageSizeL runs = MergeRows(rowBytes, size.height, src, dst);
  // The two choices measure rows differently. A gapless image of 50 rows of 300 bytes is one run
  // of 15000, yet StoresForCopyStream sees 300 and stays ordinary, while StoresForCopyLarge would
  // see 15000.
  const bool asksCoreLibrary = elementBytes == 1 || elementBytes * channels == 2;
  CopyRows(src, dst, runs,
           asksCoreLibrary ? StoresForCopyStream(rowBytes, bytes) : StoresForCopyLarge(runs.width, bytes));
  return StatusOk;
}

template <typename T>
Status CopyAC4(SourceRows<T> src, Rows<T> dst, ImageSizeL size) {
  if (const Status status = CheckRegion(size, src, dst)) return status;
  // The length counts all four channels, so a merged run still starts each pixel at a multiple of
  // 4, as StoreAC4 needs.
  ForEachRun(4 * size.width, size.height, CopyRowAC4<T>, src, dst);
  return StatusOk;
}

template Status CopyAC4(Rows<const u8>, Rows<u8>, ImageSizeL);
template Status CopyAC4(Rows<const u16>, Rows<u16>, ImageSizeL);
template Status CopyAC4(Rows<const float>, Rows<float>, ImageSizeL);

template <int PixelBytes>
Status SetPixels(const void* pixel, Rows<u8> dst, ImageSizeL size) {
  if (const Status status = CheckRegion(size, dst)) return status;

  const i64 pixels = size.width * size.height;
  // Only one-byte pixels can stream, so here the pixel count is also the byte count.
  const std::optional<i64> cache = PixelBytes == 1 && pixels > 512 << 10 ? MaxCacheBytes() : std::nullopt;
  const Stores stores = StreamIf(cache && pixels >= *cache);
  const auto setRow = [&](u8* row, i64 bytes) { SetRow<PixelBytes>(pixel, row, bytes / PixelBytes, stores); };
  ForEachRun(size.width * PixelBytes, size.height, setRow, dst);
  return StatusOk;
}

template Status SetPixels<1>(const void*, Rows<u8>, ImageSizeL);
template Status SetPixels<2>(const void*, Rows<u8>, ImageSizeL);
template Status SetPixels<4>(const void*, Rows<u8>, ImageSizeL);
template Status SetPixels<8>(const void*, Rows<u8>, ImageSizeL);

}  // namespace vyx
