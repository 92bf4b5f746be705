// The argument tests. Most only answer a question: which status follows, and in what order, is each family's to say.
#pragma once

#include "core/rows.h"

namespace vyx {

constexpr bool IsNull(const void* pointer) { return pointer == nullptr; }

template <typename T>
constexpr bool IsNull(Rows<T> rows) {
  return rows.first == nullptr;
}

constexpr bool AnyNull(auto... pointersOrRows) { return (IsNull(pointersOrRows) || ...); }

constexpr bool IsEmpty(ImageSize size) { return size.width < 1 || size.height < 1; }
constexpr bool IsEmpty(ImageSizeL size) { return size.width < 1 || size.height < 1; }

template <typename... T>
constexpr bool AnyStepNotPositive(Rows<T>... images) {
  return ((images.step < 1) || ...);
}

// `length` counts elements, of each image's own type.
template <typename... T>
constexpr bool AnyStepShorterThan(i128 length, Rows<T>... images) {
  return ((images.step < length * kSizeOf<T>) || ...);
}

template <typename... T>
constexpr bool AnyStepMisaligned(Rows<T>... images) {
  return ((images.step % kSizeOf<T> != 0) || ...);
}

// The usual order, for images whose rows all hold `channels` elements for each pixel of the region.
constexpr Status CheckImages(ImageSize roi, int channels, auto... images) {
  if (AnyNull(images...)) return StatusNullPointer;
  if (IsEmpty(roi)) return StatusBadSize;
  if (AnyStepShorterThan(i64{roi.width} * channels, images...)) return StatusBadStep;
  if (AnyStepMisaligned(images...)) return StatusMisalignedStep;
  return StatusOk;
}

template <typename T>
constexpr bool IsOneOf(T value, auto... accepted) {
  return ((value == static_cast<T>(accepted)) || ...);
}

// The two masks of the fixed-size filters, and how far each reaches from its centre.
constexpr bool IsFixedMask(MaskSizeCode mask) { return mask == MaskSize3x3 || mask == MaskSize5x5; }
constexpr int MaskRadius(MaskSizeCode mask) { return mask == MaskSize3x3 ? 1 : 2; }

}  // namespace vyx
