/*
 * Answers the cache size query from one settable int; a negative one makes it fail.
 */
#include <utility>

#include "support/cache_size.h"

static int answer = vyx::test::kDefaultCacheSize;

int vyxStandInSetCacheSize(int bytes) { return std::exchange(answer, bytes); }

Status vyxGetMaxCacheSizeB(int* pSize) {
  if (answer < 0) return StatusBadSize;
  *pSize = answer;
  return StatusOk;
}
