// Zero, fill and copy of runs. Elements move as bit patterns, and the runs of a copy do not overlap.
//
// The checked forms answer StatusNullPointer, then StatusBadSize for a length below 1. The others test nothing and
// accept an empty run.
#pragma once

#include "core/checks.h"
#include "core/streaming.h"

namespace vyx {

// Writes `count` copies of the pixel, at any address. PixelBytes is 1, 2, 3, 4, 6, 8, 12 or 16.
// Serves as FillVec for every size of element.
template <int PixelBytes>
void SetRow(const void* pixel, void* dst, i64 count, Stores stores = Stores::kOrdinary);

// Leaves the fence to the caller.
void StreamBytes(const void* src, void* dst, i64 bytes);

// From about this many bytes the C library's memcpy hands a run to the string move, which slows down several times over
// when the destination starts a few bytes past the source within a page.
inline constexpr i64 kLongRun = 2048;

// A run of kLongRun bytes or more, in 32-byte vectors with aligned stores.
void CopyLongRun(const void* src, void* dst, i64 bytes);

// memcpy picks vector moves for short runs, and so serves as CopyVec; long ones, which would be CopyRepMovs, take the
// loop of CopyLongRun instead.
inline void CopyBytes(const void* src, void* dst, i64 bytes, Stores stores = Stores::kOrdinary) {
  if (stores == Stores::kStreaming) {
    StreamBytes(src, dst, bytes);
  } else if (bytes >= kLongRun) {
    CopyLongRun(src, dst, bytes);
  } else {
    std::memcpy(dst, src, bytes);
  }
  Fence(stores);
}

// How to fill a long run of elements of this size.
Stores StoresForLargeFill(const void* dst, i64 elementBytes, i64 bytes);

// As with copies, memset serves as both ZeroVec and ZeroRepStos.
template <typename T>
void SetZeroUnchecked(T* dst, i64 length) {
  std::memset(dst, 0, length * sizeof(T));
}

// Streams a run that outgrows the cache; for bytes, that is SetLarge.
template <typename T>
void SetUnchecked(std::type_identity_t<T> value, T* dst, i64 length) {
  constexpr i64 kLargeFill = sizeof(T) >= 8 ? 1 << 20 : 2 << 20;
  const i64 bytes = length * kSizeOf<T>;
  const Stores stores = bytes > kLargeFill ? StoresForLargeFill(dst, sizeof(T), bytes) : Stores::kOrdinary;
  SetRow<sizeof(T)>(&value, dst, length, stores);
}

template <typename T>
void CopyUnchecked(const T* src, T* dst, i64 length) {
  CopyBytes(src, dst, length * kSizeOf<T>);
}

// The tests of every checked routine on runs.
constexpr Status CheckRun(i64 length, auto*... pointers) {
  if (AnyNull(pointers...)) return StatusNullPointer;
  return length < 1 ? StatusBadSize : StatusOk;
}

template <typename T>
Status SetZero(T* dst, i64 length) {
  if (const Status status = CheckRun(length, dst)) return status;
  SetZeroUnchecked(dst, length);
  return StatusOk;
}

template <typename T>
Status Set(std::type_identity_t<T> value, T* dst, i64 length) {
  if (const Status status = CheckRun(length, dst)) return status;
  SetUnchecked(value, dst, length);
  return StatusOk;
}

template <typename T>
Status Copy(const T* src, T* dst, i64 length) {
  if (const Status status = CheckRun(length, src, dst)) return status;
  CopyUnchecked(src, dst, length);
  return StatusOk;
}

}  // namespace vyx
