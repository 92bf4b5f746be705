/*
 * Checks a one-channel region, then passes it with its threshold to the shared row routines, which
 * do the comparing.
 */
#include "image/threshold.h"

#include "core/machine.h"
#include "image/threshold_rows.h"

namespace vyx {

template <typename T>
Status ThresholdGTVal(SourceRows<T> src, Rows<T> dst, ImageSizeL size, std::type_identity_t<T> threshold,
                      std::type_identity_t<T> value) {
  if (const Status status = CheckRegionAndSteps(size, src, dst)) return status;

  const i64 bytes = size.width * size.height * kSizeOf<T>;
  const std::optional<i64> cache = kIs<T, u16> && bytes > 256 << 10 ? MaxCacheBytes() : std::nullopt;
  // `bytes` measures one image, so half the cache is the point where source and destination
  // together exceed it: with 1 MiB of cache, 600 KiB streams. Work in place does not stream, as
  // its destination has just been read.
  const Stores stores = StreamIf(cache && bytes > *cache / 2 && src.first != dst.first);
  ThresholdVal<PixelLayout::kC1>(src, dst, size, &threshold, &value, CompareOpGreater, stores);
  return StatusOk;
}

template <typename T>
Status Threshold(SourceRows<T> src, Rows<T> dst, ImageSizeL size, std::type_identity_t<T> threshold, CompareOp op) {
  if (const Status status = CheckRegionAndSteps(size, src, dst)) return status;
  // Tested last, so a bad pointer, size or step is reported before a bad `op`.
  if (!IsOneOf(op, CompareOpLess, CompareOpGreater)) return StatusBadMode;
  ThresholdRow<PixelLayout::kC1>(src, dst, size, &threshold, op);
  return StatusOk;
}

template Status ThresholdGTVal(Rows<const u8>, Rows<u8>, ImageSizeL, u8, u8);
template Status ThresholdGTVal(Rows<const u16>, Rows<u16>, ImageSizeL, u16, u16);
template Status Threshold(Rows<const i16>, Rows<i16>, ImageSizeL, i16, CompareOp);
template Status Threshold(Rows<const float>, Rows<float>, ImageSizeL, float, CompareOp);

}  // namespace vyx
