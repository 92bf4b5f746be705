// Control over what the cache-size query answers, so that small images can reach the streaming paths.
#pragma once

#include "vyxcore.h"

// Sets the answer and returns the one it replaces. A negative one makes the query fail.
extern "C" VYXCORE_API int vyxStandInSetCacheSize(int bytes);

namespace vyx::test {

inline constexpr int kCacheQueryFails = -1;
inline constexpr int kDefaultCacheSize = 32 << 20;

class ScopedCacheSize {
 public:
  explicit ScopedCacheSize(int bytes) : previous_(vyxStandInSetCacheSize(bytes)) {}
  ~ScopedCacheSize() { vyxStandInSetCacheSize(previous_); }

 private:
  int previous_;
};

}  // namespace vyx::test
