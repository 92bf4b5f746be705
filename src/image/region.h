// What the routines on whole regions share. None of them tests that a step covers a row: that is their callers' duty.
#pragma once

#include "core/checks.h"

namespace vyx {

template <typename... T>
constexpr Status CheckRegion(ImageSizeL size, Rows<T>... images) {
  if (AnyNull(images...)) return StatusNullPointer;
  return IsEmpty(size) ? StatusBadSize : StatusOk;
}

template <typename... T>
constexpr Status CheckRegionAndSteps(ImageSizeL size, Rows<T>... images) {
  if (const Status status = CheckRegion(size, images...)) return status;
  return AnyStepNotPositive(images...) ? StatusBadStep : StatusOk;
}

// Rows of `length` elements, as one long row if no image has gaps between them.
template <typename... T>
constexpr ImageSizeL MergeRows(i64 length, i64 height, Rows<T>... images) {
  const bool gaps = ((images.step != length * kSizeOf<T>) || ...);
  return gaps ? ImageSizeL{length, height} : ImageSizeL{length * height, 1};
}

// Calls body(a row of each image, length) for the merged rows.
template <typename Body, typename... T>
VYX_INLINE void ForEachRun(i64 length, i64 height, Body body, Rows<T>... images) {
  const ImageSizeL runs = MergeRows(length, height, images...);
  for (i64 y = 0; y < runs.height; ++y) body(images[y]..., runs.width);
}

}  // namespace vyx
