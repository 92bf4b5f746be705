// Random numbers that are the same on every platform and in every run.
#pragma once

#include <vector>

#include "core/types.h"

namespace vyx::test {

inline thread_local u64 randomState = 0;

inline u64 RandomBits() {
  u64 z = randomState += 0x9E3779B97F4A7C15;
  z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9;
  z = (z ^ z >> 27) * 0x94D049BB133111EB;
  return z ^ z >> 31;
}

// Both ends included.
template <typename T>
T RandomBetween(T low, T high) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(low + static_cast<i64>(RandomBits() % static_cast<u64>(i64{high} - low + 1)));
  } else {
    return static_cast<T>(low + (double{high} - low) * static_cast<double>(RandomBits() >> 11) * 0x1p-53);
  }
}

// Any integer, with the type's extremes far more often than chance would have them; or a float within 1000 of zero.
template <typename T>
T RandomValue() {
  if constexpr (std::is_integral_v<T>) {
    const u64 bits = RandomBits();
    return bits >> 60 == 0 ? kLowest<T> : bits >> 60 == 1 ? kHighest<T> : static_cast<T>(bits);
  } else {
    return RandomBetween<T>(-1000, 1000);
  }
}

template <typename T>
std::vector<T> RandomValues(i64 count) {
  std::vector<T> values(count);
  for (T& value : values) value = RandomValue<T>();
  return values;
}

}  // namespace vyx::test
