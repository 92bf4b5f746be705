// Thresholds of one-channel regions. They work in place. The statuses are StatusNullPointer, StatusBadSize, then
// StatusBadStep for a step below 1.
#pragma once

#include "core/rows.h"

namespace vyx {

// dst = src > threshold ? value : src, for u8 and u16.
template <typename T>
Status ThresholdGTVal(SourceRows<T> src, Rows<T> dst, ImageSizeL size, std::type_identity_t<T> threshold,
                      std::type_identity_t<T> value);

// The larger (CompareOpLess) or the smaller (CompareOpGreater) of pixel and threshold, for i16 and float; any other
// `op` gives StatusBadMode. A NaN, or a zero of the other sign, becomes the threshold.
template <typename T>
Status Threshold(SourceRows<T> src, Rows<T> dst, ImageSizeL size, std::type_identity_t<T> threshold, CompareOp op);

template <typename T>
Status ThresholdLT(SourceRows<T> src, Rows<T> dst, ImageSizeL size, std::type_identity_t<T> threshold) {
  return Threshold(src, dst, size, threshold, CompareOpLess);
}

}  // namespace vyx
