// An image as its first pixel and its step. All byte arithmetic on rows happens here, in 64 bits.
#pragma once

#include "core/memory.h"

namespace vyx {

template <typename T>
struct Rows {
  T* first;
  i64 step;  // bytes

  VYX_INLINE T* operator[](i64 y) const { return AddBytes(first, y * step); }

  // The same image, seen from element x of row y.
  Rows From(i64 x, i64 y) const { return {(*this)[y] + x, step}; }

  operator Rows<const T>() const requires(!std::is_const_v<T>) { return {first, step}; }
};

// For routines that only move pixels, and so care for nothing but their size.
template <typename T>
auto AsBytes(Rows<T> rows) {
  using Byte = std::conditional_t<std::is_const_v<T>, const u8, u8>;
  return Rows<Byte>{reinterpret_cast<Byte*>(rows.first), rows.step};
}

// A source whose type is taken from the destination, so that an image that is not const converts to it.
template <typename T>
using SourceRows = Rows<const std::type_identity_t<T>>;

// The last `size` rows of a stream. A filter overwrites the oldest slot with each new row.
template <typename T>
struct RowRing {
  Rows<T> slots;
  i64 size;

  // Both take a slot number up to one turn outside 0 .. size - 1.
  VYX_INLINE i64 Wrap(i64 slot) const { return slot < 0 ? slot + size : slot >= size ? slot - size : slot; }
  VYX_INLINE T* operator[](i64 slot) const { return slots[Wrap(slot)]; }

  // The row `distance` slots from a valid slot, for inner loops: with the sign known it is one comparison.
  VYX_INLINE T* Beside(i64 slot, i64 distance) const {
    const i64 offset = slot * slots.step + distance * slots.step, turn = size * slots.step;
    if (distance < 0) return AddBytes(slots.first, offset < 0 ? offset + turn : offset);
    return AddBytes(slots.first, offset >= turn ? offset - turn : offset);
  }
};

}  // namespace vyx
