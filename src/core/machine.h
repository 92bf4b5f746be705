// What the library knows about the machine it runs on. Neither answer changes a result.
#pragma once

#include <optional>

#include "core/types.h"
#include "vyxcore.h"

namespace vyx {

// The size of the largest cache, if it can be told. Routines that would flush it use streaming stores instead.
inline std::optional<i64> MaxCacheBytes() {
  int bytes = 0;
  if (vyxGetMaxCacheSizeB(&bytes) != StatusOk) return std::nullopt;
  return bytes;
}

// Every call runs on its caller's thread alone.
constexpr int GetNumThreads() { return 1; }

}  // namespace vyx
