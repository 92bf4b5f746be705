// Short names for the element types, and what is known about them at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "vyxkq/types.h"

// For the small steps of a kernel, which are only fast once they have dissolved into their loop.
#define VYX_INLINE __attribute__((always_inline)) inline

namespace vyx {

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using i16 = std::int16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
__extension__ using i128 = __int128;  // holds any product of two 64-bit sizes

// Whether T is one of Types.
template <typename T, typename... Types>
inline constexpr bool kIs = (std::is_same_v<T, Types> || ...);

// sizeof, signed, so that it can multiply a negative offset.
template <typename T>
inline constexpr i64 kSizeOf = sizeof(T);

template <typename T>
inline constexpr T kLowest = std::numeric_limits<T>::lowest();
template <typename T>
inline constexpr T kHighest = std::numeric_limits<T>::max();

template <typename T>
requires kIs<T, u8, u16, i16, i32, float, double>
inline constexpr DataType kDataType = kIs<T, u8>      ? DataType8u
                                      : kIs<T, u16>   ? DataType16u
                                      : kIs<T, i16>   ? DataType16s
                                      : kIs<T, i32>   ? DataType32s
                                      : kIs<T, float> ? DataType32f
                                                      : DataType64f;

constexpr ImageSizeL Widen(ImageSize size) { return {size.width, size.height}; }

}  // namespace vyx
