// Stores that bypass the caches, for output so large that it would only flush them. The kind changes no result.
#pragma once

#include "core/vector.h"

namespace vyx {

enum class Stores { kOrdinary, kStreaming };

constexpr Stores StreamIf(bool condition) { return condition ? Stores::kStreaming : Stores::kOrdinary; }

// Orders streamed stores before all later ones. It has to follow the last of them.
inline void Fence(Stores stores) {
  if (stores == Stores::kStreaming) _mm_sfence();
}

// Stores the vector make(x, lanes) at dst + x for each block of a run, visiting each element once. A streamed run opens
// with a partial block that reaches an aligned address; the fence is left to the caller.
template <typename T, typename Make>
VYX_INLINE void WriteRun(T* dst, i64 length, Stores stores, Make make) {
  constexpr int N = kLanes<T>;
  const auto store = [&](i64 x, auto lanes) __attribute__((always_inline)) { Store(dst + x, make(x, lanes), lanes); };
  i64 x = 0;
  if (stores == Stores::kStreaming && IsAligned(dst, sizeof(T))) {
    x = std::min(length, BytesToAlignment(dst, sizeof(Vector<T>)) / kSizeOf<T>);
    store(0, Partial<N>{static_cast<int>(x)});
    for (; x + N <= length; x += N) StoreStreaming(dst + x, make(x, Whole<N>{}));
  }
#pragma GCC unroll 2
  for (; x + N <= length; x += N) store(x, Whole<N>{});
  if (x < length) store(x, Partial<N>{static_cast<int>(length - x)});
}

}  // namespace vyx
