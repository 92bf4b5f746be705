// Addresses: byte offsets, alignment, and access to memory whose alignment is the caller's choice.
#pragma once

#include <cstring>

#include "core/types.h"

namespace vyx {

template <typename T>
VYX_INLINE T* AddBytes(T* pointer, i64 bytes) {
  using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(pointer) + bytes);
}

// Both take a value that is not negative.
constexpr i64 DivideRoundingUp(i64 value, i64 divisor) { return (value + divisor - 1) / divisor; }
constexpr i64 AlignUp(i64 value, i64 multiple) { return DivideRoundingUp(value, multiple) * multiple; }

// The distance to the next boundary, 0 on one. `alignment` is a power of two.
inline i64 BytesToAlignment(const void* pointer, i64 alignment) {
  return static_cast<i64>(-reinterpret_cast<std::uintptr_t>(pointer)) & (alignment - 1);
}

inline bool IsAligned(const void* pointer, i64 alignment) { return BytesToAlignment(pointer, alignment) == 0; }

// The elements before the first one on a boundary; 0 if none of them is on one.
template <typename T>
i64 ElementsToAlignment(const T* pointer, i64 alignment) {
  const i64 bytes = BytesToAlignment(pointer, alignment);
  return bytes % static_cast<i64>(sizeof(T)) == 0 ? bytes / static_cast<i64>(sizeof(T)) : 0;
}

template <typename T>
T* AlignUp(T* pointer, i64 alignment) {
  return AddBytes(pointer, BytesToAlignment(pointer, alignment));
}

template <typename T>
VYX_INLINE T ReadUnaligned(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

template <typename T>
VYX_INLINE void WriteUnaligned(void* to, const T& value) {
  std::memcpy(to, &value, sizeof value);
}

// A T that may sit at any address. Use it as the element of an array, or the field of a record, that there is no room
// to align.
template <typename T>
struct Unaligned {
  u8 bytes[sizeof(T)];

  VYX_INLINE operator T() const { return ReadUnaligned<T>(bytes); }
  VYX_INLINE Unaligned& operator=(const T& value) {
    WriteUnaligned(bytes, value);
    return *this;
  }
};

}  // namespace vyx
